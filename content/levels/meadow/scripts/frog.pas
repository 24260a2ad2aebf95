{ The frogs croak in a loop while the player is at the pond. A click on the frog makes it dive
  (clipped at the water line) and hushes the chorus; the next click starts it again. }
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
  EnableClipping;
  SetClipRectangle(0, 0, 1024, GetCurrentScreenY() + 20);
  SetPath('dive');
end;

procedure OnPathEnd(path: string);
begin
  if path = 'dive' then
  begin
    DisableClipping;
    SetPath('idle');
  end;
end;

begin
end.
