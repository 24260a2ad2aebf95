{ The beehive: a click sets it swaying, the bees swarm out buzzing and the view shakes a little;
  the honey below starts to glow. The hive takes no clicks while it sways, and the bees settle
  when it stops. }
procedure OnPhoto(toolID, lensID: string);
begin
  SetPath('sway');
  PlaySoundEffect('data\sfx\Meadow\Buzz.ogg', 0.6 + RandomNumber(5) / 10);
  ShakeScreen(Rand(6, 10), -1);
  if not DoesEmitterExist('HiveBees') then
    CreateEmitter('HiveBees', 'HiveBees', true, false, false, true, 0);
  StartEmitter('HiveBees');
  SetItemGlowFactor('honey', 80);
end;

procedure OnPathStart(path: string);
begin
  if path = 'sway' then
    TogglePhotoEvent();
end;

procedure OnPathEnd(path: string);
begin
  if path = 'sway' then
  begin
    ToggleItemPhotoEvent('hive');
    StopScreenShake;
    StopEmitter('HiveBees');
    SetPath('idle');
  end;
end;

begin
end.
