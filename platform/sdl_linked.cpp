/*
 * Answers the loader's two calls by calling the SDL factories directly, so no module is opened at
 * run time.
 */
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl_loader.h"

namespace vmx::platform {

std::unique_ptr<Backend> LoadSdlBackend(const Settings& settings) { return MakeSdlBackend(settings); }

std::unique_ptr<sound::AudioSink> LoadSdlAudioSink() { return MakeSdlAudioSink(); }

}  // namespace vmx::platform
