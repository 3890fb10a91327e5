#pragma once
// The sixteen colours of the colour text mode, as the BIOS loads them into
// the DAC, in 6-bit components.

#include <array>

#include "platform/platform.h"

namespace vmx::platform {

// clang-format off
inline constexpr std::array<Rgb6, 16> kTextColours = {{
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},    //
    {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},   //
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},   //
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},   //
}};
// clang-format on

// DAC components become 8-bit with the low bits filled from the high ones,
// so 63 is full brightness and 0 stays black.
constexpr std::uint8_t Component8(std::uint8_t c6) { return static_cast<std::uint8_t>((c6 << 2) | (c6 >> 4)); }

}  // namespace vmx::platform
