{ The notice board by the path: the player's notes on what the meadow remembers. Clicking it
  writes them on the developer overlay (and in the log) and points a hint at what is still to
  be found. }
function YesNo(v: boolean): string;
begin
  if v then Result := 'yes' else Result := 'no';
end;

procedure Note(text: string);
begin
  DebugLog(text);
end;

procedure OnPhoto(toolID, lensID: string);
begin
  ClearLog();
  Note('Notes on the ' + GetName() + ', level ' + IntToStr(getCurrentLevel()) +
       ', chapter ' + IntToStr(getCurrentProgression()) + ', at ' + IntToStr(GetChrono() div 1000) + ' s');
  Note('visits ' + IntToStr(Round(GetGlobalFriendlyValue('MEADOW_VISITS'))) +
       ', finds ' + IntToStr(Round(GetGlobalVariableValue(1))) +
       ', last find ' + GetGlobalFriendlyString('LAST_FIND') +
       ', butterfly clicks ' + IntToStr(Round(GetItemValue('butterfly', 0))));
  Note('duck: ' + GetItemFriendlyString('duck', 'SIDE') + ' side, ' + GetItemFriendlyString('duck', 'MOOD') + ', ' +
       GetItemString('duck', 1) + ', hidden ' + IntToStr(Round(GetItemFriendlyValue('duck', 'HIDDEN'))) +
       ' times, on ' + GetItemCurrentPath('duck') + ' step ' + IntToStr(GetItemCurrentPathNode('duck')) +
       ' at ' + IntToStr(GetItemCurrentScreenX('duck')) + ', ' + IntToStr(GetItemCurrentScreenY('duck')) +
       ' (' + FloatToStr(GetItemCurrentX('duck')) + ', ' + FloatToStr(GetItemCurrentY('duck')) + ')');
  Note('duck active ' + YesNo(IsItemActive('duck')) + ', role ' + IntToStr(GetItemRole('duck')) +
       ', layer order ' + IntToStr(GetItemZOrder('duck')) + ', mask ' + IntToStr(GetItemDisplayMask('duck')) +
       ', cursor ' + IntToStr(GetItemCursor('duck')));
  Note('sails at ' + FloatToStr(GetItemCurrentAngle('sails')) + ' degrees on ' + GetItemCurrentPath('sails') +
       ', hub ' + FloatToStr(GetItemReferenceX('sails')) + ', ' + FloatToStr(GetItemReferenceY('sails')) +
       ', turned ' + FloatToStr(GetItemReferenceAngle('sails')));
  Note('honey glows ' + IntToStr(GetItemGlowFactor('honey')) + ', hint ' + YesNo(IsItemHintVisible('honey')) +
       ' "' + GetItemHintString('honey') + '"');
  Note('board: visible ' + YesNo(IsVisible()) + ', active ' + YesNo(IsActive()) + ', order ' +
       IntToStr(GetZOrder()) + ', mask ' + IntToStr(GetDisplayMask()) + ', glow ' + IntToStr(GetGlowFactor()) +
       ', cursor ' + IntToStr(GetCursor()) + ', hint ' + YesNo(IsHintVisible()) + ' "' + GetHintString() + '"');
  Note('board stands at ' + IntToStr(GetCurrentScreenX()) + ', ' + IntToStr(GetCurrentScreenY()) + ' (' +
       FloatToStr(GetCurrentX()) + ', ' + FloatToStr(GetCurrentY()) + '), tilted ' + FloatToStr(GetCurrentAngle()) +
       ', reference ' + FloatToStr(GetReferenceX()) + ', ' + FloatToStr(GetReferenceY()) + ', ' + FloatToStr(GetReferenceAngle()));
  Note('lens ' + GetCurrentLens() + ' (x-ray lens ' + YesNo(HasLens('LENS_XRAY')) + '), music ' + GetCurrentMusic() +
       ', sails creak at ' + FloatToStr(GetLoopingSoundEffectVolume('sails')) +
       ', story paused ' + YesNo(GetNonInteractiveMode()));
  if IsItemVisible('flower') then
    ShowItemHint('flower', false, false, false, 0)
  else if IsItemVisible('honey') then
    ShowItemHint('honey', false, false, false, 0)
  else
    ShowItemHint('', false, false, false, 0);
end;

begin
  SetHintString('notes');
end.
