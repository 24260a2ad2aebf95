{ The nest in the reeds: a click sends the duck into hiding (it takes no clicks there), the next
  brings it out again where it left. The duck counts how often it hid. }
procedure OnPhoto(toolID, lensID: string);
var
  hide: boolean;
begin
  hide := IsItemVisible('duck');
  StopSoundEffect('data\sfx\Meadow\Quack.ogg');
  SetItemActiveVisible('duck', not hide);
  SetItemPhotoEvent('duck', not hide);
  if hide then SetItemValue('duck', 2, 1) else SetItemValue('duck', 2, 0);
  if hide then
  begin
    SetItemFriendlyValue('duck', 'HIDDEN', GetItemFriendlyValue('duck', 'HIDDEN') + 1);
    SetItemFriendlyString('duck', 'MOOD', 'shy');
    SetItemCursor('nest', 1);
    SetItemLayer('duck', 1);
    SetItemZOrder('duck', 2);
    SetItemShowHint('nest', true);
  end
  else
  begin
    SetItemCursor('nest', 14);
    SetItemFriendlyString('duck', 'MOOD', 'calm');
    SetItemZOrder('duck', 12);
    SetItemShowHint('nest', false);
    if GetItemFriendlyString('duck', 'SIDE') = 'far' then
      SetItemPathNode('duck', 'wait_far', 0)
    else
      SetItemPathNode('duck', 'idle', 0);
  end;
end;

begin
end.
