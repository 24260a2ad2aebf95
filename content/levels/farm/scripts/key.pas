{ The key: a tool. Clicking it puts it in the inventory. }
procedure OnPhoto(toolID, lensID: string);
begin
  AddMeToPlayerInventory();
  SetActiveVisible(false);
end;

begin
end.
