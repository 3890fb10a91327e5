#pragma once
// Where the sound kit's mix goes: a sound device, a WAV file that follows the
// program's clock, or nowhere. Every sink takes 16-bit stereo frames from a
// FrameSource; a device in another format converts on its own side.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vmx::platform {
struct Settings;
}

namespace vmx::platform::sound {

// Interleaved left and right samples, one pair a frame.
inline constexpr int kChannels = 2;

class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // Fills `stereo` (frames * 2 samples). A sink with a thread of its own
  // calls this there, with the sink's lock held.
  virtual void Render(std::span<std::int16_t> stereo) = 0;
};

// How the configuration asked for the device to be driven.
struct DeviceRequest {
  int device = -1;  // -1 the default output, k >= 0 the k-th of DeviceNames()
  int rate = 44100;
  bool sixteenBit = true;
  bool stereo = true;
};

class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // Outputs the host offers by name, besides the default one.
  virtual std::vector<std::string> DeviceNames() { return {}; }
  // Whether the default output can be opened now (it is opened and closed again).
  virtual bool DefaultOpens() { return true; }
  // Opens the output and starts pulling frames from `source`. Returns the
  // mixing rate in force, or 0 with the reason in *reason.
  virtual int Open(const DeviceRequest& request, FrameSource& source, std::string* reason) = 0;
  // Releases the output; no frame is pulled after it returns. False, with
  // the reason in *reason, when what the output holds could not be finished.
  virtual bool Close(std::string* reason) = 0;
  // Held while the program changes what the source mixes.
  virtual void Lock() {}
  virtual void Unlock() {}
  // The program's clock reads `nowMs`; a sink that follows it catches up.
  virtual void ClockAt(std::uint64_t) {}
};

// Takes nothing and mixes nothing.
std::unique_ptr<AudioSink> MakeSilentSink();
// A 16-bit stereo 44.1 kHz WAV file whose time line is the program's clock:
// silence while nothing plays. The header gets its sizes when the sink goes.
// A file that cannot be created or written stops the program (ProgramExit).
std::unique_ptr<AudioSink> MakeWavSink(const std::string& path);
// The sink the settings ask for among those that need no host library:
// the WAV file, or silence (also for `sdl`, which only the host side opens).
std::unique_ptr<AudioSink> MakeHostlessSink(const Settings& settings);

}  // namespace vmx::platform::sound
