{ The lantern in the barn: a hidden object that is counted once. }
procedure OnPhoto(toolID, lensID: string);
begin
  if GetFriendlyValue('FOUND') = 0 then
  begin
    SetFriendlyValue('FOUND', 1);
    SetActiveVisible(false);
  end;
end;

begin
end.
