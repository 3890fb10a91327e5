#pragma once
// The kit's configuration dialogue on the 80 x 25 text screen. It asks in
// turn for the sound card, its I/O port, IRQ and DMA channel, the mixing
// rate and the output mode. Keyboard only: the arrows choose, Enter takes
// the choice and goes on, Esc cancels the whole dialogue.

#include <string>
#include <vector>

#include "platform/sound/sound_kit.h"

namespace vmx::platform::sound {

// `deviceNames`: the host's outputs by name (UTF-8), offered after the
// default output and before "no sound". `silentHost`: the host names no
// output and its default one does not open, so "no sound" comes first and
// is chosen unless the settings name another. True when the last question
// was answered, with the answers in `settings`; false, and `settings` as
// they were, when Esc cancelled. The screen is left cleared either way.
bool RunConfigurationScreen(Platform& pc, const std::vector<std::string>& deviceNames, bool silentHost,
                            KitSettings& settings);

}  // namespace vmx::platform::sound
