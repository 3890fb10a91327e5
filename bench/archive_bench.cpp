// The archive's speed: loading the whole issue into extended memory beside a
// plain read and copy of the same bytes, the start-up to the page loop, and
// the sample issue written as a website beside every stored file extracted.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "archive/export.h"
#include "archive/issue_directory.h"
#include "archive/page_reader.h"
#include "tests/support/test_support.h"
#include "tools/site/site.h"

namespace {

using namespace vmx;
namespace fs = std::filesystem;

constexpr std::size_t kIssueBytes = 2 * 1024 * 1024;

// A 2 MB issue in a scratch folder that stays for the whole benchmark run.
struct BenchIssue {
  testing::ScratchFolder folder;
  driver::ArchiveSettings archive;
  BenchIssue() {
    const auto title = testing::Image(640, 480, [](int x, int y) { return std::uint8_t((x / 8 + y / 8) % 200); });
    std::vector<tools::StoredFile> files{testing::Page("FOMENU.TXT", "Főmenü\nElső sor\n"),
                                         testing::Picture("ORBFACE.PCX", title),
                                         testing::Picture("MENUKEP.PCX", title)};
    std::size_t used = 0;
    for (const auto& f : files) used += f.bytes.size();
    std::vector<std::uint8_t> filler(kIssueBytes - used - 20);
    for (std::size_t i = 0; i < filler.size(); ++i) filler[i] = static_cast<std::uint8_t>(i * 7);
    files.push_back(testing::Raw("FILLER.DAT", filler));
    files.push_back(testing::Page("SEARCH.TXT", "Keresés\n"));
    archive = testing::WriteArchive(files);
  }
};

BenchIssue& Issue() {
  static BenchIssue issue;
  return issue;
}

void BM_LoadIntoExtendedMemory(benchmark::State& state) {
  Issue();
  for (auto _ : state) {
    state.PauseTiming();
    auto opened = std::make_unique<testing::TestStore>(
        testing::OpenStore(Issue().archive, testing::Mode::kExtended, "", testing::Load::kNotYet));
    state.ResumeTiming();
    driver::ChooseMemoryMode(*opened->magazine);
    benchmark::DoNotOptimize(opened->store().xms.handle);
    state.PauseTiming();
    opened.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kIssueBytes));
}
BENCHMARK(BM_LoadIntoExtendedMemory)->Unit(benchmark::kMillisecond);

// The peer: the same file read in the same blocks and copied into memory.
void BM_PlainReadAndCopy(benchmark::State& state) {
  Issue();
  std::vector<std::uint8_t> block(30000), memory(kIssueBytes + 512 * 1024);
  for (auto _ : state) {
    std::ifstream in(driver::kArchiveFile, std::ios::binary);
    std::size_t at = 0;
    while (in) {
      in.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(block.size()));
      const auto got = static_cast<std::size_t>(in.gcount());
      std::memcpy(memory.data() + at, block.data(), got);
      at += got;
    }
    benchmark::DoNotOptimize(memory.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kIssueBytes));
}
BENCHMARK(BM_PlainReadAndCopy)->Unit(benchmark::kMillisecond);

// From the first start-up step to the first step of the page loop, on the
// headless backend, with the title dismissed by a key.
void BM_StartUpToPageLoop(benchmark::State& state) {
  Issue();
  for (auto _ : state) {
    auto pc = testing::MakePc("key Enter\n");
    driver::Magazine m(*pc);
    driver::StartUp(m, {"nosound"}, Issue().archive);
    benchmark::DoNotOptimize(m.currentName);
  }
}
BENCHMARK(BM_StartUpToPageLoop)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The sample issue as the build made it, in a folder of its own; the
// benchmarks below work there and go back to where they were.
class InSampleIssue {
 public:
  InSampleIssue() : previous_(fs::current_path()) {
    static const fs::path folder = [] {
      const fs::path f = fs::temp_directory_path() / ("velmorax-bench-sample-" + std::to_string(::getpid()));
      fs::create_directories(f);
      fs::copy_file(fs::path(VELMORAX_BUILT_ISSUE) / driver::kArchiveFile, f / driver::kArchiveFile,
                    fs::copy_options::overwrite_existing);
      std::atexit([] {
        std::error_code ignored;
        fs::remove_all(fs::temp_directory_path() / ("velmorax-bench-sample-" + std::to_string(::getpid())), ignored);
      });
      return f;
    }();
    fs::current_path(folder);
  }
  ~InSampleIssue() { fs::current_path(previous_); }
  InSampleIssue(const InSampleIssue&) = delete;
  InSampleIssue& operator=(const InSampleIssue&) = delete;

 private:
  fs::path previous_;
};

// Every page of the sample issue as HTML with its pictures, font and attachments.
void BM_Html(benchmark::State& state) {
  const InSampleIssue here;
  for (auto _ : state) {
    const int status = site::WriteSite("site", archive::IssueDirectory(), archive::kBaseOffset, archive::kArchiveKey);
    if (status != 0) state.SkipWithError("velmorax-issue html failed");
  }
}

// The peer: every stored file of the same archive extracted as it is stored.
void BM_ExtractPeer(benchmark::State& state) {
  const InSampleIssue here;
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

const bool kSampleRegistered = [] {
  benchmark::RegisterBenchmark("Html/sample", BM_Html)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("ExtractPeer/sample", BM_ExtractPeer)->Unit(benchmark::kMillisecond)->UseRealTime();
  return true;
}();

}  // namespace
