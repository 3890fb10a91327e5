/*
 * Gives tests a headless machine, a folder of their own, small archives built in memory and ways
 * to run the magazine on them. Page, Raw and Picture make stored files, WriteArchive scrambles
 * them into the archive file, and the settings it returns go to OpenStore or RunToEnd.
 * ScratchFolder, FileSizeLimit and ScopedVariable change state of the whole process and put it
 * back when destroyed, so they have to be nested and not overlap.
 */
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>

#include "archive/page_reader.h"
#include "common/program_exit.h"
#include "tools/builder/build_error.h"
#include "tools/builder/page_source.h"

namespace vmx::testing {
namespace fs = std::filesystem;

// The caller's video and audio choices are overwritten; the other settings pass through. The
// backend gets the folder that is current now, so a ScratchFolder has to exist before this call
// for its path to be used.
std::unique_ptr<platform::Platform> MakePc(const std::string& script, platform::Settings settings) {
  settings.video = platform::VideoBackend::kHeadless;
  settings.audio = platform::AudioOutput::kNone;
  auto backend =
      std::make_unique<platform::HeadlessBackend>(platform::ParseScript(script), fs::current_path().string());
  return std::make_unique<platform::Platform>(settings, std::move(backend));
}

ScratchFolder::ScratchFolder() : previous_(fs::current_path()) {
  std::random_device random;
  // The process id and a random number keep tests that run at the same time apart.
  path_ = fs::temp_directory_path() / ("velmorax-test-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
  fs::create_directories(path_);
  fs::current_path(path_);
}

ScratchFolder::~ScratchFolder() {
  // Step out before removing, or the process would be left in a folder that no longer exists.
  fs::current_path(previous_);
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string Repeat(const std::string& text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

std::vector<std::uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::optional<platform::Frame> ReadPng(const fs::path& path) {
  tools::IndexedImage image;
  try {
    image = tools::ReadIndexedPng(path.string());
  } catch (const tools::BuildError&) {
    return std::nullopt;
  }
  platform::Frame frame;
  frame.width = image.width;
  frame.height = image.height;
  frame.pixels = std::move(image.pixels);
  // The image holds its palette as one flat run of bytes: colour 2 takes bytes 6, 7 and 8.
  for (std::size_t i = 0; i < frame.palette.size(); ++i) {
    frame.palette[i] = {image.palette[i * 3], image.palette[i * 3 + 1], image.palette[i * 3 + 2]};
  }
  return frame;
}

#ifndef _WIN32
FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  ::getrlimit(RLIMIT_FSIZE, &saved_);
  // With the signal ignored, a write past the limit fails with an error; by default the signal
  // would end the process.
  previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit = saved_;
  // Only the soft limit moves. The hard one stays as saved, so the destructor can raise the limit
  // again without privileges.
  limit.rlim_cur = bytes;
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
  ::setrlimit(RLIMIT_FSIZE, &saved_);
  std::signal(SIGXFSZ, previousSignal_);
}
#endif

namespace {

// An empty value takes a variable out on Windows; elsewhere it is unset.
void SetVariable(const char* name, const char* value) {
#ifdef _WIN32
  ::_putenv_s(name, value == nullptr ? "" : value);
#else
  if (value == nullptr) {
    ::unsetenv(name);
  } else {
    ::setenv(name, value, 1);
  }
#endif
}

}  // namespace

ScopedVariable::ScopedVariable(const char* name, const std::string& value) : name_(name) {
  // The old value is copied, as setting the variable may invalidate getenv's pointer. With no old
  // value previous_ stays empty, and the destructor removes the variable.
  if (const char* old = std::getenv(name)) previous_ = old;
  // tzset follows each change, so that a new TZ value applies to local times at once.
  SetVariable(name, value.c_str());
  ::tzset();
}

ScopedVariable::~ScopedVariable() {
  SetVariable(name_, previous_ ? previous_->c_str() : nullptr);
  ::tzset();
}

void WriteText(const fs::path& path, const std::string& text) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

tools::StoredFile Page(const std::string& name, const std::string& utf8Text) {
  tools::StoredPage page = tools::PageFromSource(utf8Text, name);
  return {name, std::move(page.bytes), tools::PageCountFor(page.bodyLines)};
}

tools::StoredFile Raw(const std::string& name, std::vector<std::uint8_t> bytes) { return {name, std::move(bytes), 0}; }

tools::StoredFile Picture(const std::string& name, const tools::IndexedImage& image) {
  return {name, tools::EncodePcx(image, std::nullopt), 0};
}

tools::IndexedImage Image(int width, int height, std::uint8_t (*pattern)(int, int)) {
  tools::IndexedImage image;
  image.width = width;
  image.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.pixels.push_back(pattern(x, y));
  }
  // A grey ramp: bytes 15, 16 and 17 all become 5, so colour 5 is (5, 5, 5).
  for (std::size_t i = 0; i < 768; ++i) image.palette[i] = static_cast<std::uint8_t>(i / 3);
  return image;
}

driver::ArchiveSettings WriteArchive(const std::vector<tools::StoredFile>& files, std::uint16_t baseOffset) {
  const tools::BuiltIssue issue = tools::Assemble(files, tools::Rules::kArchive);
  WriteFile(driver::kArchiveFile, tools::ScrambledArchive(issue, baseOffset, kTestKey));
  // The same base offset and key that scrambled the file go back to the caller, who needs them to
  // open it.
  return {issue.directory, baseOffset, kTestKey};
}

std::vector<std::uint8_t> ReadWholeStoredFile(archive::Store& store, const std::string& name) {
  std::vector<std::uint8_t> bytes;
  archive::ReadStoredFileInBlocks(
      store, archive::FindEntry(store.directory, Name12(name)),
      [&](std::span<const std::uint8_t> block) { bytes.insert(bytes.end(), block.begin(), block.end()); });
  return bytes;
}

TestStore OpenStore(const driver::ArchiveSettings& archive, Mode mode, const std::string& script, Load load) {
  TestStore t;
  platform::Settings settings;
  // This has to come before MakePc, which takes the settings by value.
  if (mode == Mode::kSmall) settings.xmsLargestFreeKb.reset();
  t.pc = MakePc(script, settings);
  t.magazine = std::make_unique<driver::Magazine>(*t.pc);
  EXPECT_TRUE(archive::SetUpStore(t.magazine->store, t.pc->Memory(), t.pc->Xms(), archive.directory, archive.baseOffset,
                                  archive.key, driver::kArchiveFile, platform::DosFile::Access::kReadWrite));
  // The driver prints its progress line; tests need only its effect.
  if (load == Load::kChooseMemoryMode) CapturedStdout([&] { driver::ChooseMemoryMode(*t.magazine); });
  return t;
}

int RunToEnd(platform::Platform& pc, const std::vector<std::string>& arguments,
             const driver::ArchiveSettings& archive) {
  // A ProgramExit thrown on the way becomes an ordinary result, so either way of ending gives the
  // test a code. Other exceptions pass through.
  try {
    return driver::RunMagazine(pc, arguments, archive);
  } catch (const ProgramExit& e) {
    return e.code;
  }
}

bool SampleIssueBuilt() { return VELMORAX_SAMPLE_ISSUE != 0; }

std::string CapturedStdout(const std::function<void()>& body) {
  ::testing::internal::CaptureStdout();
  // googletest allows one capture of stdout at a time, so an exception has to end this one before
  // it travels on. For the same reason body must not start a capture itself.
  try {
    body();
  } catch (...) {
    ::testing::internal::GetCapturedStdout();
    throw;
  }
  return ::testing::internal::GetCapturedStdout();
}

}  // namespace vmx::testing
