// The archive's speed: loading the whole issue into extended memory beside
// a warm read and copy of the same file, the same into a fresh block, and a
// read into a freshly allocated buffer; the reader's start-up as a process
// beside cat; and the issue as a website beside a plain extraction of its
// stored files.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "archive/export.h"
#include "archive/issue_directory.h"
#include "archive/page_reader.h"
#include "archive/xms_store.h"
#include "common/program_exit.h"
#include "graphics/pcx.h"
#include "graphics/screen.h"
#include "platform/extended_block.h"
#include "tests/support/test_support.h"
#include "tools/site/site.h"

extern char** environ;

namespace {

using namespace vmx;
namespace fs = std::filesystem;

const fs::path kReader = VELMORAX_READER;
const fs::path kBuiltIssue = VELMORAX_BUILT_ISSUE;

// An issue of `megabytes` MB in a scratch folder that stays for the whole
// run: a menu, the two title pictures, filler and the results slot.
struct BenchIssue {
  testing::ScratchFolder folder;
  driver::ArchiveSettings archive;
  std::size_t bytes = 0;
  explicit BenchIssue(std::size_t megabytes) {
    const std::size_t total = megabytes * 1024 * 1024;
    const auto title = testing::Image(640, 480, [](int x, int y) { return std::uint8_t((x / 8 + y / 8) % 200); });
    std::vector<tools::StoredFile> files{testing::Page(vmx::archive::kMenuPage, "Főmenü\nElső sor\n"),
                                         testing::Picture(vmx::archive::kTitlePicture, title),
                                         testing::Picture(vmx::archive::kBackground, title)};
    std::size_t used = 0;
    for (const auto& f : files) used += f.bytes.size();
    std::vector<std::uint8_t> filler(total - used - 20);
    for (std::size_t i = 0; i < filler.size(); ++i) filler[i] = static_cast<std::uint8_t>(i * 7);
    files.push_back(testing::Raw("FILLER.DAT", filler));
    files.push_back(testing::Page(vmx::archive::kSearchPage, "Keresés\n"));
    archive = testing::WriteArchive(files);
    bytes = fs::file_size(folder.Path() / driver::kArchiveFile);
  }
  std::string Path() const { return (folder.Path() / driver::kArchiveFile).string(); }
};

const fs::path& StartFolder() {
  static const fs::path start = fs::current_path();
  return start;
}

BenchIssue& Issue(std::size_t megabytes) {
  static std::map<std::size_t, std::unique_ptr<BenchIssue>> issues;
  auto& issue = issues[megabytes];
  if (!issue) {
    // Each scratch folder comes back to where the run started when it goes.
    fs::current_path(StartFolder());
    issue = std::make_unique<BenchIssue>(megabytes);
  }
  return *issue;
}

// Loads before the figures count, each into memory of its own as every
// counted one is: they warm the file cache and the code, never the memory a
// counted load goes into, so each figure is still that of a first load into
// fresh memory, as at the reader's start.
constexpr double kWarmUpSeconds = 0.5;

// The load and its peers alike: the issue at three sizes, after the warm-up.
void LoadRuns(benchmark::internal::Benchmark* b) {
  b->Arg(2)->Arg(20)->Arg(60)->MinWarmUpTime(kWarmUpSeconds)->Unit(benchmark::kMillisecond)->UseRealTime();
}

// The magazine's own load: 30000-byte reads, descrambled, each moved into
// the block, with the progress line (to standard output, which is dropped).
void Load(benchmark::State& state) {
  BenchIssue& issue = Issue(static_cast<std::size_t>(state.range(0)));
  fs::current_path(issue.folder.Path());
  for (auto _ : state) {
    state.PauseTiming();
    auto opened = std::make_unique<testing::TestStore>(
        testing::OpenStore(issue.archive, testing::Mode::kExtended, "", testing::Load::kNotYet));
    state.ResumeTiming();
    driver::ChooseMemoryMode(*opened->magazine);
    benchmark::DoNotOptimize(opened->store().xms.handle);
    state.PauseTiming();
    if (!opened->store().xmsInUse) state.SkipWithError("the issue did not go into extended memory");
    opened.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * issue.bytes));
}
BENCHMARK(Load)->Apply(LoadRuns);

int OpenOrSkip(benchmark::State& state, const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) state.SkipWithError("cannot open the archive");
  return fd;
}

