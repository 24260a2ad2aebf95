{ The gate back to the farm. It also keeps the meadow's bookkeeping: the story counts the
  visits, and the meadow has its own music while it is loaded. }
procedure OnPhoto(toolID, lensID: string);
begin
  PlaySoundEffect('data\sfx\Meadow\Gate.ogg', 0.8);
  GotoScreenSet('data\levels\Farm.level');
end;

procedure OnScreenSetLoad();
begin
  SetGlobalFriendlyValue('MEADOW_VISITS', GetGlobalFriendlyValue('MEADOW_VISITS') + 1);
  DebugLog('meadow visit ' + IntToStr(Round(GetGlobalFriendlyValue('MEADOW_VISITS'))));
  PlayBackgroundMusic('data\Music\Meadow.ogg');
end;

procedure OnScreenSetUnload();
begin
  StopBackgroundMusic();
end;

procedure OnPlayerShowScreen();
begin
  ClearLog();
  DebugLog(GetLabelFromID('MEADOW_WELCOME'));
end;

begin
end.
