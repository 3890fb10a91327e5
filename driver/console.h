#pragma once
// Console output of the program driver: lines of code-page text.

#include <cstdint>
#include <span>

#include "platform/platform.h"

namespace vmx::driver {

void Print(platform::Platform& pc, std::span<const std::uint8_t> text);
void PrintLine(platform::Platform& pc, std::span<const std::uint8_t> text);
void PrintEmptyLine(platform::Platform& pc);
// The banner, a setting of the build.
std::span<const std::uint8_t> BannerText();

}  // namespace vmx::driver
