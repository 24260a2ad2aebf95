{ The butterfly rests on the grass. Clicked, it flutters up in front of everything in a loop and
  settles again; the third click catches it. The count is an item variable, so it survives a
  trip to the farm. }
procedure OnPhoto(toolID, lensID: string);
begin
  SetValue(0, GetValue(0) + 1);
  SetItemString('butterfly', 1, 'clicked ' + IntToStr(Round(GetValue(0))) + ' times');
  if GetValue(0) >= 3 then
  begin
    SetActive(false);
    SetVisible(false);
    SetPhotoEvent(false);
    SetCursor(0);
    SetItemRole('butterfly', 2);
    SetGlobalFriendlyValue('BUTTERFLY_CAUGHT', 1);
    DebugLog('butterfly caught');
  end
  else
  begin
    SetLayer(2);
    SetZOrder(30);
    SetPath('flutter');
  end;
end;

procedure OnPathNodeReach(path: string; node: integer);
begin
  if (path = 'flutter') and (GetCurrentPathNode() = 2) then
    PlaySoundEffect('data\sfx\Meadow\Flutter.ogg', 0.5);
end;

procedure OnPathEnd(path: string);
begin
  if path = 'flutter' then
  begin
    SetLayer(1);
    SetZOrder(5);
    SetPath('idle');
  end;
end;

begin
end.
