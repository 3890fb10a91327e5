#include "platform/sound/module_format.h"

#include <xmp.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace vmx::platform::sound {
namespace {

std::string_view Tag(std::span<const std::uint8_t> probe, std::size_t at) {
  if (probe.size() < at + 4) return {};
  return {reinterpret_cast<const char*>(probe.data() + at), 4};
}

bool Digit(char c) { return c >= '0' && c <= '9'; }

std::string_view LoadError(int code) {
  switch (-code) {
    case XMP_ERROR_FORMAT:
      return "not a module libxmp knows";
    case XMP_ERROR_LOAD:
      return "the module is damaged";
    case XMP_ERROR_SYSTEM:
      return "system error while loading";
    default:
      return "libxmp cannot load it";
  }
}

// A module file that ends before its sample data still loads, and the
// samples whose data it did not hold keep the loops their headers give.
// The invert-loop effect (EFx) flips the bytes of a playing sample's loop,
// and would write through the data that is not there. Such a sample is
// silent whatever it loops, so its loop goes, as a loop that does not fit
// its sample goes when libxmp reads the data.
void DropLoopsOfSamplesWithoutData(xmp_context context) {
  xmp_module_info info{};
  xmp_get_module_info(context, &info);
  if (info.mod == nullptr) return;
  for (int i = 0; i < info.mod->smp; ++i) {
    xmp_sample& sample = info.mod->xxs[i];
    if (sample.data != nullptr) continue;
    sample.flg &= ~(XMP_SAMPLE_LOOP | XMP_SAMPLE_LOOP_BIDIR);
    sample.lps = sample.lpe = 0;
  }
}

}  // namespace

bool IsS3mHeader(std::span<const std::uint8_t> probe) { return Tag(probe, kS3mSignatureAt) == "SCRM"; }

bool IsModHeader(std::span<const std::uint8_t> probe) {
  static constexpr std::array<std::string_view, 9> kTags = {"M.K.", "M!K!", "M&K!", "N.T.", "FLT4",
                                                            "FLT8", "CD81", "OKTA", "OCTA"};
  const std::string_view tag = Tag(probe, kModSignatureAt);
  if (tag.empty()) return false;
  if (std::find(kTags.begin(), kTags.end(), tag) != kTags.end()) return true;
  // Channel counts written into the tag: 6CHN, 8CHN; 10CH to 32CH; 16CN; TDZ4.
  if (Digit(tag[0]) && tag.substr(1) == "CHN") return true;
  if (Digit(tag[0]) && Digit(tag[1]) && (tag.substr(2) == "CH" || tag.substr(2) == "CN")) return true;
  return tag.substr(0, 3) == "TDZ" && Digit(tag[3]);
}

std::unique_ptr<Module> Module::Load(std::vector<std::uint8_t> image, std::string* reason) {
  if (image.size() > kMaxModuleBytes) {
    *reason = "larger than a module can be";
    return nullptr;
  }
  const long size = static_cast<long>(image.size());
  xmp_test_info info{};
  if (const int tested = xmp_test_module_from_memory(image.data(), size, &info); tested != 0) {
    *reason = LoadError(tested);
    return nullptr;
  }
  std::unique_ptr<Module> module(new Module);
  module->context_ = xmp_create_context();
  if (module->context_ == nullptr) {
    *reason = "out of memory";
    return nullptr;
  }
  if (const int loaded = xmp_load_module_from_memory(module->context_, image.data(), size); loaded != 0) {
    *reason = LoadError(loaded);
    return nullptr;
  }
  DropLoopsOfSamplesWithoutData(module->context_);
  info.type[sizeof info.type - 1] = '\0';
  module->format_ = info.type;
  module->image_ = std::move(image);
  return module;
}

Module::~Module() {
  if (context_ == nullptr) return;
  if (started_) xmp_end_player(context_);
  if (xmp_get_player(context_, XMP_PLAYER_STATE) != XMP_STATE_UNLOADED) xmp_release_module(context_);
  xmp_free_context(context_);
}

bool Module::Start(int rate) {
  if (started_) xmp_end_player(context_);
  started_ = xmp_start_player(context_, rate, 0) == 0;
  return started_;
}

void Module::Render(std::span<std::int16_t> stereo) {
  // With no loop count the player starts the song again when it ends.
  if (!started_ || xmp_play_buffer(context_, stereo.data(), static_cast<int>(stereo.size_bytes()), 0) != 0) {
    std::fill(stereo.begin(), stereo.end(), 0);
  }
}

}  // namespace vmx::platform::sound
