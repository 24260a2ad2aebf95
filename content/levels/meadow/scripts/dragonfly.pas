{ A dragonfly hovering over the pond: it follows the pointer that comes near it, and is back at
  its reed each time the player comes to the pond. }
procedure OnMouseOver(toolID, lensID: string);
begin
  ItemMouseFollow('dragonfly', GetMouseX(), GetMouseY(), 0.12);
end;

procedure OnPlayerShowScreen();
begin
  SetItemReferencePoint('dragonfly', GetValue(1), GetValue(2), 0);
end;

begin
  SetValue(1, GetReferenceX());
  SetValue(2, GetReferenceY());
end.
