{ The sign at the edge of the farmyard: the view zooms in on the path and the meadow's screen
  set follows. }
procedure OnPhoto(toolID, lensID: string);
begin
  GotoScreenSetWithZoom('data\levels\Meadow.level', 100, 420, 2.0, 1.0, 'TRANSITION_TYPE_ACC');
end;

begin
end.
