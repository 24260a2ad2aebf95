{ The nest in the reeds: a click sends the duck into hiding, the next brings it out again. }
procedure OnPhoto(toolID, lensID: string);
begin
  SetItemActiveVisible('duck', not IsItemVisible('duck'));
end;

begin
end.
