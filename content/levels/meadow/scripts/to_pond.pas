{ The path down to the pond: the view slides over to the right. }
procedure OnPhoto(toolID, lensID: string);
begin
  MoveToLocation('pond', 'RIGHT', '', 0.8, 'TRANSITION_TYPE_ACC_DEC');
end;

begin
end.
