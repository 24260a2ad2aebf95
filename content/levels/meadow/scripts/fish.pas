{ A fish under the surface: it darts away from the pointer, and swims home again when the
  player comes back to the pond. }
procedure OnMouseOver(toolID, lensID: string);
begin
  ItemMouseAvoid('fish', GetMouseX(), GetMouseY(), 0.1);
end;

procedure OnPlayerShowScreen();
begin
  SetReferencePoint(GetValue(1), GetValue(2), GetReferenceAngle());
  SetPath('idle');
end;

begin
  SetValue(1, GetReferenceX());
  SetValue(2, GetReferenceY());
end.
