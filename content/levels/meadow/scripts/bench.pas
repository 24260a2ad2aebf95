{ The bench under the tree: sitting down lets the evening come. The painting turns to dusk, the
  moon rises while the player watches, the fireflies come out and the music falls silent; sitting
  down again brings the day and the music back. }
procedure Dusk;
begin
  SetMaingroundBackgroundImage(2, 'hive_bg_dusk');
  SetNonInteractiveMode(true);
  HideUI;
  SetItemVisible('moon', true);
  SetItemPath('moon', 'rise');
  SetItemActive('fireflies', true);
  SetItemVisible('fireflies', true);
  SetItemDisplayMask('fireflies', 1);
  StartEmitter('Fireflies');
  StopBackgroundMusicNofade();
  DebugLog(GetLabelFromID('MEADOW_BENCH'));
end;

procedure Day;
begin
  SetMaingroundBackgroundImage(2, 'hive_bg');
  SetItemPathNode('moon', 'idle', 0);
  SetItemVisible('moon', false);
  SetItemActive('fireflies', false);
  SetItemVisible('fireflies', false);
  PauseEmitter('Fireflies');
  PlayBackgroundMusicNoFade('data\Music\Meadow.ogg');
end;

procedure OnPhoto(toolID, lensID: string);
begin
  if GetValue(0) = 0 then
  begin
    SetValue(0, 1);
    Dusk;
  end
  else
  begin
    SetValue(0, 0);
    Day;
  end;
end;

begin
end.
