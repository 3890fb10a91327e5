// A long read: a seeded random reader presses 100,000 keys and clicks over
// the sample issue, through every command of the viewer, the exit box, the
// full-screen pictures and the pretend DOS screen. After every step the
// magazine must be in a state it can be in: a history of at most 20 pages, a
// screen mode it sets, the palette of its background and interface colours,
// and no pixel in the page's header and body that the page does not explain.
// The process's memory stays flat, and a normal exit at the end leaves
// settings that load back to the same bookmarks.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "archive/issue_directory.h"
#include "common/code_page.h"
#include "common/program_exit.h"
#include "graphics/palette.h"
#include "platform/headless/script.h"
#include "tests/support/built_issue.h"
#include "tests/support/test_support.h"
#include "tools/builder/issue_builder.h"
#include "tools/builder/pcx_encoder.h"
#include "viewer/page_layout.h"

namespace vmx {
namespace {

namespace fs = std::filesystem;
using platform::BiosKey;

const fs::path kBuiltIssue = VELMORAX_BUILT_ISSUE;
const fs::path kManifest = VELMORAX_MANIFEST;

constexpr int kSteps = 100'000;
constexpr int kEarlyStep = 1'000;
constexpr long kMemoryDriftBytes = 1 << 20;
constexpr int kWidth = 640;
constexpr int kHeight = 480;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * ::sysconf(_SC_PAGESIZE);
}

// The pictures as the issue's sources hold them: the background and what
// the pages place on it, by stored name, wherever the manifest finds them.
const tools::IndexedImage& Art(const std::string& storedName) {
  static const std::map<std::string, fs::path> sources = [] {
    std::map<std::string, fs::path> found;
    for (const tools::ManifestEntry& e : tools::ParseManifest(testing::ReadText(kManifest), kManifest.string())) {
      if (e.kind == tools::SourceKind::kPicture) found[e.name] = kManifest.parent_path() / e.source;
    }
    return found;
  }();
  static std::map<std::string, tools::IndexedImage> loaded;
  auto it = loaded.find(storedName);
  if (it == loaded.end()) {
    const auto source = sources.find(storedName);
    const bool drawn = source != sources.end() && fs::exists(source->second);
    it = loaded.emplace(storedName, drawn ? tools::ReadIndexedPng(source->second.string()) : tools::IndexedImage{})
             .first;
  }
  return it->second;
}

// The pictures each stored text file places: every name in a picture code.
const std::set<std::string>& PicturesOf(std::size_t entry) {
  static const std::vector<std::set<std::string>> pictures = [] {
    const std::vector<std::uint8_t> plain = testing::PlainArchive(kBuiltIssue / "VELMORAX.DAT");
    const auto& d = archive::IssueDirectory();
    std::vector<std::set<std::string>> all(d.Count() + 1);
    for (std::size_t i = 1; i <= d.Count(); ++i) {
      const std::vector<std::uint8_t> bytes = testing::StoredBytes(plain, i).value_or(std::vector<std::uint8_t>{});
      const std::string text(bytes.begin(), bytes.end());
      for (std::size_t at = text.find("\xEF\""); at != std::string::npos; at = text.find("\xEF\"", at + 2)) {
        std::string name = text.substr(at + 2, text.find('"', at + 2) - at - 2);
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        all[i].insert(name);
      }
    }
    return all;
  }();
  return pictures[entry < pictures.size() ? entry : 0];
}

// Eight pixels at a time, a pixel is explained as text (its background 0
// or one of the seven interface colours 224 to 230), as the background's
// own pixel or as a picture's. Each test marks the bytes that pass in their
// top bit; a zero byte is found exactly, without borrows between bytes.
bool RowExplained(const std::uint8_t* video, const std::uint8_t* background, const std::uint8_t* layer, int count) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  constexpr std::uint64_t kTop = 0x8080808080808080ull;
  const auto zero = [](std::uint64_t x) { return ~(((x & kLow7) + kLow7) | x) & kTop; };
  const auto every = [](std::uint8_t b) { return 0x0101010101010101ull * b; };
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    std::uint64_t v, b, l;
    std::memcpy(&v, video + i, 8);
    std::memcpy(&b, background + i, 8);
    std::memcpy(&l, layer + i, 8);
    const std::uint64_t text = zero(v) | (zero((v & every(0xF8)) ^ every(0xE0)) & ~zero(v ^ every(0xE7)));
    if ((text | zero(v ^ b) | zero(v ^ l)) != kTop) return false;
  }
  for (; i < count; ++i) {
    const std::uint8_t v = video[i];
    const bool text = v == 0 || static_cast<std::uint8_t>(v - graphics::kTextColour) < 7;
    if (!text && v != background[i] && v != layer[i]) return false;
  }
  return true;
}

