{ The barn door: a travel item that takes the player into the barn. }
procedure OnPhoto(toolID, lensID: string);
begin
  MoveToLocation('barn', 'FADE', '', 0.8, 'TRANSITION_TYPE_ACC_DEC');
end;

begin
end.
