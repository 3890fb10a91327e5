#pragma once
// Keys without a character, mapped by their physical position; characters
// arrive through text input so that a Hungarian keyboard types its letters.

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/keys.h"
#include "platform/window/window_input.h"

namespace vmx::platform {

struct SdlKey {
  SDL_Scancode scancode;
  BiosKey key;
};

inline constexpr SdlKey kSdlKeys[] = {
    {SDL_SCANCODE_RETURN, kEnterKey},
    {SDL_SCANCODE_KP_ENTER, kEnterKey},
    {SDL_SCANCODE_ESCAPE, kEscKey},
    {SDL_SCANCODE_BACKSPACE, kBackspaceKey},
    {SDL_SCANCODE_TAB, kTabKey},
    {SDL_SCANCODE_UP, ExtendedKey(scan::kUp)},
    {SDL_SCANCODE_DOWN, ExtendedKey(scan::kDown)},
    {SDL_SCANCODE_LEFT, ExtendedKey(scan::kLeft)},
    {SDL_SCANCODE_RIGHT, ExtendedKey(scan::kRight)},
    {SDL_SCANCODE_PAGEUP, ExtendedKey(scan::kPageUp)},
    {SDL_SCANCODE_PAGEDOWN, ExtendedKey(scan::kPageDown)},
    {SDL_SCANCODE_HOME, ExtendedKey(scan::kHome)},
    {SDL_SCANCODE_END, ExtendedKey(scan::kEnd)},
    {SDL_SCANCODE_F1, ExtendedKey(scan::kF1)},
    {SDL_SCANCODE_F2, ExtendedKey(scan::kF2)},
    {SDL_SCANCODE_F3, ExtendedKey(scan::kF3)},
    {SDL_SCANCODE_F4, ExtendedKey(scan::kF4)},
    {SDL_SCANCODE_F5, ExtendedKey(scan::kF5)},
    {SDL_SCANCODE_F6, ExtendedKey(scan::kF6)},
    {SDL_SCANCODE_F7, ExtendedKey(scan::kF7)},
    {SDL_SCANCODE_F8, ExtendedKey(scan::kF8)},
    {SDL_SCANCODE_F9, ExtendedKey(scan::kF9)},
    {SDL_SCANCODE_F10, ExtendedKey(scan::kF10)},
    {SDL_SCANCODE_F11, ExtendedKey(scan::kF11)},
    {SDL_SCANCODE_INSERT, ExtendedKey(scan::kInsert)},
    {SDL_SCANCODE_DELETE, ExtendedKey(scan::kDelete)},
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
    {SDL_SCANCODE_KP_8, ExtendedKey(scan::kUp)},     {SDL_SCANCODE_KP_2, ExtendedKey(scan::kDown)},
    {SDL_SCANCODE_KP_4, ExtendedKey(scan::kLeft)},   {SDL_SCANCODE_KP_6, ExtendedKey(scan::kRight)},
    {SDL_SCANCODE_KP_9, ExtendedKey(scan::kPageUp)}, {SDL_SCANCODE_KP_3, ExtendedKey(scan::kPageDown)},
    {SDL_SCANCODE_KP_7, ExtendedKey(scan::kHome)},   {SDL_SCANCODE_KP_1, ExtendedKey(scan::kEnd)},
    {SDL_SCANCODE_KP_0, ExtendedKey(scan::kInsert)}, {SDL_SCANCODE_KP_PERIOD, ExtendedKey(scan::kDelete)},
};

// What the reader's layout types on the keys without Shift, as SDL has it now
// (the reader may switch layouts while the magazine runs).
inline DigitLayout CurrentDigitLayout() {
  DigitLayout layout;
  for (int i = 0; i < 9; ++i) {
    layout.row[static_cast<std::size_t>(i)] =
        static_cast<char32_t>(SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(SDL_SCANCODE_1 + i)));
  }
  for (int sc = SDL_SCANCODE_UNKNOWN; sc < SDL_NUM_SCANCODES; ++sc) {
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) continue;
    if (const auto digit = DigitOf(static_cast<char32_t>(SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(sc))))) {
      layout.digitsElsewhere = static_cast<std::uint16_t>(layout.digitsElsewhere | 1u << *digit);
    }
  }
  return layout;
}

// Alt with a key that types a digit on the reader's layout sets that
// bookmark (see AltDigit). Only the left Alt: the right one is AltGr on a
// Hungarian keyboard, where it types characters instead.
inline std::optional<BiosKey> BiosKeyFor(const SDL_Keysym& k) {
  const bool alt = (k.mod & KMOD_ALT) != 0;
  const bool ctrl = (k.mod & KMOD_CTRL) != 0;
  if ((k.mod & KMOD_LALT) != 0) {
    const bool onRow = k.scancode >= SDL_SCANCODE_1 && k.scancode <= SDL_SCANCODE_0;
    const int place = onRow ? k.scancode - SDL_SCANCODE_1 + 1 : 0;  // SDL's digit row ends with 0
    if (const auto digit = AltDigit(static_cast<char32_t>(k.sym), place, CurrentDigitLayout())) {
      return AltDigitKey(*digit);
    }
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
