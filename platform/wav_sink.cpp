/*
 * Sound outputs that need no sound device: one discards everything, the other writes a 16-bit PCM
 * WAV file. The WAV output is driven by the program's clock: ClockAt works out how many frames are
 * due, takes them from the source given to Open, or writes zeros while there is none, and appends
 * them. The running frame count sets both the pacing and the sizes in the header, which is first
 * written for no data and rewritten by the destructor.
 */
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "common/program_exit.h"
#include "platform/audio_sink.h"
#include "platform/settings.h"

namespace vmx::platform::sound {
namespace {

// Agrees to the requested rate but keeps no reference to the source, so it never asks it for a
// frame.
class SilentSink : public AudioSink {
 public:
  int Open(const DeviceRequest& request, FrameSource&, std::string*) override { return request.rate; }
  bool Close(std::string*) override { return true; }
};

constexpr int kWavRate = 44100;
constexpr std::size_t kHeaderBytes = 44;
constexpr std::size_t kBytesPerFrame = kChannels * sizeof(std::int16_t);
constexpr std::size_t kChunkFrames = 4096;
// The sizes in the header are 32-bit; a run longer than about six and a half
// hours keeps its first part.
constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFull - (kHeaderBytes - 8);

// Low byte first on any host, as WAV wants: 44100 (0xAC44) is stored as 44 AC.
void Put16(std::uint8_t* at, std::uint16_t v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* at, std::uint32_t v) {
  Put16(at, static_cast<std::uint16_t>(v));
  Put16(at + 2, static_cast<std::uint16_t>(v >> 16));
}

class WavSink : public AudioSink {
 public:
  explicit WavSink(std::string path) : path_(std::move(path)) {
    file_ = std::fopen(path_.c_str(), "wb");
    if (file_ == nullptr) Fail();
    WriteHeader();
  }

  ~WavSink() override {
    // Nothing can be reported from here; a header that cannot be finished
    // leaves a file that says it is empty.
    if (std::fseek(file_, 0, SEEK_SET) == 0) WriteHeader(std::nothrow);
    std::fclose(file_);
  }

  // The requested rate is ignored, as the header already says 44100: the source has to deliver
  // frames at the rate returned here.
  int Open(const DeviceRequest&, FrameSource& source, std::string*) override {
    source_ = &source;
    return kWavRate;
  }
  // Detaches the source and flushes, but the file stays open: later clock calls add silence, and
  // another Open can follow.
  bool Close(std::string* reason) override {
    source_ = nullptr;
    if (std::fflush(file_) == 0) return true;
    *reason = path_ + ": " + std::strerror(errno);
    return false;
  }

  void ClockAt(std::uint64_t nowMs) override {
    // Worked out from the total time, not the time since the last call, so rounding does not add
    // up: 1 ms gives 44 frames, 3 ms gives 132.
    const std::uint64_t due = std::min(nowMs * kWavRate / 1000, kMaxDataBytes / kBytesPerFrame);
    while (framesWritten_ < due) {
      // One second from an empty file takes ten blocks of 4096 frames and a last one of 3140.
      const std::size_t frames = static_cast<std::size_t>(std::min<std::uint64_t>(due - framesWritten_, kChunkFrames));
      const std::span<std::int16_t> block(chunk_.data(), frames * kChannels);
      if (source_ != nullptr)
        source_->Render(block);
      else
        std::fill(block.begin(), block.end(), 0);
      std::array<std::uint8_t, kChunkFrames * kBytesPerFrame> bytes;
      for (std::size_t i = 0; i < block.size(); ++i) Put16(&bytes[i * 2], static_cast<std::uint16_t>(block[i]));
      if (std::fwrite(bytes.data(), 1, block.size() * 2, file_) != block.size() * 2) Fail();
      framesWritten_ += frames;
    }
  }

 private:
  std::array<std::uint8_t, kHeaderBytes> Header() const {
    const auto data = static_cast<std::uint32_t>(framesWritten_ * kBytesPerFrame);
    std::array<std::uint8_t, kHeaderBytes> h{};
    std::memcpy(&h[0], "RIFF", 4);
    Put32(&h[4], static_cast<std::uint32_t>(kHeaderBytes - 8 + data));
    std::memcpy(&h[8], "WAVEfmt ", 8);
    Put32(&h[16], 16);  // the size of the PCM format record
    Put16(&h[20], 1);   // PCM
    Put16(&h[22], kChannels);
    Put32(&h[24], kWavRate);
    Put32(&h[28], static_cast<std::uint32_t>(kWavRate * kBytesPerFrame));
    Put16(&h[32], static_cast<std::uint16_t>(kBytesPerFrame));
    Put16(&h[34], 16);
    std::memcpy(&h[36], "data", 4);
    Put32(&h[40], data);
    return h;
  }
  void WriteHeader() {
    if (!WriteHeader(std::nothrow)) Fail();
  }
  // Returns false instead of throwing, so the destructor can use it. It writes at the current
  // position, hence the seek before the final call.
  bool WriteHeader(std::nothrow_t) {
    const auto h = Header();
    return std::fwrite(h.data(), 1, h.size(), file_) == h.size() && std::fflush(file_) == 0;
  }
  [[noreturn]] void Fail() const {
    // With errno at 0 the code becomes EIO, so a failure does not exit as a success.
    const int error = errno == 0 ? EIO : errno;
    throw ProgramExit{error, path_ + ": " + std::strerror(error)};
  }

  std::string path_;
  std::FILE* file_ = nullptr;
  FrameSource* source_ = nullptr;
  std::uint64_t framesWritten_ = 0;
  std::array<std::int16_t, kChunkFrames * kChannels> chunk_{};
};

}  // namespace

std::unique_ptr<AudioSink> MakeSilentSink() { return std::make_unique<SilentSink>(); }

std::unique_ptr<AudioSink> MakeWavSink(const std::string& path) { return std::make_unique<WavSink>(path); }

std::unique_ptr<AudioSink> MakeHostlessSink(const Settings& settings) {
  if (settings.audio == AudioOutput::kWav) return MakeWavSink(settings.wavPath);
  return MakeSilentSink();
}

}  // namespace vmx::platform::sound
