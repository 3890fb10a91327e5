#include "graphics/font.h"

#include <array>

namespace vmx::graphics {
namespace {

constexpr std::uint32_t kCellWidth = 8;
constexpr std::uint32_t kCellHeight = 16;
constexpr std::uint32_t kGlyphBytes = 32;

std::uint8_t BankOf(std::uint32_t offset) { return static_cast<std::uint8_t>(offset >> 16); }
std::uint32_t InBank(std::uint32_t offset) { return offset & 0xFFFF; }

void SelectBankIfNeeded(Screen& screen, std::uint8_t bank) {
  if (bank != screen.currentBank) SelectBank(screen, bank);
}

// For each row byte, a mask with byte i all ones where pixel i (from the
// left) is set: a row then takes its two colours in a few operations, and
// pixel i is byte i of the result, so any two neighbours form a word with
// the left pixel in the low byte.
constexpr std::array<std::uint64_t, 256> kRowMasks = [] {
  std::array<std::uint64_t, 256> masks{};
  for (std::uint32_t bits = 0; bits < 256; ++bits) {
    for (std::uint32_t column = 0; column < kCellWidth; ++column) {
      if ((bits & (0x80u >> column)) != 0) masks[bits] |= std::uint64_t{0xFF} << (8 * column);
    }
  }
  return masks;
}();

std::uint64_t Row(std::uint8_t bits, std::uint8_t foreground, std::uint8_t background) {
  constexpr std::uint64_t kEveryByte = 0x0101010101010101;
  const std::uint64_t mask = kRowMasks[bits];
  return (mask & (foreground * kEveryByte)) | (~mask & (background * kEveryByte));
}

std::uint8_t Pixel(std::uint64_t row, std::uint32_t column) { return static_cast<std::uint8_t>(row >> (8 * column)); }

// A 16-bit store through the window: the left pixel goes to the lower
// address, which is the low byte of the word on this little-endian card.
void WriteWord(platform::Platform& pc, std::uint32_t position, std::uint16_t word) {
  pc.WindowWrite(position, static_cast<std::uint8_t>(word & 0xFF));
  pc.WindowWrite(position + 1, static_cast<std::uint8_t>(word >> 8));
}

}  // namespace

// The cell is painted bottom row first. The music plays from its own thread
// and never touches the screen, so nothing has to be held off while a
// glyph is half drawn.
void DrawGlyph(Screen& screen, std::uint16_t x, std::uint16_t y, std::uint8_t foreground, std::uint8_t background,
               std::uint8_t c) {
  platform::Platform& pc = *screen.pc;
  const std::uint8_t* rows = &FontTable[c * kGlyphBytes + kGlyphFirstRow];
  // Offsets wrap like the card's 32-bit arithmetic would; whatever lands
  // past video memory is simply not stored.
  const std::uint32_t bottomLeft = (std::uint32_t{y} + kCellHeight - 2) * kScreenWidth + x - 1;
  const std::uint32_t first = bottomLeft - (kCellHeight - 1) * kScreenWidth;
  const std::uint32_t last = bottomLeft + kCellWidth - 1;

  if (BankOf(first) == BankOf(last)) {
    SelectBankIfNeeded(screen, BankOf(first));
    std::uint32_t at = InBank(bottomLeft);
    for (std::uint32_t r = kCellHeight; r-- > 0; at -= kScreenWidth) {
      pc.WindowWrite8(at, Row(rows[r], foreground, background));
    }
    return;
  }

  for (std::uint32_t r = kCellHeight; r-- > 0;) {
    const std::uint32_t rowStart = (std::uint32_t{y} - 1 + r) * kScreenWidth + x - 1;
    const std::uint64_t pixels = Row(rows[r], foreground, background);
    if (BankOf(rowStart) == BankOf(rowStart + kCellWidth)) {
      SelectBankIfNeeded(screen, BankOf(rowStart));
      for (std::uint32_t column = 0; column < kCellWidth; column += 2) {
        WriteWord(pc, InBank(rowStart) + column, static_cast<std::uint16_t>(pixels >> (8 * column)));
      }
    } else {
      // The one row that straddles a bank boundary is split pixel by pixel.
      for (std::uint32_t column = 0; column < kCellWidth; ++column) {
        PutPixel(screen, static_cast<std::uint16_t>(x - 1 + column), static_cast<std::uint16_t>(y - 1 + r),
                 Pixel(pixels, column));
      }
    }
  }
}

void DrawText(Screen& screen, std::uint16_t x, std::uint16_t y, std::uint8_t foreground, std::uint8_t background,
              std::span<const std::uint8_t> text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    DrawGlyph(screen, static_cast<std::uint16_t>(x + i * kCellWidth), y, foreground, background, text[i]);
  }
}

}  // namespace vmx::graphics
