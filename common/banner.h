#pragma once
// The one-line banner of the issue, a setting of the build, in code-page bytes.

#include <cstdint>
#include <span>

namespace vmx {

std::span<const std::uint8_t> BannerText();

}  // namespace vmx
