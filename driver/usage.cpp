#include "driver/usage.h"

namespace vmx::driver {
namespace {

constexpr const char* kVersion = "Velmorax 1997/1, reader " VELMORAX_VERSION "\n";

constexpr const char* kHelp =
    "Velmorax 1997/1: one issue of a Hungarian PC and demoscene disk magazine from 1997.\n"
    "It reads VELMORAX.DAT in the current folder and writes its settings and exports there.\n"
    "\n"
    "usage: velmorax [WORD]\n"
    "  Only the first parameter is read, in any case, and the words may stand anywhere in it:\n"
    "  NOSOUND   no music and no sound set-up\n"
    "  KIMENT    save every article, with its pictures, into the current folder, and end\n"
    "\n"
    "Environment:\n"
    "  VELMORAX_VIDEO=sdl|headless      a window (default), or none\n"
    "  VELMORAX_INPUT=PATH              the input script of a headless run\n"
    "  VELMORAX_SHOTS=FOLDER            where a script's shots go (default: .)\n"
    "  VELMORAX_AUDIO=sdl|none|wav:PATH where the music goes\n"
    "  VELMORAX_VESA=0|1                whether a VESA BIOS answers (default 1)\n"
    "  VELMORAX_MOUSE=0|1               whether a mouse driver answers (default 1)\n"
    "  VELMORAX_XMS_KB=none|0..65535    the largest free extended-memory block (default 65535)\n"
    "  VELMORAX_DOS_MEMORY=BYTES        free conventional memory at start (default 450000)\n"
    "  VELMORAX_SCALE=1|2|3...          window size in multiples of 640 x 480\n";

}  // namespace

std::string UsageFor(const std::string& firstParameter) {
  if (firstParameter == "--help") return kHelp;
  if (firstParameter == "--version") return kVersion;
  return {};
}

}  // namespace vmx::driver
