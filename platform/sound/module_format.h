#pragma once
// Module files as the kit's players see them: the header probe that tells
// the formats apart, and a module that libxmp has tested and loaded.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vmx::platform::sound {

// The first bytes of a module file: enough for both formats' signatures.
inline constexpr std::size_t kProbeBytes = 1084;
inline constexpr std::size_t kS3mSignatureAt = 44;
inline constexpr std::size_t kModSignatureAt = 1080;
// A tune is a few hundred kilobytes; anything far larger is not one, and is
// refused before it is read into memory.
inline constexpr std::size_t kMaxModuleBytes = 4 * 1024 * 1024;

// "SCRM" at byte 44.
bool IsS3mHeader(std::span<const std::uint8_t> probe);
// One of the ProTracker family's channel tags at byte 1080 (M.K., FLT4, 6CHN, 16CH...).
bool IsModHeader(std::span<const std::uint8_t> probe);

class Module {
 public:
  // The image is tested by libxmp before it is loaded, so that a damaged
  // file is refused rather than half read. Nullptr, with libxmp's reason in
  // *reason, when it is refused.
  static std::unique_ptr<Module> Load(std::vector<std::uint8_t> image, std::string* reason);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // Sets the song to its beginning for mixing at `rate` Hz; false when the
  // rate cannot be used.
  bool Start(int rate);
  // The next frames of the song, which loops for ever; silence before Start.
  void Render(std::span<std::int16_t> stereo);
  // The format libxmp recognised ("Protracker", "Scream Tracker 3"...).
  const std::string& Format() const { return format_; }

 private:
  Module() = default;

  char* context_ = nullptr;  // libxmp's xmp_context
  std::vector<std::uint8_t> image_;
  std::string format_;
  bool started_ = false;
};

}  // namespace vmx::platform::sound
