#pragma once
// What the display shows, as one indexed picture with its palette: the
// 640 x 480 screen, the 320 x 200 screen, or the text screen drawn with the
// character generator's font. Shots and the window both start from this.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace vmx::platform {

struct Frame {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;                        // width * height palette indexes
  std::array<std::array<std::uint8_t, 3>, 256> palette{};  // 8-bit components
};

struct TextPhase {
  bool blinkVisible = true;  // the blinking characters' half of the cycle
  bool cursorVisible = true;
};

Frame CaptureFrame(const Platform& pc, TextPhase phase = {});
// The text screen as 25 lines of 80 characters, UTF-8, each line ended by "\n".
std::string TextScreenDump(const Platform& pc);

// Writes an 8-bit indexed PNG; false (and errno set) when the file cannot be written.
bool WriteIndexedPng(const std::string& path, const Frame& frame);

}  // namespace vmx::platform
