#pragma once
// The graphics subsystem's state for the run: the screen, the interface
// colours, the pointer and the looks of the picture buttons.

#include <array>

#include "archive/store.h"
#include "graphics/font.h"
#include "graphics/palette.h"
#include "graphics/pointer.h"
#include "graphics/screen.h"

namespace vmx::graphics {

enum class Button : std::uint8_t { kBack, kMenu, kLeft, kRight, kSave, kDos, kHelp };
inline constexpr std::size_t kButtonFlags = 10;  // seven in use

inline constexpr std::uint32_t kPcxHeaderBytes = 128;
inline constexpr std::uint32_t kPcxPaletteBytes = 768;

// A buffer of the program's own, in its data segment.
inline archive::DosBuffer DataSegmentBuffer(platform::Platform& pc, std::uint32_t bytes) {
  const platform::FarPtr at = pc.Memory().DataBuffer(bytes);
  return {at, pc.Memory().Bytes(at, bytes)};
}

struct Graphics {
  // The text screen draws with the magazine's own font as well. The picture
  // decoder's header and palette buffers lie in the program's data segment,
  // where the extended-memory driver can move into them.
  explicit Graphics(platform::Platform& pc)
      : pictureHeader(DataSegmentBuffer(pc, kPcxHeaderBytes)), picturePalette(DataSegmentBuffer(pc, kPcxPaletteBytes)) {
    screen.pc = &pc;
    pc.LoadTextFont(FontTable, kGlyphFirstRow);
  }
  platform::Platform& Pc() { return *screen.pc; }

  Screen screen;
  UiColourTable ui;
  Pointer pointer;
  std::array<bool, kButtonFlags> buttonPressed{};
  archive::DosBuffer pictureHeader;
  archive::DosBuffer picturePalette;
};

}  // namespace vmx::graphics
