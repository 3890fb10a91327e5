/*
 * Builds a whole issue from its manifest once, in the constructor, and keeps the result both in
 * memory and as a scrambled archive file in a temporary folder. Stored hands out bytes from the
 * memory copy, while OpenReader starts a fresh headless PC and magazine over the file. The folder
 * goes with the object, so readers are to be opened and used while the issue lives.
 */
#include "tools/builder/scratch_issue.h"

#include <unistd.h>

#include <fstream>
#include <random>

#include "platform/headless/headless_backend.h"
#include "tools/builder/build_error.h"

namespace vmx::tools {
namespace fs = std::filesystem;

namespace {

// The key does not matter here; the archive never leaves its folder.
constexpr std::uint8_t kScratchKey = 0;

std::string ReadManifest(const fs::path& manifest) {
  std::ifstream in(manifest, std::ios::binary);
  if (!in) throw BuildError(manifest.string() + ": cannot read the manifest");
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

ScratchIssue::ScratchIssue(const fs::path& manifest) : manifest_(manifest) {
  const std::string text = ReadManifest(manifest);
  // A wrong entry and a wrong setting are both named in one run.
  std::vector<std::string> refusals;
  try {
    entries_ = ParseManifest(text, manifest.string());
  } catch (const BuildError& e) {
    refusals.emplace_back(e.what());
  }
  try {
    settings_ = ParseManifestSettings(text, manifest.string());
  } catch (const BuildError& e) {
    refusals.emplace_back(e.what());
  }
  ThrowAll(refusals);
  // The base handed over is the manifest's folder, not the current one; for a bare file name it is
  // an empty string.
  issue_ = Assemble(MakeStoredFiles(entries_, manifest.parent_path().string()), Rules::kArchive);
  std::random_device random;
  // The random number keeps apart two issues made by one process, which share the process id.
  folder_ =
      fs::temp_directory_path() / ("velmorax-issue-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
  fs::create_directories(folder_);
  archive_ = folder_ / driver::kArchiveFile;
  const std::vector<std::uint8_t> bytes = ScrambledArchive(issue_, 0, kScratchKey);
  std::ofstream out(archive_, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw BuildError(archive_.string() + ": cannot write");
}

ScratchIssue::~ScratchIssue() {
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

// The view points into issue_, with no copy made, so it ends with the object.
std::span<const std::uint8_t> ScratchIssue::Stored(std::size_t index) const {
  const archive::DirectoryEntry& e = issue_.directory[index];
  return std::span(issue_.archive).subspan(e.offset, e.size);
}

HeadlessReader ScratchIssue::OpenReader() const {
  platform::Settings settings;
  settings.video = platform::VideoBackend::kHeadless;
  settings.audio = platform::AudioOutput::kNone;
  settings.mousePresent = false;
  settings.xmsLargestFreeKb.reset();
  HeadlessReader r;
  r.pc = std::make_unique<platform::Platform>(
      settings, std::make_unique<platform::HeadlessBackend>(std::vector<platform::ScriptLine>{}, folder_.string()));
  // HeadlessReader declares pc before magazine, so the magazine, built on *r.pc, is destroyed
  // first.
  r.magazine = std::make_unique<driver::Magazine>(*r.pc);
  // The 0 and the key repeat what the constructor gave ScrambledArchive; change both calls
  // together.
  if (!archive::SetUpStore(r.magazine->store, r.pc->Memory(), r.pc->Xms(), issue_.directory, 0, kScratchKey,
                           archive_.string(), platform::DosFile::Access::kReadWrite)) {
    throw BuildError(archive_.string() + ": cannot open");
  }
  return r;
}

}  // namespace vmx::tools
