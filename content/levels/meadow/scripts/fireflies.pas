{ Fireflies over the grass: they glow only at dusk. Their light is an emitter drawn above them
  that waits paused by day; the bench starts and pauses it. }
begin
  SetDisplayMask(1);
  DeleteEmitter('Fireflies');
  CreateEmitter('Fireflies', 'Fireflies', false, false, false, false, 0);
  SetRenderEmitterAboveItem('Fireflies', true);
  SetEmitterInheritAlpha('Fireflies', true);
  SetEmitterInheritRotation('Fireflies', false);
  SetEmitterInheritScale('Fireflies', false);
  UpdateEmitter('Fireflies');
  PauseEmitter('Fireflies');
end.
