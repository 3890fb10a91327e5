#include "platform/sdl/sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vmx::platform {
namespace {

// What the sink asks SDL for; the buffer's length is the sink's own.
SDL_AudioSpec Wanted(const sound::DeviceRequest& request) {
  SDL_AudioSpec want{};
  want.freq = request.rate;
  want.format = request.sixteenBit ? AUDIO_S16SYS : AUDIO_U8;
  want.channels = request.stereo ? 2 : 1;
  want.samples = kSdlAudioBufferFrames;
  return want;
}

class SdlAudioSink : public sound::AudioSink {
 public:
  SdlAudioSink() {
    // The magazine handles its own stop requests.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Velmorax");
  }
  ~SdlAudioSink() override {
    Release();
    if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  std::vector<std::string> DeviceNames() override {
    names_.clear();
    if (!Initialise()) return names_;
    // A host that cannot list its outputs (-1) still has the default one.
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i) {
      if (const char* name = SDL_GetAudioDeviceName(i, 0)) names_.emplace_back(name);
    }
    return names_;
  }

  bool DefaultOpens() override {
    if (!Initialise() || device_ != 0) return device_ != 0;
    // The default request, queued (no callback): nothing is pulled while it is open.
    SDL_AudioSpec want = Wanted({});
    const SDL_AudioDeviceID probe = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (probe == 0) return false;
    SDL_CloseAudioDevice(probe);
    return true;
  }

  int Open(const sound::DeviceRequest& request, sound::FrameSource& source, std::string* reason) override {
    if (!Initialise()) {
      *reason = SDL_GetError();
      return 0;
    }
    // A device number counts in SDL's list; one not taken yet is taken now.
    if (request.device >= 0 && names_.empty()) DeviceNames();
    const char* name = nullptr;
    if (request.device >= 0) {
      if (static_cast<std::size_t>(request.device) >= names_.size()) {
        *reason = "the chosen output is gone";
        return 0;
      }
      name = names_[static_cast<std::size_t>(request.device)].c_str();
    }
    SDL_AudioSpec want = Wanted(request);
    want.callback = &SdlAudioSink::Callback;
    want.userdata = this;
    source_ = &source;
    // SDL converts to whatever the hardware takes, so the format asked for
    // is the format the callback fills.
    device_ = SDL_OpenAudioDevice(name, 0, &want, &spec_, 0);
    if (device_ == 0) {
      *reason = SDL_GetError();
      return 0;
    }
    scratch_.assign(static_cast<std::size_t>(spec_.samples) * sound::kChannels, 0);
    SDL_PauseAudioDevice(device_, 0);
    return spec_.freq;
  }

  bool Close(std::string*) override {
    Release();
    return true;
  }

  void Lock() override {
    if (device_ != 0) SDL_LockAudioDevice(device_);
  }
  void Unlock() override {
    if (device_ != 0) SDL_UnlockAudioDevice(device_);
  }

 private:
  // SDL's audio stays up from the first use to the end of the run, so that a
  // change of tune only closes and opens the device.
  bool Initialise() {
    if (!initialised_) initialised_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    return initialised_;
  }

  void Release() {
    if (device_ == 0) return;
    // Waits for a callback under way to finish.
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }

  static void SDLCALL Callback(void* self, Uint8* stream, int length) {
    static_cast<SdlAudioSink*>(self)->Fill(stream, static_cast<std::size_t>(length));
  }

  void Fill(Uint8* stream, std::size_t length) {
    const bool sixteen = spec_.format == AUDIO_S16SYS;
    if (sixteen && spec_.channels == 2) {
      source_->Render({reinterpret_cast<std::int16_t*>(stream), length / sizeof(std::int16_t)});
      return;
    }
    // Mono or 8-bit: mixed in stereo, then folded into the device's format.
    const std::size_t bytesPerFrame = (sixteen ? 2u : 1u) * spec_.channels;
    std::size_t frames = length / bytesPerFrame;
    while (frames > 0) {
      const std::size_t n = std::min(frames, scratch_.size() / sound::kChannels);
      const std::span<std::int16_t> mix(scratch_.data(), n * sound::kChannels);
      source_->Render(mix);
      for (std::size_t f = 0; f < n; ++f) {
        const int left = mix[f * 2], right = mix[f * 2 + 1];
        for (int c = 0; c < spec_.channels; ++c) {
          const int s = spec_.channels == 1 ? (left + right) / 2 : c == 0 ? left : right;
          if (sixteen) {
            const auto v = static_cast<std::int16_t>(s);
            std::memcpy(stream, &v, sizeof v);
            stream += sizeof v;
          } else {
            *stream++ = static_cast<Uint8>((s >> 8) + 128);
          }
        }
      }
      frames -= n;
    }
  }

  bool initialised_ = false;
  std::vector<std::string> names_;
  sound::FrameSource* source_ = nullptr;
  SDL_AudioDeviceID device_ = 0;
  SDL_AudioSpec spec_{};
  std::vector<std::int16_t> scratch_;
};

}  // namespace

std::unique_ptr<sound::AudioSink> MakeSdlAudioSink() { return std::make_unique<SdlAudioSink>(); }

}  // namespace vmx::platform
