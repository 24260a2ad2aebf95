type
  TColor = (cRed, cGreen, cBlue);
  TPoint = record x, y: Integer; end;
var
  i, n: Integer;
  b: Byte;
  s: string;
  a: array[1..5] of Integer;
  d: array of string;
  p: TPoint;
  c: TColor;
  st: set of TColor;
  r: Double;
  v: Variant;
procedure AddOne(var x: Integer);
begin
  x := x + 1;
end;
function Twice(const t: string): string;
begin
  Result := t + t;
end;
begin
  b := 250;
  b := b + 10;
  DebugLog('byte ' + IntToStr(b));
  for i := 1 to 5 do a[i] := i * i;
  n := 0;
  for i := 1 to 5 do n := n + a[i];
  DebugLog('sum ' + IntToStr(n));
  AddOne(n);
  DebugLog('n ' + IntToStr(n));
  s := 'it''s';
  s[1] := 'I';
  DebugLog(Twice(s) + #33);
  SetArrayLength(d, 3);
  d[2] := 'two';
  DebugLog(IntToStr(GetArrayLength(d)) + d[2]);
  p.x := 3; p.y := 4;
  with p do DebugLog(IntToStr(x * y));
  c := cGreen;
  st := [cRed, cBlue];
  if c in st then DebugLog('in') else DebugLog('not in');
  st := st + [c];
  if c in st then DebugLog('in now');
  case n of
    1..10: DebugLog('small');
    26: DebugLog('26');
  else DebugLog('other');
  end;
  r := 1.5e3;
  DebugLog(FloatToStr(r / 7));
  DebugLog(FloatToStr(0.1 + 0.2));
  DebugLog(IntToStr(Round(2.5)) + ' ' + IntToStr(Round(3.5)) + ' ' + IntToStr(7 / 2));
  v := 5;
  v := v + 2;
  DebugLog(IntToStr(v));
  try
    n := 0;
    n := 5 div n;
  except
    DebugLog('caught ' + ExceptionToString(ExceptionType, ExceptionParam));
  end;
  try
    RaiseException(erCustomError, 'boom');
  except
    DebugLog('caught2 ' + ExceptionParam);
  end;
  i := 0;
  while True do begin
    Inc(i);
    if i > 3 then break;
  end;
  DebugLog('i ' + IntToStr(i));
  repeat Dec(i) until i = 0;
  DebugLog(Copy('hello', 2, 3) + IntToStr(Pos('l', 'hello')) + UpperCase('abc') + Trim('  x  '));
  DebugLog(IntToStr(StrToInt('x1')) + ' ' + IntToStr(StrToIntDef('12', 0)));
end.
