// The archive's speed: loading the whole issue into extended memory beside a
// plain read and copy of the same bytes, and the start-up to the page loop.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "archive/page_reader.h"
#include "tests/support/test_support.h"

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

}  // namespace
