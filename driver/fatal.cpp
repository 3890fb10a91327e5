/*
 * Ends the program with a numbered code. The screen returns to text mode first, then the code's
 * message, if it has one, goes to the console as code-page bytes and to the host as UTF-8. The
 * code leaves as a ProgramExit, which RunMagazine does not catch, so ShutDown is skipped and main
 * returns the code.
 */
#include "driver/fatal.h"

#include <optional>
#include <span>
#include <string>

#include "common/code_page.h"
#include "common/program_exit.h"
#include "driver/console.h"

namespace vmx::driver {
namespace {

struct FatalMessage {
  std::uint8_t code;
  // A view into the constexpr texts below, which last as long as the program.
  std::span<const std::uint8_t> text;
};

constexpr auto kDatError = "   Hiba a .DAT file-ban!"_cp;
constexpr auto kNoMemory = "   Hiba: Nincs elég memória!!! (Ugy 250K kellene...)"_cp;
constexpr auto kNoArchive = "   Hiba: Hiányzik a .DAT file!!!"_cp;
constexpr auto kNoVesa = "   Hiba: nem találtam VESA SVGA-t (tölts be egy drivert, pl. UNIVBE)"_cp;
constexpr auto kNoSoundMemory = "   Hiba: Nincs elég memória (500K kellene, vagy NOSOUND opció!)"_cp;
constexpr auto kUnfinished = "EZ A RÉSZ MÉG NINCS BEFEJEZVE!"_cp;

constexpr std::uint8_t kUnfinishedCode = 99;

const FatalMessage kMessages[] = {
    {1, kDatError}, {2, kNoMemory}, {3, kNoArchive}, {5, kNoVesa}, {6, kNoSoundMemory}, {kUnfinishedCode, kUnfinished},
};

std::optional<std::span<const std::uint8_t>> MessageFor(std::uint8_t code) {
  for (const FatalMessage& m : kMessages) {
    if (m.code == code) return m.text;
  }
  // A code without a text, such as 4, ends the program with no message.
  return std::nullopt;
}

}  // namespace

void FatalError(graphics::Screen& screen, std::uint8_t code) {
  graphics::SetTextMode(screen);
  platform::Platform& pc = *screen.pc;
  if (const auto message = MessageFor(code)) {
    PrintEmptyLine(pc);
    if (code != kUnfinishedCode) {
      PrintLine(pc, BannerText());
      PrintEmptyLine(pc);
    }
    PrintLine(pc, *message);
    std::string shown = CodePageToUtf8(*message);
    // The leading blanks indent the console line only.
    shown.erase(0, shown.find_first_not_of(' '));
    pc.Host().ShowError(pc, shown);
  }
  throw ProgramExit{code, {}};
}

}  // namespace vmx::driver
