{ The lantern in the barn: a hidden object that is counted once. Its flame gives off sparks
  until it is found. }
procedure OnPhoto(toolID, lensID: string);
begin
  if GetFriendlyValue('FOUND') = 0 then
  begin
    SetFriendlyValue('FOUND', 1);
    DeleteEmitter('LanternGlow');
    SetActiveVisible(false);
  end;
end;

procedure OnScreenSetLoad();
begin
  DeleteEmitter('LanternGlow');
  if GetFriendlyValue('FOUND') = 0 then
  begin
    CreateEmitter('LanternGlow', 'LanternGlow', true, false, false, true, 0);
    StartEmitter('LanternGlow');
  end;
end;

begin
end.
