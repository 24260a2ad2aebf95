{ The bench under the tree: sitting down lets the evening come (the location's painting turns
  to dusk); sitting down again brings the day back. }
procedure OnPhoto(toolID, lensID: string);
begin
  if GetValue(0) = 0 then
  begin
    SetMaingroundBackgroundImage(2, 'hive_bg_dusk');
    SetValue(0, 1);
  end
  else
  begin
    SetMaingroundBackgroundImage(2, 'hive_bg');
    SetValue(0, 0);
  end;
end;

begin
end.
