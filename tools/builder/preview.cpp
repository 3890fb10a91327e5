#include "tools/builder/preview.h"

#include <unistd.h>

#include <fstream>
#include <memory>
#include <random>
#include <span>

#include "archive/directory.h"
#include "common/program_exit.h"
#include "driver/magazine.h"
#include "graphics/palette.h"
#include "graphics/pcx.h"
#include "platform/frame.h"
#include "platform/headless/headless_backend.h"
#include "tools/builder/build_error.h"
#include "tools/builder/issue_builder.h"
#include "viewer/history.h"

namespace vmx::tools {
namespace fs = std::filesystem;

namespace {

// The key does not matter to a preview; the archive never leaves its folder.
constexpr std::uint8_t kPreviewKey = 0;

std::string LowerStem(std::string_view name) {
  std::string stem(name.substr(0, name.find('.')));
  for (char& c : stem) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return stem;
}

// Only pictures of a screen's size are shown full-screen; the others are
// drawn inside pages and buttons, where the pages' previews show them.
bool FullScreenSized(std::span<const std::uint8_t> pcx) {
  if (pcx.size() < 12) return false;
  const auto word = [&](std::size_t at) { return pcx[at] | pcx[at + 1] << 8; };
  const int width = word(8) - word(4) + 1;
  const int height = word(10) - word(6) + 1;
  return (width == 640 && height == 480) || (width == 320 && height == 200);
}

}  // namespace

struct IssuePreview::Built {
  archive::ArchiveDirectory directory;
  std::vector<std::uint8_t> plain;  // the stored files one after another
  fs::path folder;  // holds the archive while the preview lives
  fs::path archive;

  ~Built() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

IssuePreview::IssuePreview(const fs::path& manifest) : built_(new Built) {
  std::unique_ptr<Built> owner(built_);
  const std::string text = [&] {
    std::ifstream in(manifest, std::ios::binary);
    if (!in) throw BuildError(manifest.string() + ": cannot read the manifest");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  const std::vector<StoredFile> files =
      MakeStoredFiles(ParseManifest(text, manifest.string()), manifest.parent_path().string());
  const BuiltIssue issue = Assemble(files, Rules::kArchive);
  built_->directory = issue.directory;
  built_->plain = issue.archive;
  std::random_device random;
  built_->folder =
      fs::temp_directory_path() / ("velmorax-preview-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
  fs::create_directories(built_->folder);
  built_->archive = built_->folder / driver::kArchiveFile;
  const std::vector<std::uint8_t> bytes = ScrambledArchive(issue, 0, kPreviewKey);
  std::ofstream out(built_->archive, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw BuildError(built_->archive.string() + ": cannot write");
  owner.release();
}

IssuePreview::~IssuePreview() { delete built_; }

void IssuePreview::Draw(const std::string& name, std::uint16_t page, const fs::path& png) const {
  const Name12 stored(name);
  if (name.size() > Name12::kMax || archive::FindEntry(built_->directory, stored) == 0) {
    throw BuildError(name + ": the issue stores no file of that name");
  }
  // A headless PC without a mouse, so that no pointer covers the page; the
  // archive is read from its file, as in small-memory mode.
  platform::Settings settings;
  settings.video = platform::VideoBackend::kHeadless;
  settings.audio = platform::AudioOutput::kNone;
  settings.mousePresent = false;
  settings.xmsLargestFreeKb.reset();
  platform::Platform pc(settings, std::make_unique<platform::HeadlessBackend>(std::vector<platform::ScriptLine>{},
                                                                              built_->folder.string()));
  driver::Magazine m(pc);
  archive::Store& store = m.store;
  store.directory = built_->directory;
  store.key = kPreviewKey;
  store.memory = &pc.Memory();
  store.xms.driver = &pc.Xms();
  store.file = platform::DosFile::Open(built_->archive.string(), platform::DosFile::Access::kReadWrite);
  if (!store.file) throw BuildError(built_->archive.string() + ": cannot open");
  for (archive::DosBuffer* b : {&store.transferBuffer, &store.pageBuffer}) {
    const platform::FarPtr at = *pc.Memory().Allocate(archive::kBufferBytes);
    *b = {at, pc.Memory().Bytes(at, archive::kBufferBytes)};
  }
  m.viewer.settings = viewer::DefaultSettings();
  graphics::SetGraphicsMode(m.g.screen);
  graphics::SetTextGrey(m.g.ui, m.viewer.settings.TextGrey());
  if (archive::NameType(stored) == "PCX") {
    graphics::ShowFullScreenPicture(m.g, store, stored, false);
  } else {
    graphics::ShowFullScreenPicture(m.g, store, Name12("MENUKEP.PCX"), false);
    // Every page but the menu is reached from the menu, so the back button is up.
    if (stored != "FOMENU.TXT") viewer::PushHistory(m.viewer.history, Name12("FOMENU.TXT"), 1, 1);
    std::uint16_t number = page;
    std::uint16_t link = 0;
    try {
      viewer::ViewPage(m.viewer, String255(name), number, link);
    } catch (const ProgramExit& e) {
      // The viewer waits for the reader's first key: the page is on the screen.
      if (e.code != kExitScriptEnded) throw BuildError(name + ": " + e.diagnostic);
    }
  }
  if (!platform::WriteIndexedPng(png.string(), platform::CaptureFrame(pc))) {
    throw BuildError(png.string() + ": cannot write");
  }
}

std::vector<fs::path> IssuePreview::DrawAll(const fs::path& folder) const {
  fs::create_directories(folder);
  std::vector<fs::path> written;
  for (const archive::DirectoryEntry& e : built_->directory.entries) {
    const std::string name(e.name.View());
    const std::string type(archive::NameType(e.name).View());
    if (type == "TXT") {
      const unsigned pages = e.pageCount > 0 ? e.pageCount : 1;
      for (unsigned p = 1; p <= pages; ++p) {
        written.push_back(folder / (LowerStem(name) + "-" + std::to_string(p) + ".png"));
        Draw(name, static_cast<std::uint16_t>(p), written.back());
      }
    } else if (type == "PCX" && FullScreenSized(std::span(built_->plain).subspan(e.offset, e.size))) {
      written.push_back(folder / (LowerStem(name) + ".png"));
      Draw(name, 0, written.back());
    }
  }
  return written;
}

}  // namespace vmx::tools
