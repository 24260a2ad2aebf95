{ The key: a tool. Clicking it takes it off the scene and puts it in the inventory. }
procedure OnPhoto(toolID, lensID: string);
begin
  SetActiveVisible(false);
  AddMeToPlayerInventory();
end;

begin
end.
