// libFuzzer target for the full-text search: any bytes as the issue's stored
// pages, one word searched through them in extended memory and in the
// scrambled archive file, and the results page drawn. Both stores must write
// the same results page, and every page it names must hold as many hits as a
// plain walk over the bytes counts there.
//
// Input: byte 0 is the word's length (its control bytes are dropped, as the
// prompt never takes them), byte 1 chooses the number of pages
// (1 to 4) and which of them claim a wrong page count, byte 2 makes the last
// page's stored size run past the archive (a damaged archive, where only
// "no crash" is checked); then the word, then the pages' bytes in equal parts.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "archive/page_reader.h"
#include "archive/xms_store.h"
#include "tests/fuzz/fuzz_rig.h"
#include "viewer/page_layout.h"
#include "viewer/search.h"
#include "viewer/viewer.h"

namespace {

using namespace vmx;

constexpr std::uint8_t kKey = 0x5C;
constexpr std::size_t kLargestIssue = 256 * 1024;
constexpr std::uint32_t kResultsSlot = 100;
constexpr std::uint16_t kCountedPages = 1000;
const char* const kNames[] = {"A.TXT", "B.TXT", vmx::archive::kExitPage, "D.TXT"};

struct Issue {
  archive::ArchiveDirectory directory;
  std::vector<std::uint8_t> bytes;  // as stored, before scrambling
  bool damaged = false;
};

std::uint16_t TruePageCount(std::span<const std::uint8_t> text) {
  const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), std::uint8_t{13}));
  return static_cast<std::uint16_t>(
      std::min<std::size_t>((lines + viewer::kBodyLines - 1) / viewer::kBodyLines, kCountedPages + 5));
}

Issue MakeIssue(std::uint8_t layout, bool damaged, std::span<const std::uint8_t> body) {
  Issue issue;
  const std::size_t count = 1 + (layout & 3);
  const std::size_t part = body.size() / count;
  for (std::size_t i = 0; i < count; ++i) {
    const auto text = body.subspan(i * part, i + 1 == count ? body.size() - i * part : part);
    std::uint16_t pages = TruePageCount(text);
    if ((layout >> (2 + i)) & 1) pages = (layout & 0x40) != 0 ? 0 : 1200;
    issue.directory.entries.push_back({Name12(kNames[i]), static_cast<std::uint32_t>(issue.bytes.size()),
                                       static_cast<std::uint32_t>(text.size()), pages});
    issue.bytes.insert(issue.bytes.end(), text.begin(), text.end());
  }
  if (damaged) {
    issue.directory.entries.back().size += 40000;
    issue.damaged = true;
  }
  // The results slot comes last, as in the issue, so a long results page
  // grows past it into free space.
  issue.directory.entries.push_back(
      {Name12(vmx::archive::kSearchPage), static_cast<std::uint32_t>(issue.bytes.size()), kResultsSlot, 0});
  issue.bytes.resize(issue.bytes.size() + kResultsSlot, ' ');
  return issue;
}

// Hits per page as a reader would count them with a finger: the leftmost
// match, then on after its last byte; a hit is on the page of the line its
// last byte is on, the title line on none.
std::map<std::pair<std::string, std::uint32_t>, std::uint32_t> PlainCount(const Issue& issue,
                                                                          std::span<const std::uint8_t> word) {
  std::map<std::pair<std::string, std::uint32_t>, std::uint32_t> hits;
  if (word.empty()) return hits;
  for (const archive::DirectoryEntry& e : issue.directory.entries) {
    if (e.name == vmx::archive::kSearchPage || e.name == vmx::archive::kExitPage) continue;
    const std::uint8_t* text = issue.bytes.data() + e.offset;
    std::uint32_t lines = 0;
    for (std::uint32_t at = 0; at < e.size;) {
      const bool match =
          at + word.size() <= e.size && std::equal(word.begin(), word.end(), text + at,
                                                   [](auto w, auto t) { return w == archive::UpperCaseByte(t); });
      const std::uint32_t step = match ? static_cast<std::uint32_t>(word.size()) : 1;
      lines += static_cast<std::uint32_t>(std::count(text + at, text + at + step, std::uint8_t{13}));
      at += step;
      const std::uint32_t page = (lines + viewer::kBodyLines - 1) / viewer::kBodyLines;
      if (match && page >= 1 && page <= e.pageCount && page <= kCountedPages)
        ++hits[{std::string(e.name.View()), page}];
    }
  }
  return hits;
}

