{ The barn door: a travel item that fades the player into the barn. }
procedure OnPhoto(toolID, lensID: string);
begin
  MoveToLocation('barn', 'FADE', '', 1.0, 'TRANSITION_TYPE_ACC_DEC');
end;

begin
end.
