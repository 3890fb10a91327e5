/*
 * Opens the SDL module when a window or SDL's sound is first asked for, finds the factory by name
 * and wraps the raw pointer it returns in a unique_ptr. Both loaders share one handle, and a
 * module or name that cannot be found throws ProgramExit.
 */
#include "platform/sdl_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/program_exit.h"

namespace vmx::platform {
namespace {

constexpr const char* kModuleName = "velmorax-sdl.so";

// The module lies beside the reader, in the build folder as in an installation.
void* Module() {
  // Set once and never closed, because the objects made by the module run its code. A throw leaves
  // it unset, so the next call tries again.
  static void* module = [] {
    std::error_code error;
    const std::filesystem::path reader = std::filesystem::read_symlink("/proc/self/exe", error);
    // If the link cannot be read, the bare name is left; having no slash, it makes dlopen search
    // the system's library paths.
    const std::string path = (error ? std::filesystem::path(kModuleName) : reader.parent_path() / kModuleName).string();
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) throw ProgramExit{kExitNoWindow, std::string("cannot open a window: ") + ::dlerror()};
    return handle;
  }();
  return module;
}

template <typename Function>
Function* Entry(const char* name) {
  void* entry = ::dlsym(Module(), name);
  if (entry == nullptr) throw ProgramExit{kExitNoWindow, std::string("cannot open a window: ") + ::dlerror()};
  return reinterpret_cast<Function*>(entry);
}

#define VELMORAX_NAME(x) #x
// The extra step expands the argument first, so the text is velmorax_make_sdl_backend and not the
// macro's own name.
#define VELMORAX_STRING(x) VELMORAX_NAME(x)

}  // namespace

std::unique_ptr<Backend> LoadSdlBackend(const Settings& settings) {
  using Make = Backend*(const Settings&);
  return std::unique_ptr<Backend>(Entry<Make>(VELMORAX_STRING(VELMORAX_MAKE_SDL_BACKEND))(settings));
}

std::unique_ptr<sound::AudioSink> LoadSdlAudioSink() {
  using Make = sound::AudioSink*();
  return std::unique_ptr<sound::AudioSink>(Entry<Make>(VELMORAX_STRING(VELMORAX_MAKE_SDL_AUDIO_SINK))());
}

}  // namespace vmx::platform
