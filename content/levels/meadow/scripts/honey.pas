{ A jar of honey under the tree. It glows once the bees are up; the pointer over it shows its
  hint and hushes the buzzing. Finding it is remembered by the story and counts towards the
  meadow's finds. }
procedure OnMouseOver(toolID, lensID: string);
begin
  SetShowHint(true);
  PauseSoundEffect('data\sfx\Meadow\Buzz.ogg');
end;

procedure OnMouseOverLost(toolID, lensID: string);
begin
  SetShowHint(false);
  ResumeSoundEffect('data\sfx\Meadow\Buzz.ogg');
end;

procedure OnPhoto(toolID, lensID: string);
begin
  StopSoundEffect('data\sfx\Meadow\Buzz.ogg');
  PlaySoundEffect('data\sfx\Meadow\Pick.ogg', 1.0);
  SetPhotoTarget('honey');
  SetActiveVisible(false);
  SetHintString('found');
  SetGlobalFriendlyValue('HONEY', 1);
  SetGlobalFriendlyString('LAST_FIND', 'honey');
  SetGlobalVariableValue(1, GetGlobalVariableValue(1) + 1);
  IncProgress();
  if GetGlobalVariableString(0) = 'flower picked' then
  begin
    setCurrentProgression(1);
    CompleteScreenSet();
  end;
end;

begin
  SetHintString('honey');
end.
