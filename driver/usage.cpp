/*
 * Builds the replies to --help and --version. The help is a fixed text followed by one line for
 * each row of platform::SettingRows, so a row added there appears here without a change.
 */
#include "driver/usage.h"

#include <algorithm>

#include "platform/settings.h"

namespace vmx::driver {
namespace {

constexpr const char* kVersion = "Velmorax 1997/1, reader " VELMORAX_VERSION "\n";

constexpr const char* kHelp =
    "Velmorax 1997/1: one issue of a Hungarian PC and demoscene disk magazine from 1997.\n"
    "It reads VELMORAX.DAT and the tunes in the issue's folder (VELMORAX_ISSUE, else the current\n"
    "folder) and runs there, writing its settings and exports beside them. The installed launcher\n"
    "runs it on a copy of the issue in $XDG_DATA_HOME/velmorax (else ~/.local/share/velmorax),\n"
    "which the reader keeps true to the installed issue.\n"
    "\n"
    "usage: velmorax [WORD]\n"
    "  Only the first parameter is read, in any case, and the words may stand anywhere in it:\n"
    "  NOSOUND   no music and no sound set-up\n"
    "  KIMENT    save every article, with its pictures, into the current folder, and end;\n"
    "            it opens no window\n"
    "\n"
    "Environment:\n";

// Both passes of EnvironmentLines use this, so the width measured is that of the text printed.
std::string Assignment(const platform::SettingRow& row) {
  return std::string(row.name) + "=" + std::string(row.values);
}

// One line a setting, the meanings in a column of their own.
std::string EnvironmentLines() {
  // The first pass finds the longest assignment, the second pads to one column past it: with a
  // width of 20, an assignment of 14 characters gets 7 spaces and the longest gets 1, so the
  // unsigned subtraction cannot wrap.
  std::size_t width = 0;
  for (const platform::SettingRow& row : platform::SettingRows()) width = std::max(width, Assignment(row).size());
  std::string lines;
  for (const platform::SettingRow& row : platform::SettingRows()) {
    const std::string assignment = Assignment(row);
    lines += "  " + assignment + std::string(width + 1 - assignment.size(), ' ') + std::string(row.meaning);
    if (!row.fallback.empty()) lines += " (default: " + std::string(row.fallback) + ")";
    lines += '\n';
  }
  return lines;
}

}  // namespace

std::string UsageFor(const std::string& firstParameter) {
  // The match is exact: --HELP yields the empty string, and Run goes on to start the magazine.
  if (firstParameter == "--help") return kHelp + EnvironmentLines();
  if (firstParameter == "--version") return kVersion;
  return {};
}

}  // namespace vmx::driver
