// A tune as the sound kit meets it, from arbitrary bytes: the header probe,
// each player's identification, libxmp's test and load, and a short mix of
// whatever loads. Seed it with the tunes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/sound/mixer.h"
#include "platform/sound/module_format.h"

namespace sound = vmx::platform::sound;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The kit reads the whole probe or fails before any player looks at it.
  if (size < sound::kProbeBytes) return 0;
  const std::span<const std::uint8_t> probe(data, sound::kProbeBytes);
  if (!sound::IsS3mHeader(probe) && !sound::IsModHeader(probe)) return 0;

  std::string reason;
  auto module = sound::Module::Load(std::vector<std::uint8_t>(data, data + size), &reason);
  if (!module) return 0;
  constexpr int kRate = 44100;
  if (!module->Start(kRate)) return 0;
  sound::Mixer mixer;
  mixer.Attach(*module, kRate, 40);
  std::array<std::int16_t, 2048> block{};
  for (int i = 0; i < 16; ++i) mixer.Render(block);
  return 0;
}
