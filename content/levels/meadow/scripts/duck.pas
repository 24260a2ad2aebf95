{ The duck swims across the pond and back, one way per click, and bobs on the water while it
  waits. A named item variable remembers which side it is on. }
procedure OnPhoto(toolID, lensID: string);
begin
  PlaySoundEffect('data\sfx\Meadow\Quack.ogg', 0.9);
  SetString(0, GetString(1));
  if GetFriendlyString('SIDE') = 'far' then
    SetPath('swim_back')
  else
    SetPath('swim');
end;

procedure OnPathEnd(path: string);
begin
  if path = 'swim' then
  begin
    SetFriendlyString('SIDE', 'far');
    SetPath('wait_far');
  end
  else if path = 'swim_back' then
  begin
    SetFriendlyString('SIDE', 'near');
    SetPath('idle');
  end;
end;

begin
  SetFriendlyString('SIDE', 'near');
end.