// What the reader sees, as far as the next key's meaning goes.
enum class Scene { kTitle, kPage, kExitBox, kPicture, kDos };

Scene SceneOf(const driver::Magazine& m) {
  if (m.pc.Mode() == platform::VideoMode::kText) return Scene::kDos;
  if (m.currentName.Empty()) return Scene::kTitle;
  if (m.nextName == archive::kExitTarget) return Scene::kExitBox;
  if (archive::NameType(m.currentName) == "PCX") return Scene::kPicture;
  return Scene::kPage;
}

const char* SceneName(Scene s) {
  constexpr const char* kNames[] = {"title", "page", "exit box", "picture", "pretend DOS"};
  return kNames[static_cast<int>(s)];
}

BiosKey Named(const char* name) { return *platform::KeyByName(name); }
BiosKey Char(std::uint8_t c) { return platform::CharacterKey(c); }

// A reader with a seed, as a backend: whenever the magazine waits and the
// reader's last action has been played, it looks at the magazine and acts
// again, until its steps are done and it leaves.
class RandomReader : public platform::Backend {
 public:
  explicit RandomReader(std::uint32_t seed) : random_(seed) {}

  driver::Magazine* magazine = nullptr;
  int steps = 0;
  long events = 0;  // keys, moves and button changes
  long residentEarly = 0;
  long residentLate = 0;
  int faultCount = 0;
  std::vector<std::string> faults;
  std::map<std::string, int> commands;
  std::map<Scene, int> scenes;

  void Poll(platform::Platform& pc, bool found) override {
    if (found) {
      emptyPolls_ = 0;
      return;
    }
    // As the headless backend: several empty polls in a row are a wait.
    if (++emptyPolls_ < 8) return;
    emptyPolls_ = 0;
    if (queue_.empty()) Step(pc);
    if (queue_.empty()) return;
    const platform::ScriptEvent event = queue_.front();
    queue_.pop_front();
    ++events;
    Apply(pc, event);
  }
  void Delay(platform::Platform&, std::uint32_t ms) override { clockMs_ += ms; }
  std::uint64_t NowMs() const override { return clockMs_; }

 private:
  void Fault(const std::string& what) {
    if (++faultCount <= 20) {
      faults.push_back("step " + std::to_string(steps) + " (" + SceneName(SceneOf(*magazine)) + ", " +
                       std::string(magazine->currentName.View()) + "): " + what);
    }
  }

  static void Apply(platform::Platform& pc, const platform::ScriptEvent& event) {
    if (const auto* k = std::get_if<platform::ScriptKey>(&event)) {
      pc.PressKey(k->key);
    } else if (const auto* m = std::get_if<platform::ScriptMove>(&event)) {
      pc.MoveMouseTo(m->x, m->y);
    } else if (const auto* b = std::get_if<platform::ScriptButton>(&event)) {
      pc.ChangeMouseButton(b->mask, b->down);
    }
  }

