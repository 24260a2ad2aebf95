{ The sign at the bottom of the barn: back out to the farmyard. }
procedure OnPhoto(toolID, lensID: string);
begin
  MoveToLocation('farmyard', 'FADE', '', 0.8, 'TRANSITION_TYPE_ACC_DEC');
end;

begin
end.
