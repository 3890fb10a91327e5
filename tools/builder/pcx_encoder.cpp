#include "tools/builder/pcx_encoder.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>

#include "graphics/screen.h"
#include "tools/builder/build_error.h"

namespace vmx::tools {
namespace {

constexpr std::uint8_t kCountBase = 0xC0;
constexpr int kLongestRun = 63;
constexpr std::size_t kHeaderBytes = 128;
constexpr std::size_t kPaletteBytes = 768;
constexpr std::uint32_t kLargestPcxSide = 65535;  // the header's 16-bit window words

// One unit of run-length data: `count` pixels of `value`. The pad byte of an
// odd-width row must stay a single plain byte, since the decoder drops
// exactly one byte there.
struct Token {
  std::uint8_t value;
  std::uint8_t count;
  bool plain;  // written as the byte alone
  bool pad;
};

std::size_t Cost(const Token& t) { return t.plain ? 1 : 2; }

// No picture is larger than the screen. A source's size is checked before
// its pixels are allocated: a small file can claim a huge picture.
void CheckPictureSize(const std::string& what, std::uint64_t width, std::uint64_t height) {
  if (width > graphics::kScreenWidth || height > graphics::kScreenHeight) {
    throw BuildError(what + ": the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                     " pixels; a picture can be at most " + std::to_string(graphics::kScreenWidth) + " x " +
                     std::to_string(graphics::kScreenHeight));
  }
}

// libpng's two read structures, released on every way out, and libpng's own
// words on why a file cannot be read, which the editor gets in the error
// instead of a line of libpng's on standard error.
struct PngReadStructs {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::string why;
  PngReadStructs() = default;
  PngReadStructs(const PngReadStructs&) = delete;
  PngReadStructs& operator=(const PngReadStructs&) = delete;
  ~PngReadStructs() { png_destroy_read_struct(&png, &info, nullptr); }
};

[[noreturn]] void KeepPngError(png_structp png, png_const_charp message) {
  static_cast<PngReadStructs*>(png_get_error_ptr(png))->why = message;
  png_longjmp(png, 1);
}

void IgnorePngWarning(png_structp, png_const_charp) {}

std::vector<Token> Tokenise(const IndexedImage& image) {
  std::vector<Token> tokens;
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* row = &image.pixels[PixelOffset(0, y, image.width)];
    for (int x = 0; x < image.width;) {
      int n = 1;
      while (x + n < image.width && n < kLongestRun && row[x + n] == row[x]) ++n;
      tokens.push_back({row[x], static_cast<std::uint8_t>(n), n == 1 && row[x] < kCountBase, false});
      x += n;
    }
    if (image.width % 2 != 0) tokens.push_back({0, 1, true, true});
  }
  return tokens;
}

// Spends `extra` more bytes on the same pixels: a plain byte becomes a
// count-1 pair (+1), a run gives up one pixel as a pair of its own (+2), or,
// for the last byte, as a plain byte where its colour allows (+1).
std::vector<Token> Grow(const std::vector<Token>& tokens, std::size_t extra) {
  // Every token holds a pixel at least, so no more tokens than pixels can
  // come out, however many bytes were asked for.
  std::size_t pixels = 0;
  for (const Token& t : tokens) pixels += t.count;
  std::vector<Token> out;
  out.reserve(std::min(tokens.size() + extra / 2, pixels));
  for (Token t : tokens) {
    if (extra > 0 && !t.pad) {
      if (t.plain) {
        t.plain = false;
        --extra;
      }
      for (; t.count >= 2 && extra >= 2; --t.count, extra -= 2) out.push_back({t.value, 1, false, false});
      if (t.count >= 2 && extra == 1 && t.value < kCountBase) {
        out.push_back({t.value, 1, true, false});
        --t.count;
        extra = 0;
      }
    }
    out.push_back(t);
  }
  if (extra > 0) throw BuildError("cannot spend " + std::to_string(extra) + " more bytes on this picture");
  return out;
}

void Put16(std::vector<std::uint8_t>& out, std::size_t at, unsigned v) {
  out[at] = static_cast<std::uint8_t>(v & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

std::vector<std::uint8_t> EncodePcx(const IndexedImage& image, std::optional<std::uint32_t> targetSize) {
  if (image.width < 1 || image.height < 1 || image.width > int{kLargestPcxSide} ||
      image.height > int{kLargestPcxSide}) {
    throw BuildError("picture of " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                     " pixels cannot be stored");
  }
  std::vector<Token> tokens = Tokenise(image);
  std::size_t size = kHeaderBytes + 1 + kPaletteBytes;
  for (const Token& t : tokens) size += Cost(t);
  if (targetSize) {
    if (*targetSize < size) {
      throw BuildError("picture needs " + std::to_string(size) + " bytes, more than its size of " +
                       std::to_string(*targetSize) + ": give it size=" + std::to_string(size) +
                       " or more, or fewer colours and details");
    }
    tokens = Grow(tokens, *targetSize - size);
  }

  std::vector<std::uint8_t> out(kHeaderBytes, 0);
  out[0] = 0x0A;  // manufacturer
  out[1] = 5;     // version: 256-colour palette at the end
  out[2] = 1;     // run-length coded
  out[3] = 8;     // bits per pixel
  Put16(out, 8, static_cast<unsigned>(image.width - 1));
  Put16(out, 10, static_cast<unsigned>(image.height - 1));
  Put16(out, 12, 72);
  Put16(out, 14, 72);
  out[65] = 1;  // planes
  Put16(out, 66, static_cast<unsigned>(image.width + image.width % 2));
  Put16(out, 68, 1);  // colour palette
  for (const Token& t : tokens) {
    if (!t.plain) out.push_back(static_cast<std::uint8_t>(kCountBase + t.count));
    out.push_back(t.value);
  }
  out.push_back(0x0C);
  out.insert(out.end(), image.palette.begin(), image.palette.end());
  return out;
}

IndexedImage ReadIndexedPng(const std::string& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) throw BuildError(path + ": cannot open the picture");
  PngReadStructs read;
  read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &read, KeepPngError, IgnorePngWarning);
  read.info = read.png ? png_create_info_struct(read.png) : nullptr;
  if (read.info == nullptr) throw BuildError(path + ": cannot read PNG");
  png_structp png = read.png;
  png_infop info = read.info;
  IndexedImage image;
  // Everything that owns memory is made before the jump point: a damaged or
  // cut-off file jumps back past whatever is declared after it.
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) throw BuildError(path + ": not a readable PNG (" + read.why + ")");
  png_init_io(png, file.get());
  // A second guard, whatever limits this libpng was built with: a header
  // claiming more than a PCX header can hold stops in libpng's own check.
  png_set_user_limits(png, kLargestPcxSide, kLargestPcxSide);
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colourType = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colourType, nullptr, nullptr, nullptr);
  CheckPictureSize(path, width, height);
  if (colourType != PNG_COLOR_TYPE_PALETTE) {
    throw BuildError(path + ": the picture must be an indexed-colour (palette) PNG");
  }
  if (depth < 8) png_set_packing(png);
  png_read_update_info(png, info);
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  png_colorp colours = nullptr;
  int count = 0;
  png_get_PLTE(png, info, &colours, &count);
  for (int i = 0; i < count && i < 256; ++i) {
    image.palette[static_cast<std::size_t>(i * 3)] = colours[i].red;
    image.palette[static_cast<std::size_t>(i * 3 + 1)] = colours[i].green;
    image.palette[static_cast<std::size_t>(i * 3 + 2)] = colours[i].blue;
  }
  image.pixels.resize(PixelOffset(0, image.height, image.width));
  rows.resize(static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y)
    rows[static_cast<std::size_t>(y)] = &image.pixels[PixelOffset(0, y, image.width)];
  png_read_image(png, rows.data());
  return image;
}

std::optional<IndexedImage> SolidImage(const std::string& description) {
  if (!description.starts_with("solid:")) return std::nullopt;
  IndexedImage image;
  unsigned colour = 0;
  char x = 0, colon = 0;
  std::istringstream in(description.substr(6));
  if (!(in >> image.width >> x >> image.height >> colon >> colour) || x != 'x' || colon != ':' || colour > 255 ||
      image.width < 1 || image.height < 1) {
    throw BuildError("'" + description + "': a solid picture is solid:WIDTHxHEIGHT:COLOUR");
  }
  CheckPictureSize("'" + description + "'", static_cast<std::uint64_t>(image.width),
                   static_cast<std::uint64_t>(image.height));
  image.pixels.assign(PixelOffset(0, image.height, image.width), static_cast<std::uint8_t>(colour));
  for (std::size_t i = 0; i < 256; ++i) {
    // A grey ramp, so that every index is a visible colour.
    image.palette[i * 3] = image.palette[i * 3 + 1] = image.palette[i * 3 + 2] = static_cast<std::uint8_t>(i);
  }
  return image;
}

}  // namespace vmx::tools
