#pragma once
// Keys without a character, mapped by their physical position; characters
// arrive through text input so that a Hungarian keyboard types its letters.

#include <SDL.h>

#include <optional>

#include "platform/keys.h"

namespace vmx::platform {

struct SdlKey {
  SDL_Scancode scancode;
  BiosKey key;
};

inline constexpr SdlKey kSdlKeys[] = {
    {SDL_SCANCODE_RETURN, CharacterKey(13, 0x1C)}, {SDL_SCANCODE_KP_ENTER, CharacterKey(13, 0x1C)},
    {SDL_SCANCODE_ESCAPE, CharacterKey(27, 0x01)}, {SDL_SCANCODE_BACKSPACE, CharacterKey(8, 0x0E)},
    {SDL_SCANCODE_TAB, CharacterKey(9, 0x0F)},     {SDL_SCANCODE_UP, ExtendedKey(0x48)},
    {SDL_SCANCODE_DOWN, ExtendedKey(0x50)},        {SDL_SCANCODE_LEFT, ExtendedKey(0x4B)},
    {SDL_SCANCODE_RIGHT, ExtendedKey(0x4D)},       {SDL_SCANCODE_PAGEUP, ExtendedKey(0x49)},
    {SDL_SCANCODE_PAGEDOWN, ExtendedKey(0x51)},    {SDL_SCANCODE_HOME, ExtendedKey(0x47)},
    {SDL_SCANCODE_END, ExtendedKey(0x4F)},         {SDL_SCANCODE_F1, ExtendedKey(0x3B)},
    {SDL_SCANCODE_F2, ExtendedKey(0x3C)},          {SDL_SCANCODE_F3, ExtendedKey(0x3D)},
    {SDL_SCANCODE_F4, ExtendedKey(0x3E)},          {SDL_SCANCODE_F5, ExtendedKey(0x3F)},
    {SDL_SCANCODE_F6, ExtendedKey(0x40)},          {SDL_SCANCODE_F7, ExtendedKey(0x41)},
    {SDL_SCANCODE_F8, ExtendedKey(0x42)},          {SDL_SCANCODE_F9, ExtendedKey(0x43)},
    {SDL_SCANCODE_F10, ExtendedKey(0x44)},         {SDL_SCANCODE_F11, ExtendedKey(0x85)},
    {SDL_SCANCODE_INSERT, ExtendedKey(0x52)},      {SDL_SCANCODE_DELETE, ExtendedKey(0x53)},
};
// F12, which the magazine never reads, saves the screen instead.
inline constexpr SDL_Scancode kScreenshotKey = SDL_SCANCODE_F12;

// Ctrl+C copies the page. The letter is taken where the layout puts it; with
// Alt held (AltGr, which some systems report as Ctrl+Alt) it is a character.
inline bool IsCopyKey(const SDL_Keysym& k) {
  return k.sym == SDLK_c && (k.mod & KMOD_CTRL) != 0 && (k.mod & KMOD_ALT) == 0;
}

// The keypad's own arrows and page keys, which it has while Num Lock is off;
// with Num Lock on its digits arrive as text.
inline constexpr SdlKey kKeypadKeys[] = {
    {SDL_SCANCODE_KP_8, ExtendedKey(0x48)}, {SDL_SCANCODE_KP_2, ExtendedKey(0x50)},
    {SDL_SCANCODE_KP_4, ExtendedKey(0x4B)}, {SDL_SCANCODE_KP_6, ExtendedKey(0x4D)},
    {SDL_SCANCODE_KP_9, ExtendedKey(0x49)}, {SDL_SCANCODE_KP_3, ExtendedKey(0x51)},
    {SDL_SCANCODE_KP_7, ExtendedKey(0x47)}, {SDL_SCANCODE_KP_1, ExtendedKey(0x4F)},
    {SDL_SCANCODE_KP_0, ExtendedKey(0x52)}, {SDL_SCANCODE_KP_PERIOD, ExtendedKey(0x53)},
};

// The digit row with the left Alt held: Alt+1 to Alt+9 are scan codes 78h
// to 80h, Alt+0 81h. The right Alt is AltGr on a Hungarian keyboard, where
// it types characters instead.
inline std::optional<BiosKey> BiosKeyFor(const SDL_Keysym& k) {
  const bool alt = (k.mod & KMOD_ALT) != 0;
  const bool ctrl = (k.mod & KMOD_CTRL) != 0;
  if ((k.mod & KMOD_LALT) != 0 && k.scancode >= SDL_SCANCODE_1 && k.scancode <= SDL_SCANCODE_0) {
    return ExtendedKey(static_cast<std::uint8_t>(0x78 + (k.scancode - SDL_SCANCODE_1)));
  }
  if (alt || ctrl) return std::nullopt;  // Alt+Enter, Ctrl+C, Ctrl+Break and the like belong to the window
  for (const SdlKey& m : kSdlKeys) {
    if (m.scancode == k.scancode) return m.key;
  }
  if ((k.mod & KMOD_NUM) == 0) {
    for (const SdlKey& m : kKeypadKeys) {
      if (m.scancode == k.scancode) return m.key;
    }
  }
  return std::nullopt;
}

}  // namespace vmx::platform
