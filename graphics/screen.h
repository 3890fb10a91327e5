#pragma once
// The banked 640 x 480 x 256 VESA screen: one 64 KB window at A000h that
// shows one bank of video memory at a time, and the two BIOS modes beside it
// (13h for 320 x 200 pictures, 3 for text).

#include <cstdint>

#include "platform/platform.h"

namespace vmx::graphics {

inline constexpr std::uint32_t kScreenWidth = 640;
inline constexpr std::uint32_t kScreenHeight = 480;

struct Screen {
  platform::Platform* pc = nullptr;
  std::uint8_t currentBank = 0;
  std::uint8_t windowGranularity = 0;  // KB, from the mode information
};

bool DetectVesa(Screen& screen);
void SetVesaMode(Screen& screen, std::uint16_t mode);
void SetGraphicsMode(Screen& screen);  // mode 101h
void SetLowResMode(Screen& screen);    // BIOS mode 13h
void SetTextMode(Screen& screen);      // BIOS mode 3: clears the screen, cursor top left
void SelectBank(Screen& screen, std::uint8_t bank);
void PutPixel(Screen& screen, std::uint16_t x, std::uint16_t y, std::uint8_t colour);

// Walks the screen byte by byte across banks, for block drawing.
class WindowCursor {
 public:
  explicit WindowCursor(Screen& screen) : screen_(screen) {}
  void Start(std::uint32_t offset);
  // step 1 to 640; crosses into the next bank when it passes the window's end.
  void Advance(std::uint32_t step);
  std::uint8_t Read() const { return screen_.pc->WindowRead(position_); }
  void Write(std::uint8_t value) { screen_.pc->WindowWrite(position_, value); }
  std::uint32_t Position() const { return position_; }

 private:
  Screen& screen_;
  std::uint32_t position_ = 0;
};

}  // namespace vmx::graphics
