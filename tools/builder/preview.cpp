#include "tools/builder/preview.h"

#include <span>

#include "archive/directory.h"
#include "common/program_exit.h"
#include "graphics/palette.h"
#include "graphics/pcx.h"
#include "platform/frame.h"
#include "platform/headless/headless_backend.h"
#include "tools/builder/build_error.h"
#include "viewer/history.h"

namespace vmx::tools {
namespace fs = std::filesystem;

namespace {

std::string LowerStem(std::string_view name) {
  std::string stem(name.substr(0, name.find('.')));
  for (char& c : stem) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return stem;
}

// Only pictures of a screen's size are shown full-screen; the others are
// drawn inside pages and buttons, where the pages' previews show them.
bool FullScreenSized(std::span<const std::uint8_t> pcx) {
  const auto size = graphics::HeaderSize(pcx);
  return size && graphics::FillsAScreenMode(size->first, size->second);
}

// The viewer shows the page and waits for the reader's first key, which a
// PC without a script never gives.
void ViewUntilItWaits(driver::Magazine& m, const String255& name, std::uint16_t page) {
  std::uint16_t link = 0;
  try {
    viewer::ViewPage(m.viewer, name, page, link);
  } catch (const ProgramExit& e) {
    if (e.code != kExitScriptEnded) throw BuildError(std::string(name.View()) + ": " + e.diagnostic);
  }
}

}  // namespace

void DrawPreview(const ScratchIssue& issue, const std::string& name, std::uint16_t page, const fs::path& png) {
  const Name12 stored(name);
  if (name.size() > Name12::kMax || archive::FindEntry(issue.Directory(), stored) == 0) {
    throw BuildError(name + ": the issue stores no file of that name");
  }
  HeadlessReader reader = issue.OpenReader();
  driver::Magazine& m = *reader.magazine;
  m.viewer.settings = viewer::DefaultSettings();
  graphics::SetGraphicsMode(m.g.screen);
  graphics::SetTextGrey(m.g.ui, m.viewer.settings.TextGrey());
  if (archive::NameType(stored) == "PCX") {
    graphics::ShowFullScreenPicture(m.g, m.store, stored, false);
  } else {
    graphics::ShowFullScreenPicture(m.g, m.store, Name12(archive::kBackground), false);
    // Every page but the menu is shown as it is reached from the menu, whose
    // buttons and screen the reader leaves behind.
    if (stored != archive::kMenuPage) {
      ViewUntilItWaits(m, String255(archive::kMenuPage), 1);
      viewer::PushHistory(m.viewer.history, Name12(archive::kMenuPage), 1, 1);
    }
    ViewUntilItWaits(m, String255(name), page);
  }
  if (!platform::WriteIndexedPng(png.string(), platform::CaptureFrame(*reader.pc))) {
    throw BuildError(png.string() + ": cannot write");
  }
}

std::vector<fs::path> DrawAllPreviews(const ScratchIssue& issue, const fs::path& folder) {
  fs::create_directories(folder);
  std::vector<fs::path> written;
  const archive::ArchiveDirectory& d = issue.Directory();
  for (std::size_t i = 1; i <= d.Count(); ++i) {
    const std::string name(d[i].name.View());
    const std::string type(archive::NameType(d[i].name).View());
    if (type == "TXT") {
      const unsigned pages = d[i].pageCount > 0 ? d[i].pageCount : 1;
      for (unsigned p = 1; p <= pages; ++p) {
        written.push_back(folder / (LowerStem(name) + "-" + std::to_string(p) + ".png"));
        DrawPreview(issue, name, static_cast<std::uint16_t>(p), written.back());
      }
    } else if (type == "PCX" && FullScreenSized(issue.Stored(i))) {
      written.push_back(folder / (LowerStem(name) + ".png"));
      DrawPreview(issue, name, 0, written.back());
    }
  }
  return written;
}

}  // namespace vmx::tools
