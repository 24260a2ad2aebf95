{ The lens: looking through it shows the footprints hidden on the barn floor. }
procedure OnPhoto(toolID, lensID: string);
begin
  SetItemDisplayMask('footprints', 19);
  SetActiveVisible(false);
end;

begin
end.