  std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(random_() % n); }
  void Key(BiosKey key) { queue_.push_back(platform::ScriptKey{key}); }
  void Click(int x, int y, std::uint16_t mask) {
    queue_.push_back(platform::ScriptMove{x, y});
    queue_.push_back(platform::ScriptButton{mask, true});
    queue_.push_back(platform::ScriptButton{mask, false});
  }

  void Step(platform::Platform& pc) {
    driver::Magazine& m = *magazine;
    if (steps == kEarlyStep) residentEarly = ResidentBytes();
    if (steps == kSteps) residentLate = ResidentBytes();
    Check(pc, m);
    ++steps;
    if (steps > kSteps) return Leave(m);
    ++scenes[SceneOf(m)];
    switch (SceneOf(m)) {
      case Scene::kTitle:
        Key(Named("Enter"));
        break;
      case Scene::kExitBox:
        ActOnExitBox();
        break;
      case Scene::kPicture:
        ActOnPicture();
        break;
      case Scene::kDos:
        ActOnDos();
        break;
      case Scene::kPage:
        ActOnPage(m);
        break;
    }
  }

  // Done: out through the exit box, from wherever the reader is.
  void Leave(driver::Magazine& m) {
    if (steps > kSteps + 50) {
      Fault("the magazine would not let the reader leave");
      m.pc.RequestClose();
      return;
    }
    switch (SceneOf(m)) {
      case Scene::kExitBox:
        return Key(Char('i'));
      case Scene::kDos:
        return Key(Named("Esc"));
      case Scene::kPicture:
      case Scene::kTitle:
        return Key(Named("Space"));
      case Scene::kPage:
        return Key(Named("Esc"));
    }
  }

  void ActOnExitBox() {
    const std::uint32_t r = Below(10);
    if (r < 7) return Key(Char('n'));
    if (r < 9) return Key(Named("Esc"));
    Click(static_cast<int>(Below(kWidth)), static_cast<int>(Below(kHeight)), 2);
  }

  void ActOnPicture() {
    constexpr const char* kKeys[] = {"Space", "Enter", "Esc", "F2", "Down", "Backspace"};
    const std::uint32_t r = Below(8);
    if (r < std::size(kKeys)) return Key(Named(kKeys[r]));
    Click(static_cast<int>(Below(kWidth)), static_cast<int>(Below(kHeight)), r == 6 ? 1 : 2);
  }

  void ActOnDos() {
    constexpr const char* kKeys[] = {"Up", "Down", "PgUp", "PgDn", "F9", "Enter", "Home", "F1"};
    const std::uint32_t count = Below(6);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t r = Below(10);
      Key(r < std::size(kKeys) ? Named(kKeys[r]) : Char(static_cast<std::uint8_t>("QPIHCx"[Below(6)])));
    }
    // Mostly back to the magazine; sometimes only the menu closes, or not even that.
    if (Below(5) != 0) Key(Named("Esc"));
  }

  void Word() {
    constexpr const char* kWords[] = {"zene", "demo", "party", "pixel", "a", "kód", "Szikra", ""};
    std::string word;
    if (Below(2) == 0) {
      word = kWords[Below(std::size(kWords))];
    } else {
      const std::string letters = "aeiouzntkmrs lpdgbáéő";
      for (std::uint32_t n = Below(7); n > 0; --n) {
        std::size_t at = Below(static_cast<std::uint32_t>(letters.size()));
        while (at > 0 && (static_cast<unsigned char>(letters[at]) & 0xC0) == 0x80) --at;  // a whole UTF-8 letter
        std::size_t end = at;
        DecodeUtf8(letters, end);
        word += letters.substr(at, end - at);
      }
    }
    for (std::size_t i = 0; i < word.size();) {
      const char32_t cp = DecodeUtf8(word, i);
      Key(Char(*CodePageByte(cp)));
    }
    if (Below(6) == 0) Key(Named("Backspace"));
    Key(Named(Below(4) == 0 ? "Esc" : "Enter"));
  }

  void Digits() {
    for (std::uint32_t n = Below(4); n > 0; --n) Key(Char(static_cast<std::uint8_t>('0' + Below(10))));
    Key(Named(Below(4) == 0 ? "Esc" : "Enter"));
  }

  // A click somewhere that matters: a link, a button, the header, the side strips, or anywhere.
  void ClickOnPage(const viewer::Page& page, std::uint16_t mask) {
    struct Spot {
      int x, y;
    };
    constexpr Spot kSpots[] = {{147, 434}, {233, 460}, {24, 442}, {78, 442}, {502, 434}, {590, 455},
                               {312, 434}, {550, 88},  {250, 88}, {20, 250}, {610, 250}};
    int x = 0, y = 0;
    const std::uint32_t r = Below(10);
    if (r < 4 && page.linkCount > 0) {
      const viewer::LinkRecord& link = page.links[Below(page.linkCount)];
      x = viewer::CellX(link.startColumn) + 2;
      y = viewer::CellY(link.startLine) + 8;
    } else if (r < 8) {
      const Spot s = kSpots[Below(std::size(kSpots))];
      x = s.x;
      y = s.y;
    } else {
      x = static_cast<int>(Below(kWidth));
      y = static_cast<int>(Below(kHeight));
    }
    // The pointer cannot leave the range the magazine set.
    x = std::clamp(x, 1, 620);
    y = std::clamp(y, 1, 460);
    Click(x, y, mask);
    // The header answers any click with a prompt, which wants its answer.
    if (y >= 80 && y <= 96 && x >= 41 && x <= 457) Word();
    if (y >= 80 && y <= 96 && x >= 525 && x <= 576) Digits();
  }

  void ActOnPage(driver::Magazine& m) {
    struct Command {
      const char* name;
      int weight;
    };
    static constexpr Command kCommands[] = {
        {"Down", 12}, {"Up", 6},    {"Enter", 12}, {"Backspace", 8}, {"PgDn", 8},  {"PgUp", 5},
        {"Left", 3},  {"Right", 3}, {"Home", 2},   {"End", 2},       {"F1", 2},    {"F2", 2},
        {"F5", 1},    {"F6", 1},    {"+", 1},      {"-", 1},         {"[", 1},     {"]", 1},
        {"Alt", 3},   {"digit", 4}, {"`", 2},      {"K", 3},         {"U", 2},     {"F10", 1},
        {"F", 2},     {"move", 8},  {"left", 6},   {"right", 3},     {"Esc n", 2},
    };
    static const int total = [] {
      int t = 0;
      for (const Command& c : kCommands) t += c.weight;
      return t;
    }();
    int r = static_cast<int>(Below(static_cast<std::uint32_t>(total)));
    const Command* chosen = kCommands;
    while (r >= chosen->weight) r -= (chosen++)->weight;
    const std::string name = chosen->name;
    ++commands[name];
    if (name == "Alt") return Key(platform::ExtendedKey(static_cast<std::uint8_t>(0x78 + Below(10))));
    if (name == "digit") return Key(Char(static_cast<std::uint8_t>('0' + Below(10))));
    if (name == "K") {
      Key(Char(Below(2) == 0 ? 'K' : 'k'));
      return Word();
    }
    if (name == "U") {
      Key(Char(Below(2) == 0 ? 'U' : 'u'));
      return Digits();
    }
    if (name == "F10") {
      Key(Named("F10"));
      return ActOnDos();
    }
    if (name == "move") {
      queue_.push_back(platform::ScriptMove{static_cast<int>(Below(kWidth)), static_cast<int>(Below(kHeight))});
      return;
    }
    if (name == "left" || name == "right") return ClickOnPage(m.viewer.page, name == "left" ? 1 : 2);
    if (name == "Esc n") {
      Key(Named("Esc"));
      return Key(Char('n'));
    }
    if (name.size() == 1) return Key(Char(static_cast<std::uint8_t>(name[0])));
    Key(Named(name.c_str()));
  }

  // --- the checks after every step

  void Check(platform::Platform& pc, driver::Magazine& m) {
    if (m.viewer.history.depth > viewer::kHistoryDepth) Fault("history of " + std::to_string(m.viewer.history.depth));
    const Scene scene = SceneOf(m);
    const platform::VideoMode mode = pc.Mode();
    switch (scene) {
      case Scene::kDos:
        // The pretend file manager: its menu bar, and its last cell never written as a character.
        if ((pc.TextCells()[4] & 0xFF) != 'L' || (pc.TextCells()[24 * 80 + 79] >> 8) != 0xB8) {
          Fault("a text screen that is not the pretend DOS screen");
        }
        break;
      case Scene::kTitle:
      case Scene::kPicture: {
        // The picture in the mode of its size, in its own colours.
        const tools::IndexedImage& picture =
            Art(scene == Scene::kTitle ? archive::kTitlePicture : std::string(m.currentName.View()));
        const bool lowRes = picture.width == 320 && picture.height == 200;
        if (mode != (lowRes ? platform::VideoMode::kLowRes320x200 : platform::VideoMode::kVesa640x480)) {
          Fault("a picture in the wrong mode");
        }
        if (!SamePalette(pc, picture.palette)) Fault("a picture in colours not its own");
        break;
      }
      case Scene::kPage:
      case Scene::kExitBox:
        if (mode != platform::VideoMode::kVesa640x480) {
          Fault("a page outside 640 x 480");
          break;
        }
        CheckPalette(pc, m);
        CheckPixels(pc, m, scene == Scene::kExitBox);
        break;
    }
  }

  static bool SamePalette(const platform::Platform& pc, const std::array<std::uint8_t, 768>& palette) {
    for (std::size_t i = 0; i < 256; ++i) {
      const platform::Rgb6 want{static_cast<std::uint8_t>(palette[i * 3] / 4),
                                static_cast<std::uint8_t>(palette[i * 3 + 1] / 4),
                                static_cast<std::uint8_t>(palette[i * 3 + 2] / 4)};
      if (!(pc.Dac()[i] == want)) return false;
    }
    return true;
  }

  // The background's colours, with the interface colours over them.
  void CheckPalette(const platform::Platform& pc, const driver::Magazine& m) {
    const auto& palette = Art(archive::kBackground).palette;
    const auto& dac = pc.Dac();
    for (int i = 0; i < 256; ++i) {
      platform::Rgb6 want{static_cast<std::uint8_t>(palette[i * 3] / 4),
                          static_cast<std::uint8_t>(palette[i * 3 + 1] / 4),
                          static_cast<std::uint8_t>(palette[i * 3 + 2] / 4)};
      if (i == graphics::kTextColour) {
        const auto grey = static_cast<std::uint8_t>(m.viewer.settings.TextGrey() / 4);
        want = {grey, grey, grey};
      } else if (i > graphics::kTextColour && i <= graphics::kHeaderColour) {
        const graphics::Rgb8 c = m.g.ui.entries[static_cast<std::size_t>(i - graphics::kTextColour)];
        want = {static_cast<std::uint8_t>(c.r / 4), static_cast<std::uint8_t>(c.g / 4),
                static_cast<std::uint8_t>(c.b / 4)};
      }
      if (!(dac[static_cast<std::size_t>(i)] == want)) {
        return Fault("palette entry " + std::to_string(i) + " is not the page's");
      }
    }
  }

  // In the header and the body a pixel is text (its background 0 or one of
  // the interface colours), the background's own pixel, a pixel of a
  // picture the page placed there or of the exit box, or the pointer.
  void CheckPixels(const platform::Platform& pc, const driver::Magazine& m, bool exitBox) {
    // The pictures on the page, painted into a layer the size of the screen
    // as DrawPicture lays them: row after row in screen memory, so a picture
    // that reaches the right edge runs on into the next row. The layout keeps
    // where it put the pictures of every page it drew; those of the file on
    // the screen count, and the first of the text ends on top.
    std::fill(layer_.begin(), layer_.end(), std::uint8_t{0});
    const auto paint = [&](const tools::IndexedImage& image, int x, int y) {
      const int from = y * kWidth + x;
      for (int row = 0; row < image.height; ++row) {
        for (int column = 0; column < image.width; ++column) {
          const int at = from + row * kWidth + column;
          if (at >= 0 && at < kWidth * kHeight) {
            layer_[static_cast<std::size_t>(at)] = image.pixels[static_cast<std::size_t>(row * image.width + column)];
          }
        }
      }
    };
    const viewer::Page& page = m.viewer.page;
    const std::set<std::string>& own = PicturesOf(page.entry);
    for (auto it = page.pictures.rbegin(); it != page.pictures.rend(); ++it) {
      const std::string name(it->name.View());
      if (own.contains(name)) paint(Art(name), it->x, it->y);
    }
    if (exitBox) paint(Art(archive::kExitBox), 200, 200);

    const graphics::Pointer& pointer = m.g.pointer;
    const std::uint8_t* background = Art(archive::kBackground).pixels.data();
    const std::uint8_t* video = pc.VideoMemory().data();
    struct Region {
      int x1, x2, y1, y2;
    };
    constexpr Region kRegions[] = {{41, 456, 80, 95}, {525, 576, 80, 95}, {0, kWidth - 1, 116, 403}};
    for (const Region& r : kRegions) {
      for (int y = r.y1; y <= r.y2; ++y) {
        const int first = y * kWidth + r.x1;
        const int count = r.x2 - r.x1 + 1;
        // Text (its background 0 and the seven interface colours), the
        // background's own pixel, or a picture's.
        if (RowExplained(video + first, background + first, layer_.data() + first, count)) continue;
        for (int x = r.x1; x <= r.x2; ++x) {
          const std::uint8_t v = video[y * kWidth + x];
          const bool text = v == 0 || static_cast<std::uint8_t>(v - graphics::kTextColour) < 7;
          if (text || v == background[y * kWidth + x] || v == layer_[static_cast<std::size_t>(y * kWidth + x)])
            continue;
          // The pointer: its outline and its two fills.
          if (pointer.shown && x >= pointer.x && x < pointer.x + 16 && y >= pointer.y && y < pointer.y + 16 &&
              (v == 1 || v == 231 || v == 255)) {
            continue;
          }
          return Fault("pixel " + std::to_string(v) + " at " + std::to_string(x) + ", " + std::to_string(y));
        }
      }
    }
  }

  std::vector<std::uint8_t> layer_ = std::vector<std::uint8_t>(kWidth * kHeight);
  std::mt19937 random_;
  std::deque<platform::ScriptEvent> queue_;
  int emptyPolls_ = 0;
  std::uint64_t clockMs_ = 0;
};

