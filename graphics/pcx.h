#pragma once
// 256-colour PCX pictures stored in the archive, decoded straight onto the
// screen through the transfer buffer, 30000 bytes at a time.

#include <cstdint>
#include <optional>
#include <utility>

#include "archive/store.h"
#include "common/short_string.h"
#include "graphics/graphics.h"

namespace vmx::graphics {

// Draws the picture with its top-left pixel at (x, y) in the palette already
// loaded. A name not in the directory draws nothing.
void DrawPicture(Graphics& g, archive::Store& store, const Name12& name, std::uint16_t x, std::uint16_t y);
// Decodes the picture from the screen's first byte under a black palette,
// then loads its palette; with `wait`, waits for the reader (F2 saves the
// picture) and sets the graphics mode again.
void ShowFullScreenPicture(Graphics& g, archive::Store& store, const Name12& name, bool wait);
// The width and height a PCX header's window words give; nullopt for bytes
// too few to hold them.
std::optional<std::pair<std::uint16_t, std::uint16_t>> HeaderSize(std::span<const std::uint8_t> header);
// Whether a picture of this size fills one of the reader's screen modes:
// 640 x 480, or 320 x 200 in the low-resolution mode.
constexpr bool FillsAScreenMode(int width, int height) {
  return (width == 640 && height == 480) || (width == 320 && height == 200);
}
// The width and height of a stored picture; nullopt when it is none.
std::optional<std::pair<std::uint16_t, std::uint16_t>> PictureSize(Graphics& g, archive::Store& store,
                                                                   const Name12& name);
void PictureWait(Graphics& g, archive::Store& store, const Name12& name);

}  // namespace vmx::graphics
