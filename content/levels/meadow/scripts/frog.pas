{ The frogs croak in a loop while the player is at the pond. A click on the frog hushes them,
  the next starts them again. }
procedure OnPlayerShowScreen();
begin
  PlayLoopingSoundEffect('frogs', 'data\sfx\Meadow\Frogs.ogg', 0.6, 800);
end;

procedure OnPlayerExitScreen();
begin
  StopLoopingSoundEffect('frogs', 500);
end;

procedure OnPhoto(toolID, lensID: string);
begin
  if IsLoopingSoundEffectPlaying('frogs') then
    PauseLoopingSoundEffect('frogs')
  else
    ResumeLoopingSoundEffect('frogs');
end;

begin
end.
