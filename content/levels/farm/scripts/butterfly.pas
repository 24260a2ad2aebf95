{ The butterfly loops on a curve in front of the scene; clicked, it flies off. }
procedure OnPhoto(toolID, lensID: string);
begin
  SetPath('flee');
end;

begin
end.
