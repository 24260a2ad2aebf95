{ The butterfly rests on the grass. Clicked, it flutters round in a loop and settles again; the
  third click catches it. The count is an item variable, so it survives a trip to the farm. }
procedure OnPhoto(toolID, lensID: string);
begin
  SetValue(0, GetValue(0) + 1);
  if GetValue(0) >= 3 then
  begin
    SetActiveVisible(false);
    SetGlobalFriendlyValue('BUTTERFLY_CAUGHT', 1);
    DebugLog('butterfly caught');
  end
  else
    SetPath('flutter');
end;

procedure OnPathNodeReach(path: string; node: integer);
begin
  if (path = 'flutter') and (node = 2) then
    PlaySoundEffect('data\sfx\Meadow\Flutter.ogg', 0.5);
end;

procedure OnPathEnd(path: string);
begin
  if path = 'flutter' then
    SetPath('idle');
end;

begin
end.