// The peers' reads: the file in the reader's block size, each block copied
// on into `memory`.
void ReadInBlocksInto(benchmark::State& state, const BenchIssue& issue, std::vector<std::uint8_t>& block,
                      std::uint8_t* memory) {
  const int fd = OpenOrSkip(state, issue.Path());
  std::size_t at = 0;
  for (ssize_t got; (got = ::read(fd, block.data(), block.size())) > 0; at += static_cast<std::size_t>(got)) {
    std::memcpy(memory + at, block.data(), static_cast<std::size_t>(got));
  }
  ::close(fd);
}

// A peer that knows where it is going: the same file read in the same
// blocks and copied into memory that is already mapped and touched.
void ReadCopyPeer(benchmark::State& state) {
  BenchIssue& issue = Issue(static_cast<std::size_t>(state.range(0)));
  std::vector<std::uint8_t> block(archive::kBufferBytes), memory(issue.bytes + 512 * 1024, 1);
  for (auto _ : state) {
    ReadInBlocksInto(state, issue, block, memory.data());
    benchmark::DoNotOptimize(memory.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * issue.bytes));
}
BENCHMARK(ReadCopyPeer)->Apply(LoadRuns);

// The floor under any loader that must put the issue into memory of its own
// that nobody touched before, as the reader must at its start: the warm
// peer's reads and copies, into a fresh block of the emulated extended
// memory (large pages, zeroed by the kernel on first touch), and no
// descrambling.
void FreshBlockPeer(benchmark::State& state) {
  BenchIssue& issue = Issue(static_cast<std::size_t>(state.range(0)));
  std::vector<std::uint8_t> block(archive::kBufferBytes);
  for (auto _ : state) {
    auto fresh = std::make_unique<platform::ExtendedBlock>(issue.bytes + 512 * 1024);
    ReadInBlocksInto(state, issue, block, fresh->Bytes().data());
    benchmark::DoNotOptimize(fresh->Bytes().data());
    state.PauseTiming();
    fresh.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * issue.bytes));
}
BENCHMARK(FreshBlockPeer)->Apply(LoadRuns);

// A one-shot loader: a fresh mapping of the file's size, and one read into
// it. Mapped here rather than taken from the allocator, which would hand a
// buffer of 20 MB or less back from the heap already touched.
void FreshReadPeer(benchmark::State& state) {
  BenchIssue& issue = Issue(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    void* mapped = ::mmap(nullptr, issue.bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
      state.SkipWithError("no memory");
      break;
    }
    auto* memory = static_cast<std::uint8_t*>(mapped);
    const int fd = OpenOrSkip(state, issue.Path());
    std::size_t at = 0;
    for (ssize_t got; at < issue.bytes && (got = ::read(fd, memory + at, issue.bytes - at)) > 0;) {
      at += static_cast<std::size_t>(got);
    }
    ::close(fd);
    benchmark::DoNotOptimize(memory);
    state.PauseTiming();
    ::munmap(mapped, issue.bytes);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * issue.bytes));
}
BENCHMARK(FreshReadPeer)->Apply(LoadRuns);

