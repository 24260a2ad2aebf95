{ Fireflies over the grass: they glow only at dusk. Their light is an emitter drawn above them
  that waits paused by day; the bench starts and pauses it. }
procedure OnScreenSetLoad();
begin
  SetDisplayMask(1);
  DeleteEmitter('Fireflies');
  CreateEmitter('Fireflies', 'Fireflies', false, false, false, false, 0);
  SetRenderEmitterAboveItem('Fireflies', true);
  SetEmitterInheritAlpha('Fireflies', true);
  SetEmitterInheritRotation('Fireflies', false);
  SetEmitterInheritScale('Fireflies', false);
  UpdateEmitter('Fireflies');
  if IsVisible() then
    StartEmitter('Fireflies')
  else
    PauseEmitter('Fireflies');
end;

begin
end.
