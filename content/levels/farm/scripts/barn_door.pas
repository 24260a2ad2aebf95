{ The barn door: a travel item that fades the player into the barn. Dust drifts out under it. }
procedure OnPhoto(toolID, lensID: string);
begin
  MoveToLocation('barn', 'FADE', '', 1.0, 'TRANSITION_TYPE_ACC_DEC');
end;

begin
  DeleteEmitter('BarnDoorDust');
  CreateEmitter('BarnDoorDust', 'BarnDoorDust', false, false, false, true, 0);
  StartEmitter('BarnDoorDust');
end.
