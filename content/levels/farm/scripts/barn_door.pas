{ The barn door: a travel item that fades the player into the barn. Dust drifts out under it.
  The dust is made each time the farm is loaded, also when a saved game is continued. }
procedure OnPhoto(toolID, lensID: string);
begin
  MoveToLocation('barn', 'FADE', '', 1.0, 'TRANSITION_TYPE_ACC_DEC');
end;

procedure OnScreenSetLoad();
begin
  DeleteEmitter('BarnDoorDust');
  CreateEmitter('BarnDoorDust', 'BarnDoorDust', false, false, false, true, 0);
  StartEmitter('BarnDoorDust');
end;

begin
end.
