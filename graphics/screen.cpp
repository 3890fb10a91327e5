/*
 * Sets the video modes and maps linear pixel offsets onto the 64 KB window. An offset's high bits
 * choose the bank and its low 16 bits the place in the window; currentBank remembers the last
 * selection for PutPixel and WindowCursor alike, so bank changes should go through SelectBank.
 */
#include "graphics/screen.h"

#include <array>

namespace vmx::graphics {

bool DetectVesa(Screen& screen) { return screen.pc->VbeControllerInfo(); }

void SetVesaMode(Screen& screen, std::uint16_t mode) {
  screen.pc->VbeSetMode(mode);
  std::array<std::uint8_t, 256> info{};
  screen.pc->VbeModeInfo(mode, info);
  screen.windowGranularity = info[4];
}

void SetGraphicsMode(Screen& screen) { SetVesaMode(screen, platform::kVesaMode640x480); }

void SetLowResMode(Screen& screen) { screen.pc->BiosSetVideoMode(platform::kBiosLowResMode); }

void SetTextMode(Screen& screen) { screen.pc->BiosSetVideoMode(platform::kBiosTextMode); }

void SelectBank(Screen& screen, std::uint8_t bank) {
  // A granularity that does not divide 64 KB cannot place banks; such a
  // card is taken to have 64 KB steps.
  const unsigned granularity =
      (screen.windowGranularity == 0 || 64 % screen.windowGranularity != 0) ? 64 : screen.windowGranularity;
  // The window is set in granularity units: with 4 KB steps, bank 2 is 2 * 64 / 4 = 32.
  screen.pc->VbeSetWindow(static_cast<std::uint16_t>(bank * 64u / granularity));
  screen.currentBank = bank;
}

void PutPixel(Screen& screen, std::uint16_t x, std::uint16_t y, std::uint8_t colour) {
  const std::uint32_t offset = std::uint32_t{y} * kScreenWidth + x;
  // For x = 0, y = 103 the offset is 65920: bank 1, window byte 384.
  const auto bank = static_cast<std::uint8_t>(offset >> 16);
  if (bank != screen.currentBank) SelectBank(screen, bank);
  screen.pc->WindowWrite(offset & 0xFFFF, colour);
}

void WindowCursor::Start(std::uint32_t offset) {
  SelectBank(screen_, static_cast<std::uint8_t>(offset >> 16));
  position_ = offset & 0xFFFF;
}

void WindowCursor::Advance(std::uint32_t step) {
  position_ += step;
  // A step of at most 640 crosses one boundary at most, so a single subtraction is enough.
  if (position_ >= platform::kBankBytes) {
    SelectBank(screen_, static_cast<std::uint8_t>(screen_.currentBank + 1));
    position_ -= platform::kBankBytes;
  }
}

}  // namespace vmx::graphics
