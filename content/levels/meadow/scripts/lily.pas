{ The water lily: light glitters on the pond round it. }
procedure OnScreenSetLoad();
begin
  DeleteEmitter('PondSparkle');
  CreateEmitter('PondSparkle', 'PondSparkle', false, false, false, true, 0);
  StartEmitter('PondSparkle');
end;

begin
end.
