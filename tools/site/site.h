#pragma once
// The issue as a static website: every text page as HTML over the reader's
// own screen, in the magazine's font, with its links, pictures and buttons,
// scaled to the window; the pictures it links to as pages of their own; its
// attachments as they are stored; the icon. Any browser opens it from
// disk or a web host; a few lines of script only add the reader's page keys.

#include <cstdint>
#include <filesystem>

#include "archive/directory.h"

namespace vmx::site {

// Writes the site of the VELMORAX.DAT in the current folder into `folder`.
// Returns 0; or 1 when parts of the archive could not be read or a file
// could not be written, after one line on standard error for each.
int WriteSite(const std::filesystem::path& folder, const archive::ArchiveDirectory& directory, std::uint16_t baseOffset,
              std::uint8_t key);

}  // namespace vmx::site
