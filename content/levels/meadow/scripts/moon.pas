{ The moon rises over the old tree when the player sits on the bench; while it rises the player
  only watches (no clicks, no interface). }
procedure OnPathEnd(path: string);
begin
  if path = 'rise' then
  begin
    SetNonInteractiveMode(false);
    ShowUI;
  end;
end;

begin
end.
