// The window backend and the sound device: where the screen sits in the
// window, the magazine in a real window under Xvfb, which must show what the
// headless backend draws and keep the desktop's own keys to itself, and the
// sound kit mixing on SDL's audio thread while the program changes tunes.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/frame.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sound/sound_kit.h"
#include "platform/window/window_geometry.h"
#include "platform/window/window_input.h"
#include "platform/window/window_settings.h"
#include "platform/window/window_title.h"
#include "tests/support/background.h"
#include "tests/support/desktop.h"
#include "tests/support/test_support.h"

namespace vmx {
namespace {

namespace fs = std::filesystem;
using platform::Frame;

// --- the sound device

namespace sound = platform::sound;

// The SDL sink with a look at what its audio thread mixes.
class WatchedSink : public sound::AudioSink, sound::FrameSource {
 public:
  explicit WatchedSink(std::unique_ptr<sound::AudioSink> device) : device_(std::move(device)) {}
  int Open(const sound::DeviceRequest& request, sound::FrameSource& source, std::string* reason) override {
    source_ = &source;
    return device_->Open(request, *this, reason);
  }
  bool Close(std::string* reason) override { return device_->Close(reason); }
  void Lock() override { device_->Lock(); }
  void Unlock() override { device_->Unlock(); }

  void Render(std::span<std::int16_t> stereo) override {
    source_->Render(stereo);
    buffers_.fetch_add(1);
    for (const std::int16_t sample : stereo) {
      if (sample != 0) {
        heard_.fetch_add(1);
        break;
      }
    }
  }
  long Buffers() const { return buffers_.load(); }
  long Heard() const { return heard_.load(); }

