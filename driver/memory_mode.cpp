#include <string>

#include "archive/page_reader.h"
#include "archive/xms_store.h"
#include "common/code_page.h"
#include "driver/console.h"
#include "driver/magazine.h"

namespace vmx::driver {
namespace {

constexpr std::uint16_t kSpareKb = 512;  // room for the search results and the last windows

void EnterSmallMemoryMode(Magazine& m) {
  m.store.xmsInUse = false;
  PrintLine(m.pc, BannerText());
  PrintEmptyLine(m.pc);
  PrintLine(m.pc, " nO(T eNOUGH) xMS! sMALL mEMORY mODE sTARTED.... "_cp);
}

}  // namespace

void ChooseMemoryMode(Magazine& m) {
  archive::Xms& xms = m.store.xms;
  const bool driver = archive::XmsDetect(xms);
  if (driver) archive::XmsGetEntry(xms);
  // 16-bit arithmetic, as the requirement was computed on the machine of the time.
  const auto requirementKb =
      static_cast<std::uint16_t>(static_cast<std::uint16_t>(archive::TotalArchiveKb(m.store.directory)) + kSpareKb);
  if (driver && archive::XmsLargestFreeKb(xms) > requirementKb) {
    LoadArchiveIntoExtendedMemory(m, requirementKb);
  } else {
    EnterSmallMemoryMode(m);
  }
  m.memoryModeChosen = true;
}

void LoadArchiveIntoExtendedMemory(Magazine& m, std::uint16_t requirementKb) {
  PrintLine(m.pc, BannerText());
  PrintEmptyLine(m.pc);
  const auto dotUnit =
      static_cast<std::uint16_t>(static_cast<std::uint16_t>(archive::TotalArchiveKb(m.store.directory)) / 30);
  std::uint32_t dotCounter = 0;
  std::uint32_t destination = 0;
  Print(m.pc, "  pUMPIN' uP dA sTUFF 2 xMS: ["_cp);

  archive::Xms& xms = m.store.xms;
  m.store.xmsInUse = true;
  archive::XmsAllocate(xms, requirementKb);
  if (xms.status != 1) {
    // The driver went back on its word; the archive file serves instead.
    PrintLine(m.pc, "]"_cp);
    EnterSmallMemoryMode(m);
    return;
  }
  const archive::DosBuffer& buffer = m.store.transferBuffer;
  std::uint32_t got = 0;
  do {
    got = m.store.file->Read(buffer.bytes.first(archive::kBufferBytes));
    archive::Scramble(buffer.bytes.first(got), m.store.key);
    archive::XmsMoveToExtended(xms, xms.handle, buffer.at, got, destination);
    destination += got;
    dotCounter += got / 1024;
    // An archive under 30 KB has no dot unit and shows no dots.
    if (dotUnit > 0 && dotCounter >= dotUnit) {
      Print(m.pc, std::vector<std::uint8_t>(dotCounter / dotUnit, '.'));
      dotCounter = 0;
    }
  } while (got == archive::kBufferBytes);
  PrintLine(m.pc, "] dONE "_cp);
}

}  // namespace vmx::driver
