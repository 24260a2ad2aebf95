{ The beehive: a click sets it swaying, the bees swarm out buzzing and the view shakes a little.
  They settle again when the hive stops. }
procedure OnPhoto(toolID, lensID: string);
begin
  SetPath('sway');
  PlaySoundEffect('data\sfx\Meadow\Buzz.ogg', 0.8);
  ShakeScreen(8, 500);
  if not DoesEmitterExist('HiveBees') then
    CreateEmitter('HiveBees', 'HiveBees', true, false, false, true, 0);
  StartEmitter('HiveBees');
end;

procedure OnPathEnd(path: string);
begin
  if path = 'sway' then
  begin
    SetPath('idle');
    StopEmitter('HiveBees');
  end;
end;

begin
end.
