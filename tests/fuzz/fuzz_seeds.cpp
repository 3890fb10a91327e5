// velmorax-fuzz-seeds ISSUE_FOLDER OUT_FOLDER: the seed corpora of the fuzz
// targets, from the built sample issue. One folder per target:
//   pcx_fuzz/       every stored picture, behind the target's two control bytes
//   layout_fuzz/    every stored page, behind its control byte
//   module_fuzz/    the two tunes
//   settings_fuzz/  settings files with bookmarks into the issue, behind a control byte
//   script_fuzz/    input scripts that use every command
//   search_fuzz/    words from the articles, each with up to four stored pages

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "archive/issue_directory.h"
#include "viewer/settings.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

bool Write(const fs::path& path, std::initializer_list<std::uint8_t> control, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const std::uint8_t c : control) out.put(static_cast<char>(c));
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

Bytes SettingsBytes(const vmx::viewer::SettingsRecord& s) { return {s.bytes.begin(), s.bytes.end()}; }

}  // namespace

int main(int argc, char** argv) {
  using namespace vmx;
  if (argc != 3) {
    std::cerr << "usage: velmorax-fuzz-seeds ISSUE_FOLDER OUT_FOLDER\n";
    return 2;
  }
  const fs::path issue = argv[1];
  const fs::path out = argv[2];
  std::ifstream in(issue / "VELMORAX.DAT", std::ios::binary);
  Bytes archive{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (archive.empty()) {
    std::cerr << "velmorax-fuzz-seeds: no archive in " << issue << "\n";
    return 1;
  }
  for (std::uint8_t& b : archive) b ^= archive::kArchiveKey;
  for (const char* target : {"pcx_fuzz", "layout_fuzz", "module_fuzz", "settings_fuzz", "script_fuzz", "search_fuzz"}) {
    fs::create_directories(out / target);
  }
  bool ok = true;
  std::vector<Bytes> pages;

  const archive::ArchiveDirectory& directory = archive::IssueDirectory();
  for (std::size_t i = 1; i <= directory.Count(); ++i) {
    const archive::DirectoryEntry& e = directory[i];
    const std::size_t start = archive::kBaseOffset + std::size_t{e.offset};
    if (archive.size() < start + e.size) {
      std::cerr << "velmorax-fuzz-seeds: the archive is shorter than " << e.name.View() << "\n";
      return 1;
    }
    const Bytes stored(archive.begin() + static_cast<std::ptrdiff_t>(start),
                       archive.begin() + static_cast<std::ptrdiff_t>(start + e.size));
    const std::string name(e.name.View());
    const auto n = static_cast<std::uint8_t>(i);
    if (archive::NameType(e.name) == "PCX") {
      // Both stores, both decoders and the places, in turn; the size as stored.
      ok &= Write(out / "pcx_fuzz" / name, {static_cast<std::uint8_t>(n * 5), 0}, stored);
    } else if (archive::NameType(e.name) == "TXT") {
      // A page to open and a pattern of page steps.
      ok &= Write(out / "layout_fuzz" / name, {static_cast<std::uint8_t>((n % 4) << 4 | (n % 3))}, stored);
      pages.push_back(stored);
    }
  }

  for (const char* tune : {vmx::archive::kFirstTune, vmx::archive::kSecondTune}) {
    std::error_code error;
    fs::copy_file(issue / tune, out / "module_fuzz" / tune, fs::copy_options::overwrite_existing, error);
    ok &= !error;
  }

  // A word, then one to four pages with true page counts, in turn; words
  // that start again inside themselves, an accented one and a single letter.
  const std::string words[] = {"plazma", "zene", "AAB", "a", "kereS", "\xA0"};
  for (std::size_t k = 0; k < pages.size(); ++k) {
    const std::string& word = words[k % std::size(words)];
    const std::size_t count = 1 + k % 4;
    Bytes seed(word.begin(), word.end());
    for (std::size_t i = 0; i < count; ++i) {
      const Bytes& page = pages[(k + i) % pages.size()];
      seed.insert(seed.end(), page.begin(), page.end());
    }
    // The target cuts what follows the word into equal parts, so pages of
    // different lengths come out with moved boundaries, which is as good.
    ok &= Write(out / "search_fuzz" / ("pages" + std::to_string(k)),
                {static_cast<std::uint8_t>(word.size()), static_cast<std::uint8_t>(count - 1), 0}, seed);
  }

  // Words whose beginning comes again inside them, before their whole.
  const std::string repeats[][2] = {{"aab", "Cim\r\naaab AAAB aab\r\n"}, {"anas", "Cim\r\nananas ANANAS\r\n"}};
  for (const auto& [word, text] : repeats) {
    Bytes seed(word.begin(), word.end());
    seed.insert(seed.end(), text.begin(), text.end());
    ok &= Write(out / "search_fuzz" / word, {static_cast<std::uint8_t>(word.size()), 0, 0}, seed);
  }

  // Settings as runs leave them: none set, a few set, every slot set, and a
  // file cut short; the control byte varies the store and the page on the screen.
  viewer::SettingsRecord none = viewer::DefaultSettings();
  viewer::SettingsRecord some = none;
  some.SetBookmark(0, {Name12("ZENE.TXT"), Title60("                       Zene"), 2, 3});
  some.SetBookmark(3, {Name12("FOMENU.TXT"), Title60("                 Velmorax #7 - F\x93men\x81"), 1, 1});
  some.SetBookmark(9, {Name12("BOOKMARK.TXT"), Title60("                      K\x94nyvjelz\x93k"), 1, 0});
  viewer::SettingsRecord all = some;
  const char* names[] = {"FOMENU.TXT", "ZENE.TXT", "KOD.TXT", "SEARCH.TXT", "BOOKMARK.TXT", "NOPE.TXT"};
  for (std::size_t slot = 0; slot < viewer::kBookmarkSlots; ++slot) {
    all.SetBookmark(slot, {Name12(names[slot % std::size(names)]), Title60("title"),
                           static_cast<std::uint16_t>(slot * 3), static_cast<std::uint8_t>(slot)});
  }
  all.SetTextGrey(51);
  ok &= Write(out / "settings_fuzz" / "none", {0x00}, SettingsBytes(none));
  ok &= Write(out / "settings_fuzz" / "some", {0x13}, SettingsBytes(some));
  ok &= Write(out / "settings_fuzz" / "all", {0x46}, SettingsBytes(all));
  const Bytes someBytes = SettingsBytes(some);
  ok &= Write(out / "settings_fuzz" / "short", {0x81}, Bytes(someBytes.begin(), someBytes.begin() + 100));

  const char* scripts[][2] = {
      {"read", "key Enter\nkey Down\nkey Enter\nkey PgDn\nkey Backspace\nkey Alt+3\nkey `\nkey 3\nkey Esc\nkey i\n"},
      {"search", "# a search\nkey Enter\nkey k\ntype plazma é\nkey Enter\nwait 500\nkey Esc\nkey n\nclose\n"},
      {"mouse", "move 355 225\npress left\nrelease left\nclick right\nmove 10000 0\nwait 20\nshot menu\n"},
      {"keys", "key F1\nkey F10\nkey F9\nkey Esc\nkey Home\nkey End\nkey Alt+0\nkey Space\nkey Tab\nkey Left\n"},
  };
  for (const auto& [name, text] : scripts) {
    const std::string s(text);
    ok &= Write(out / "script_fuzz" / name, {}, Bytes(s.begin(), s.end()));
  }
  if (!ok) {
    std::cerr << "velmorax-fuzz-seeds: cannot write into " << out << "\n";
    return 1;
  }
  return 0;
}
