{ The apple: a hidden object. Finding it takes it off the scene. }
procedure OnPhoto(toolID, lensID: string);
begin
  PlaySoundEffect('data\sfx\Global\FlashReady.ogg', 1.0);
  SetActiveVisible(false);
end;

begin
end.
