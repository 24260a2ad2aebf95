{ Footprints that only the lens reveals (display mask 18: clickable, not painted). }
procedure OnPhoto(toolID, lensID: string);
begin
  SetActiveVisible(false);
end;

begin
end.
