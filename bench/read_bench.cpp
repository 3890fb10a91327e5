// From saving a page to its new picture in `velmorax-issue read --watch`,
// on the sample issue, headless: the look at the sources that finds the
// save, the issue built again and checked, and the magazine started over
// it up to the first frame of the page that was on the screen (the first
// time it waits for the reader, with the page drawn). A window adds one
// present to that, and the save waits at most one watch period
// (kWatchPeriodMs) for the look that finds it.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "common/program_exit.h"
#include "platform/headless/headless_backend.h"
#include "tools/builder/read_issue.h"

namespace {

using namespace vmx;
namespace fs = std::filesystem;

const fs::path kManifest = VELMORAX_SAMPLE_MANIFEST;
const platform::PageRequest kPage{"VEZER.TXT", 1};

// The magazine started over the issue at the page, headless, to its first
// wait; false when it did not wait on that page.
bool StartAtThePage(const tools::ScratchIssue& issue) {
  const driver::ArchiveSettings archive = tools::PlaceArchive(issue);
  platform::Settings settings;
  settings.video = platform::VideoBackend::kHeadless;
  settings.audio = platform::AudioOutput::kNone;
  auto backend = std::make_unique<platform::HeadlessBackend>(std::vector<platform::ScriptLine>{}, ".");
  const platform::HeadlessBackend& shown = *backend;
  platform::Platform pc(settings, std::move(backend));
  pc.RequestPage(tools::PageToOpen(issue, kPage), false);
  try {
    tools::ReadRun(pc, archive);
  } catch (const ProgramExit& e) {
    return e.code == kExitScriptEnded && shown.PagesShown() == std::vector<std::string>{"VEZER.TXT:1"};
  }
  return false;
}

std::unique_ptr<tools::ScratchIssue> Build() {
  std::ostringstream messages;
  return tools::BuildToRead(kManifest, messages);
}

// One look at every source of the issue, when none changed: what the watch
// costs the waiting reader every period.
void BM_LookAtTheSources(benchmark::State& state) {
  tools::SourceWatch watch(kManifest);
  for (auto _ : state) benchmark::DoNotOptimize(watch.Changed());
  state.counters["sources"] = static_cast<double>(watch.Count());
}
BENCHMARK(BM_LookAtTheSources)->Unit(benchmark::kMicrosecond);

void BM_BuildAndCheck(benchmark::State& state) {
  for (auto _ : state) {
    if (!Build()) state.SkipWithError("the sample issue does not check clean");
  }
}
BENCHMARK(BM_BuildAndCheck)->Unit(benchmark::kMillisecond);

void BM_RestartAtThePage(benchmark::State& state) {
  const tools::ReadFolder folder;
  const std::unique_ptr<tools::ScratchIssue> issue = Build();
  for (auto _ : state) {
    if (!StartAtThePage(*issue)) state.SkipWithError("the magazine did not wait on the page");
  }
}
BENCHMARK(BM_RestartAtThePage)->Unit(benchmark::kMillisecond);

// The whole path: the page saved, seen, built, checked, and on the screen,
// over a copy of the sample's sources (the saves are made there).
void BM_SaveToFirstFrame(benchmark::State& state) {
  const tools::ReadFolder folder;
  fs::copy(kManifest.parent_path(), "issue", fs::copy_options::recursive);
  const fs::path manifest = fs::absolute("issue/manifest.txt");
  const fs::path page = "issue/pages/vezer.txt";
  tools::SourceWatch watch(manifest);
  for (auto _ : state) {
    // The save itself is the editor's; a later time on the page stands for it.
    state.PauseTiming();
    fs::last_write_time(page, fs::last_write_time(page) + std::chrono::seconds(1));
    state.ResumeTiming();
    if (!watch.Changed()) state.SkipWithError("the save was not seen");
    std::ostringstream messages;
    const std::unique_ptr<tools::ScratchIssue> issue = tools::BuildToRead(manifest, messages);
    if (!issue || !StartAtThePage(*issue)) state.SkipWithError("the page did not open");
  }
}
BENCHMARK(BM_SaveToFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace
