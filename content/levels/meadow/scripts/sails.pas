{ The windmill's sails turn on a looping path and creak while they do. A click brakes them to
  a stop (a path that ends, the creak fading with them); the next click sets them turning
  again. }
procedure StartCreaking;
begin
  PlayLoopingSoundEffect('sails', 'data\sfx\Meadow\Creak.ogg', 0.35, 400);
  SetLoopingSoundEffectVolume('sails', 0.35);
end;

procedure OnPhoto(toolID, lensID: string);
begin
  if GetCurrentPath() = 'idle' then
    SetPath('slow_down')
  else
    SetPath('idle');
end;

procedure OnPathStart(path: string);
begin
  if path = 'idle' then
    StartCreaking
  else if path = 'slow_down' then
    SetLoopingSoundEffectVolume('sails', GetLoopingSoundEffectVolume('sails') / 2);
end;

procedure OnPathEnd(path: string);
begin
  if path = 'slow_down' then
  begin
    SetPath('stopped');
    StopLoopingSoundEffect('sails', 600);
  end;
end;

procedure OnScreenSetLoad();
begin
  if GetCurrentPath() = 'idle' then
    StartCreaking;
end;

procedure OnScreenSetUnload();
begin
  StopLoopingSoundEffect('sails', 0);
end;

begin
end.
