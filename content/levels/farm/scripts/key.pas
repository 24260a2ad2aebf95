{ The key: a tool. It glints until it is clicked, which takes it off the scene and puts it in
  the inventory. }
procedure OnPhoto(toolID, lensID: string);
begin
  DeleteEmitter('KeyGlint');
  SetActiveVisible(false);
  AddMeToPlayerInventory();
end;

procedure OnScreenSetLoad();
begin
  DeleteEmitter('KeyGlint');
  if IsVisible() then
  begin
    CreateEmitter('KeyGlint', 'KeyGlint', true, false, true, true, 0);
    StartEmitter('KeyGlint');
  end;
end;

begin
end.
