{ ALAGUT.PAS - texturazott alagut 320x200-ban, 256 szinben
  Velmorax #7, kodolas rovat - irta: HexHugo
  Forditas: barmely 16 bites DOS-os Pascal fordito, amely ismeri
  a beepitett assemblert. Kilepes: barmely billentyu.
  Ha nincs matematikai tarsprocesszorod, a tablak kiszamolasa
  nehany masodpercig tart: ilyenkor a kepernyo meg fekete. }

program Alagut;

{$R-,S-}

const
  VGASeg = $A000;

type
  TScreen = array[0..63999] of Byte;
  PScreen = ^TScreen;
  TTable = array[0..31999] of Word;      { a felso kepernyofel: 100 sor }
  PTable = ^TTable;
  TTexture = array[0..32767] of Byte;    { 256 szeles, 128 magas textura }
  PTexture = ^TTexture;

var
  Buf: PScreen;
  Tab: PTable;        { also bajt: szog (0..255), felso bajt: melyseg }
  Tex: PTexture;
  Pal: array[0..255, 0..2] of Byte;
  Depth, Spin: Byte;

procedure SetMode(Mode: Word); assembler;
asm
  mov ax, Mode
  int 10h
end;

procedure WaitRetrace; assembler;
asm
  mov dx, 3DAh
@vege:
  in al, dx
  test al, 8
  jnz @vege
@eleje:
  in al, dx
  test al, 8
  jz @eleje
end;

procedure SetPalette; assembler;
asm
  mov dx, 3C8h
  xor al, al
  out dx, al
  inc dx
  mov si, offset Pal
  mov cx, 768
@kov:
  lodsb
  out dx, al
  loop @kov
end;

procedure Flip; assembler;
asm
  push ds
  mov ax, VGASeg
  mov es, ax
  xor di, di
  lds si, Buf
  mov cx, 32000
  cld
  rep movsw
  pop ds
end;

function KeyWaiting: Boolean; assembler;
asm
  mov ah, 1
  int 16h
  mov al, 0
  jz @nincs
  mov al, 1
@nincs:
end;

procedure EatKey; assembler;
asm
  xor ah, ah
  int 16h
end;

{ a (dx, dy) irany szoge 256 egysegre osztott korben }
function Angle256(dx, dy: Real): Byte;
var
  a: Real;
begin
  a := ArcTan(dy / dx);               { -90 es +90 fok kozott }
  if dx < 0 then a := a + Pi;         { a bal oldali felsik }
  Angle256 := Round(a * 128 / Pi) and 255;
end;

procedure MakeTables;
var
  x, y, u, v: Integer;
  dx, dy, r: Real;
begin
  { minden keppontra: milyen szogben es milyen messze latszik az
    alagut falan. A kozeppont 159.5, 99.5, igy sosem osztunk nullaval. }
  for y := 0 to 99 do
    for x := 0 to 319 do
    begin
      dx := x - 159.5;
      dy := y - 99.5;
      r := Sqrt(dx * dx + dy * dy);
      Tab^[y * 320 + x] := Angle256(dx, dy) + (Round(2048 / r) and 255) shl 8;
    end;
  { a textura: kizaro vagy minta, ami mindig jol mutat }
  for v := 0 to 127 do
    for u := 0 to 255 do
      Tex^[v shl 8 + u] := (u xor (v shl 1)) and 63;
  { kekes atmenet a feketetol a feherig }
  for u := 0 to 63 do
  begin
    Pal[u, 0] := u shr 1;
    Pal[u, 1] := (u shr 1) + (u shr 2);
    Pal[u, 2] := u;
  end;
end;

{ egy kep. A felso felet a tablabol rajzoljuk, az alsot tukrozve:
  a tukorkepben a tavolsag ugyanaz, a szog az ellentettje. }
procedure DrawTunnel;
var
  x, y: Integer;
  src, top, bot: Word;
  w: Word;
  d: Word;
begin
  for y := 0 to 99 do
  begin
    src := y * 320;
    top := src;
    bot := (199 - y) * 320;
    for x := 0 to 319 do
    begin
      w := Tab^[src + x];
      d := ((Hi(w) + Depth) and 127) shl 8;
      Buf^[top + x] := Tex^[d + Byte(Lo(w) + Spin)];
      Buf^[bot + x] := Tex^[d + Byte(Spin - Lo(w))];
    end;
  end;
end;

begin
  New(Buf);
  New(Tab);
  New(Tex);
  FillChar(Pal, SizeOf(Pal), 0);
  SetMode($13);
  MakeTables;
  SetPalette;
  Depth := 0;
  Spin := 0;
  repeat
    DrawTunnel;
    WaitRetrace;
    Flip;
    Inc(Depth, 2);     { elore repulunk }
    Inc(Spin, 1);      { es kozben lassan forgunk }
  until KeyWaiting;
  EatKey;
  SetMode(3);
  Dispose(Tex);
  Dispose(Tab);
  Dispose(Buf);
  WriteLn('Alagut - Velmorax #7. Szia!');
end.
