{ The chest: a puzzle item that glows while the pointer is over it. }
procedure OnPhoto(toolID, lensID: string);
begin
  ShowDialog('DIALOG_CHEST', '');
end;

begin
end.
