{ The vase in the barn stands empty until the flower of the meadow has been picked: the story
  remembers it, and the vase shows it each time the farm is loaded again. }
procedure OnScreenSetLoad();
begin
  if (GetGlobalVariableString(0) = 'flower picked') and (GetCurrentPath() <> 'with_flower') then
    SetPath('with_flower');
end;

procedure OnPhoto(toolID, lensID: string);
begin
  if GetCurrentPath() = 'with_flower' then
    DebugLog('a flower from the meadow')
  else
    DebugLog('an empty vase');
end;

begin
end.
