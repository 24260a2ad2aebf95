{ Down the hill again, back to the meadow. }
procedure OnPhoto(toolID, lensID: string);
begin
  MoveToLocation('meadow', 'DOWN', '', 1.0, 'TRANSITION_TYPE_ACC');
end;

begin
end.
