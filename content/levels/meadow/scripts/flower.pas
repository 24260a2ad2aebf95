{ A flower to pick. It glows under the pointer; once picked, the story remembers it (the vase in
  the farm's barn shows it) and counts it towards the meadow's finds. }
procedure OnMouseOver(toolID, lensID: string);
begin
  SetGlowFactor(60);
end;

procedure OnMouseOverLost(toolID, lensID: string);
begin
  SetGlowFactor(0);
end;

procedure OnPhoto(toolID, lensID: string);
begin
  PlaySoundEffect('data\sfx\Meadow\Pick.ogg', 1.0);
  SetActiveVisible(false);
  SetItemHintString('flower', 'picked');
  SetGlobalVariableString(0, 'flower picked');
  SetGlobalFriendlyString('LAST_FIND', 'flower');
  SetGlobalVariableValue(1, GetGlobalVariableValue(1) + 1);
  IncProgress();
  if GetGlobalFriendlyValue('HONEY') = 1 then
  begin
    setCurrentProgression(1);
    CompleteScreenSet();
  end;
end;

begin
end.