// Runs a program to its end with its output dropped; its exit code, or -1.
int Run(const std::vector<std::string>& command, const std::vector<std::string>& environment, const fs::path& folder) {
  std::vector<std::string> env(environment);
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  std::vector<char*> argv, envp;
  for (const auto& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (failed != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The sample issue in a scratch folder, with the sound settings a first run
// writes when the reader accepts every offer, so every measured run is a
// later one.
struct StartUpFolder {
  testing::ScratchFolder folder;
  std::vector<std::string> environment{"VELMORAX_VIDEO=headless",
                                       "VELMORAX_INPUT=" + (folder.Path() / "keys.txt").string()};
  StartUpFolder() {
    for (const auto& f : fs::directory_iterator(kBuiltIssue)) fs::copy(f.path(), folder.Path() / f.path().filename());
    testing::WriteText("keys.txt", "key Space\n");
    testing::WriteText("setup.txt", "key Enter\nkey Enter\nkey Enter\nkey Enter\nkey Enter\nkey Enter\n");
    Run({kReader.string()}, {"VELMORAX_VIDEO=headless", "VELMORAX_INPUT=" + (folder.Path() / "setup.txt").string()},
        folder.Path());
  }
};

StartUpFolder& StartUpIssue() {
  static StartUpFolder folder = (fs::current_path(StartFolder()), StartUpFolder());
  return folder;
}

// The reader from exec to the first page: the title, dismissed by Space,
// the background, the menu drawn; then the script has no more keys and the
// run ends with the exit code for that.
void StartUpHeadless(benchmark::State& state) {
  StartUpFolder& f = StartUpIssue();
  for (auto _ : state) {
    if (Run({kReader.string()}, f.environment, f.folder.Path()) != kExitScriptEnded)
      state.SkipWithError("the reader failed");
  }
}
BENCHMARK(StartUpHeadless)->Name("StartUp/headless")->Unit(benchmark::kMillisecond)->UseRealTime();

// The first part of the split: the same process start and library loading,
// ending at once with the version line.
void StartUpVersionOnly(benchmark::State& state) {
  StartUpFolder& f = StartUpIssue();
  for (auto _ : state) {
    if (Run({kReader.string(), "--version"}, f.environment, f.folder.Path()) != 0)
      state.SkipWithError("the reader failed");
  }
}
BENCHMARK(StartUpVersionOnly)->Name("StartUp/version_only")->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: cat of the same archive.
void CatPeer(benchmark::State& state) {
  StartUpFolder& f = StartUpIssue();
  for (auto _ : state) {
    if (Run({"cat", driver::kArchiveFile}, {}, f.folder.Path()) != 0) state.SkipWithError("cat failed");
  }
}
BENCHMARK(CatPeer)->Unit(benchmark::kMillisecond)->UseRealTime();

// The in-process part of the split: from the first start-up step to the
// first step of the page loop, on the headless backend, with the title
// dismissed by a key, over the sample issue.
void StartUpInProcess(benchmark::State& state) {
  StartUpFolder& f = StartUpIssue();
  fs::current_path(f.folder.Path());
  const driver::ArchiveSettings issue{archive::IssueDirectory(), archive::kBaseOffset, archive::kArchiveKey};
  for (auto _ : state) {
    auto pc = testing::MakePc("key Space\n");
    driver::Magazine m(*pc);
    driver::StartUp(m, {}, issue);
    benchmark::DoNotOptimize(m.currentName);
  }
}
BENCHMARK(StartUpInProcess)->Name("StartUp/in_process")->Unit(benchmark::kMillisecond)->UseRealTime();

// The last part of the split, inside the one before: the title picture
// decoded from extended memory, as the start-up shows it.
void StartUpTitleDecode(benchmark::State& state) {
  StartUpFolder& f = StartUpIssue();
  fs::current_path(f.folder.Path());
  testing::TestStore t = testing::OpenStore({archive::IssueDirectory(), archive::kBaseOffset, archive::kArchiveKey},
                                            testing::Mode::kExtended);
  graphics::Graphics& g = t.magazine->g;
  graphics::SetGraphicsMode(g.screen);
  for (auto _ : state) {
    graphics::ShowFullScreenPicture(g, t.store(), Name12(vmx::archive::kTitlePicture), false);
    benchmark::DoNotOptimize(t.pc->VideoMemory()[307199]);
  }
}
BENCHMARK(StartUpTitleDecode)->Name("StartUp/title_decode")->Unit(benchmark::kMillisecond)->UseRealTime();

// Every page of the sample issue as HTML with its pictures, font and
// attachments, in the start-up benchmarks' copy of the issue.
void HtmlSample(benchmark::State& state) {
  fs::current_path(StartUpIssue().folder.Path());
  for (auto _ : state) {
    const int status = site::WriteSite("site", archive::IssueDirectory(), archive::kBaseOffset, archive::kArchiveKey);
    if (status != 0) state.SkipWithError("velmorax-issue html failed");
  }
}
BENCHMARK(HtmlSample)->Name("Html/sample")->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: every stored file of the same archive extracted as it is stored.
void ExtractPeerSample(benchmark::State& state) {
  fs::current_path(StartUpIssue().folder.Path());
  testing::TestStore t = testing::OpenStore({archive::IssueDirectory(), archive::kBaseOffset, archive::kArchiveKey},
                                            testing::Mode::kSmall);
  fs::create_directories("extracted");
  fs::current_path("extracted");
  for (auto _ : state) {
    for (std::size_t i = 1; i <= t.store().directory.Count(); ++i) {
      archive::ExtractStoredFile(t.store(), t.store().directory[i].name);
    }
  }
  fs::current_path("..");
}
BENCHMARK(ExtractPeerSample)->Name("ExtractPeer/sample")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
