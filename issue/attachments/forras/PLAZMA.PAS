{ PLAZMA.PAS - plazma effekt 320x200-ban, 256 szinben
  Velmorax #7, kodolas rovat - irta: HexHugo
  Forditas: barmely 16 bites DOS-os Pascal fordito, amely ismeri
  a beepitett assemblert (asm ... end blokkokat).
  Kilepes: barmely billentyu. }

program Plazma;

{$R-,S-}

const
  VGASeg = $A000;

type
  TScreen = array[0..63999] of Byte;
  PScreen = ^TScreen;

var
  Buf: PScreen;                          { a rejtett kepernyo }
  Sinus: array[0..255] of Byte;          { szinusz, 0..63 kozott }
  Pal: array[0..255, 0..2] of Byte;      { a paletta, 0..63 kozott }
  T1, T2, T3, T4: Byte;                  { a negy hullam fazisa }

{ videomod valtasa a BIOS-on at: $13 a 320x200x256, 3 a szoveges }
procedure SetMode(Mode: Word); assembler;
asm
  mov ax, Mode
  int 10h
end;

{ megvarjuk a kovetkezo fuggoleges visszafutast, igy nem vibral }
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

{ mind a 256 szin kiirasa a DAC-ba: a 3C8h portra a kezdo szin
  sorszama, a 3C9h portra szinenkent a voros, zold, kek osszetevo }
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

{ a rejtett kepernyo atmasolasa a videomemoriaba, szavankent }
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

{ van-e lenyomott billentyu? (BIOS, 16h megszakitas, 1-es funkcio) }
function KeyWaiting: Boolean; assembler;
asm
  mov ah, 1
  int 16h
  mov al, 0
  jz @nincs
  mov al, 1
@nincs:
end;

{ a varakozo billentyu kiolvasasa, hogy ne maradjon a DOS-nak }
procedure EatKey; assembler;
asm
  xor ah, ah
  int 16h
end;

procedure MakeTables;
var
  i: Integer;
begin
  for i := 0 to 255 do
    Sinus[i] := Round(31.5 + 31.5 * Sin(i * Pi / 128));
  { harom, egymashoz kepest eltolt szinuszhullam: igy a szinek
    korbeernek, es a 255-os szin utan siman johet a 0-s }
  for i := 0 to 255 do
  begin
    Pal[i, 0] := Round(31.5 + 31.5 * Sin(i * Pi / 128));
    Pal[i, 1] := Round(31.5 + 31.5 * Sin(i * Pi / 128 + 2 * Pi / 3));
    Pal[i, 2] := Round(31.5 + 31.5 * Sin(i * Pi / 128 + 4 * Pi / 3));
  end;
end;

{ egy teljes kep: minden keppont negy szinusz osszege. A sorhoz
  tartozo ket tag soronkent egyszer szamolodik (AH), az oszlophoz
  tartozo ketto keppontonkent (AL). }
procedure DrawPlasma; assembler;
asm
  les di, Buf
  mov dl, T3
  mov dh, T4
  xor bh, bh
  mov cx, 200
@sor:
  push cx
  mov bl, dl
  mov ah, byte ptr Sinus[bx]
  mov bl, dh
  add ah, byte ptr Sinus[bx]
  mov cl, T1
  mov ch, T2
  mov si, 320
@oszlop:
  mov bl, cl
  mov al, byte ptr Sinus[bx]
  mov bl, ch
  add al, byte ptr Sinus[bx]
  add al, ah
  stosb
  inc cl
  add ch, 3
  dec si
  jnz @oszlop
  add dl, 2
  inc dh
  pop cx
  loop @sor
end;

begin
  New(Buf);
  MakeTables;
  SetMode($13);
  SetPalette;
  T1 := 0; T2 := 64; T3 := 128; T4 := 192;
  repeat
    DrawPlasma;
    WaitRetrace;
    Flip;
    Inc(T1, 2);
    Dec(T2, 1);
    Inc(T3, 1);
    Dec(T4, 3);
  until KeyWaiting;
  EatKey;
  SetMode(3);
  Dispose(Buf);
  WriteLn('Plazma - Velmorax #7. Szia!');
end.
