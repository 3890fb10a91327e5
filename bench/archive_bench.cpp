// The archive's speed: loading the whole issue into extended memory beside a
// plain read and copy of the same bytes, and the start-up to the page loop.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <filesystem>
#include <fstream>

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

// The store as the driver has it just before the memory mode is chosen.
struct OpenedStore {
  std::unique_ptr<platform::Platform> pc = testing::MakePc();
  driver::Magazine m{*pc};
  OpenedStore() {
    archive::Store& s = m.store;
    s.directory = Issue().archive.directory;
    s.key = Issue().archive.key;
    s.memory = &pc->Memory();
    s.xms.driver = &pc->Xms();
    s.file = platform::DosFile::Open(driver::kArchiveFile, platform::DosFile::Access::kReadWrite);
    for (archive::DosBuffer* b : {&s.transferBuffer, &s.pageBuffer}) {
      const platform::FarPtr at = *pc->Memory().Allocate(archive::kBufferBytes);
      *b = {at, pc->Memory().Bytes(at, archive::kBufferBytes)};
    }
  }
};

void BM_LoadIntoExtendedMemory(benchmark::State& state) {
  Issue();
  for (auto _ : state) {
    state.PauseTiming();
    auto opened = std::make_unique<OpenedStore>();
    state.ResumeTiming();
    driver::ChooseMemoryMode(opened->m);
    benchmark::DoNotOptimize(opened->m.store.xms.handle);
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
    driver::StartUp(m, {}, Issue().archive);
    benchmark::DoNotOptimize(m.currentName);
  }
}
BENCHMARK(BM_StartUpToPageLoop)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
  // The magazine's console lines are not what is measured.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::ConsoleReporter reporter;
  reporter.SetOutputStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return 0;
}