struct Plan {
  std::uint32_t seed;
  bool sound;        // with the sound set up, the tune keys load tunes; otherwise NOSOUND
  bool smallMemory;  // every page from the archive file, and the generated pages written into it
};

void PrintTo(const Plan& plan, std::ostream* out) {
  *out << "seed " << plan.seed << (plan.sound ? ", sound" : ", NOSOUND") << (plan.smallMemory ? ", small memory" : "");
}

class Soak : public ::testing::TestWithParam<Plan> {};

TEST_P(Soak, AHundredThousandStepsOfARandomReader) {
  const Plan plan = GetParam();
  testing::ScratchFolder folder;
  for (const char* file : {"VELMORAX.DAT", archive::kFirstTune, archive::kSecondTune}) {
    fs::copy_file(kBuiltIssue / file, file, fs::copy_options::overwrite_existing);
  }
  if (plan.sound) {
    std::ofstream("SOUND.CFG", std::ios::binary) << std::string(14, '\0');
  }
  platform::Settings settings;
  settings.video = platform::VideoBackend::kHeadless;
  settings.audio = platform::AudioOutput::kNone;
  if (plan.smallMemory) settings.xmsLargestFreeKb.reset();
  // What the checks compare with is loaded before the run, so that the
  // memory the run measures is the magazine's.
  for (const archive::DirectoryEntry& e : archive::IssueDirectory().entries) {
    if (archive::NameType(e.name) == "PCX") Art(std::string(e.name.View()));
  }
  PicturesOf(1);
  auto owned = std::make_unique<RandomReader>(plan.seed);
  RandomReader& reader = *owned;
  platform::Platform pc(settings, std::move(owned));
  driver::Magazine m(pc);
  reader.magazine = &m;
  const driver::ArchiveSettings archive{archive::IssueDirectory(), archive::kBaseOffset, archive::kArchiveKey};
  const std::vector<std::string> arguments =
      plan.sound ? std::vector<std::string>{} : std::vector<std::string>{"nosound"};

  const auto start = std::chrono::steady_clock::now();
  int code = 0;
  std::string diagnostic;
  testing::CapturedStdout([&] {
    try {
      driver::StartUp(m, arguments, archive);
      driver::PageLoop(m);
      driver::ShutDown(m);
    } catch (const ProgramExit& e) {
      code = e.code;
      diagnostic = e.diagnostic;
    }
  });
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::cout << "seed " << plan.seed << ": " << reader.steps << " steps (" << reader.events
            << " keys, moves and button changes) in " << seconds << " s; resident " << reader.residentEarly / 1024
            << " KB after " << kEarlyStep << " steps, " << reader.residentLate / 1024 << " KB after " << kSteps << "\n";
  ASSERT_EQ(code, 0) << diagnostic << " after " << reader.steps << " steps";
  EXPECT_GE(reader.steps, kSteps);
  for (const std::string& fault : reader.faults) ADD_FAILURE() << fault;
  EXPECT_EQ(reader.faultCount, 0);
  std::cout << "steps per scene:";
  for (const auto& [scene, count] : reader.scenes) std::cout << " " << SceneName(scene) << " " << count;
  std::cout << "\n";
  // Every scene and every command came up many times.
  for (const Scene scene : {Scene::kPage, Scene::kExitBox, Scene::kPicture, Scene::kDos}) {
    EXPECT_GT(reader.scenes[scene], 100) << SceneName(scene);
  }
  for (const auto& [command, count] : reader.commands) EXPECT_GT(count, 100) << command;
  EXPECT_EQ(reader.commands.size(), 29u);

  if (kUnderAddressSanitizer) {
    std::cout << "[ skipped ] the memory check: the address sanitizer keeps freed memory on purpose\n";
  } else {
    EXPECT_LE(reader.residentLate - reader.residentEarly, kMemoryDriftBytes)
        << reader.residentEarly << " bytes after " << kEarlyStep << " steps, " << reader.residentLate << " after "
        << kSteps;
  }

  const viewer::SettingsRecord saved = viewer::LoadSettings();
  EXPECT_TRUE(saved.bytes == m.viewer.settings.bytes) << "the settings file does not load back to the run's";
  int bookmarks = 0;
  for (std::size_t slot = 0; slot < viewer::kBookmarkSlots; ++slot)
    bookmarks += saved.Bookmark(slot).name.Empty() ? 0 : 1;
  EXPECT_GT(bookmarks, 5);

  EXPECT_TRUE(testing::StoredFilesIntact(testing::ReadFile(driver::kArchiveFile)));
}

INSTANTIATE_TEST_SUITE_P(Seeds, Soak,
                         ::testing::Values(Plan{1997, false, false}, Plan{7, true, false}, Plan{424242, false, true}),
                         [](const ::testing::TestParamInfo<Plan>& param) {
                           return "Seed" + std::to_string(param.param.seed);
                         });

}  // namespace
}  // namespace vmx
