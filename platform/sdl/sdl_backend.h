#pragma once
// The backend a reader uses: a real window with keyboard and mouse (SDL2).

#include <memory>

#include "platform/platform.h"

namespace vmx::platform {

std::unique_ptr<Backend> MakeSdlBackend(const Settings& settings);

}  // namespace vmx::platform
