// The window backend and the sound device as a module of their own, which
// the reader loads only when it opens a window or plays through SDL: SDL
// brings some fifty libraries of the desktop with it, and a run without a
// window should not wait for them to load.

#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl_loader.h"

extern "C" {

vmx::platform::Backend* VELMORAX_MAKE_SDL_BACKEND(const vmx::platform::Settings& settings) {
  return vmx::platform::MakeSdlBackend(settings).release();
}

vmx::platform::sound::AudioSink* VELMORAX_MAKE_SDL_AUDIO_SINK() { return vmx::platform::MakeSdlAudioSink().release(); }

}  // extern "C"
