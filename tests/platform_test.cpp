/*
 * Checks the platform layer from outside: settings, the window's scaling and placement, scripted
 * input, video, memory, files, ZIP archives, screenshots and copying. Many tests build a headless
 * machine with testing::MakePc and a script. Their reads of keys or buttons drive that script
 * forward, and a script that runs out ends the run with ProgramExit, so the number and order of
 * reads matter. Environment lookups go through functions passed in, backed by a shared map or by a
 * map of the test's own. Most larger tests walk a table of cases and name the failing one in the
 * message.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>

#include "common/program_exit.h"
#include "platform/dos_file.h"
#include "platform/frame.h"
#include "platform/headless/script.h"
#include "platform/screenshot.h"
#include "platform/settings.h"
#include "platform/window/sharp_scaler.h"
#include "platform/window/window_geometry.h"
#include "platform/window/window_settings.h"
#include "platform/zip_writer.h"
#include "tests/support/test_support.h"

namespace vmx::platform {
namespace {

// Stands in for the process environment in the tests that pass Lookup. It is global because Lookup
// captures nothing. A test must assign the whole map for each case, otherwise variables of an
// earlier case or test are still set.
std::map<std::string, std::string> gEnvironment;
std::optional<std::string> Lookup(const char* name) {
  auto it = gEnvironment.find(name);
  // A missing variable gives nullopt, which differs from a variable set to an empty text.
  if (it == gEnvironment.end()) return std::nullopt;
  return it->second;
}

TEST(Settings, EnvironmentValues) {
  struct Case {
    // Replaces the environment completely for this case, so a variable that is not listed here
    // counts as unset.
    std::map<std::string, std::string> env;
    bool ok;
    // A plain function pointer, which a lambda without captures converts to. It is null in the
    // rows that must be refused, since nothing is expected of their settings.
    void (*check)(const Settings&);
  };
  // The first row pins the defaults. Later rows change one or two variables, and some sit just
  // past a limit: 65535 KB of XMS is the default and so a legal amount, while 65536 is refused.
  const Case cases[] = {
      {{},
       true,
       [](const Settings& s) {
         EXPECT_EQ(s.video, VideoBackend::kSdl);
         EXPECT_EQ(s.audio, AudioOutput::kSdl);
         EXPECT_EQ(s.xmsLargestFreeKb, 65535);
         EXPECT_EQ(s.dosMemoryBytes, 450000u);
       }},
      {{{"VELMORAX_VIDEO", "headless"}}, true, [](const Settings& s) { EXPECT_EQ(s.audio, AudioOutput::kNone); }},
      {{{"VELMORAX_XMS_KB", "none"}}, true, [](const Settings& s) { EXPECT_FALSE(s.xmsLargestFreeKb); }},
      {{{"VELMORAX_XMS_KB", "2513"}}, true, [](const Settings& s) { EXPECT_EQ(s.xmsLargestFreeKb, 2513); }},
      {{{"VELMORAX_AUDIO", "wav:/tmp/x.wav"}}, true, [](const Settings& s) { EXPECT_EQ(s.wavPath, "/tmp/x.wav"); }},
      {{{"VELMORAX_VESA", "0"}, {"VELMORAX_MOUSE", "0"}},
       true,
       [](const Settings& s) {
         EXPECT_FALSE(s.vesaPresent);
         EXPECT_FALSE(s.mousePresent);
       }},
      {{{"VELMORAX_XMS_KB", "65536"}}, false, nullptr},
      {{{"VELMORAX_DOS_MEMORY", "lots"}}, false, nullptr},
      {{{"VELMORAX_VESA", "yes"}}, false, nullptr},
      {{{"VELMORAX_SCALE", "0"}}, false, nullptr},
      {{}, true, [](const Settings& s) { EXPECT_FALSE(s.wholeMultiples); }},
      {{{"VELMORAX_SCALE_MODE", "integer"}}, true, [](const Settings& s) { EXPECT_TRUE(s.wholeMultiples); }},
      {{{"VELMORAX_SCALE_MODE", "sharp"}}, true, [](const Settings& s) { EXPECT_FALSE(s.wholeMultiples); }},
      {{{"VELMORAX_SCALE_MODE", "smooth"}}, false, nullptr},
  };
  for (const Case& c : cases) {
    gEnvironment = c.env;
    const SettingsResult r = SettingsFromLookup(&Lookup);
    // An empty error text is how success is reported. Printing the text helps when a value that
    // should be taken was refused.
    EXPECT_EQ(r.error.empty(), c.ok) << r.error;
    if (c.check) c.check(r.settings);
  }
}

// A row's words and its parse are one fact: every value it names is taken,
// the ends of its ranges are the ends, a word it does not name is refused,
// and a default that is one value leaves the settings as an unset variable does.
TEST(Settings, EveryRowTakesTheValuesItNamesAndItsDefaultIsTheUnsetOne) {
  // A default-built Settings is what the environment without variables must amount to, so each
  // single-valued default is compared with it below.
  const Settings unset;
  for (const SettingRow& row : SettingRows()) {
    // Parses into fresh Settings at each call, so one accepted value cannot influence the next.
    // The result only tells whether the value was taken.
    const auto takes = [&](const std::string& value) {
      Settings settings;
      return row.parse(value, settings);
    };
    bool onlyNamedValues = true;
    // The row's words are split at each bar. A part is then read as a range if it holds two dots,
    // as a description if it has a capital letter, and otherwise as a literal value. The order
    // counts, since a range must not be tried as a literal.
    std::istringstream values{std::string(row.values)};
    for (std::string alternative; std::getline(values, alternative, '|');) {
      if (const std::size_t dots = alternative.find(".."); dots != std::string::npos) {
        // For a part worded 1..20, low is 1 and high is 20: both must be taken, while 0 and 21
        // must be refused. A part with two dots but no numbers around them would make stol throw.
        const long low = std::stol(alternative.substr(0, dots)), high = std::stol(alternative.substr(dots + 2));
        EXPECT_TRUE(takes(std::to_string(low)) && takes(std::to_string(high))) << row.name << "=" << alternative;
        EXPECT_FALSE(takes(std::to_string(low - 1)) || takes(std::to_string(high + 1)))
            << row.name << "=" << alternative;
      } else if (std::ranges::any_of(alternative, [](unsigned char c) { return std::isupper(c); })) {
        onlyNamedValues = false;  // a kind of text, such as a path
      } else {
        EXPECT_TRUE(takes(alternative)) << row.name << "=" << alternative;
      }
    }
    // A row that takes free text may well take "maybe" too, so the refusal is only tested where
    // the words list every value.
    if (onlyNamedValues) {
      EXPECT_FALSE(takes("maybe")) << row.name;
    }
    // A fallback with a space in it is a description and not a value that could be parsed, so it
    // is passed over like an empty one.
    if (!row.fallback.empty() && row.fallback.find(' ') == std::string_view::npos) {
      Settings settings;
      EXPECT_TRUE(row.parse(std::string(row.fallback), settings)) << row.name;
      EXPECT_TRUE(settings == unset) << row.name << " defaults to " << row.fallback;
    }
  }
}

// Between two whole multiples the screen fills the window as far as 4:3
// allows; only the integer mode keeps to whole multiples.
TEST(WindowArea, SharpFillsTheWindowAndIntegerKeepsWholeMultiples) {
  struct Case {
    int width, height;
    // Both rectangles are x, y, width, height within the window. They are centred: at 1920x1080
    // the height limits the sharp area to 1080 * 4 / 3 = 1440, which leaves (1920 - 1440) / 2 =
    // 240 on the left.
    WindowRect sharp, integer;
  };
  // At 1300x1200 the width is the limit: 1300 * 3 / 4 = 975 rows, and the odd 225 rows left over
  // put y at 112. The integer mode takes 2 x 640x480 there. A window without width has an empty
  // area in both modes.
  const Case cases[] = {
      {640, 480, {0, 0, 640, 480}, {0, 0, 640, 480}},          {1280, 960, {0, 0, 1280, 960}, {0, 0, 1280, 960}},
      {1000, 750, {0, 0, 1000, 750}, {180, 135, 640, 480}},    {1920, 1080, {240, 0, 1440, 1080}, {320, 60, 1280, 960}},
      {1300, 1200, {0, 112, 1300, 975}, {10, 120, 1280, 960}}, {0, 480, {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AreaFor(ScaleMode::kSharp, c.width, c.height), c.sharp) << c.width << "x" << c.height;
    EXPECT_EQ(AreaFor(ScaleMode::kInteger, c.width, c.height), c.integer) << c.width << "x" << c.height;
  }
}

// A screen of coloured stripes with one odd cell, for the scaler.
Frame StripedFrame(int width, int height, int oddX, int oddY) {
  Frame frame;
  frame.width = width;
  frame.height = height;
  frame.pixels.resize(static_cast<std::size_t>(width * height));
  for (int y = 0; y < height; ++y) {
    // Blocks of 3x5 pixels use the colours 0 to 3, and each band of five rows is shifted by one
    // colour against the band above. Both directions therefore have edges for the scaler to blend.
    for (int x = 0; x < width; ++x)
      frame.pixels[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint8_t>((x / 3 + y / 5) % 4);
  }
  // Colour 4 is used nowhere else, so this one cell can be told from the stripes wherever it lies.
  frame.pixels[static_cast<std::size_t>(oddY * width + oddX)] = 4;
  frame.palette[0] = {0, 0, 0};
  frame.palette[1] = {255, 0, 0};
  frame.palette[2] = {0, 255, 0};
  frame.palette[3] = {0, 0, 255};
  frame.palette[4] = {255, 255, 255};
  return frame;
}

// What a window of that size shows of the whole frame, drawn at once.
std::vector<std::uint32_t> Whole(const Frame& frame, int w, int h) {
  // The buffer covers the whole window and starts at 0, so the bars beside the 4:3 area hold the
  // same value in each picture that is compared.
  std::vector<std::uint32_t> window(static_cast<std::size_t>(w * h), 0);
  SharpScaler scaler;
  // The rectangle in braces is the part of the frame to redraw, in frame pixels, here all of it.
  // The area is in window pixels, and the last argument is the length of a window row.
  scaler.Draw(frame, ColoursOf(frame), {0, 0, frame.width, frame.height}, AreaFor(ScaleMode::kSharp, w, h), window, w);
  return window;
}

TEST(SharpScaler, WholeMultiplesAreCopiesAndOnlyEdgesBlend) {
  const Frame frame = StripedFrame(640, 480, 100, 100);
  const Colours colours = ColoursOf(frame);
  struct Case {
    int w, h;
    // True where the area is an exact multiple of 640x480, so that each window pixel must equal
    // one screen pixel.
    bool whole;
  };
  for (const Case& c : {Case{640, 480, true}, Case{1280, 960, true}, Case{1000, 750, false}, Case{1920, 1080, false}}) {
    const WindowRect area = AreaFor(ScaleMode::kSharp, c.w, c.h);
    const std::vector<std::uint32_t> window = Whole(frame, c.w, c.h);
    int blended = 0;
    // Walks the picture's area only. Its offset is added when reading the window, because at
    // 1920x1080 the picture begins 240 pixels in.
    for (int y = 0; y < area.h; ++y) {
      for (int x = 0; x < area.w; ++x) {
        const std::uint32_t shown = window[static_cast<std::size_t>((area.y + y) * c.w + area.x + x)];
        // The screen pixel under the window pixel's centre, and its neighbours.
        const int sx = x * 640 / area.w, sy = y * 480 / area.h;
        bool near = false;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            // At the rim the neighbours outside the frame are replaced by the rim pixel itself,
            // which keeps the index inside the pixel array.
            const int nx = std::clamp(sx + dx, 0, 639), ny = std::clamp(sy + dy, 0, 479);
            // An exact match with one of the nine colours counts as a copy. A mixture that happens
            // to equal a neighbour's colour is therefore not counted as blended.
            near = near || shown == colours[frame.pixels[static_cast<std::size_t>(ny * 640 + nx)]];
          }
        }
        blended += !near;
        if (c.whole) {
          // Stops the test at the first wrong pixel. An expectation that goes on could report a
          // failure for each of more than a million pixels.
          ASSERT_EQ(shown, colours[frame.pixels[static_cast<std::size_t>(sy * 640 + sx)]]) << x << "," << y;
        }
      }
    }
    // Between multiples only the window pixels over an edge between two screen pixels mix them.
    EXPECT_LT(blended, area.w * area.h / 3) << c.w << "x" << c.h;
    if (c.whole) {
      EXPECT_EQ(blended, 0);
    }
  }
}

// Redrawing only the part that changed leaves the window as a whole redraw would.
TEST(SharpScaler, APartRedrawnIsTheWholeRedrawn) {
  // The frames have 400 rows but are shown at 4:3, so even the 640x480 window stretches them by
  // 1.2 from top to bottom and has blended rows. In the 700x1000 window the width is the limit and
  // the area is 700x525.
  for (const auto& [w, h] : {std::pair{640, 480}, std::pair{1000, 750}, std::pair{1920, 1080}, std::pair{700, 1000}}) {
    const Frame before = StripedFrame(640, 400, 10, 10);
    const Frame after = StripedFrame(640, 400, 300, 211);
    // The window already shows the old frame, so whatever the two small redraws below fail to
    // touch keeps its old pixels and shows up in the comparison.
    std::vector<std::uint32_t> window = Whole(before, w, h);
    SharpScaler scaler;
    const WindowRect area = AreaFor(ScaleMode::kSharp, w, h);
    scaler.Draw(before, ColoursOf(before), {0, 0, 640, 400}, area, window, w);
    // The odd cell went from (10, 10) to (300, 211).
    scaler.Draw(after, ColoursOf(after), {10, 10, 1, 1}, area, window, w);
    // Draw returns the window rectangle it wrote. At 1920x1080 a cell covers 2.25 x 2.7 window
    // pixels, so even with the blended edges around it fewer than 64 pixels are needed.
    const WindowRect written = scaler.Draw(after, ColoursOf(after), {300, 211, 1, 1}, area, window, w);
    EXPECT_EQ(window, Whole(after, w, h)) << w << "x" << h;
    EXPECT_LT(written.w * written.h, 64) << w << "x" << h << ": more was drawn than the cell covers";
  }
}

TEST(Script, CommandsBecomeEvents) {
  const auto events =
      ParseScript("# a comment\n\nkey Esc\nkey á\ntype Ő!\nmove 10 20\nclick right\nwait 500\nshot menu\nkey Alt+0\n");
  // Eight commands give ten events, because "type" makes one key for each character and "click"
  // makes a press and a release. The check must stop the test, as the lines below index up to 9.
  ASSERT_EQ(events.size(), 10u);
  EXPECT_EQ(std::get<ScriptKey>(events[0].event).key, CharacterKey(27, 0x01));
  // The script is UTF-8 text, while keys carry the one-byte codes of the DOS character set: á
  // becomes 0xA0 and Ő becomes 0xA7.
  EXPECT_EQ(std::get<ScriptKey>(events[1].event).key, CharacterKey(0xA0));
  EXPECT_EQ(std::get<ScriptKey>(events[2].event).key, CharacterKey(0xA7));
  EXPECT_EQ(std::get<ScriptKey>(events[3].event).key, CharacterKey('!'));
  EXPECT_EQ(std::get<ScriptMove>(events[4].event).y, 20);
  EXPECT_TRUE(std::get<ScriptButton>(events[5].event).down);
  // The second half of the click is a release event of its own, directly after the press.
  EXPECT_FALSE(std::get<ScriptButton>(events[6].event).down);
  EXPECT_EQ(std::get<ScriptWait>(events[7].event).ms, 500u);
  EXPECT_EQ(std::get<ScriptShot>(events[8].event).name, "menu");
  EXPECT_EQ(std::get<ScriptKey>(events[9].event).key, ExtendedKey(0x81));
  EXPECT_EQ(events[0].line, 3);
}

TEST(Script, BadLinesNameTheirLine) {
  // Each text is paired with the line to be blamed. Besides unknown words and missing numbers, a
  // shot name that would leave the folder is refused, and so is a letter that has no key, such as
  // ô.
  const std::pair<const char*, int> cases[] = {
      {"key Esc\nkey NoSuchKey\n", 2},
      {"move 1\n", 1},
      {"click middle\n", 1},
      {"\n\nwait soon\n", 3},
      {"shot ../x\n", 1},
      {"jump\n", 1},
      {"key ô\n", 1},
  };
  for (const auto& [text, line] : cases) {
    try {
      ParseScript(text);
      // Reached only if the parser let the text through. It records the failure and lets the
      // remaining cases run.
      ADD_FAILURE() << text;
    } catch (const ScriptError& e) {
      EXPECT_EQ(e.line, line) << text;
    }
  }
}

TEST(Keyboard, ExtendedKeysArriveAsZeroThenScanCode) {
  auto pc = testing::MakePc("key F2\nkey a\n");
  // F2 has no character, so it takes two reads: first 0, then its scan code 0x3C. The program has
  // to read both before it gets the next key.
  EXPECT_EQ(pc->ReadKey(), 0);
  EXPECT_EQ(pc->ReadKey(), 0x3C);
  EXPECT_EQ(pc->ReadKey(), 'a');
}

TEST(Keyboard, TheBiosBufferHoldsFifteenKeys) {
  auto pc = testing::MakePc();
  // Presses the 20 keys from 'a' to 't' without a read between them, so the last five find the
  // buffer full and must be dropped.
  for (int i = 0; i < 20; ++i) pc->PressKey(CharacterKey(static_cast<std::uint8_t>('a' + i)));
  int held = 0;
  // Asks before each read, because a ReadKey with an empty buffer would go on with the script and
  // could end the run instead of returning.
  while (!pc->KeyBufferEmpty()) {
    pc->ReadKey();
    ++held;
  }
  EXPECT_EQ(held, 15);
}

// Emptying the keyboard buffer polls once and finds nothing; the scripted key
// must still be there for the wait that follows.
TEST(HeadlessInput, AFlushNeverSwallowsTheNextScriptedKey) {
  auto pc = testing::MakePc("key x\n");
  while (pc->KeyPressed()) pc->ReadKey();
  // If the polls of the loop above had taken the key from the script, this read would find nothing
  // left and end with ProgramExit.
  EXPECT_EQ(pc->ReadKey(), 'x');
}

TEST(HeadlessInput, AClickIsReleasedOnALaterPoll) {
  auto pc = testing::MakePc("move 30 40\nclick left\n");
  pc->MouseReset();
  // Counts the reads of both waits together and is never set back, so the bound of 40 below covers
  // the press and the release.
  int polls = 0;
  while ((pc->MouseButtons().buttons & 1) == 0) ++polls;
  EXPECT_LT(polls, 20);
  // The move stands before the click in the script, so the position must have arrived by the time
  // the press is seen.
  EXPECT_EQ(pc->MousePosition().x, 30);
  while ((pc->MouseButtons().buttons & 1) != 0) ++polls;
  EXPECT_LT(polls, 40);
}

// A window's button events can come faster than the program reads the
// buttons (a click in one event turn of a browser, a double click): each
// change stays for kPollsPerButtonState reads, so the read that asks for
// its button sees it.
TEST(Mouse, QuickButtonChangesEachStayForSeveralReads) {
  struct Case {
    const char* what;
    // Pairs of a button mask and whether it goes down: 1 is the left button and 2 the right one.
    std::vector<std::pair<std::uint16_t, bool>> changes;
    // The button states to be seen, in order and without repeats. With both buttons the masks add
    // up: 1, then 1 + 2 = 3, then 2 after the left one is let go, then 0. Pressing a button that
    // is already down adds no state.
    std::vector<std::uint16_t> states;
  };
  const Case cases[] = {
      {"a click", {{1, true}, {1, false}}, {1, 0}},
      {"a double click", {{1, true}, {1, false}, {1, true}, {1, false}}, {1, 0, 1, 0}},
      {"both buttons", {{1, true}, {2, true}, {1, false}, {2, false}}, {1, 3, 2, 0}},
      {"a press of a button already down", {{1, true}, {1, true}, {1, false}}, {1, 0}},
  };
  // Gives the script enough to do while the buttons are read, since a script that runs out ends
  // the run.
  std::string waits;
  for (int i = 0; i < 40; ++i) waits += "wait 10\n";
  for (const Case& c : cases) {
    auto pc = testing::MakePc(waits);
    // Makes all the changes before the first read, so they have to be queued and not merely
    // overwrite each other.
    for (const auto& [mask, down] : c.changes) pc->ChangeMouseButton(mask, down);
    std::vector<std::uint16_t> reads, seen;
    // Repeats each state for as many reads as it must last: {1, 0} becomes kPollsPerButtonState
    // ones followed by as many zeros.
    for (const std::uint16_t state : c.states) reads.insert(reads.end(), kPollsPerButtonState, state);
    for (std::size_t i = 0; i < reads.size(); ++i) seen.push_back(pc->MouseButtons().buttons);
    EXPECT_EQ(seen, reads) << c.what;
    // Once the quick changes are read, the next one shows at the next read.
    pc->ChangeMouseButton(2, true);
    EXPECT_EQ(pc->MouseButtons().buttons & 2, 2) << c.what;
  }
}

// A key waits unread while the exit box holds on until the button is let go;
// the script must still get to its release.
TEST(HeadlessInput, AKeyWaitingBesideAHeldButtonHoldsNothingBack) {
  auto pc = testing::MakePc("press left\nkey n\nrelease left\n");
  pc->MouseReset();
  // One count bounds both waits, so a release that never arrives fails the test and does not hang
  // it.
  int polls = 0;
  while ((pc->MouseButtons().buttons & 1) == 0 && polls < 1000) ++polls;
  while ((pc->MouseButtons().buttons & 1) != 0 && polls < 1000) ++polls;
  EXPECT_LT(polls, 1000) << "the release never came";
  // The key was delivered while the button was held and nobody read it, and it must still be in
  // the buffer now.
  EXPECT_EQ(pc->ReadKey(), 'n');
  // Nothing is left in the script, so further reads of the buttons must end the run. FAIL is
  // reached if a button shows as down or if 10000 polls go by without the exit.
  try {
    while (pc->MouseButtons().buttons == 0 && polls < 10'000) ++polls;
    FAIL() << "the buttons changed after the script";
  } catch (const ProgramExit& e) {
    // 250 is the exit code of a run whose script has run out, as TheRunEndsWhenTheScriptRunsOut
    // checks too.
    EXPECT_EQ(e.code, 250);
  }
}

// A backend that hands over, in its first poll, all the button changes of a
// quick tap, as a window's event queue can.
class OnePump : public Backend {
 public:
  explicit OnePump(std::vector<std::pair<std::uint16_t, bool>> changes) : changes_(std::move(changes)) {}
  void Poll(Platform& pc, bool) override {
    for (const auto& [mask, down] : changes_) pc.ChangeMouseButton(mask, down);
    // Emptied after the first poll, otherwise each later poll would repeat the same clicks.
    changes_.clear();
  }
  void Delay(Platform&, std::uint32_t) override {}
  // The clock stands still and Delay returns at once, so the queued button states cannot rely on
  // time passing and must move on with the reads.
  std::uint64_t NowMs() const override { return 0; }

 private:
  std::vector<std::pair<std::uint16_t, bool>> changes_;
};

TEST(Mouse, EveryPressAndReleaseInOnePumpIsSeenInOrder) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::uint16_t, bool>> changes;
    // The numbers of complete clicks, each a press followed by a release, that the reading loop
    // below must count.
    int leftClicks, rightClicks;
  };
  const Case cases[] = {
      {"a left tap", {{1, true}, {1, false}}, 1, 0},
      {"a right tap", {{2, true}, {2, false}}, 0, 1},
      {"a double tap", {{1, true}, {1, false}, {1, true}, {1, false}}, 2, 0},
      {"left, then right", {{1, true}, {1, false}, {2, true}, {2, false}}, 1, 1},
      {"a release of a button that was never down", {{1, false}}, 0, 0},
  };
  for (const Case& c : cases) {
    // The platform takes ownership of the backend, which gets its own copy of the changes.
    Platform pc(Settings{}, std::make_unique<OnePump>(c.changes));
    pc.MouseReset();
    // As the magazine's loops read them: the left button, then the right, each
    // pass; a click is a press that a later pass sees let go.
    int clicks[2] = {0, 0};
    bool down[2] = {false, false};
    for (int pass = 0; pass < 100; ++pass) {
      for (int b = 0; b < 2; ++b) {
        // Each button is looked at in a read of its own, so a pass makes two reads. A state that
        // lasted for just one read could fall to the other button's turn and be missed.
        const bool now = (pc.MouseButtons().buttons & (1 << b)) != 0;
        // Counts when the button goes from down to up. A release without a press never had down
        // set, so it counts as nothing.
        if (down[b] && !now) ++clicks[b];
        down[b] = now;
      }
    }
    EXPECT_EQ(clicks[0], c.leftClicks) << c.what;
    EXPECT_EQ(clicks[1], c.rightClicks) << c.what;
  }
}

TEST(HeadlessInput, TheRunEndsWhenTheScriptRunsOut) {
  auto pc = testing::MakePc("wait 100\n");
  try {
    pc->ReadKey();
    // Reached only if ReadKey returns, although the script holds no key.
    FAIL();
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 250);
  }
  // The machine is still usable after the exception, and its clock has moved by exactly the
  // script's wait.
  EXPECT_EQ(pc->NowMs(), 100u);
}

TEST(Mouse, PositionsStayInTheRangeTheProgramSet) {
  auto pc = testing::MakePc("move 700 0\n");
  pc->MouseReset();
  pc->MouseSetHorizontalRange(1, 620);
  pc->MouseSetVerticalRange(1, 460);
  // Reads the buttons a few times so that the script gets to its move. The position is then held
  // at the edges: 700 becomes 620 and 0 becomes 1.
  for (int i = 0; i < 8; ++i) pc->MouseButtons();
  EXPECT_EQ(pc->MousePosition().x, 620);
  EXPECT_EQ(pc->MousePosition().y, 1);
}

TEST(Mouse, WithoutADriverNothingAnswers) {
  Settings settings;
  settings.mousePresent = false;
  auto pc = testing::MakePc("press left\n", settings);
  // A reset answers 0 when there is no mouse driver, which is how the program learns that it has
  // none.
  EXPECT_EQ(pc->MouseReset(), 0);
  // The script does press the left button, but the press must not show in the reads.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(pc->MouseButtons().buttons, 0);
}

TEST(Dac, PortsTakeAnIndexThenThreeComponents) {
  auto pc = testing::MakePc();
  pc->OutPort(0x3C8, 254);
  // After the third component the index moves on by itself, so the second three go to entry 255.
  // The last value, 255, does not fit in six bits and is kept as 63.
  for (int v : {10, 20, 30, 40, 50, 255}) pc->OutPort(0x3C9, static_cast<std::uint8_t>(v));
  EXPECT_EQ(pc->Dac()[254], (Rgb6{10, 20, 30}));
  EXPECT_EQ(pc->Dac()[255], (Rgb6{40, 50, 63}));
}

TEST(Dac, SixBitComponentsSpanTheWholeEightBitRangeInShots) {
  // Entry c holds level c in red and other levels in green and blue, so that
  // all 64 are seen in each component and a swapped component shows too.
  const auto levels = [](int c) { return std::array<int, 3>{c, 63 - c, (c * 37 + 5) % 64}; };
  auto pc = testing::MakePc();
  pc->VbeSetMode(kVesaMode640x480);
  pc->OutPort(0x3C8, 0);
  // One index write is enough for all 64 entries, as each third component moves on to the next. 37
  // is odd, so (c * 37 + 5) % 64 takes each level once. Entry 0 gets 0, 63 and 5.
  for (int c = 0; c < 64; ++c) {
    for (const int level : levels(c)) pc->OutPort(0x3C9, static_cast<std::uint8_t>(level));
  }
  const Frame frame = CaptureFrame(*pc);
  // The top bits repeat below the shifted ones, so black stays black and full stays full.
  const auto eight = [](int c) { return static_cast<std::uint8_t>((c << 2) | (c >> 4)); };
  for (int c = 0; c < 64; ++c) {
    const auto [r, g, b] = levels(c);
    EXPECT_EQ(frame.palette[static_cast<std::size_t>(c)], (std::array<std::uint8_t, 3>{eight(r), eight(g), eight(b)}))
        << c;
  }
  struct Case {
    std::size_t six;
    std::uint8_t eight;
  };
  // Worked by hand to check the formula above as well: 32 shifted left by 2 is 128, its top bits
  // add 2, which gives 130, and 63 gives 252 + 3 = 255.
  for (const Case& c : {Case{0, 0}, Case{1, 4}, Case{32, 130}, Case{63, 255}}) {
    EXPECT_EQ(frame.palette[c.six][0], c.eight) << c.six;
  }
}

TEST(VideoWindow, AccessesLandAtBankTimes64KPlusPosition) {
  auto pc = testing::MakePc();
  pc->VbeSetMode(kVesaMode640x480);
  // Banks are 64 KB each, so bank 4 begins at byte 262144, and 262144 + 45056 = 307200 = 640 *
  // 480.
  pc->VbeSetWindow(4);
  pc->WindowWrite(45056, 7);  // byte 307200: one row past the screen
  EXPECT_EQ(pc->VideoMemory()[4 * 65536 + 45056], 7);
  // Bank 7 is the last one: 7 * 65536 + 65535 = 524287 is the final index of the 512 KB.
  pc->VbeSetWindow(7);
  pc->WindowWrite(65535, 9);  // the last byte of the card
  EXPECT_EQ(pc->VideoMemory()[kVideoMemoryBytes - 1], 9);
  pc->VbeSetWindow(8);  // past the card: dropped, reads 0
  pc->WindowWrite(0, 5);
  EXPECT_EQ(pc->WindowRead(0), 0);
}

TEST(Xms, TheDriverMovesOnlyEvenLengthsWithinItsBlocks) {
  auto pc = testing::MakePc();
  XmsDriver& xms = pc->Xms();
  std::uint16_t handle = 0;
  // The calls answer 1 for success and 0 for failure, and the new handle comes back through the
  // second argument.
  ASSERT_EQ(xms.Allocate(2, handle), 1);
  // Of the 65535 KB at the start, the 2 KB block leaves 65533, which is also why 65534 is refused
  // further down.
  EXPECT_EQ(xms.QueryFree().largestKb, 65533);
  const FarPtr buffer = *pc->Memory().Allocate(16);
  // The fields are length, source handle and offset, then target handle and offset. Handle 0
  // stands for conventional memory, where the offset is a far pointer. This record fails for its
  // odd length alone.
  XmsMoveRecord odd{3, 0, buffer.AsMoveOffset(), handle, 0};
  EXPECT_EQ(xms.Move(odd), 0);
  // The block has 2048 bytes: 2046 + 4 runs two bytes past its end, while 2044 + 4 in the next
  // record ends exactly there.
  XmsMoveRecord past{4, 0, buffer.AsMoveOffset(), handle, 2046};
  EXPECT_EQ(xms.Move(past), 0);
  XmsMoveRecord fits{4, 0, buffer.AsMoveOffset(), handle, 2044};
  EXPECT_EQ(xms.Move(fits), 1);
  std::uint16_t tooBig = 0;
  EXPECT_EQ(xms.Allocate(65534, tooBig), 0);
  EXPECT_EQ(xms.Free(handle), 1);
  // A handle is dead once it is freed, so freeing it again is refused.
  EXPECT_EQ(xms.Free(handle), 0);
}

// Blocks below, at and past the 2 MB pages the host may back them with:
// every byte starts zero, and both ends hold what is written there.
TEST(Xms, BlocksOfEverySizeStartZeroAndHoldTheirEnds) {
  // 2048 KB fills one 2 MB page exactly and 2049 KB goes 1 KB past it, while 61952 KB is 60.5 MB.
  for (const std::uint16_t kb : std::initializer_list<std::uint16_t>{1, 2048, 2049, 2513, 61952}) {
    auto pc = testing::MakePc();
    XmsDriver& xms = pc->Xms();
    std::uint16_t handle = 0;
    ASSERT_EQ(xms.Allocate(kb, handle), 1) << kb;
    const FarPtr buffer = *pc->Memory().Allocate(16);
    std::span<std::uint8_t> bytes = pc->Memory().Bytes(buffer, 2);
    // Two different bytes, neither of them zero, so the count of zeros below leaves them out and a
    // swapped pair would show.
    bytes[0] = 0x5A;
    bytes[1] = 0xA5;
    // The offset of the last pair of bytes: 1022 in the 1 KB block. Even there the two pairs
    // written do not overlap.
    const std::uint32_t last = std::uint32_t{kb} * 1024 - 2;
    for (const std::uint32_t at : {0u, last}) EXPECT_EQ(xms.Move({2, 0, buffer.AsMoveOffset(), handle, at}), 1);
    const std::span<const std::uint8_t> block = *xms.Block(handle);
    ASSERT_EQ(block.size(), std::size_t{kb} * 1024) << kb;
    // Four bytes were written, two at each end, so the others must still be zero: 1020 of them in
    // the 1 KB block.
    EXPECT_EQ(std::count(block.begin(), block.end(), 0), static_cast<std::ptrdiff_t>(block.size() - 4)) << kb;
    EXPECT_EQ(block[last], 0x5A) << kb;
    EXPECT_EQ(block[last + 1], 0xA5) << kb;
    EXPECT_EQ(xms.Free(handle), 1) << kb;
  }
}

TEST(Shots, TextModeWritesAPictureAndTheCharacters) {
  testing::ScratchFolder folder;
  auto pc = testing::MakePc();
  pc->BiosSetVideoMode(kBiosTextMode);
  // The screen holds DOS character codes, where 0x82 is é. The text file must hold the same letter
  // in UTF-8.
  const std::uint8_t hello[] = {'H', 0x82, 'l', 'l', 'o'};
  pc->ConsoleWrite(hello);
  WriteShot(*pc, folder.Path().string(), "text");
  std::ifstream text(folder.Path() / "text.txt");
  std::string first;
  std::getline(text, first);
  // Five letters and 75 blanks make up the 80 columns, so the file keeps the blanks at the end of
  // a row.
  EXPECT_EQ(first, "Héllo" + std::string(75, ' '));
  EXPECT_GT(std::filesystem::file_size(folder.Path() / "text.png"), 100u);
}

TEST(ConventionalMemory, BlocksComeFromTheFreeMemory) {
  ConventionalMemory memory(50000);
  EXPECT_EQ(memory.LargestFreeBlock(), 50000u);
  ASSERT_TRUE(memory.Allocate(30000));
  // 50000 - 30000 leaves exactly 20000, so a block costs nothing beyond its size. The second
  // request for 30000 must then fail without a block.
  EXPECT_EQ(memory.LargestFreeBlock(), 20000u);
  EXPECT_FALSE(memory.Allocate(30000));
}

// The magazine's files hold bytes that a text mode would change: line ends,
// and Ctrl+Z, which ends a text file for DOS and Windows.
TEST(DosFiles, KeepEveryByteAsWritten) {
  testing::ScratchFolder folder;
  const std::vector<std::uint8_t> bytes = {'a', '\n', '\r', '\n', 0x1A, 'b', '\r', 0x00, 0xFF, '\n'};
  DosFile out = DosFile::Create("BYTES.BIN");
  out.Write(bytes);
  // Closed before the file is read back, so that nothing is still waiting to be written.
  out.Close();
  EXPECT_EQ(testing::ReadFile("BYTES.BIN"), bytes);
  std::optional<DosFile> in = DosFile::Open("BYTES.BIN", DosFile::Access::kRead);
  ASSERT_TRUE(in);
  EXPECT_EQ(in->Size(), bytes.size());
  // Four bytes larger than the file, to show that Read returns the number of bytes it found, 10,
  // and not the size of the buffer.
  std::vector<std::uint8_t> back(bytes.size() + 4);
  EXPECT_EQ(in->Read(back), bytes.size());
  back.resize(bytes.size());
  EXPECT_EQ(back, bytes);
}

// Every member as it went in: its name, its bytes, its date and how it is
// packed, and the archive's comment; members given as bytes or as files.
TEST(ZipWriter, LibzipReadsBackWhatWasGiven) {
  testing::ScratchFolder folder;
  const std::string lines = testing::Repeat("Velmorax 1997/1\r\n", 40);
  const std::vector<std::uint8_t> text(lines.begin(), lines.end());
  const std::vector<std::uint8_t> binary = {0x1A, 0x00, 0xFF, '\n', 0x50, 0x4B, 0x03, 0x04};
  // The stream is a temporary object and is closed at the end of this statement, so the file is
  // complete before MakeZip reads it.
  std::ofstream("KEP.PCX", std::ios::binary).write(reinterpret_cast<const char*>(binary.data()), binary.size());
  struct Case {
    ZipCompression compression;
    std::time_t date;
    std::string comment;
  };
  // The last comment has 300 bytes, more than one byte can count, so its length needs both bytes
  // of its field in the archive.
  const Case cases[] = {
      {ZipCompression::kStored, kIssueReleased, ""},
      {ZipCompression::kDeflated, kIssueReleased, "Velmorax"},
      {ZipCompression::kDeflated, 946684800, std::string(300, ' ')},  // 1 January 2000
  };
  const std::vector<ZipMember> members = {
      {"CIKK.TXT", text}, {"KEP.PCX", std::filesystem::path("KEP.PCX")}, {"src/URES.TXT", std::vector<std::uint8_t>{}}};
  // The expected bytes in the order of the members, as the loop below compares them by index. The
  // third member is empty.
  const std::vector<std::vector<std::uint8_t>> contents = {text, binary, {}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment.size());
    std::vector<std::uint8_t> bytes = MakeZip(members, {c.date, c.compression, c.comment});
    // The 0 tells libzip that it does not own the buffer, so bytes has to live until the archive
    // is closed.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, nullptr);
    // ZIP_CHECKCONS makes libzip compare the archive's records with each other and refuse one that
    // contradicts itself.
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, nullptr);
    ASSERT_NE(zip, nullptr);
    ASSERT_EQ(zip_get_num_entries(zip, 0), static_cast<zip_int64_t>(members.size()));
    for (zip_uint64_t i = 0; i < members.size(); ++i) {
      zip_stat_t stat;
      ASSERT_EQ(zip_stat_index(zip, i, 0, &stat), 0);
      EXPECT_STREQ(stat.name, members[i].name.c_str());
      EXPECT_EQ(stat.mtime, c.date) << stat.name;
      // Sized from the archive's own entry. The empty member gets an empty buffer, and reading 0
      // bytes must return 0.
      std::vector<std::uint8_t> back(stat.size);
      zip_file_t* member = zip_fopen_index(zip, i, 0);
      ASSERT_NE(member, nullptr);
      EXPECT_EQ(zip_fread(member, back.data(), back.size()), static_cast<zip_int64_t>(back.size()));
      zip_fclose(member);
      EXPECT_EQ(back, contents[i]) << stat.name;
      // The method asked for applies to the empty member too, which is still marked as deflated.
      EXPECT_EQ(stat.comp_method, c.compression == ZipCompression::kStored ? ZIP_CM_STORE : ZIP_CM_DEFLATE)
          << stat.name;
    }
    int length = 0;
    const char* comment = zip_get_archive_comment(zip, &length, 0);
    // libzip returns a null pointer when there is no comment. The length is then 0, and the result
    // is an empty string.
    EXPECT_EQ(std::string(comment ? comment : "", static_cast<std::size_t>(length)), c.comment);
    zip_close(zip);
  }
}

TEST(ZipWriter, WhatCannotGoInIsRefusedByName) {
  testing::ScratchFolder folder;
  // Returns the message of the ZipError, or an empty string when the archive was made, so that
  // success can be compared in the same way as a refusal.
  const auto refusal = [](const std::vector<ZipMember>& members, const std::string& comment) -> std::string {
    try {
      MakeZip(members, {.comment = comment});
    } catch (const ZipError& e) {
      return e.what();
    }
    return "";
  };
  const ZipMember one{"A.TXT", std::vector<std::uint8_t>{'a'}};
  // A path that exists but is a folder, for the member that is not a regular file.
  std::filesystem::create_directory("MAPPA");
  EXPECT_EQ(refusal({one, one}, ""), "A.TXT: cannot be added to the ZIP file: File already exists");
  // The system's own words follow.
  EXPECT_TRUE(refusal({{"B.TXT", std::filesystem::path("NINCS.TXT")}}, "")
                  .starts_with("NINCS.TXT: cannot be added to the ZIP file: "));
  EXPECT_EQ(refusal({{"C.TXT", std::filesystem::path("MAPPA")}}, ""),
            "MAPPA: cannot be added to the ZIP file: not a regular file");
  // A ZIP file stores the length of its comment in 16 bits, so 65535 bytes are the most. The line
  // below checks that exactly this many are still taken.
  EXPECT_EQ(refusal({one}, std::string(65536, ' ')), "a ZIP comment has at most 65535 bytes, not 65536");
  EXPECT_EQ(refusal({one}, std::string(65535, ' ')), "");
  // Without members there is no archive at all: the result has no bytes, not even an end record.
  EXPECT_TRUE(MakeZip({}, {}).empty());
}

// The window's settings go where the system keeps a user's settings: the
// desktop's configuration folder, or on Windows the roaming application data.
TEST(WindowSettingsPlace, TheSystemsOwnFolder) {
  struct Case {
    std::map<std::string, std::string> environment;
    std::optional<std::filesystem::path> expected;
  };
  // clang-format off
#ifdef _WIN32
  const Case cases[] = {
      {{{"APPDATA", "C:\\Users\\ann\\AppData\\Roaming"}, {"HOME", "C:\\home"}, {"XDG_CONFIG_HOME", "C:\\cfg"}},
       std::filesystem::path("C:\\Users\\ann\\AppData\\Roaming") / "velmorax" / "window.cfg"},
      {{{"HOME", "C:\\home"}, {"XDG_CONFIG_HOME", "C:\\cfg"}}, std::nullopt},
      {{{"APPDATA", "Roaming"}}, std::nullopt},
  };
#else
  // XDG_CONFIG_HOME comes before the .config folder under HOME, and a variable that belongs to
  // Windows is ignored here. With neither of the two set there is no place, and the path is
  // nullopt.
  const Case cases[] = {
      {{{"HOME", "/home/ann"}, {"APPDATA", "/appdata"}}, std::filesystem::path("/home/ann/.config/velmorax/window.cfg")},
      {{{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "/cfg"}}, std::filesystem::path("/cfg/velmorax/window.cfg")},
      {{{"APPDATA", "/appdata"}}, std::nullopt},
  };
#endif
  // clang-format on
  for (const Case& c : cases) {
    gEnvironment = c.environment;
    EXPECT_EQ(WindowSettingsPath(Lookup), c.expected) << ::testing::PrintToString(c.environment);
  }
  // Leaves the shared environment empty for whichever test uses Lookup next.
  gEnvironment.clear();
}

}  // namespace
}  // namespace vmx::platform

// What a reader on today's desktop has beside the magazine: the screenshot
// key, copying the screen, and the window that opens where it was left.
namespace vmx {
namespace {

namespace fs = std::filesystem;
using platform::Frame;
using testing::ReadPng;
using testing::ReadText;
using testing::ScopedVariable;
using testing::WriteText;

// The screen of each kind the magazine shows: a picture with a palette of
// its own, and the text screen with a Hungarian letter and a blinking cell.
void DrawGraphicsScreen(platform::Platform& pc) {
  pc.VbeSetMode(platform::kVesaMode640x480);
  auto video = pc.VideoMemory();
  // 7 is odd, so the first 256 pixels go through all the colours. Adding the row number makes rows
  // differ, so a picture with shifted rows would not match.
  for (std::size_t i = 0; i < 640 * 480; ++i) video[i] = static_cast<std::uint8_t>((i * 7 + i / 640) & 0xFF);
  pc.OutPort(0x3C8, 200);
  // Sets entry 200 to (63, 10, 0) and entry 201 to (1, 2, 3). The screenshot test looks for entry
  // 200 as proof that the palette belongs to this screen.
  for (const std::uint8_t c : std::array<std::uint8_t, 6>{63, 10, 0, 1, 2, 3}) pc.OutPort(0x3C9, c);
}

void DrawTextScreen(platform::Platform& pc) {
  pc.BiosSetVideoMode(platform::kBiosTextMode);
  pc.SetTextCell(0, 0, 'C', 0x07);
  pc.SetTextCell(0, 1, ':', 0x07);
  // The two equal numbers mean different things: the first is the character code, the second the
  // attribute, whose top bit makes the cell blink.
  pc.SetTextCell(0, 2, 0x8F, 0x8F);  // Á, blinking
  // Row 24, column 79 is the last cell of the 25 x 80 screen, so text that is cut short would lose
  // it.
  pc.SetTextCell(24, 79, 'z', 0x1E);
}

// A fixed moment gives a fixed file name. The tests that compare the name set TZ to UTC, because
// the name is written in local time.
constexpr std::time_t kWhen = 1'797'944'707;  // 2026-12-22 13:05:07 UTC
constexpr const char* kStem = "velmorax-2026-12-22-13-05-07";

// --- the screenshot key

TEST(Screenshot, TheFileHoldsTheExactScreenWithItsPalette) {
  testing::ScratchFolder folder;
  const ScopedVariable utc("TZ", "UTC0");
  struct Case {
    const char* what;
    void (*draw)(platform::Platform&);
    bool text;
  };
  for (const Case& c : {Case{"graphics", DrawGraphicsScreen, false}, Case{"text", DrawTextScreen, true}}) {
    SCOPED_TRACE(c.what);
    // A folder for each case, because both shots are taken at the same moment. In a shared folder
    // the second one would find its name taken and get a number.
    const fs::path out = folder.Path() / c.what;
    fs::create_directories(out);
    auto pc = testing::MakePc();
    c.draw(*pc);
    const auto written = platform::WriteScreenshot(*pc, out, kWhen);
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, out / (std::string(kStem) + ".png"));
    const std::optional<Frame> png = ReadPng(*written);
    ASSERT_TRUE(png);
    const Frame screen = platform::CaptureFrame(*pc);
    EXPECT_EQ(png->width, 640);
    EXPECT_EQ(png->height, c.text ? 400 : 480);  // 25 rows of 16
    EXPECT_TRUE(png->pixels == screen.pixels);
    EXPECT_TRUE(png->palette == screen.palette);
    const fs::path dump = out / (std::string(kStem) + ".txt");
    // The text file is written beside the picture for the text screen only.
    EXPECT_EQ(fs::exists(dump), c.text);
    if (c.text) {
      const std::string text = ReadText(dump);
      EXPECT_EQ(text, platform::TextScreenDump(*pc));
      // Blinking belongs to the attribute and leaves the letter in the dump as it is.
      EXPECT_TRUE(text.starts_with("C:Á "));
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
    }
  }
  // The graphics screen's own colour 200, not the text screen's.
  EXPECT_EQ(ReadPng(folder.Path() / "graphics" / (std::string(kStem) + ".png"))->palette[200],
            (std::array<std::uint8_t, 3>{255, 40, 0}));
}

TEST(Screenshot, ATakenNameGetsTheNextNumber) {
  const ScopedVariable utc("TZ", "UTC0");
  const std::string stem = kStem;
  struct Case {
    const char* what;
    bool text;
    std::vector<std::string> existing;
    std::string expected;
  };
  // The first number given is 2, and it goes up until a name is free. A text file blocks the name
  // only when the shot would write one itself, so a graphics shot ignores it.
  const Case cases[] = {
      {"free", false, {}, stem},
      {"picture taken", false, {stem + ".png"}, stem + "-2"},
      {"two taken", false, {stem + ".png", stem + "-2.png"}, stem + "-3"},
      // On the text screen the pair shares one name: a lone text file takes it too.
      {"text taken", true, {stem + ".txt"}, stem + "-2"},
      {"text of another kind", false, {stem + ".txt"}, stem},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ScratchFolder folder;
    for (const std::string& name : c.existing) WriteText(folder.Path() / name, "taken");
    auto pc = testing::MakePc();
    (c.text ? DrawTextScreen : DrawGraphicsScreen)(*pc);
    const auto written = platform::WriteScreenshot(*pc, folder.Path(), kWhen);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->filename(), c.expected + ".png");
    if (c.text) {
      EXPECT_EQ(ReadText(folder.Path() / (c.expected + ".txt")), platform::TextScreenDump(*pc));
    }
    // The files that were there first must keep their content, since a shot never writes over
    // them.
    for (const std::string& name : c.existing) EXPECT_EQ(ReadText(folder.Path() / name), "taken") << name;
  }
}

TEST(Screenshot, AFolderThatCannotBeWrittenIsOnlyReported) {
  testing::ScratchFolder folder;
  // An ordinary file in the place of the folder makes writing fail whatever rights the user has.
  WriteText(folder.Path() / "plain-file", "x");
  auto pc = testing::MakePc();
  DrawGraphicsScreen(*pc);
  ::testing::internal::CaptureStderr();
  const auto written = platform::WriteScreenshot(*pc, folder.Path() / "plain-file", kWhen);
  // Ends the capture before the checks, so that their own messages reach the terminal again.
  const std::string error = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(written);
  EXPECT_NE(error.find("plain-file"), std::string::npos) << error;
}

// The desktop's folders; Windows names its Pictures folder itself, which
// the wine runs of the reader check.
#ifndef _WIN32
TEST(Screenshot, ThePicturesFolder) {
  testing::ScratchFolder folder;
  const fs::path home = folder.Path() / "home";
  const fs::path elsewhere = folder.Path() / "elsewhere";
  // Creates only the folders that count as present. "Nincs" and "empty-home" are left out on
  // purpose, as the cases need them missing.
  for (const fs::path& p : {home / "Pictures", home / "Képek", elsewhere / "shots", elsewhere / "config"}) {
    fs::create_directories(p);
  }
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    std::string userDirs;  // in the configuration folder the case names
    std::optional<fs::path> expected;
  };
  // The order of preference is the variable, then user-dirs.dirs, then Pictures in the home
  // folder. A folder that does not exist is passed over for Pictures, and without that one there
  // is no answer.
  const Case cases[] = {
      {"named outright", {{"HOME", home}, {"XDG_PICTURES_DIR", elsewhere / "shots"}}, "", elsewhere / "shots"},
      {"from user-dirs",
       {{"HOME", home}},
       "# written by xdg-user-dirs\nXDG_PICTURES_DIR=\"$HOME/Képek\"\n",
       home / "Képek"},
      {"user-dirs in XDG_CONFIG_HOME",
       {{"HOME", home}, {"XDG_CONFIG_HOME", elsewhere / "config"}},
       "XDG_PICTURES_DIR=\"" + (elsewhere / "shots").string() + "\"\n",
       elsewhere / "shots"},
      {"user-dirs names a missing folder", {{"HOME", home}}, "XDG_PICTURES_DIR=\"$HOME/Nincs\"\n", home / "Pictures"},
      {"a named folder that is missing", {{"HOME", home}, {"XDG_PICTURES_DIR", home / "Nincs"}}, "", home / "Pictures"},
      {"only ~/Pictures", {{"HOME", home}}, "", home / "Pictures"},
      {"none at all", {{"HOME", folder.Path() / "empty-home"}}, "", std::nullopt},
      {"no home", {}, "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same choice the code under test has to make, so that user-dirs.dirs is written where it
    // should look.
    const fs::path config =
        c.env.contains("XDG_CONFIG_HOME") ? fs::path(c.env.at("XDG_CONFIG_HOME")) : home / ".config";
    // Removes what the previous case left behind, otherwise its user-dirs.dirs would decide this
    // case as well.
    fs::remove_all(home / ".config");
    fs::remove(elsewhere / "config" / "user-dirs.dirs");
    if (!c.userDirs.empty()) WriteText(config / "user-dirs.dirs", c.userDirs);
    const auto lookup = [&](const char* name) -> std::optional<std::string> {
      const auto it = c.env.find(name);
      return it == c.env.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    EXPECT_EQ(platform::PicturesFolder(lookup), c.expected);
  }
}

// --- copying the screen
#endif

TEST(Copy, TheTextScreenIsCopiedAsItStands) {
  auto pc = testing::MakePc("key Ctrl+C\n");
  // Offers a different text, which must lose to the cells of the text screen.
  pc->SetCopyText([] { return std::string("a page that is not on the screen"); });
  DrawTextScreen(*pc);
  // Ctrl+C is used up by the copying and never becomes a key, so ReadKey waits until the script
  // runs out.
  EXPECT_THROW(pc->ReadKey(), ProgramExit);
  const std::string text = pc->Clipboard();
  // Blanks at the end of a line are dropped in the copy, unlike in the dump beside a screenshot.
  // Blanks in front of a letter stay, as the last row shows with its 79.
  EXPECT_TRUE(text.starts_with("C:Á\n\n")) << text;
  EXPECT_TRUE(text.ends_with("\n" + std::string(79, ' ') + "z\n"));
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
}

TEST(Copy, F12AndCtrlCNeverReachTheKeyboard) {
  testing::ScratchFolder folder;
  const ScopedVariable pictures("XDG_PICTURES_DIR", folder.Path().string());
  // Windows keeps the user's Pictures folder whatever the environment says.
  const fs::path landing = platform::PicturesFolder(platform::ProcessEnvironment).value_or(folder.Path());
  const auto shots = [&] {
    std::vector<fs::path> found;
    for (const auto& file : fs::directory_iterator(landing)) {
      if (file.path().filename().string().starts_with("velmorax-") && file.path().extension() == ".png") {
        found.push_back(file.path());
      }
    }
    return found;
  };
  // Counted beforehand because the folder may already hold pictures of that name, so only the
  // difference says anything.
  const std::size_t before = shots().size();
  auto pc = testing::MakePc("key F12\nkey Ctrl+C\nkey x\n");
  DrawGraphicsScreen(*pc);
  // F12 and Ctrl+C stand before the x in the script, so reading x first proves that neither of
  // them came through as a key.
  EXPECT_EQ(pc->ReadKey(), 'x');
  const std::vector<fs::path> after = shots();
  EXPECT_EQ(after.size(), before + 1);
  if (landing != folder.Path()) {
    for (const fs::path& shot : after) fs::remove(shot);
  }
  EXPECT_EQ(pc->Clipboard(), "");  // nothing to copy on a screen that is no page
}

// --- the remembered window

TEST(WindowSettings, TheFileAsWrittenAndAsFoundDamaged) {
  using platform::WindowSettings;
  const WindowSettings full{platform::WindowPosition{-1200, 40}, platform::WindowSize{1280, 960}, true};
  struct Case {
    const char* what;
    std::string text;
    WindowSettings expected;
  };
  // One bad value or a line without = discards the whole file, even the good lines before it.
  // Unknown keys are ignored, and half a position is dropped while the size beside it stays.
  const Case cases[] = {
      {"as written", platform::FormatWindowSettings(full), full},
      {"in any order, with blanks and unknown keys",
       " fullscreen = 1\nwidth=1280\r\ntheme=dark\nheight=960\ny=40\nx=-1200\n", full},
      {"half a position", "x=10\nwidth=800\nheight=600\n", {std::nullopt, platform::WindowSize{800, 600}, false}},
      {"empty", "", {}},
      {"not a number", "x=10\ny=ten\nwidth=800\nheight=600\n", {}},
      {"a size too small", "width=10\nheight=600\n", {}},
      {"the largest size a file may hold",
       "width=16384\nheight=12288\n",
       {std::nullopt, platform::WindowSize{16384, 12288}, false}},
      {"a size past any display (which no window system makes)", "x=0\ny=0\nwidth=20000\nheight=1500\n", {}},
      {"full screen neither 0 nor 1", "fullscreen=2\n", {}},
      {"a line without =", "x=10\ny=10\ngarbage\n", {}},
      {"binary", std::string("\x89PNG\r\n\x1a\n\0\0", 10), {}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(platform::ParseWindowSettings(c.text) == c.expected) << c.what;
  }
}

TEST(WindowSettings, WrittenWholeIntoTheConfigurationFolder) {
  testing::ScratchFolder folder;
  // The home on Linux, the application data on Windows: each system's own.
  const auto lookup = [&](const char* name) -> std::optional<std::string> {
    if (std::string_view(name) == "HOME" || std::string_view(name) == "APPDATA")
      return (folder.Path() / "home").string();
    return std::nullopt;
  };
  const std::optional<fs::path> path = platform::WindowSettingsPath(lookup);
  ASSERT_TRUE(path);
#ifdef _WIN32
  EXPECT_EQ(*path, folder.Path() / "home" / "velmorax" / "window.cfg");
#else
  EXPECT_EQ(*path, folder.Path() / "home" / ".config" / "velmorax" / "window.cfg");
#endif
  // A file that does not exist reads as the defaults and is no error.
  EXPECT_TRUE(platform::ReadWindowSettings(*path) == platform::WindowSettings{});  // none yet

  const platform::WindowSettings left{platform::WindowPosition{100, 50}, platform::WindowSize{1920, 1440}, false};
  // The folder does not exist yet, so this first write has to create it.
  ASSERT_TRUE(platform::WriteWindowSettings(*path, left));
  ASSERT_TRUE(platform::WriteWindowSettings(*path, left));  // replacing works as well
  EXPECT_TRUE(platform::ReadWindowSettings(*path) == left);
  // Counts the entries of the folder: window.cfg must be alone there after two writes.
  EXPECT_EQ(std::distance(fs::directory_iterator(path->parent_path()), fs::directory_iterator{}), 1)
      << "a temporary file stayed behind";

  // A folder that cannot be made is reported, and the magazine goes on.
  WriteText(folder.Path() / "blocked", "a file where the folder should be");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(platform::WriteWindowSettings(folder.Path() / "blocked" / "velmorax" / "window.cfg", left));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("blocked"), std::string::npos);

#ifndef _WIN32
  const auto configHome = [&](const char* name) -> std::optional<std::string> {
    if (std::string_view(name) == "XDG_CONFIG_HOME") return (folder.Path() / "cfg").string();
    // Passes other names on, so HOME is still set and XDG_CONFIG_HOME has to win over it.
    return lookup(name);
  };
  EXPECT_EQ(platform::WindowSettingsPath(configHome), folder.Path() / "cfg" / "velmorax" / "window.cfg");
#endif
  EXPECT_EQ(platform::WindowSettingsPath([](const char*) { return std::optional<std::string>(); }), std::nullopt);
}

TEST(WindowSettings, WhereTheWindowOpens) {
  using platform::WindowPosition;
  using platform::WindowRect;
  using platform::WindowSize;
  // Rectangles of x, y, width and height on one shared desktop, where the second display begins at
  // x = 1920, right of the first. The first in the list is the primary one.
  const std::vector<WindowRect> twoDisplays = {{0, 0, 1920, 1080}, {1920, 0, 2560, 1440}};
  const std::vector<WindowRect> laptopOnly = {{0, 0, 1920, 1080}};
  const std::vector<WindowRect> smallLaptop = {{0, 0, 1280, 800}};
  // Twice 640x480, the largest whole multiple that fits the first display. With nothing
  // remembered, the small laptop has room for just one.
  const WindowSize fitted{1280, 960};
  struct Case {
    const char* what;
    platform::WindowSettings remembered;
    int scale;
    std::vector<WindowRect> displays;
    WindowSize size;
    std::optional<WindowPosition> position;
    bool fullScreen;
    // An index into displays. Cases that leave it out expect the primary display.
    std::size_t display = 0;
  };
  // The largest 4:3 sizes that fit with a frame: 1248 x 736 and 1888 x 1016
  // of room on the laptops, 2528 x 1376 on the large display.
  const WindowSize fitsSmallLaptop{980, 735}, fitsLaptop{1352, 1014}, fitsLarge{1832, 1374};
  // A position is kept if the window, at its final size, lies on the display: 50 + 1014 = 1064 is
  // within 1080, but 100 + 1374 = 1474 is past 1440. Otherwise it is nullopt and the window is
  // centred. A size that fits is kept even if it is not 4:3.
  const Case cases[] = {
      {"nothing remembered", {}, 0, twoDisplays, fitted, std::nullopt, false},
      {"nothing remembered on a small laptop", {}, 0, smallLaptop, {640, 480}, std::nullopt, false},
      {"on the second display, made to fit it with its title bar",
       {WindowPosition{2000, 0}, WindowSize{1920, 1440}, true},
       0,
       twoDisplays,
       fitsLarge,
       WindowPosition{2000, 0},
       true,
       1},
      {"past the bottom of the second display: centred there",
       {WindowPosition{2000, 100}, WindowSize{1920, 1440}, false},
       0,
       twoDisplays,
       fitsLarge,
       std::nullopt,
       false,
       1},
      {"a size below one screen is raised",
       {WindowPosition{10, 10}, WindowSize{320, 200}, false},
       0,
       laptopOnly,
       {640, 480},
       WindowPosition{10, 10},
       false},
      {"the second display is gone: fitted to the primary one",
       {WindowPosition{2000, 100}, WindowSize{1920, 1440}, false},
       0,
       laptopOnly,
       fitsLaptop,
       std::nullopt,
       false},
      {"larger than the laptop it was left on, which keeps it",
       {WindowPosition{100, 50}, WindowSize{2560, 1920}, false},
       0,
       twoDisplays,
       fitsLaptop,
       WindowPosition{100, 50},
       false},
      {"larger than a small laptop, wherever it was",
       {WindowPosition{-319, -400}, WindowSize{2560, 1920}, false},
       0,
       smallLaptop,
       fitsSmallLaptop,
       std::nullopt,
       false},
      {"not 4:3 and too wide",
       {std::nullopt, WindowSize{2000, 600}, false},
       0,
       smallLaptop,
       fitsSmallLaptop,
       std::nullopt,
       false},
      {"the largest size a file holds",
       {std::nullopt, WindowSize{16384, 12288}, false},
       0,
       laptopOnly,
       fitsLaptop,
       std::nullopt,
       false},
      {"exactly filling the room",
       {std::nullopt, WindowSize{1248, 736}, false},
       0,
       smallLaptop,
       {1248, 736},
       std::nullopt,
       false},
      {"a display smaller than one screen still gets one",
       {std::nullopt, WindowSize{800, 600}, false},
       0,
       {{0, 0, 640, 480}},
       {640, 480},
       std::nullopt,
       false},
      {"hanging a little off the left edge",
       {WindowPosition{-1, 20}, WindowSize{640, 480}, false},
       0,
       laptopOnly,
       {640, 480},
       std::nullopt,
       false},
      {"only a sliver left on the display",
       {WindowPosition{1900, 20}, WindowSize{640, 480}, false},
       0,
       laptopOnly,
       {640, 480},
       std::nullopt,
       false},
      {"the title above every display",
       {WindowPosition{100, -500}, WindowSize{640, 480}, false},
       0,
       laptopOnly,
       {640, 480},
       std::nullopt,
       false},
      {"VELMORAX_SCALE wins over the size",
       {WindowPosition{10, 10}, WindowSize{1920, 1440}, false},
       2,
       laptopOnly,
       {1280, 960},
       WindowPosition{10, 10},
       false},
      {"VELMORAX_SCALE asks for more than the display has",
       {WindowPosition{10, 10}, WindowSize{800, 600}, false},
       3,
       laptopOnly,
       fitsLaptop,
       WindowPosition{10, 10},
       false},
      {"no displays reported",
       {WindowPosition{10, 10}, WindowSize{640, 480}, false},
       0,
       {},
       {640, 480},
       std::nullopt,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const platform::WindowPlacement place = platform::PlaceWindow(c.remembered, c.scale, c.displays);
    EXPECT_EQ(place.size, c.size);
    EXPECT_EQ(place.position, c.position);
    EXPECT_EQ(place.fullScreen, c.fullScreen);
    EXPECT_EQ(place.display, c.display);
    // Tells that the size came from the scale and not from what was remembered. The placement
    // later goes to SettingsToKeep, which has to know the difference.
    EXPECT_EQ(place.sizeAsked, c.scale > 0);
    // A size made to fit keeps the screen's shape.
    if (place.size != c.remembered.size && place.size.w > 640) {
      // Width to height as 4 to 3, without a division that would round: 1352 * 3 = 4056 = 1014 *
      // 4. Sizes taken over unchanged are excluded by the condition above, as they may have
      // another shape.
      EXPECT_EQ(place.size.w * 3, place.size.h * 4);
    }
  }
}

// What window.cfg keeps when the window closes: a size the reader did not
// choose leaves the one remembered.
TEST(WindowSettings, WhatTheFileKeeps) {
  using platform::WindowPosition;
  using platform::WindowSettings;
  using platform::WindowSize;
  const std::vector<platform::WindowRect> laptop = {{0, 0, 1920, 1080}};
  // Too large for the laptop, so the window opens smaller than remembered.
  const WindowSettings big{WindowPosition{100, 50}, WindowSize{2560, 1920}, false};
  const WindowSettings usual{WindowPosition{100, 50}, WindowSize{800, 600}, false};
  struct Case {
    const char* what;
    WindowSettings remembered;
    int scale;
    WindowSettings left;  // the window as it was left
    // The size expected in the file, or nullopt when none should be written.
    std::optional<WindowSize> kept;
  };
  // What counts is whether the size differs from the one the window opened with. With scale 1 it
  // opens at 640x480: left so, the remembered 800x600 stays, but at 700x525 the reader has resized
  // it and the new size is kept.
  const Case cases[] = {
      {"resized by the reader", usual, 0, {WindowPosition{5, 5}, WindowSize{1024, 768}, false}, WindowSize{1024, 768}},
      {"left as it opened", usual, 0, {WindowPosition{5, 5}, WindowSize{800, 600}, true}, WindowSize{800, 600}},
      {"VELMORAX_SCALE, not resized",
       usual,
       1,
       {WindowPosition{5, 5}, WindowSize{640, 480}, false},
       WindowSize{800, 600}},
      {"VELMORAX_SCALE, then resized",
       usual,
       1,
       {WindowPosition{5, 5}, WindowSize{700, 525}, false},
       WindowSize{700, 525}},
      {"VELMORAX_SCALE with nothing remembered",
       {},
       2,
       {WindowPosition{5, 5}, WindowSize{1280, 960}, false},
       std::nullopt},
      {"made to fit a smaller display, not resized",
       big,
       0,
       {WindowPosition{5, 5}, WindowSize{1352, 1014}, false},
       WindowSize{2560, 1920}},
      {"a fresh start keeps the fitted size",
       {},
       0,
       {WindowPosition{5, 5}, WindowSize{1280, 960}, false},
       WindowSize{1280, 960}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Opens the window as the program would, since the size it opened with is what the final size
    // is measured against.
    const platform::WindowPlacement opened = platform::PlaceWindow(c.remembered, c.scale, laptop);
    const WindowSettings kept = platform::SettingsToKeep(c.remembered, opened, c.left);
    EXPECT_EQ(kept.size, c.kept);
    // The position and the full screen state are taken from the window as it was left, whatever
    // happens to the size.
    EXPECT_EQ(kept.position, c.left.position);
    EXPECT_EQ(kept.fullScreen, c.left.fullScreen);
  }
}

}  // namespace
}  // namespace vmx
