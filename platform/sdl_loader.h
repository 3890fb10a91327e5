#pragma once
// The window backend and SDL's sound device, from wherever this build keeps
// them: linked in, or in a module beside the reader that is loaded on first use.

#include <memory>

#include "platform/audio_sink.h"
#include "platform/platform.h"

// The module's two entry points, by these names.
#define VELMORAX_MAKE_SDL_BACKEND velmorax_make_sdl_backend
#define VELMORAX_MAKE_SDL_AUDIO_SINK velmorax_make_sdl_audio_sink

namespace vmx::platform {

std::unique_ptr<Backend> LoadSdlBackend(const Settings& settings);
std::unique_ptr<sound::AudioSink> LoadSdlAudioSink();

}  // namespace vmx::platform
