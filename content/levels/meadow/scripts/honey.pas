{ A jar of honey under the tree: it glows under the pointer. Finding it is remembered by the
  story and counts towards the meadow's finds. }
procedure OnMouseOver(toolID, lensID: string);
begin
  SetShowHint(true);
end;

procedure OnMouseOverLost(toolID, lensID: string);
begin
  SetShowHint(false);
end;

procedure OnPhoto(toolID, lensID: string);
begin
  PlaySoundEffect('data\sfx\Meadow\Pick.ogg', 1.0);
  SetActiveVisible(false);
  SetGlobalFriendlyValue('HONEY', 1);
  IncProgress();
  if GetGlobalVariableString(0) = 'flower picked' then
    CompleteScreenSet();
end;

begin
end.
