#pragma once
// The numbered fatal messages through which start-up failures end the program.

#include <cstdint>

#include "graphics/screen.h"

namespace vmx::driver {

[[noreturn]] void FatalError(graphics::Screen& screen, std::uint8_t code);

}  // namespace vmx::driver
