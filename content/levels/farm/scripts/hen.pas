{ The hen talks when clicked; with the key on the cursor she has something else to say.
  Each round of her walk ends with a path-end event. }
procedure OnPhoto(toolID, lensID: string);
begin
  if toolID = 'TOOL_FARM_KEY' then
    ShowDialog('DIALOG_HEN_KEY', '')
  else
    ShowDialog('DIALOG_HEN', '');
end;

procedure OnPathEnd(path: string);
begin
end;

begin
end.
