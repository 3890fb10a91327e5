#include "graphics/font.h"

namespace vmx::graphics {

void DrawGlyph(Screen&, std::uint16_t, std::uint16_t, std::uint8_t, std::uint8_t, std::uint8_t) {}

void DrawText(Screen& screen, std::uint16_t x, std::uint16_t y, std::uint8_t foreground, std::uint8_t background,
              std::span<const std::uint8_t> text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    DrawGlyph(screen, static_cast<std::uint16_t>(x + i * 8), y, foreground, background, text[i]);
  }
}

const std::array<std::uint8_t, 8192> FontTable{};

}  // namespace vmx::graphics