// The results page as stored, read back through the page reader.
std::string StoredResults(archive::Store& store) {
  const std::size_t index = archive::FindEntry(store.directory, Name12(vmx::archive::kSearchPage));
  archive::OpenStoredFile(store, index, 0);
  std::string text;
  for (std::uint32_t left = store.directory[index].size; left > 0;) {
    const std::uint32_t n = std::min(left, archive::kBufferBytes);
    archive::ReadStoredBlock(store, store.transferBuffer, n);
    text.append(store.transferBuffer.bytes.begin(), store.transferBuffer.bytes.begin() + n);
    left -= n;
  }
  return text;
}

// After the title, the heading and an empty line, every result line names a
// page and ends with its count ("…: 3 találat").
void CheckResults(const std::string& results,
                  const std::map<std::pair<std::string, std::uint32_t>, std::uint32_t>& expected) {
  std::size_t at = 0;
  for (int skipped = 0; skipped < 3; ++skipped) at = results.find("\r\n", at) + 2;
  std::size_t listed = 0;
  while (at < results.size()) {
    const std::size_t end = results.find("\r\n", at);
    const std::string line = results.substr(at, end - at);
    at = end + 2;
    const std::size_t colon = line.find(':');
    const std::size_t quote = line.find('\'', 2);
    if (line.size() < 2 || line[1] != '\'' || colon == std::string::npos || quote == std::string::npos) std::abort();
    const std::string name = line.substr(2, colon - 2);
    const auto page = static_cast<std::uint32_t>(std::stoul(line.substr(colon + 1, quote - colon - 1)));
    const auto found = expected.find({name, page});
    if (found == expected.end()) std::abort();
    const std::string tail = ": " + std::to_string(found->second) + " tal\xA0lat";
    if (!line.ends_with(tail)) std::abort();
    ++listed;
  }
  if (listed != expected.size()) std::abort();
}

void DrawResults(viewer::Viewer& v) {
  v.page = {};
  const viewer::PageView view = v.View();
  if (!viewer::OpenStoredTextFile(view, String255(vmx::archive::kSearchPage), 0)) return;
  viewer::DrawPage(view);
  for (int step = 0; step < 3 && viewer::NextPagePossible(v.page); ++step) {
    viewer::NextPageStep(view);
    viewer::DrawPage(view);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::TwoStores rig("search-fuzz", kKey);
  if (size < 3) return 0;
  const std::size_t wordLength = std::min<std::size_t>(data[0] % (viewer::kLongestWord + 1), size - 3);
  const std::span<const std::uint8_t> word(data + 3, wordLength);
  const std::span<const std::uint8_t> body(data + 3 + wordLength, std::min(size - 3 - wordLength, kLargestIssue));
  const Issue issue = MakeIssue(data[1], (data[2] & 1) != 0, body);
  rig.Load(issue.directory, issue.bytes);

  // The prompt takes only characters, so no word holds a control byte.
  ShortString<viewer::kLongestWord> typed;
  for (const std::uint8_t b : word) {
    if (b >= 32) typed.Append(b);
  }
  std::string results[2];
  for (viewer::Viewer* v : {rig.memoryViewer.get(), rig.fileViewer.get()}) {
    viewer::SearchArticles(*v, typed);
    results[v == rig.fileViewer.get()] = StoredResults(v->store);
    DrawResults(*v);
  }
  if (issue.damaged) return 0;
  if (results[0] != results[1]) std::abort();
  ShortString<viewer::kLongestWord> upper = typed;
  archive::UpperCaseName(upper);
  CheckResults(results[0], PlainCount(issue, upper.Bytes()));
  return 0;
}
