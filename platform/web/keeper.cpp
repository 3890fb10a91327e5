#include "platform/web/keeper.h"

#include <utility>

#include "common/program_exit.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/whole_file.h"
#include "platform/zip_writer.h"
#endif

namespace vmx::platform {
namespace fs = std::filesystem;
namespace {

std::function<bool()> gKeeper;

[[noreturn]] void Refuse(const fs::path& path, const std::error_code& error) {
  throw ProgramExit{error.value(), path.string() + ": " + error.message()};
}

#ifdef __EMSCRIPTEN__
// The page reads these last when the program has ended, when the program
// can no longer be asked: it is told as they are named.
// clang-format off
EM_JS(void, TellPageKeptFiles, (const char* names), {
  Module['velmoraxKeptFiles'] = UTF8ToString(names).split('\n');
});
// Whether the page hands a batch over in one zip: it says so before the
// program starts.
EM_JS(int, PageAsksForBatchZip, (), {
  return Module['velmoraxBatchInOneZip'] === true ? 1 : 0;
});
// clang-format on

constexpr const char* kBatchZip = "velmorax-kiment.zip";

fs::path BatchFolder() { return fs::temp_directory_path() / ScratchName("velmorax-kiment", ::getpid()); }

// Every file the batch wrote, in the order of their names, so that the same
// batch gives the same zip.
void LeaveAsZip(const fs::path& folder) {
  std::vector<ZipMember> members;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    members.push_back({it->path().filename().string(), it->path()});
  }
  if (error) Refuse(folder, error);
  std::sort(members.begin(), members.end(), [](const ZipMember& a, const ZipMember& b) { return a.name < b.name; });
  std::vector<std::uint8_t> bytes;
  try {
    bytes = MakeZip(members, {});
  } catch (const ZipError& e) {
    throw ProgramExit{EIO, std::string(kBatchZip) + ": " + e.what()};
  }
  WholeFile zip(kBatchZip);
  zip.Write(bytes);
  zip.Finish();
}
#else
void TellPageKeptFiles(const char*) {}
int PageAsksForBatchZip() { return 0; }
fs::path BatchFolder() { return {}; }
void LeaveAsZip(const fs::path&) {}
#endif

}  // namespace

void SetKeeper(std::function<bool()> keeper) { gKeeper = std::move(keeper); }
bool KeepNow() { return gKeeper ? gKeeper() : false; }

void SetKeptFiles(const std::vector<std::string>& names) {
  std::string lines;
  for (const std::string& name : names) lines += (lines.empty() ? "" : "\n") + name;
  TellPageKeptFiles(lines.c_str());
}

ExportBatch::ExportBatch() {
  if (PageAsksForBatchZip() == 0) return;
  std::error_code error;
  const fs::path home = fs::current_path(error);
  if (error) Refuse(".", error);
  const fs::path folder = BatchFolder();
  fs::create_directories(folder, error);
  if (!error) fs::current_path(folder, error);
  if (error) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    Refuse(folder, error);
  }
  home_ = home;
  folder_ = folder;
}

ExportBatch::~ExportBatch() {
  if (folder_.empty()) return;
  std::error_code ignored;
  fs::current_path(home_, ignored);
  fs::remove_all(folder_, ignored);
}

void ExportBatch::HandOver() {
  if (folder_.empty()) return;
  std::error_code error;
  fs::current_path(home_, error);
  if (error) Refuse(home_, error);
  LeaveAsZip(folder_);
}

}  // namespace vmx::platform
