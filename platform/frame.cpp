/*
 * Turns the emulated screen into an indexed picture, a line of UTF-8 text per screen row, or a PNG
 * file. CaptureFrame copies video memory and the DAC palette in the graphics modes, and in text
 * mode paints each character cell from the font with the fixed text colours. The resulting Frame
 * holds one palette index per pixel, row after row without padding, which is the layout
 * WriteIndexedPng depends on.
 */
#include "platform/frame.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "common/code_page.h"
#include "platform/text_colours.h"

namespace vmx::platform {
namespace {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;

void DacPalette(const Platform& pc, Frame& frame) {
  for (std::size_t i = 0; i < 256; ++i) {
    const Rgb6& c = pc.Dac()[i];
    frame.palette[i] = {Component8(c.r), Component8(c.g), Component8(c.b)};
  }
}

Frame TextFrame(const Platform& pc, TextPhase phase) {
  Frame frame;
  frame.width = kTextColumns * kCellWidth;
  frame.height = kTextRows * kCellHeight;
  // Every cell is painted below, so the zero fill never shows in the result.
  frame.pixels.assign(static_cast<std::size_t>(frame.width * frame.height), 0);
  for (std::size_t i = 0; i < kTextColours.size(); ++i) {
    const Rgb6& c = kTextColours[i];
    frame.palette[i] = {Component8(c.r), Component8(c.g), Component8(c.b)};
  }
  const auto cells = pc.TextCells();
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const std::uint16_t cell = cells[static_cast<std::size_t>(row * kTextColumns + column)];
      const auto character = static_cast<std::uint8_t>(cell & 0xFF);
      const auto attribute = static_cast<std::uint8_t>(cell >> 8);
      // Only three bits belong to the background, since bit 7 is the blink flag. Attribute 0x9E
      // gives background 1 and foreground 14, and in the blink's off phase the foreground becomes
      // 1 too, which hides the character.
      const std::uint8_t background = (attribute >> 4) & 0x07;
      const bool hidden = (attribute & 0x80) != 0 && !phase.blinkVisible;
      const std::uint8_t foreground = hidden ? background : attribute & 0x0F;
      const bool cursorHere = phase.cursorVisible && row == pc.CursorRow() && column == pc.CursorColumn();
      for (int r = 0; r < kCellHeight; ++r) {
        std::uint8_t bits = pc.TextFontRow(character, r);
        if (cursorHere && r >= 14) bits = 0xFF;  // the underline cursor of mode 3
        // Points at the cell's left edge in scan line r: row 1, column 2, r = 3 lies 19 lines down
        // and 16 pixels in.
        std::uint8_t* out =
            &frame.pixels[static_cast<std::size_t>((row * kCellHeight + r) * frame.width + column * kCellWidth)];
        // The font's highest bit is the leftmost pixel.
        for (int x = 0; x < kCellWidth; ++x) out[x] = (bits & (0x80 >> x)) ? foreground : background;
      }
    }
  }
  return frame;
}

}  // namespace

Frame CaptureFrame(const Platform& pc, TextPhase phase) {
  if (pc.Mode() == VideoMode::kText) return TextFrame(pc, phase);
  Frame frame;
  const bool low = pc.Mode() == VideoMode::kLowRes320x200;
  frame.width = low ? 320 : 640;
  frame.height = low ? 200 : 480;
  const auto video = pc.VideoMemory();
  // Only the visible part is copied, from the first byte on: 64000 bytes in the low-resolution
  // mode, 307200 otherwise.
  frame.pixels.assign(video.begin(), video.begin() + frame.width * frame.height);
  DacPalette(pc, frame);
  return frame;
}

std::string TextScreenDump(const Platform& pc) {
  std::string out;
  const auto cells = pc.TextCells();
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const auto c = static_cast<std::uint8_t>(cells[static_cast<std::size_t>(row * kTextColumns + column)] & 0xFF);
      // A cell holding 0 becomes a space, so the columns stay aligned and no NUL enters the text.
      AppendUtf8(out, c == 0 ? U' ' : kCodePageToUnicode[c]);
    }
    out.push_back('\n');
  }
  return out;
}

bool WriteIndexedPng(const std::string& path, const Frame& frame) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    // png may itself be null here, which libpng's destroy call accepts.
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // libpng reports errors by jumping back to this point, so a failure in any png call below lands
  // in this branch. errno is set because libpng need not leave a meaningful one.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    errno = EIO;
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width), static_cast<png_uint_32>(frame.height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::array<png_color, 256> palette{};
  for (std::size_t i = 0; i < 256; ++i) palette[i] = {frame.palette[i][0], frame.palette[i][1], frame.palette[i][2]};
  png_set_PLTE(png, info, palette.data(), 256);
  png_write_info(png, info);
  for (int y = 0; y < frame.height; ++y) {
    png_write_row(png, &frame.pixels[static_cast<std::size_t>(y * frame.width)]);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may still fail to reach the disk, and the result of the automatic fclose is
  // discarded, so the flush is what reports a failed write.
  return std::fflush(file.get()) == 0;
}

}  // namespace vmx::platform
