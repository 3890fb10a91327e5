#pragma once
// The magazine's font as a web font (WOFF), made from the glyph sheet by the build.

#include <array>
#include <cstdint>
#include <span>

namespace vmx::site {

extern const std::span<const std::uint8_t> kWebFont;

}  // namespace vmx::site
