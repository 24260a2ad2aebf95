{ The sign at the edge of the farmyard: the view zooms in on the path and the meadow's screen
  set follows, with the loading picture while it loads. }
procedure OnPhoto(toolID, lensID: string);
begin
  SetShowLoadingScreen(true);
  GotoScreenSetWithZoom('data\levels\Meadow.level', 100, 420, 2.0, 1.0, 'TRANSITION_TYPE_ACC');
end;

begin
end.
