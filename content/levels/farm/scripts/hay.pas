{ The heap of hay in the barn: a nap takes the player back to the title; "Play" there goes on
  where the nap began. }
procedure OnPhoto(toolID, lensID: string);
begin
  launchTitleScreen();
end;

begin
end.