 private:
  std::unique_ptr<sound::AudioSink> device_;
  sound::FrameSource* source_ = nullptr;
  std::atomic<long> buffers_{0}, heard_{0};  // buffers mixed, and those with a sound in them
};

// Until the device has mixed `more` buffers beyond `from`; false after two seconds.
bool MixedBeyond(const WatchedSink& sink, long from, long more) {
  for (int i = 0; i < 400 && sink.Buffers() < from + more; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return sink.Buffers() >= from + more;
}

TEST(SdlSound, TunesAndVolumeChangeWhileTheDeviceMixes) {
  testing::ScratchFolder folder;
  for (const char* tune : {archive::kFirstTune, archive::kSecondTune}) {
    ASSERT_TRUE(fs::exists(fs::path(VELMORAX_TUNES) / tune)) << "the build makes " << tune;
    fs::copy_file(fs::path(VELMORAX_TUNES) / tune, tune);
  }
  // The dummy driver mixes on a thread of its own at the device's pace, as a
  // real device does, without a sound card.
  const testing::ScopedVariable driver("SDL_AUDIODRIVER", "dummy");
  auto pc = testing::MakePc();
  WatchedSink sink(platform::MakeSdlAudioSink());
  sound::SoundKit kit(*pc, sink);
  sound::ModulePlayer& modPlayer = *kit.Players()[1];
  for (int round = 0; round < 2; ++round) {
    for (const char* tune : {archive::kFirstTune, archive::kSecondTune}) {
      SCOPED_TRACE(tune);
      kit.Start();
      const sound::ModuleHandle module = kit.LoadModule(tune, modPlayer, nullptr);
      kit.PlayModule(module, 0);
      const long heardBefore = sink.Heard();
      ASSERT_TRUE(MixedBeyond(sink, sink.Buffers(), 3)) << "the device mixed nothing";
      EXPECT_GT(sink.Heard(), heardBefore) << "the tune was not heard";
      // Volume changes between and during the device's callbacks.
      for (int volume = 64; volume >= 0; volume -= 4) {
        EXPECT_EQ(modPlayer.SetMasterVolume(static_cast<std::uint8_t>(volume)), sound::kOk);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      EXPECT_EQ(modPlayer.SetMasterVolume(sound::kFullLevel), sound::kOk);
      ASSERT_TRUE(MixedBeyond(sink, sink.Buffers(), 1));
      kit.StopModule(module);
      kit.FreeModule(module);
      kit.Close();
    }
  }
}

// --- where the screen sits in the window

TEST(Window, TheScreenTakesWholeMultiplesWhereTheyFitAndKeepsItsShapeOtherwise) {
  struct Case {
    int width, height;
    platform::WindowRect area;
  };
  const Case cases[] = {
      {640, 480, {0, 0, 640, 480}},        {1280, 960, {0, 0, 1280, 960}},
      {1920, 1080, {320, 60, 1280, 960}},  {1000, 750, {180, 135, 640, 480}},
      {2560, 1600, {320, 80, 1920, 1440}}, {500, 400, {0, 12, 500, 375}},
      {600, 300, {100, 0, 400, 300}},      {0, 480, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::PictureArea(c.width, c.height), c.area) << c.width << "x" << c.height;
}

TEST(Window, WindowPointsMapToScreenPixelsAndStopAtTheEdges) {
  struct Case {
    const char* what;
    int windowWidth, windowHeight, outputWidth, outputHeight;
    int x, y;
    platform::WindowPoint want;
  };
  const Case cases[] = {
      {"as large as the screen", 640, 480, 640, 480, 300, 200, {300, 200, true}},
      {"twice as large", 1280, 960, 1280, 960, 601, 401, {300, 200, true}},
      {"a high-DPI window of half as many points", 640, 480, 1280, 960, 300, 200, {300, 200, true}},
      {"a desktop scaled to 125 %", 1024, 768, 1280, 960, 512, 384, {320, 240, true}},
      {"left of the picture in a wide window", 1920, 1080, 1920, 1080, 100, 500, {0, 220, false}},
      {"below the picture", 1920, 1080, 1920, 1080, 960, 1070, {320, 479, false}},
      {"the last pixel", 1920, 1080, 1920, 1080, 1599, 1019, {639, 479, true}},
      {"a window smaller than the screen", 500, 400, 500, 400, 250, 199, {320, 240, true}},
  };
  for (const Case& c : cases) {
    const platform::WindowRect area = platform::PictureArea(c.outputWidth, c.outputHeight);
    const platform::WindowPoint p =
        platform::ToScreen(area, c.windowWidth, c.windowHeight, c.outputWidth, c.outputHeight, c.x, c.y);
    EXPECT_EQ(p.x, c.want.x) << c.what;
    EXPECT_EQ(p.y, c.want.y) << c.what;
    EXPECT_EQ(p.overPicture, c.want.overPicture) << c.what;
  }
}

// --- the window's keys, wheel and title

TEST(WindowKeys, AltWithTheKeyThatTypesADigitSetsThatBookmarkOnAnyLayout) {
  using platform::DigitLayout;
  // What SDL reports: the digit row as the digits of its places on every
  // layout, the other keys as the layout has them.
  const DigitLayout us{};
  DigitLayout hungarian{};
  hungarian.digitsElsewhere = 1u << 0;  // the key left of 1 types 0
  // Layouts as they type, for a source that does not straighten the row out.
  const DigitLayout french{{U'&', U'é', U'"', U'\'', U'(', U'-', U'è', U'_', U'ç'}, 0};
  const DigitLayout czech{{U'+', U'ě', U'š', U'č', U'ř', U'ž', U'ý', U'á', U'í'}, 0};
  constexpr int kOffTheRow = 0;
  constexpr char32_t kKeypad0 = 0x40000062;  // SDL's keycode of the keypad's 0
  struct Case {
    const char* what;
    char32_t unshifted;
    int rowPlace;
    DigitLayout layout;
    std::optional<int> digit;
  };
  const Case cases[] = {
      {"US: the row's first key", U'1', 1, us, 1},
      {"US: the row's tenth key", U'0', 10, us, 0},
      {"US: the key left of 1", U'`', kOffTheRow, us, std::nullopt},
      {"US: a letter", U'q', kOffTheRow, us, std::nullopt},
      {"US: the keypad's 0", kKeypad0, kOffTheRow, us, std::nullopt},
      {"Hungarian: the key left of 1, labelled 0", U'0', kOffTheRow, hungarian, 0},
      {"Hungarian: the row's tenth key, labelled Ö", U'0', 10, hungarian, std::nullopt},
      {"Hungarian: the row's ninth key", U'9', 9, hungarian, 9},
      {"Hungarian as typed: the row's tenth key", U'ö', 10, hungarian, std::nullopt},
      {"French: & is 1 with Shift", U'&', 1, french, 1},
      {"French: à is 0 with Shift", U'à', 10, french, 0},
      {"French: a letter off the row", U'a', kOffTheRow, french, std::nullopt},
      {"Czech: the row types letters, its digits with Shift", U'ě', 2, czech, 2},
      {"Czech: the row's tenth key", U'é', 10, czech, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::AltDigit(c.unshifted, c.rowPlace, c.layout), c.digit) << c.what;
  }
}

TEST(WindowWheel, FineStepsAddUpToWholeNotchesAndATurnBackStartsAfresh) {
  struct Case {
    const char* what;
    std::vector<double> steps;
    std::vector<int> notches;
  };
  const Case cases[] = {
      {"a wheel's notches", {1, 1, -1}, {1, 1, -1}},
      {"quarters of a notch", {0.25, 0.25, 0.25, 0.25, 0.25}, {0, 0, 0, 1, 0}},
      {"tenths, which do not add up exactly", std::vector<double>(10, 0.1), {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {"a turn back drops what was left", {0.6, -0.3, -0.3, -0.5}, {0, 0, 0, -1}},
      {"several notches at once, and the rest", {2.5, 0.5}, {2, 1}},
      {"nothing", {0, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    platform::WheelNotches wheel;
    std::vector<int> notches;
    for (const double step : c.steps) notches.push_back(wheel.Add(step));
    EXPECT_EQ(notches, c.notches) << c.what;
  }
}

TEST(WindowTitle, SaysWhatWasWrittenAndTheWholeFolder) {
  testing::ScratchFolder folder;
  const std::string here = fs::current_path().string() + "/";
  EXPECT_EQ(platform::WrittenTitle("/home/olvaso/magazin/VEZER.TXT"), "VEZER.TXT \u2192 /home/olvaso/magazin/");
  EXPECT_EQ(platform::WrittenTitle("VEZER.TXT"), "VEZER.TXT \u2192 " + here);
  EXPECT_EQ(platform::WrittenTitle("/home/olvaso/Képek/../Képek/velmorax-2026-01-02-03-04-05.png"),
            "velmorax-2026-01-02-03-04-05.png \u2192 /home/olvaso/Képek/");
  EXPECT_EQ(platform::NotWrittenTitle("Screenshot", "/home/olvaso/Képek", "Permission denied"),
            "Screenshot \u2192 /home/olvaso/Képek/: cannot be written: Permission denied");
  EXPECT_EQ(platform::NotWrittenTitle("Screenshot", ".", "Read-only file system"),
            "Screenshot \u2192 " + here + ": cannot be written: Read-only file system");
}

using testing::Background;
using testing::OnPath;
using testing::Output;
using testing::WaitUntil;

using Rgb = std::vector<std::uint8_t>;  // 640 x 480 x 3

// A headless shot's colours, as a window would show them.
std::optional<Rgb> ShotColours(const fs::path& path) {
  const std::optional<Frame> frame = testing::ReadPng(path);
  if (!frame || frame->width != 640 || frame->height != 480) return std::nullopt;
  Rgb rgb;
  for (const std::uint8_t index : frame->pixels)
    rgb.insert(rgb.end(), frame->palette[index].begin(), frame->palette[index].end());
  return rgb;
}

// A window dump of xwd: a big-endian header, the colour map, then 32-bit
// pixels in the byte order the header names.
std::optional<Rgb> ReadXwd(const fs::path& path) {
  const std::vector<std::uint8_t> bytes = testing::ReadFile(path);
  if (bytes.size() < 100) return std::nullopt;
  const auto word = [&](std::size_t at, bool bigEndian) {
    const std::uint8_t* b = &bytes[at];
    return bigEndian ? (std::uint32_t{b[0]} << 24) | (b[1] << 16) | (b[2] << 8) | b[3]
                     : (std::uint32_t{b[3]} << 24) | (b[2] << 16) | (b[1] << 8) | b[0];
  };
  const auto field = [&](int i) { return word(static_cast<std::size_t>(i) * 4, true); };
  const std::uint32_t headerSize = field(0), width = field(4), height = field(5), byteOrder = field(7);
  const std::uint32_t bitsPerPixel = field(11), bytesPerLine = field(12), colours = field(19);
  const std::uint32_t masks[3] = {field(14), field(15), field(16)};
  const std::size_t start = headerSize + std::size_t{colours} * 12;
  if (width != 640 || height != 480 || bitsPerPixel != 32 || bytes.size() < start + bytesPerLine * height) {
    return std::nullopt;
  }
  Rgb rgb;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint32_t pixel = word(start + y * bytesPerLine + x * 4, byteOrder != 0);
      for (const std::uint32_t mask : masks)
        rgb.push_back(static_cast<std::uint8_t>((pixel & mask) >> std::countr_zero(mask)));
    }
  }
  return rgb;
}

std::size_t DifferingPixels(const Rgb& a, const Rgb& b) {
  std::size_t n = 0;
  for (std::size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3) {
    n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
  }
  return n + (a.size() == b.size() ? 0 : 640 * 480);
}

// --- the reader in a real window

// The reader in `folder` on the window backend of `desktop`, with the
// test's own `environment` beside what every window run takes.
std::unique_ptr<Background> StartInAWindow(const testing::Desktop& desktop, const fs::path& folder,
                                           std::vector<std::string> arguments, std::vector<std::string> environment,
                                           const testing::Outputs& outputs = {}) {
  arguments.insert(arguments.begin(), VELMORAX_READER);
  environment.insert(environment.end(),
                     {"DISPLAY=" + desktop.Display(), "VELMORAX_VIDEO=sdl",
                      // The window system's libraries keep what they allocate until the process ends.
                      "ASAN_OPTIONS=detect_leaks=0"});
  return std::make_unique<Background>(arguments, environment, folder, outputs);
}

// The magazine's own window once it appears (a message box has no class of
// its own); empty when none did or the reader ended first.
std::string MagazineWindow(const testing::Desktop& desktop, Background& reader) {
  std::string window;
  WaitUntil([&] {
    window = Output(desktop.Shell() + "xdotool search --class '^velmorax$' 2>/dev/null");
    window = window.substr(0, window.find('\n'));
    return !window.empty() || !reader.Running();
  });
  return window;
}

TEST(Window, TheMagazineOpensInARealWindowAsItDrawsHeadless) {
  if (!OnPath("xwd")) GTEST_SKIP() << "xwd is not installed";
  testing::ScratchFolder folder;
  for (const auto& file : fs::directory_iterator(VELMORAX_READER_ISSUE)) {
    if (file.path().filename() != "VELMORAX.CFG") fs::copy(file.path(), folder.Path());
  }
  const std::string reader = VELMORAX_READER;

  // The screens as the headless backend draws them.
  {
    std::ofstream script("reference.txt");
    script << "shot title\nkey Space\nshot menu\nmove 150 300\nshot moved\n";
  }
  const std::string headless =
      "VELMORAX_VIDEO=headless VELMORAX_AUDIO=none VELMORAX_INPUT=reference.txt "
      "VELMORAX_SHOTS=. '" +
      reader + "' nosound >/dev/null 2>&1";
  ASSERT_EQ(WEXITSTATUS(std::system(headless.c_str())), 250);
  fs::remove("VELMORAX.CFG");
  const std::optional<Rgb> title = ShotColours("title.png");
  const std::optional<Rgb> menu = ShotColours("menu.png");
  const std::optional<Rgb> moved = ShotColours("moved.png");
  ASSERT_TRUE(title && menu && moved);

  const testing::Desktop desktop(folder.Path(), false);
  if (!desktop.Missing().empty()) GTEST_SKIP() << desktop.Missing();
  const std::string x = desktop.Shell();
  // The pointer stays off the window, so the magazine's own stays where it was reset.
  std::system((x + "xdotool mousemove 0 0").c_str());

  const auto magazine =
      StartInAWindow(desktop, folder.Path(), {"nosound"},
                     {"VELMORAX_AUDIO=none", "VELMORAX_SCALE=1",
                      // The remembered window and screenshots stay in the scratch folder.
                      "XDG_CONFIG_HOME=" + folder.Path().string(), "XDG_PICTURES_DIR=" + folder.Path().string()});
  const std::string window = MagazineWindow(desktop, *magazine);
  ASSERT_FALSE(window.empty()) << "no window appeared";
  std::system((x + "xdotool windowfocus " + window + " 2>/dev/null").c_str());

  // The window shows a screen once it has drawn it; until then, keep looking.
  const auto waitFor = [&](const Rgb& expected, const char* what) {
    std::size_t differing = 640 * 480;
    for (int i = 0; i < 100 && differing != 0; ++i) {
      std::system((x + "xwd -silent -id " + window + " -out window.xwd 2>/dev/null").c_str());
      const std::optional<Rgb> shot = ReadXwd("window.xwd");
      differing = shot ? DifferingPixels(*shot, expected) : 640 * 480;
      if (differing != 0) ::usleep(100'000);
    }
    EXPECT_EQ(differing, 0u) << what << ": pixels of the window that differ from the headless screen";
  };
  waitFor(*title, "the title");
  std::system((x + "xdotool key space").c_str());
  waitFor(*menu, "the menu over the background");
  // Break keys in the window are not a way out.
  std::system((x + "xdotool key ctrl+c ctrl+Pause").c_str());
  ::usleep(300'000);
  ASSERT_TRUE(magazine->Running());
  std::system((x + "xdotool mousemove --window " + window + " 150 300").c_str());
  waitFor(*moved, "the pointer moved in the window");
  // A request from outside ends the magazine as a confirmed exit does.
  EXPECT_EQ(magazine->Stop(), 0);
}

// Until the window shows `expected`, for ten seconds at most: the pixels
// that still differ.
std::size_t DifferingFromTheWindow(const std::string& shell, const std::string& window, const Rgb& expected) {
  std::size_t differing = 640 * 480;
  testing::WaitUntil([&] {
    std::system((shell + "xwd -silent -id " + window + " -out window.xwd 2>/dev/null").c_str());
    const std::optional<Rgb> shot = ReadXwd("window.xwd");
    differing = shot ? DifferingPixels(*shot, expected) : 640 * 480;
    return differing == 0;
  });
  return differing;
}

// The title the window has now, without its line end.
std::string TitleOf(const std::string& shell, const std::string& window) {
  std::string title = Output(shell + "xdotool getwindowname " + window + " 2>/dev/null");
  if (!title.empty() && title.back() == '\n') title.pop_back();
  return title;
}

// The wheel turns the article's pages as PgDn and PgUp do; the title says
// where F2 and F12 wrote, and then names the magazine again.
TEST(Window, TheWheelTurnsPagesAndTheTitleSaysWhereFilesWent) {
  if (!OnPath("xwd")) GTEST_SKIP() << "xwd is not installed";
  testing::ScratchFolder folder;
  for (const auto& file : fs::directory_iterator(VELMORAX_READER_ISSUE)) {
    if (file.path().filename() != "VELMORAX.CFG") fs::copy(file.path(), folder.Path());
  }
  const fs::path pictures = folder.Path() / "pictures";
  fs::create_directories(pictures);
  // The pointer rests on the screen from the title on, so that the window's
  // wheel reaches the magazine and both runs draw it in one place.
  {
    std::ofstream script("reference.txt");
    script << "move 320 470\nshot title\nkey Space\nshot menu\nkey Enter\nshot first\nkey PgDn\nshot second\nkey "
              "PgUp\nshot back\n";
  }
  const std::string headless =
      "VELMORAX_VIDEO=headless VELMORAX_AUDIO=none VELMORAX_INPUT=reference.txt VELMORAX_SHOTS=. '" +
      std::string(VELMORAX_READER) + "' nosound >/dev/null 2>&1";
  ASSERT_EQ(WEXITSTATUS(std::system(headless.c_str())), 250);
  fs::remove("VELMORAX.CFG");
  const std::optional<Rgb> title = ShotColours("title.png"), menu = ShotColours("menu.png");
  const std::optional<Rgb> first = ShotColours("first.png"), second = ShotColours("second.png");
  const std::optional<Rgb> back = ShotColours("back.png");  // PgUp selects the page's last link
  ASSERT_TRUE(title && menu && first && second && back);
  ASSERT_NE(DifferingPixels(*first, *second), 0u) << "the first article has one page";

  const testing::Desktop desktop(folder.Path(), false);
  if (!desktop.Missing().empty()) GTEST_SKIP() << desktop.Missing();
  const std::string x = desktop.Shell();
  const auto magazine =
      StartInAWindow(desktop, folder.Path(), {"nosound"},
                     {"VELMORAX_AUDIO=none", "VELMORAX_SCALE=1", "XDG_CONFIG_HOME=" + folder.Path().string(),
                      "XDG_PICTURES_DIR=" + pictures.string()});
  const std::string window = MagazineWindow(desktop, *magazine);
  ASSERT_FALSE(window.empty()) << "no window appeared";
  std::system((x + "xdotool windowfocus " + window + " 2>/dev/null").c_str());
  std::system((x + "xdotool mousemove --window " + window + " 320 470").c_str());
  ASSERT_EQ(DifferingFromTheWindow(x, window, *title), 0u) << "the title";
  std::system((x + "xdotool key space").c_str());
  ASSERT_EQ(DifferingFromTheWindow(x, window, *menu), 0u) << "the menu";
  std::system((x + "xdotool key Return").c_str());
  ASSERT_EQ(DifferingFromTheWindow(x, window, *first), 0u) << "the article's first page";
  std::system((x + "xdotool click 5").c_str());
  EXPECT_EQ(DifferingFromTheWindow(x, window, *second), 0u) << "the wheel turned towards the reader";
  std::system((x + "xdotool click 4").c_str());
  EXPECT_EQ(DifferingFromTheWindow(x, window, *back), 0u) << "the wheel turned away from the reader";

  EXPECT_EQ(TitleOf(x, window), "Velmorax");
  std::system((x + "xdotool key F2").c_str());
  std::string said;
  ASSERT_TRUE(testing::WaitUntil([&] { return (said = TitleOf(x, window)) != "Velmorax"; })) << "F2 said nothing";
  const std::string arrow = " \u2192 ";
  const std::size_t at = said.find(arrow);
  ASSERT_NE(at, std::string::npos) << said;
  EXPECT_TRUE(fs::is_regular_file(said.substr(0, at))) << said;
  EXPECT_EQ(said.substr(at), arrow + fs::current_path().string() + "/");
  EXPECT_TRUE(testing::WaitUntil([&] { return TitleOf(x, window) == "Velmorax"; })) << "the title stayed: " << said;

  std::system((x + "xdotool key F12").c_str());
  ASSERT_TRUE(testing::WaitUntil([&] { return (said = TitleOf(x, window)) != "Velmorax"; })) << "F12 said nothing";
  EXPECT_TRUE(said.starts_with("velmorax-")) << said;
  EXPECT_TRUE(said.ends_with(".png" + arrow + pictures.string() + "/")) << said;
  EXPECT_TRUE(fs::exists(pictures / said.substr(0, said.find(arrow)))) << said;
  EXPECT_EQ(magazine->Stop(), 0);
}

// A full disk (a file-size limit stands in for it) keeps F12 from writing:
// the title says so and why, and the magazine reads on.
TEST(Window, AScreenshotThatCannotBeWrittenSaysWhyInTheTitle) {
  testing::ScratchFolder folder;
  for (const auto& file : fs::directory_iterator(VELMORAX_READER_ISSUE)) {
    if (file.path().filename() != "VELMORAX.CFG") fs::copy(file.path(), folder.Path());
  }
  const fs::path pictures = folder.Path() / "pictures";
  fs::create_directories(pictures);
  const testing::Desktop desktop(folder.Path(), false);
  if (!desktop.Missing().empty()) GTEST_SKIP() << desktop.Missing();
  const std::string x = desktop.Shell();
  // Room for the settings the magazine keeps, not for a screen.
  const testing::FileSizeLimit limit(4096);
  const auto magazine = StartInAWindow(
      desktop, folder.Path(), {"nosound"},
      {"VELMORAX_AUDIO=none", "XDG_CONFIG_HOME=" + folder.Path().string(), "XDG_PICTURES_DIR=" + pictures.string()});
  const std::string window = MagazineWindow(desktop, *magazine);
  ASSERT_FALSE(window.empty()) << "no window appeared";
  std::system((x + "xdotool windowfocus " + window + " 2>/dev/null").c_str());
  std::system((x + "xdotool key F12").c_str());
  std::string said;
  ASSERT_TRUE(testing::WaitUntil([&] { return (said = TitleOf(x, window)) != "Velmorax"; })) << "F12 said nothing";
  EXPECT_EQ(said, "Screenshot \u2192 " + pictures.string() + "/: cannot be written: " + std::strerror(EFBIG));
  EXPECT_TRUE(fs::is_empty(pictures)) << "the folder kept a part of something";
  EXPECT_TRUE(testing::WaitUntil([&] { return TitleOf(x, window) == "Velmorax"; })) << "the title stayed: " << said;
  EXPECT_TRUE(magazine->Running());
  EXPECT_EQ(magazine->Stop(), 0);
}

// --- the desktop's keys and the remembered window in a real window

TEST(DesktopWindow, TheThreeInARealWindow) {
  testing::ScratchFolder folder;
  for (const auto& file : fs::directory_iterator(VELMORAX_READER_ISSUE)) {
    if (file.path().filename() != "VELMORAX.CFG") fs::copy(file.path(), folder.Path());
  }
  const fs::path pictures = folder.Path() / "pictures";
  const fs::path settings = folder.Path() / "config" / "velmorax" / "window.cfg";
  fs::create_directories(pictures);
  // Left on a display that is no longer there.
  testing::WriteText(settings, "x=5000\ny=40\nwidth=800\nheight=600\nfullscreen=0\n");

  const testing::Desktop desktop(folder.Path(), false);
  if (!desktop.Missing().empty()) GTEST_SKIP() << desktop.Missing();
  const std::string x = desktop.Shell() + "xdotool ";

  const auto magazine = StartInAWindow(desktop, folder.Path(), {"nosound"},
                                       {"VELMORAX_AUDIO=none", "XDG_CONFIG_HOME=" + (folder.Path() / "config").string(),
                                        "XDG_PICTURES_DIR=" + pictures.string()});
  const std::string window = MagazineWindow(desktop, *magazine);
  ASSERT_FALSE(window.empty()) << (magazine->Running() ? "no window appeared" : "the reader ended at the start");
  // The remembered size, centred on the one display there is.
  const std::string geometry = Output(x + "getwindowgeometry " + window);
  EXPECT_NE(geometry.find("Position: 112,84"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("Geometry: 800x600"), std::string::npos) << geometry;
  std::system((x + "windowfocus " + window + " 2>/dev/null").c_str());

  std::system((x + "key F12").c_str());
  // The picture counts once it reads whole.
  std::optional<Frame> png;
  WaitUntil([&] {
    for (const auto& file : fs::directory_iterator(pictures)) png = testing::ReadPng(file.path());
    return png.has_value();
  });
  ASSERT_TRUE(png) << "F12 saved no picture";
  EXPECT_EQ(png->width, 640);
  EXPECT_EQ(png->height, 480);

  std::system((x + "key ctrl+c").c_str());
  ::usleep(300'000);
  EXPECT_TRUE(magazine->Running()) << "Ctrl+C stopped the magazine";

  std::system((x + "windowmove " + window + " 30 20").c_str());
  ::usleep(300'000);
  EXPECT_EQ(magazine->Stop(), 0);
  const platform::WindowSettings left = platform::ReadWindowSettings(settings);
  EXPECT_EQ(left.position, (platform::WindowPosition{30, 20}));
  EXPECT_EQ(left.size, (platform::WindowSize{800, 600}));
  EXPECT_FALSE(left.fullScreen);
}

}  // namespace
}  // namespace vmx
// ---------------------------------------------------------------- a desktop

namespace vmx::platform {
namespace {

namespace fs = std::filesystem;
using testing::Background;
using testing::Desktop;
using testing::Output;
using testing::WaitUntil;

// The reader in a real window on a desktop of the test's own, in a folder
// with a copy of the built issue, its remembered window kept there too.
struct DesktopRun : ::testing::Test {
  testing::ScratchFolder folder;

  void CopyIssue() {
    for (const char* file : {"VELMORAX.DAT", archive::kFirstTune, archive::kSecondTune}) {
      fs::copy(fs::path(VELMORAX_READER_ISSUE) / file, folder.Path(), fs::copy_options::overwrite_existing);
    }
  }
  std::unique_ptr<Background> Start(const Desktop& desktop, std::vector<std::string> environment = {}) {
    environment.push_back("XDG_CONFIG_HOME=" + folder.Path().string());
    return StartInAWindow(desktop, folder.Path(), {}, environment,
                          testing::Outputs{.errors = folder.Path() / "errors.txt"});
  }
  // Keys one at a time, each given time to be read.
  static void Keys(const Desktop& desktop, const std::string& window, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
      std::system(
          (desktop.Shell() + "xdotool windowactivate --sync " + window + " key " + key + " 2>/dev/null").c_str());
      ::usleep(400'000);
    }
  }
  struct Geometry {
    int x = 0, y = 0, w = 0, h = 0;
  };
  static Geometry GeometryOf(const Desktop& desktop, const std::string& window) {
    const std::string shell = Output(desktop.Shell() + "xdotool getwindowgeometry --shell " + window + " 2>/dev/null");
    Geometry g;
    std::sscanf(shell.c_str(), "WINDOW=%*d\nX=%d\nY=%d\nWIDTH=%d\nHEIGHT=%d", &g.x, &g.y, &g.w, &g.h);
    return g;
  }
};

constexpr const char* kNoSoundDriver = "SDL_AUDIODRIVER=nosuchdriver";

// On a desktop without a sound output: a fresh start offers "No sound" with
// the bar on it and reads on; the next start asks nothing and stays silent;
// a saved default output that does not open is said once and read past.
TEST_F(DesktopRun, WithoutASoundOutputTheMagazineIsReadToTheEnd) {
  Desktop desktop(folder.Path(), true);
  if (!desktop.Missing().empty()) GTEST_SKIP() << desktop.Missing();
  CopyIssue();
  struct Case {
    const char* what;
    bool setUpScreen;
    std::optional<std::array<std::uint8_t, sound::kSettingsFileBytes>> saved;
    std::string errors;
  };
  const auto noSound = sound::SettingsFileImage({0, sound::kCardNone, 0xFFFF, 0xFFFF, 0xFFFF, 44100, 10});
  const auto defaultOutput = sound::SettingsFileImage({});
  const Case cases[] = {
      {"a fresh start", true, std::nullopt, ""},
      {"the start after choosing no sound", false, noSound, ""},
      {"a saved default output", false, defaultOutput, "no sound output ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove("VELMORAX.CFG");
    if (c.saved) testing::WriteFile("SOUND.CFG", *c.saved);
    auto reader = Start(desktop, {kNoSoundDriver});
    const std::string window = MagazineWindow(desktop, *reader);
    ASSERT_FALSE(window.empty()) << "no window appeared";
    if (c.setUpScreen) Keys(desktop, window, {"Return", "Return", "Return", "Return", "Return", "Return"});
    // The title, the menu, its first article, back, and out.
    Keys(desktop, window, {"space", "Return", "BackSpace", "Escape", "i"});
    EXPECT_EQ(reader->Wait(20), 0) << testing::ReadText("errors.txt");
    EXPECT_TRUE(fs::exists("VELMORAX.CFG")) << "the magazine did not reach its normal end";
    const std::string errors = testing::ReadText("errors.txt");
    if (c.errors.empty()) {
      EXPECT_EQ(errors, "");
    } else {
      EXPECT_NE(errors.find(c.errors), std::string::npos) << errors;
      EXPECT_NE(errors.find("; reading on without music\n"), std::string::npos) << errors;
    }
    const auto image = c.saved ? *c.saved : noSound;
    EXPECT_EQ(testing::ReadFile("SOUND.CFG"), std::vector<std::uint8_t>(image.begin(), image.end()));
  }
}

TEST_F(DesktopRun, AStartUpErrorIsShownInAMessageBox) {
  Desktop desktop(folder.Path(), true);
  if (!desktop.Missing().empty()) GTEST_SKIP() << desktop.Missing();
  auto reader = Start(desktop, {kNoSoundDriver});  // an empty folder: no archive
  const std::string window = MagazineWindow(desktop, *reader);
  ASSERT_FALSE(window.empty()) << "no window appeared";
  std::string box;
  ASSERT_TRUE(WaitUntil([&] {
    box = Output(desktop.Shell() + "xdotool getactivewindow 2>/dev/null");
    box = box.substr(0, box.find('\n'));
    return !box.empty() && box != window &&
           Output(desktop.Shell() + "xdotool getwindowname " + box + " 2>/dev/null") == "Velmorax\n";
  })) << "no message box";
  ::usleep(300'000);
  EXPECT_TRUE(reader->Running()) << "the magazine ended before the box was closed";
  std::system((desktop.Shell() + "xdotool key Return").c_str());
  EXPECT_EQ(reader->Wait(10), 3);
}

TEST_F(DesktopRun, TheWindowOpensWhereItWasLeftAndStaysReadable) {
  Desktop desktop(folder.Path(), true);
  if (!desktop.Missing().empty()) GTEST_SKIP() << desktop.Missing();
  CopyIssue();
  std::vector<std::pair<int, int>> places;
  for (int start = 1; start <= 5; ++start) {
    auto reader = Start(desktop, {"VELMORAX_AUDIO=none", "VELMORAX_SCALE=1"});
    const std::string window = MagazineWindow(desktop, *reader);
    ASSERT_FALSE(window.empty()) << "no window appeared at start " << start;
    ::usleep(500'000);  // the window manager has framed it
    const Geometry g = GeometryOf(desktop, window);
    places.emplace_back(g.x, g.y);
    if (start == 5) {
      // Shrunk as far as the desktop lets it, it keeps one screen's size.
      std::system((desktop.Shell() + "xdotool windowsize " + window + " 300 200 2>/dev/null").c_str());
      ::usleep(500'000);
      const Geometry shrunk = GeometryOf(desktop, window);
      EXPECT_GE(shrunk.w, 640);
      EXPECT_GE(shrunk.h, 480);
    }
    EXPECT_EQ(reader->Stop(), 0) << testing::ReadText("errors.txt");
  }
  for (const auto& place : places) {
    EXPECT_EQ(place, places.front()) << "the window moved between starts";
  }
}

// The window's inside as the X server has it, and the frame's extents
// (left, right, top, bottom) that the window manager gives it.
struct Framed {
  int x = 0, y = 0, w = 0, h = 0;
  std::array<int, 4> frame{};
  bool Within(int width, int height) const {
    return frame[2] > 0 && x - frame[0] >= 0 && y - frame[2] >= 0 && x + w + frame[1] <= width &&
           y + h + frame[3] <= height;
  }
};
Framed FramedWindow(const Desktop& desktop, const std::string& window) {
  Framed f;
  const std::string info = Output(desktop.Shell() + "xwininfo -id " + window + " 2>/dev/null");
  const auto value = [&](const char* label) {
    const std::size_t at = info.find(label);
    return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + std::strlen(label));
  };
  f.x = value("Absolute upper-left X:");
  f.y = value("Absolute upper-left Y:");
  f.w = value("Width:");
  f.h = value("Height:");
  const std::string extents = Output(desktop.Shell() + "xprop -id " + window + " _NET_FRAME_EXTENTS 2>/dev/null");
  const std::size_t equals = extents.find('=');
  if (equals != std::string::npos) {
    std::sscanf(extents.c_str() + equals + 1, "%d, %d, %d, %d", &f.frame[0], &f.frame[1], &f.frame[2], &f.frame[3]);
  }
  return f;
}

// On a display of 1024 x 768 the window opens within it, title bar and
// all: a remembered size larger than the display at the largest 4:3 size
// that fits, which the file keeps as it was; a damaged size as none; a
// scaled size that does not fit made to, and not kept; a remembered place
// where only the inside fits moved whole onto the display once framed.
TEST_F(DesktopRun, AWindowLargerThanTheDisplayOpensWithinIt) {
  Desktop desktop(folder.Path(), true);
  if (!desktop.Missing().empty()) GTEST_SKIP() << desktop.Missing();
  CopyIssue();
  const fs::path settings = folder.Path() / "velmorax" / "window.cfg";
  struct Case {
    const char* what;
    std::string remembered;
    std::vector<std::string> environment;
    int width, height;
    std::string kept;  // of the file, after the run
  };
  const Case cases[] = {
      {"remembered at 2560 x 1920 above and left of the display",
       "x=-319\ny=-400\nwidth=2560\nheight=1920\n",
       {},
       936,
       702,
       "width=2560\nheight=1920\n"},
      {"a damaged size", "width=20000\nheight=1920\n", {}, 640, 480, "width=640\nheight=480\n"},
      {"VELMORAX_SCALE asks for more",
       "width=800\nheight=600\n",
       {"VELMORAX_SCALE=3"},
       936,
       702,
       "width=800\nheight=600\n"},
      {"the bottom edge left on the display's",
       "x=0\ny=288\nwidth=640\nheight=480\n",
       {},
       640,
       480,
       "width=640\nheight=480\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::WriteText(settings, c.remembered);
    std::vector<std::string> environment = c.environment;
    environment.push_back("VELMORAX_AUDIO=none");
    auto reader = Start(desktop, environment);
    const std::string window = MagazineWindow(desktop, *reader);
    ASSERT_FALSE(window.empty()) << (reader->Running() ? "no window appeared" : "the reader ended at the start");
    // Framed, and placed by its frame, soon after it opens.
    Framed f;
    WaitUntil([&] { return (f = FramedWindow(desktop, window)).Within(1024, 768); });
    EXPECT_TRUE(f.Within(1024, 768)) << "the frame at " << f.x - f.frame[0] << "," << f.y - f.frame[2] << ", "
                                     << f.w + f.frame[0] + f.frame[1] << " x " << f.h + f.frame[2] + f.frame[3];
    EXPECT_EQ(f.w, c.width);
    EXPECT_EQ(f.h, c.height);
    EXPECT_EQ(reader->Stop(), 0) << testing::ReadText("errors.txt");
    EXPECT_NE(testing::ReadText(settings).find(c.kept), std::string::npos) << testing::ReadText(settings);
  }
}

TEST(NoDisplay, SaysSoAndEndsWith252) {
  testing::ScratchFolder folder;
  fs::copy(fs::path(VELMORAX_READER_ISSUE) / "VELMORAX.DAT", folder.Path());
  Background reader({VELMORAX_READER, "nosound"}, {"DISPLAY=", "WAYLAND_DISPLAY=", "VELMORAX_VIDEO=sdl"}, folder.Path(),
                    {.errors = folder.Path() / "errors.txt"});
  EXPECT_EQ(reader.Wait(20), 252);
  EXPECT_EQ(testing::ReadText("errors.txt"),
            "velmorax: cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n");
}

}  // namespace
}  // namespace vmx::platform
