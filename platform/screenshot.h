#pragma once
// The screenshot key: the exact screen as an indexed PNG with its palette,
// named after the date and time, in the reader's pictures folder; a text
// screen also as its 80 x 25 characters beside it. Taking one never stops
// the magazine: what cannot be written is reported on standard error.

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/frame.h"
#include "platform/platform.h"
#include "platform/settings.h"

namespace vmx::platform {

// The reader's pictures folder: $XDG_PICTURES_DIR, else the one that
// user-dirs.dirs of the configuration folder names, else ~/Pictures when
// it exists; on Windows the Pictures known folder. nullopt when there is
// none (the current folder is used then).
std::optional<std::filesystem::path> PicturesFolder(const EnvironmentLookup& lookup);

// Writes velmorax-YYYY-MM-DD-HH-MM-SS.png (with -2, -3 ... when that name is
// taken) and, on the text screen, the .txt of the same name into `folder`.
// Returns the picture's path; nullopt after a line on standard error.
std::optional<std::filesystem::path> WriteScreenshot(const Platform& pc, const std::filesystem::path& folder,
                                                     std::time_t when, TextPhase phase = {});

// The key itself: the pictures folder of this process's environment, now.
void TakeScreenshot(const Platform& pc, TextPhase phase = {});

}  // namespace vmx::platform
