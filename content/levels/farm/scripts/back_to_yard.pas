{ The sign at the bottom of the barn: back out to the farmyard, sliding left. }
procedure OnPhoto(toolID, lensID: string);
begin
  MoveToLocation('farmyard', 'LEFT', '', 1.0, 'TRANSITION_TYPE_ACC_DEC');
end;

begin
end.
