{ The path up the hill to the old tree with the beehive. }
procedure OnPhoto(toolID, lensID: string);
begin
  MoveToLocation('hive', 'UP', '', 1.0, 'TRANSITION_TYPE_DEC');
end;

begin
end.
