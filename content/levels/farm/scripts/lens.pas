{ The lens: looking through it shows the footprints hidden on the barn floor. }
procedure OnPhoto(toolID, lensID: string);
begin
  SetItemDisplayMask('footprints', 19);
  SetActiveVisible(false);
  if not HasLens('LENS_XRAY') then
    ChangeLens('LENS_NORMAL');
  DebugLog('lens: ' + GetCurrentLens());
end;

begin
end.
