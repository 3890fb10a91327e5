// The viewer's speed on the sample issue: drawing a page, turning pages
// through the longest article, searching (beside grep over the same bytes)
// and the KIMENT batch.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>

#include "archive/export.h"
#include "archive/issue_directory.h"
#include "archive/page_reader.h"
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
    if (archive::NameType(e.name) == "TXT" && !(e.name == vmx::archive::kSearchPage)) bytes += e.size;
  }
  for (auto _ : state) viewer::SearchArticles(v, ShortString<viewer::kLongestWord>("plazma"));
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_SearchSampleIssue)->Unit(benchmark::kMicrosecond);

// Synthetic issues of article text, searched by the magazine and by grep
// over the same bytes: 60 MB in either memory mode, near the 64 MB an
// archive can be at most, as the reader asks extended memory for it.
// Dense has the word on every line (in extended memory on every line of each
// article's first 80 pages, so that the results fit the room behind the
// archive); sparse has it once per article.
struct SearchIssue {
  testing::ScratchFolder folder;
  driver::ArchiveSettings archive;
  testing::Mode mode;
  std::int64_t textBytes = 0;
  std::uint32_t expectedResults = 0;  // result lines the page must hold
  std::string plainPath;

  SearchIssue(testing::Mode m, bool dense) : mode(m) {
    const int articles = 60;
    const std::size_t articleBytes = mode == testing::Mode::kSmall ? 1'000'000 : 1'040'000;
    const std::size_t hitLines = !dense ? 1 : mode == testing::Mode::kSmall ? SIZE_MAX : 80 * 18;
    const std::string with = "A demoscene egy kulonleges vilag, ahol a kod es a zene talalkozik. keresett\n";
    const std::string without = "A demoscene egy kulonleges vilag, ahol a kod es a zene talalkozik. Keresnivalo\n";
    std::string article = "Egy hosszu cikk\n";
    std::size_t lines = 0;  // that hold the word
    for (std::size_t line = 0; article.size() < articleBytes; ++line) {
      article += line < hitLines ? with : without;
      if (line < hitLines) ++lines;
    }
    std::vector<tools::StoredFile> files;
    for (int i = 0; i < articles; ++i) files.push_back(testing::Page("C" + std::to_string(i) + ".TXT", article));
    const std::uint32_t pages = files.front().pageCount;
    expectedResults = static_cast<std::uint32_t>(articles) *
                      static_cast<std::uint32_t>(dense ? std::min<std::size_t>((lines + 17) / 18, pages) : 1);
    files.push_back(testing::Page(vmx::archive::kSearchPage, "S\n"));
    for (const auto& f : files) textBytes += static_cast<std::int64_t>(f.bytes.size());
    archive = testing::WriteArchive(files);
    // The same bytes, plain, for grep.
    plainPath = (folder.Path() / "plain.txt").string();
    std::ofstream plain(plainPath, std::ios::binary);
    for (const auto& f : files)
      plain.write(reinterpret_cast<const char*>(f.bytes.data()), static_cast<std::streamsize>(f.bytes.size()));
  }
};

const fs::path& StartFolder() {
  static const fs::path start = fs::current_path();
  return start;
}

SearchIssue& Searched(testing::Mode mode, bool dense) {
  static std::map<std::pair<testing::Mode, bool>, std::unique_ptr<SearchIssue>> issues;
  auto& issue = issues[{mode, dense}];
  if (!issue) {
    // Each scratch folder comes back to where the run started when it goes.
    fs::current_path(StartFolder());
    issue = std::make_unique<SearchIssue>(mode, dense);
  }
  return *issue;
}

// The results page read back through the page reader: its result lines.
std::uint32_t ResultLinesStored(archive::Store& store) {
  std::uint32_t lineEnds = 0;
  // A page cut short has too few line ends to pass.
  archive::ReadStoredFileInBlocks(
      store, archive::FindEntry(store.directory, Name12(vmx::archive::kSearchPage)),
      [&](std::span<const std::uint8_t> block) {
        lineEnds += static_cast<std::uint32_t>(std::count(block.begin(), block.end(), std::uint8_t{10}));
      });
  return lineEnds < 3 ? 0 : lineEnds - 3;
}

void Search(benchmark::State& state, testing::Mode mode, bool dense) {
  SearchIssue& issue = Searched(mode, dense);
  fs::current_path(issue.folder.Path());
  testing::TestStore t = testing::OpenStore(issue.archive, mode);
  if (t.store().xmsInUse != (mode == testing::Mode::kExtended)) state.SkipWithError("not in the memory mode asked for");
  for (auto _ : state) viewer::SearchArticles(t.magazine->viewer, ShortString<viewer::kLongestWord>("keresett"));
  const std::uint32_t results = ResultLinesStored(t.store());
  const archive::DirectoryEntry& page =
      t.store().directory[archive::FindEntry(t.store().directory, Name12(vmx::archive::kSearchPage))];
  state.counters["results"] = results;
  state.counters["pages"] = page.pageCount;
  // The page count covers the heading, the empty line and every result.
  if (results != issue.expectedResults || page.pageCount != (results + 2 + 17) / 18) {
    // The benchmark library keeps the message's address, not its text.
    static std::string message;
    message = "the results page does not read back whole: " + std::to_string(results) + " of " +
              std::to_string(issue.expectedResults) + " results, " + std::to_string(page.pageCount) + " pages";
    state.SkipWithError(message.c_str());
  }
  state.SetBytesProcessed(state.iterations() * issue.textBytes);
}

// The peer: grep counting the lines that hold the word, case folded as the
// magazine folds it (only a to z, in the C locale).
void GrepPeer(benchmark::State& state, testing::Mode mode, bool dense) {
  SearchIssue& issue = Searched(mode, dense);
  const std::string command = "LC_ALL=C grep -c -F -i keresett " + issue.plainPath;
  for (auto _ : state) {
    FILE* grep = popen(command.c_str(), "r");
    long count = 0;
    if (grep == nullptr || std::fscanf(grep, "%ld", &count) != 1 || pclose(grep) != 0 || count == 0) {
      state.SkipWithError("grep failed");
      break;
    }
    benchmark::DoNotOptimize(count);
  }
  state.SetBytesProcessed(state.iterations() * issue.textBytes);
}

// clang-format off
BENCHMARK_CAPTURE(Search,   small_dense,  testing::Mode::kSmall,    true )->Name("Search/small/dense")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(GrepPeer, small_dense,  testing::Mode::kSmall,    true )->Name("GrepPeer/small/dense")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Search,   small_sparse, testing::Mode::kSmall,    false)->Name("Search/small/sparse")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(GrepPeer, small_sparse, testing::Mode::kSmall,    false)->Name("GrepPeer/small/sparse")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Search,   xms_dense,    testing::Mode::kExtended, true )->Name("Search/xms/dense")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(GrepPeer, xms_dense,    testing::Mode::kExtended, true )->Name("GrepPeer/xms/dense")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Search,   xms_sparse,   testing::Mode::kExtended, false)->Name("Search/xms/sparse")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(GrepPeer, xms_sparse,   testing::Mode::kExtended, false)->Name("GrepPeer/xms/sparse")->Unit(benchmark::kMillisecond)->UseRealTime();
// clang-format on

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
