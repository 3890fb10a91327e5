#pragma once
// Pictures: indexed images become 256-colour PCX files (version 5, 8 bits,
// one plane, run-length coded, the 0Ch marker and a 768-byte palette), the
// subset the magazine decodes and ordinary viewers read.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vmx::tools {

struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;         // width * height
  std::array<std::uint8_t, 768> palette{};  // 256 RGB triples, 8-bit
};

// Where pixel (x, y) of a picture `width` pixels wide lies, counted in
// std::size_t: a product of sizes overflows an int long before memory runs out.
constexpr std::size_t PixelOffset(int x, int y, int width) {
  return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
}

// Reads an 8-bit (or lower) palette PNG; throws BuildError otherwise.
IndexedImage ReadIndexedPng(const std::string& path);
// "solid:WxH:COLOUR": a plain picture, for placeholder and test issues.
std::optional<IndexedImage> SolidImage(const std::string& description);

// The PCX file; with a target size the run-length data spends more bytes
// on the same pixels until the file has exactly that size.
std::vector<std::uint8_t> EncodePcx(const IndexedImage& image, std::optional<std::uint32_t> targetSize);

}  // namespace vmx::tools
