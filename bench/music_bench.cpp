// The music's cost and its answer to the volume keys.
//
// Mixing: one minute of each tune at 44.1 kHz stereo, in blocks the size of
// the sound device's buffer, through our layer (libxmp's player, then the
// master volume) and, beside it, through libxmp alone. The counter
// "percent_of_real_time" is the processor time of one minute of music as a
// share of that minute, in percent.
//
// Volume latency: a change of the master volume made as the kit makes it
// (under the device lock), until the audio thread first mixes a buffer with
// it, on SDL's audio thread with the default buffer. Without a sound server
// SDL's "dummy" driver paces the callbacks as a device would; set
// SDL_AUDIODRIVER to measure on a real device.

#include <benchmark/benchmark.h>
#include <xmp.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include "archive/directory.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sound/mixer.h"
#include "platform/sound/module_format.h"

namespace {

namespace fs = std::filesystem;
namespace sound = vmx::platform::sound;

const fs::path kTunes = VELMORAX_TUNES;
constexpr int kRate = 44100;
constexpr int kSecondsMixed = 60;
constexpr std::size_t kBlockFrames = vmx::platform::kSdlAudioBufferFrames;
const char* const kTuneNames[] = {vmx::archive::kFirstTune, vmx::archive::kSecondTune};

std::vector<std::uint8_t> ReadTune(int index) {
  std::ifstream in(kTunes / kTuneNames[index], std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The processor time this thread has used.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void ReportShareOfRealTime(benchmark::State& state, double seconds) {
  state.counters["percent_of_real_time"] = 100.0 * seconds / double(state.iterations()) / kSecondsMixed;
}

// Ours: the module through the mixer at a master volume (64 is full level,
// where the gain costs nothing; below it every sample is scaled).
void BM_MixOneMinute(benchmark::State& state) {
  std::string reason;
  auto module = sound::Module::Load(ReadTune(static_cast<int>(state.range(0))), &reason);
  if (!module) {
    state.SkipWithError(reason.c_str());
    return;
  }
  const auto level = static_cast<std::uint8_t>(state.range(1));
  std::vector<std::int16_t> block(kBlockFrames * sound::kChannels);
  sound::Mixer mixer;
  const double start = ThreadSeconds();
  for (auto _ : state) {
    module->Start(kRate);
    mixer.Attach(*module, kRate, level);
    for (std::size_t frames = 0; frames < std::size_t{kRate} * kSecondsMixed; frames += kBlockFrames) {
      mixer.Render(block);
    }
    benchmark::DoNotOptimize(block.data());
  }
  ReportShareOfRealTime(state, ThreadSeconds() - start);
  state.SetLabel(kTuneNames[state.range(0)]);
}
BENCHMARK(BM_MixOneMinute)->ArgsProduct({{0, 1}, {64, 40}})->Unit(benchmark::kMillisecond);

// The peer: libxmp's own rendering of the same module, nothing of ours.
void BM_LibxmpAloneOneMinute(benchmark::State& state) {
  std::vector<std::uint8_t> image = ReadTune(static_cast<int>(state.range(0)));
  xmp_context context = xmp_create_context();
  if (xmp_load_module_from_memory(context, image.data(), static_cast<long>(image.size())) != 0) {
    state.SkipWithError("libxmp refuses the tune");
    xmp_free_context(context);
    return;
  }
  std::vector<std::int16_t> block(kBlockFrames * 2);
  const double start = ThreadSeconds();
  for (auto _ : state) {
    xmp_start_player(context, kRate, 0);
    for (std::size_t frames = 0; frames < std::size_t{kRate} * kSecondsMixed; frames += kBlockFrames) {
      xmp_play_buffer(context, block.data(), static_cast<int>(block.size() * sizeof(std::int16_t)), 0);
    }
    benchmark::DoNotOptimize(block.data());
    xmp_end_player(context);
  }
  ReportShareOfRealTime(state, ThreadSeconds() - start);
  xmp_release_module(context);
  xmp_free_context(context);
  state.SetLabel(kTuneNames[state.range(0)]);
}
BENCHMARK(BM_LibxmpAloneOneMinute)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// Notes the first callback that mixes after the level changed.
class Watch : public sound::FrameSource {
 public:
  explicit Watch(sound::Mixer& mixer) : mixer_(mixer) {}
  void Render(std::span<std::int16_t> stereo) override {
    mixer_.Render(stereo);
    if (mixer_.Ramp().Level() != lastLevel_) {
      lastLevel_ = mixer_.Ramp().Level();
      mixedAt_.store(Now());
    }
  }
  static std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  std::atomic<std::int64_t> mixedAt_{0};

 private:
  sound::Mixer& mixer_;
  std::uint8_t lastLevel_ = sound::kFullLevel;
};

void BM_VolumeChangeToOutputBuffer(benchmark::State& state) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  std::string reason;
  auto module = sound::Module::Load(ReadTune(0), &reason);
  if (!module) {
    state.SkipWithError(reason.c_str());
    return;
  }
  sound::Mixer mixer;
  Watch watch(mixer);
  auto sink = vmx::platform::MakeSdlAudioSink();
  const int rate = sink->Open(sound::DeviceRequest{}, watch, &reason);
  if (rate == 0) {
    state.SkipWithError(("no sound device: " + reason).c_str());
    return;
  }
  module->Start(rate);
  sink->Lock();
  mixer.Attach(*module, rate, sound::kFullLevel);
  sink->Unlock();

  std::mt19937 random(64);
  std::uint8_t level = sound::kFullLevel;
  double worst = 0;
  for (auto _ : state) {
    // A key press falls anywhere in the device's cycle.
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 23000));
    level = level == sound::kFullLevel ? 63 : sound::kFullLevel;
    sink->Lock();
    mixer.SetLevel(level);
    const std::int64_t changed = Watch::Now();
    sink->Unlock();
    while (watch.mixedAt_.load() < changed) std::this_thread::sleep_for(std::chrono::microseconds(100));
    const double seconds = double(watch.mixedAt_.load() - changed) * 1e-9;
    worst = std::max(worst, seconds);
    state.SetIterationTime(seconds);
  }
  std::string closing;
  sink->Close(&closing);
  state.counters["worst_ms"] = worst * 1e3;
  // Computed: a change waits at most one buffer for the next callback, and
  // the ramp reaches the new level within kRampMs of it.
  state.counters["bound_ms"] = 1e3 * vmx::platform::kSdlAudioBufferFrames / rate + sound::kRampMs;
  state.SetLabel(std::string("SDL driver ") + (std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "?"));
}
BENCHMARK(BM_VolumeChangeToOutputBuffer)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
