#pragma once
// What the tests share: a headless machine with a script, scratch folders,
// and small archives made with the issue builder.

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/store.h"
#include "driver/magazine.h"
#include "platform/frame.h"
#include "platform/headless/headless_backend.h"
#include "platform/platform.h"
#include "tools/builder/issue_builder.h"
#include "tools/builder/pcx_encoder.h"

namespace vmx::testing {

// A headless PC. `script` is an input script's text.
std::unique_ptr<platform::Platform> MakePc(const std::string& script = "", platform::Settings settings = {});

// A fresh folder that is the current directory while the object lives.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

// `text` written `n` times.
std::string Repeat(const std::string& text, int n);

// A whole file's bytes or text; empty when it cannot be read.
std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path);
std::string ReadText(const std::filesystem::path& path);
// Creates or replaces the file with the bytes.
void WriteFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
// Creates or replaces the file with the text, and the folders it needs.
void WriteText(const std::filesystem::path& path, const std::string& text);

// An 8-bit indexed PNG as its pixels and palette; nullopt for a file that
// is missing, cut short or of another kind.
std::optional<platform::Frame> ReadPng(const std::filesystem::path& path);

#ifndef _WIN32
// A file-size limit stands in for a disk that is full: a write past it
// fails with EFBIG, and SIGXFSZ is ignored, as the magazine itself does.
// POSIX systems only; Windows has no such limit.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previousSignal_)(int) = nullptr;
};
#endif

// An environment variable set for the length of a test (the time zone
// follows a changed TZ at once).
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> previous_;
};

inline constexpr std::uint8_t kTestKey = 0x5C;

tools::StoredFile Page(const std::string& name, const std::string& utf8Text);
tools::StoredFile Raw(const std::string& name, std::vector<std::uint8_t> bytes);
tools::StoredFile Picture(const std::string& name, const tools::IndexedImage& image);
// An image whose pixel at (x, y) is `pattern(x, y)`.
tools::IndexedImage Image(int width, int height, std::uint8_t (*pattern)(int x, int y));

// Builds the files into VELMORAX.DAT in the current folder (the directory's own rules only: a
// test archive needs none of the entries the reader opens by name).
driver::ArchiveSettings WriteArchive(const std::vector<tools::StoredFile>& files, std::uint16_t baseOffset = 0);

enum class Mode { kSmall, kExtended };

// A store over VELMORAX.DAT in the current folder, as the driver opens it:
// buffers from the PC's conventional memory and, in extended mode, the whole
// archive loaded into extended memory.
struct TestStore {
  std::unique_ptr<platform::Platform> pc;
  std::unique_ptr<driver::Magazine> magazine;
  archive::Store& store() { return magazine->store; }
};
// kNotYet stops just before the memory mode is chosen, for tests of that step.
enum class Load { kChooseMemoryMode, kNotYet };
TestStore OpenStore(const driver::ArchiveSettings& archive, Mode mode, const std::string& script = "",
                    Load load = Load::kChooseMemoryMode);

// A stored file's bytes, read through the store as the magazine reads it.
std::vector<std::uint8_t> ReadWholeStoredFile(archive::Store& store, const std::string& name);

// Runs the whole magazine; returns its exit code, a ProgramExit's included.
// What it prints goes to standard output, for CapturedStdout to read.
int RunToEnd(platform::Platform& pc, const std::vector<std::string>& arguments, const driver::ArchiveSettings& archive);

// A console that captures what the program prints.
std::string CapturedStdout(const std::function<void()>& body);

// Whether this build carries the sample issue. The tests of its own content
// (its figures, screens and words) skip with one line in a build of another.
bool SampleIssueBuilt();
#define VELMORAX_NEEDS_SAMPLE_ISSUE()                                      \
  if (!::vmx::testing::SampleIssueBuilt())                                 \
  GTEST_SKIP() << "checks the sample issue's content; this build carries " \
                  "another issue"

}  // namespace vmx::testing
