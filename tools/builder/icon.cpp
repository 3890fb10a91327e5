/*
 * Turns an indexed PNG into a square icon in one function. The size is checked before the picture
 * is read, and the scaled pixels are complete in memory before the output is opened, so a refused
 * size leaves an existing output file untouched. libpng then writes the rows from that buffer.
 */
#include "tools/builder/icon.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "tools/builder/build_error.h"
#include "tools/builder/pcx_encoder.h"

namespace vmx::tools {
namespace {

// Desktops ask for icons of up to 512 pixels; the limit keeps a mistyped
// size from asking for gigabytes.
constexpr int kLargestIcon = 1024;

}  // namespace

void WriteIcon(const std::string& picture, int size, const std::string& out) {
  if (size < 1 || size > kLargestIcon) {
    throw BuildError("an icon is 1 to " + std::to_string(kLargestIcon) + " pixels square, not " + std::to_string(size));
  }
  const IndexedImage image = ReadIndexedPng(picture);
  const int side = std::min(image.width, image.height);
  // An odd remainder leaves its extra column at the right: a 320 x 200 picture gives side 200,
  // left 60 and top 0.
  const int left = (image.width - side) / 2;
  const int top = (image.height - side) / 2;
  std::vector<std::uint8_t> rgb(PixelOffset(0, size, size) * 3);
  // Each icon pixel is the mean of the picture pixels it covers.
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Multiplying before dividing makes neighbours share their edges, so no column is skipped or
      // counted twice: side 200 at size 48 gives 0-4, 4-8 and so on to 195-200.
      const int x0 = left + x * side / size, x1 = left + (x + 1) * side / size;
      const int y0 = top + y * side / size, y1 = top + (y + 1) * side / size;
      unsigned sum[3] = {0, 0, 0}, n = 0;
      for (int py = y0; py < y1; ++py) {
        for (int px = x0; px < x1; ++px) {
          const std::uint8_t index = image.pixels[PixelOffset(px, py, image.width)];
          for (int c = 0; c < 3; ++c) sum[c] += image.palette[index * 3u + static_cast<unsigned>(c)];
          ++n;
        }
      }
      for (int c = 0; c < 3; ++c)
        rgb[PixelOffset(x, y, size) * 3 + static_cast<std::size_t>(c)] =
            static_cast<std::uint8_t>(sum[c] / std::max(n, 1u));
    }
  }
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(out.c_str(), "wb"), &std::fclose);
  if (!file) throw BuildError(out + ": cannot write the icon");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // A libpng error in a later call jumps back here with a nonzero result. The file and the pixel
  // buffer are made before this point, so the throw still releases both.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw BuildError(out + ": cannot write the icon");
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < size; ++y) png_write_row(png, &rgb[PixelOffset(0, y, size) * 3]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
}

}  // namespace vmx::tools
