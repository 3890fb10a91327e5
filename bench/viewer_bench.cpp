// The viewer's speed on the sample issue: drawing a page, turning pages
// through the longest article, searching (beside grep over the same bytes)
// and the KIMENT batch.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "archive/export.h"
#include "archive/issue_directory.h"
#include "graphics/screen.h"
#include "tests/support/test_support.h"
#include "viewer/page_layout.h"
#include "viewer/search.h"

namespace {

using namespace vmx;
namespace fs = std::filesystem;

const fs::path kBuiltIssue = VELMORAX_BUILT_ISSUE;

// The sample issue opened in a scratch folder, in extended memory, as the reader has it.
struct SampleIssue {
  testing::ScratchFolder folder;
  testing::TestStore t;
  SampleIssue() {
    fs::copy_file(kBuiltIssue / "VELMORAX.DAT", "VELMORAX.DAT");
    t = testing::OpenStore({archive::IssueDirectory(), archive::kBaseOffset, archive::kArchiveKey},
                           testing::Mode::kExtended);
    graphics::SetGraphicsMode(t.magazine->g.screen);
  }
  viewer::Viewer& v() { return t.magazine->viewer; }
};

SampleIssue& Sample() {
  static SampleIssue issue;
  return issue;
}

void DrawPageOf(benchmark::State& state, const char* name, std::uint16_t page) {
  viewer::Viewer& v = Sample().v();
  viewer::OpenStoredTextFile(v.View(), String255(name), page);
  const viewer::Page start = v.page;
  for (auto _ : state) {
    v.page.storedPos = start.storedPos;
    v.page.windowIndex = start.windowIndex;
    viewer::DrawPage(v.View());
    benchmark::DoNotOptimize(v.page.linkCount);
  }
}
// A full page of text; then a page with an inline picture (the letters article, page 1).
void BM_DrawPageText(benchmark::State& state) { DrawPageOf(state, "SZIKRA.TXT", 2); }
void BM_DrawPageWithPicture(benchmark::State& state) { DrawPageOf(state, "LEVEL.TXT", 1); }
BENCHMARK(BM_DrawPageText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawPageWithPicture)->Unit(benchmark::kMicrosecond);

// Forward through every page of the longest article and back again, window slides included.
void BM_PageTurnsThroughTheLongestArticle(benchmark::State& state) {
  viewer::Viewer& v = Sample().v();
  std::int64_t turns = 0;
  for (auto _ : state) {
    viewer::OpenStoredTextFile(v.View(), String255("SZIKRA.TXT"), 1);
    viewer::DrawPage(v.View());
    while (viewer::NextPagePossible(v.page)) {
      viewer::NextPageStep(v.View());
      ++v.page.currentPage;
      viewer::DrawPage(v.View());
      ++turns;
    }
    while (v.page.currentPage > 2) {
      viewer::PreviousPageStep(v.View());
      --v.page.currentPage;
      viewer::DrawPage(v.View());
      ++turns;
    }
  }
  state.counters["us_per_turn"] =
      benchmark::Counter(static_cast<double>(turns), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                         benchmark::Counter::kIs1000);
}
BENCHMARK(BM_PageTurnsThroughTheLongestArticle)->Unit(benchmark::kMillisecond);

void BM_SearchSampleIssue(benchmark::State& state) {
  viewer::Viewer& v = Sample().v();
  std::int64_t bytes = 0;
  for (const auto& e : v.store.directory.entries) {
    if (archive::NameType(e.name) == "TXT" && !(e.name == "SEARCH.TXT")) bytes += e.size;
  }
  for (auto _ : state) viewer::SearchArticles(v, ShortString<viewer::kLongestWord>("plazma"));
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_SearchSampleIssue)->Unit(benchmark::kMicrosecond);

// A synthetic issue of 100 MB of article text, searched by the magazine in
// small-memory mode (100 MB is more than extended memory can hold) and by
// grep over the same bytes.
struct BigIssue {
  testing::ScratchFolder folder;
  driver::ArchiveSettings archive;
  std::int64_t textBytes = 0;
  BigIssue() {
    std::string article = "Egy hosszu cikk\n";
    while (article.size() < 1'000'000)
      article += "A demoscene egy kulonleges vilag, ahol a kod es a zene talalkozik. keresett\n";
    std::vector<tools::StoredFile> files;
    for (int i = 0; i < 100; ++i) files.push_back(testing::Page("C" + std::to_string(i) + ".TXT", article));
    files.push_back(testing::Page("SEARCH.TXT", "S\n"));
    for (const auto& f : files) textBytes += static_cast<std::int64_t>(f.bytes.size());
    archive = testing::WriteArchive(files);
    // The same bytes, plain, for grep.
    std::ofstream plain("plain.txt", std::ios::binary);
    for (const auto& f : files)
      plain.write(reinterpret_cast<const char*>(f.bytes.data()), static_cast<std::streamsize>(f.bytes.size()));
  }
};

BigIssue& Big() {
  static BigIssue issue;
  return issue;
}

void BM_Search100MB(benchmark::State& state) {
  BigIssue& big = Big();
  testing::TestStore t = testing::OpenStore(big.archive, testing::Mode::kSmall);
  for (auto _ : state) viewer::SearchArticles(t.magazine->viewer, ShortString<viewer::kLongestWord>("keresett"));
  state.SetBytesProcessed(state.iterations() * big.textBytes);
}
BENCHMARK(BM_Search100MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Grep100MB(benchmark::State& state) {
  BigIssue& big = Big();
  const std::string command = "grep -c -F -i keresett " + (big.folder.Path() / "plain.txt").string();
  for (auto _ : state) {
    FILE* grep = popen(command.c_str(), "r");
    long count = 0;
    if (grep == nullptr || std::fscanf(grep, "%ld", &count) != 1 || pclose(grep) != 0 || count == 0) {
      state.SkipWithError("grep failed");
      break;
    }
    benchmark::DoNotOptimize(count);
  }
  state.SetBytesProcessed(state.iterations() * big.textBytes);
}
BENCHMARK(BM_Grep100MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KimentBatch(benchmark::State& state) {
  SampleIssue& sample = Sample();
  for (auto _ : state) {
    testing::ScratchFolder out;
    fs::copy_file(sample.folder.Path() / "VELMORAX.DAT", "VELMORAX.DAT");
    testing::TestStore t = testing::OpenStore({archive::IssueDirectory(), archive::kBaseOffset, archive::kArchiveKey},
                                              testing::Mode::kSmall);
    archive::ExportAllArticles(t.store());
  }
}
BENCHMARK(BM_KimentBatch)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
