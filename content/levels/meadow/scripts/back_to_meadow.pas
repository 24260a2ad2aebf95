{ The path back from the pond to the meadow. }
procedure OnPhoto(toolID, lensID: string);
begin
  MoveToLocation('meadow', 'LEFT', '', 0.8, 'TRANSITION_TYPE_ACC_DEC');
end;

begin
end.
