// What a reader on today's desktop has beside the magazine: the screenshot
// key, copying the page, and the window that opens where it was left.

#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/program_exit.h"
#include "graphics/screen.h"
#include "platform/frame.h"
#include "platform/screenshot.h"
#include "platform/window_settings.h"
#include "tests/support/background.h"
#include "tests/support/test_support.h"
#include "viewer/page_text.h"
#include "viewer/viewer.h"

namespace vmx {
namespace {

namespace fs = std::filesystem;
using platform::Frame;
using platform::VideoMode;
using testing::ReadText;

// An environment variable set for the length of a test.
class ScopedVariable {
 public:
  // The old value is copied into a string before setenv runs, since setenv may invalidate the
  // pointer that getenv returned. The tzset call makes a changed TZ take effect at once, so a
  // local time formatted afterwards already uses it.
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = old;
    ::setenv(name, value.c_str(), 1);
    ::tzset();
  }
  // Puts the surroundings back however the test ends, a failed ASSERT included. A variable that
  // was unset before is removed again rather than left empty, and tzset then rereads the restored
  // zone.
  ~ScopedVariable() {
    if (previous_) {
      ::setenv(name_, previous_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
    ::tzset();
  }

 private:
  // The pointer is kept, not the text, so the name must outlive the object; the tests here pass
  // string literals.
  const char* name_;
  // nullopt means the variable was not set, which is different from set to an empty string.
  std::optional<std::string> previous_;
};

// Makes the missing parent folders first, so a test can name a deep path at once. A file already
// there is replaced.
void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// An 8-bit palette PNG as its indexes and palette; nullopt for anything else.
std::optional<Frame> ReadIndexedPng(const fs::path& path) {
  // The deleter closes the file on each way out, including the one through setjmp below.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return std::nullopt;
  // With no error functions given, libpng uses its own, which jump to the setjmp point on an
  // error.
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Frame frame;
  // A libpng error in one of the calls below comes back here with a nonzero value. A damaged or
  // half-written file therefore gives nullopt instead of ending the test program, and the desktop
  // test depends on that while it waits for a picture.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return std::nullopt;
  }
  png_init_io(png, file.get());
  png_read_info(png, info);
  // The exact comparison needs the indexes as stored, so a true-colour picture or one with fewer
  // bits per pixel is refused, not converted.
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(png, info) != 8) {
    png_destroy_read_struct(&png, &info, nullptr);
    return std::nullopt;
  }
  frame.width = static_cast<int>(png_get_image_width(png, info));
  frame.height = static_cast<int>(png_get_image_height(png, info));
  png_colorp palette = nullptr;
  int colours = 0;
  png_get_PLTE(png, info, &palette, &colours);
  // The file may hold fewer than 256 colours; the entries past its count keep what a new Frame
  // holds.
  for (int i = 0; i < colours && i < 256; ++i) {
    frame.palette[static_cast<std::size_t>(i)] = {palette[i].red, palette[i].green, palette[i].blue};
  }
  // At 8 bits a pixel each index fills one byte, so row y starts at y * width and the rows can be
  // read straight into place.
  frame.pixels.resize(static_cast<std::size_t>(frame.width * frame.height));
  for (int y = 0; y < frame.height; ++y)
    png_read_row(png, &frame.pixels[static_cast<std::size_t>(y * frame.width)], nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return frame;
}

// The screen of each kind the magazine shows: a picture with a palette of
// its own, and the text screen with a Hungarian letter and a blinking cell.
void DrawGraphicsScreen(platform::Platform& pc) {
  // The mode is set first, so that the pixels and the colour below land on the screen that will be
  // captured.
  pc.VbeSetMode(platform::kVesaMode640x480);
  auto video = pc.VideoMemory();
  // A step of 7 runs through all 256 indexes, and the row number shifts each line: row 0 starts
  // with index 0, row 1 with (640 * 7 + 1) & 0xFF = 129. A swapped or slipped row would therefore
  // show in the comparison.
  for (std::size_t i = 0; i < 640 * 480; ++i) video[i] = static_cast<std::uint8_t>((i * 7 + i / 640) & 0xFF);
  // Port 0x3C8 takes the number of the first colour to set, and 0x3C9 then takes red, green and
  // blue in turn, moving on to the next colour after three values. So colour 200 becomes 63, 10, 0
  // and colour 201 becomes 1, 2, 3, each on the VGA's scale of 0 to 63.
  pc.OutPort(0x3C8, 200);
  for (const std::uint8_t c : std::array<std::uint8_t, 6>{63, 10, 0, 1, 2, 3}) pc.OutPort(0x3C9, c);
}

// The cells lie at the two ends of the screen, the first row and the very last cell (row 24,
// column 79), so a dump that loses either end is noticed.
void DrawTextScreen(platform::Platform& pc) {
  pc.BiosSetVideoMode(platform::kBiosTextMode);
  pc.SetTextCell(0, 0, 'C', 0x07);
  pc.SetTextCell(0, 1, ':', 0x07);
  pc.SetTextCell(0, 2, 0x8F, 0x8F);  // Á, blinking
  pc.SetTextCell(24, 79, 'z', 0x1E);
}

constexpr std::time_t kWhen = 1'797'944'707;  // 2026-12-22 13:05:07 UTC
// The name that kWhen gives in UTC. The tests that compare it set TZ to UTC0 first, as in another
// zone the hour would differ.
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
  // Both kinds of screen go through the same checks; the text flag picks the expected height and
  // whether a text file should lie beside the picture.
  for (const Case& c : {Case{"graphics", DrawGraphicsScreen, false}, Case{"text", DrawTextScreen, true}}) {
    SCOPED_TRACE(c.what);
    // Each kind gets a folder of its own. Both are taken at the same moment, so in one folder the
    // second would meet the first one's name and get a number.
    const fs::path out = folder.Path() / c.what;
    fs::create_directories(out);
    auto pc = testing::MakePc();
    c.draw(*pc);
    const auto written = platform::WriteScreenshot(*pc, out, kWhen);
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, out / (std::string(kStem) + ".png"));
    const std::optional<Frame> png = ReadIndexedPng(*written);
    ASSERT_TRUE(png);
    // Captured again after the file was written. Nothing is drawn in between, so the pixels and
    // palette must agree with those read back from the file.
    const Frame screen = platform::CaptureFrame(*pc);
    EXPECT_EQ(png->width, 640);
    EXPECT_EQ(png->height, c.text ? 400 : 480);  // 25 rows of 16
    EXPECT_TRUE(png->pixels == screen.pixels);
    EXPECT_TRUE(png->palette == screen.palette);
    const fs::path dump = out / (std::string(kStem) + ".txt");
    EXPECT_EQ(fs::exists(dump), c.text);
    if (c.text) {
      const std::string text = ReadText(dump);
      EXPECT_EQ(text, platform::TextScreenDump(*pc));
      EXPECT_TRUE(text.starts_with("C:Á "));
      // One line end for each of the 25 rows, empty rows included.
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
    }
  }
  // The graphics screen's own colour 200, not the text screen's.
  EXPECT_EQ(ReadIndexedPng(folder.Path() / "graphics" / (std::string(kStem) + ".png"))->palette[200],
            (std::array<std::uint8_t, 3>{255, 40, 0}));
}

// Each case puts files in the way and then takes one picture at the fixed moment. The first free
// name is expected, counting from -2: with the plain name and -2 both taken, the picture becomes
// -3.
TEST(Screenshot, ATakenNameGetsTheNextNumber) {
  const ScopedVariable utc("TZ", "UTC0");
  const std::string stem = kStem;
  struct Case {
    const char* what;
    bool text;
    std::vector<std::string> existing;
    std::string expected;
  };
  const Case cases[] = {
      {"free", false, {}, stem},
      {"picture taken", false, {stem + ".png"}, stem + "-2"},
      {"two taken", false, {stem + ".png", stem + "-2.png"}, stem + "-3"},
      // On the text screen the pair shares one name: a lone text file takes it too.
      {"text taken", true, {stem + ".txt"}, stem + "-2"},
      {"text of another kind", false, {stem + ".txt"}, stem},
  };
  // A fresh folder in each round keeps the files of one case from taking names in the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ScratchFolder folder;
    for (const std::string& name : c.existing) WriteText(folder.Path() / name, "taken");
    auto pc = testing::MakePc();
    (c.text ? DrawTextScreen : DrawGraphicsScreen)(*pc);
    const auto written = platform::WriteScreenshot(*pc, folder.Path(), kWhen);
    ASSERT_TRUE(written);
    // On the text screen the number is shared: when only the text file was taken, the picture
    // still moves on to -2 together with its new text.
    EXPECT_EQ(written->filename(), c.expected + ".png");
    if (c.text) {
      EXPECT_EQ(ReadText(folder.Path() / (c.expected + ".txt")), platform::TextScreenDump(*pc));
    }
    // The files that were there first must keep their content, so finding a free name may not
    // overwrite one on the way.
    for (const std::string& name : c.existing) EXPECT_EQ(ReadText(folder.Path() / name), "taken") << name;
  }
}

// A plain file stands where the folder should be. That fails for every user, whereas a folder
// without write permission would still let root write.
TEST(Screenshot, AFolderThatCannotBeWrittenIsOnlyReported) {
  testing::ScratchFolder folder;
  WriteText(folder.Path() / "plain-file", "x");
  auto pc = testing::MakePc();
  DrawGraphicsScreen(*pc);
  ::testing::internal::CaptureStderr();
  const auto written = platform::WriteScreenshot(*pc, folder.Path() / "plain-file", kWhen);
  const std::string error = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(written);
  // The message has to name the place, so that the reader can tell which folder was meant.
  EXPECT_NE(error.find("plain-file"), std::string::npos) << error;
}

TEST(Screenshot, ThePicturesFolder) {
  testing::ScratchFolder folder;
  const fs::path home = folder.Path() / "home";
  const fs::path elsewhere = folder.Path() / "elsewhere";
  // Just these folders are made. "Nincs" and "empty-home" in the cases below are deliberately
  // absent and stand for folders that are named but missing.
  for (const fs::path& p : {home / "Pictures", home / "Képek", elsewhere / "shots", elsewhere / "config"}) {
    fs::create_directories(p);
  }
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    std::string userDirs;  // in the configuration folder the case names
    std::optional<fs::path> expected;
  };
  // The cases give the order of the search: the variable XDG_PICTURES_DIR, then the entry in
  // user-dirs.dirs, then Pictures under the home folder. A named folder that does not exist is
  // passed over for Pictures, and with nothing left the answer is nullopt.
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
    // The file goes where the case's own variables point: XDG_CONFIG_HOME if the case sets it,
    // otherwise .config in the home folder.
    const fs::path config =
        c.env.contains("XDG_CONFIG_HOME") ? fs::path(c.env.at("XDG_CONFIG_HOME")) : home / ".config";
    // The folders are shared by all the cases, so the user-dirs file of an earlier one is removed
    // first; left behind, it would answer for a case that means to have none.
    fs::remove_all(home / ".config");
    fs::remove(elsewhere / "config" / "user-dirs.dirs");
    if (!c.userDirs.empty()) WriteText(config / "user-dirs.dirs", c.userDirs);
    // Answers from the case's map alone. A variable the case leaves out counts as unset, whatever
    // the machine running the test has set.
    const auto lookup = [&](const char* name) -> std::optional<std::string> {
      const auto it = c.env.find(name);
      return it == c.env.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    EXPECT_EQ(platform::PicturesFolder(lookup), c.expected);
  }
}

// --- copying the page

// A page with colours, links, a picture, byte 26, a line past the right
// edge and an unknown code; in the source ∩ is the markup's escape byte.
const std::string kMarkedPage =
    "Cikk címe\n"
    "∩1Piros∩0 szöveg és ∩'B.TXT:2'egy link∩∩ után.\n"
    "   ∩\"logo.pcx\"Kép ∩'C.TXT'második∩∩   \n"
    "A_B\n" +
    std::string(90, 'n') +
    "\n"
    "∩7y\n";

// What kMarkedPage should become: links keep their text and lose their target, the picture and
// byte 26 vanish, blanks at the end of a line are cut, and 90 letters shrink to the 80 columns of
// the screen. Of the unknown code only the escape byte goes, so "7y" remains.
std::string MarkedPageText() {
  std::string text =
      "Cikk címe\n"
      "Piros szöveg és egy link után.\n"
      "   Kép második\n"
      "AB\n" +
      std::string(80, 'n') + "\n7y\n";
  for (int line = 6; line <= 18; ++line) text += "\n";
  return text;
}

tools::StoredFile MarkedPage() {
  tools::StoredFile page = testing::Page("A.TXT", kMarkedPage);
  // The underscore only holds the place of byte 26, which is put in once the page has been turned
  // into bytes. The sample text has a single underscore, so just the one between A and B changes.
  std::replace(page.bytes.begin(), page.bytes.end(), std::uint8_t{'_'}, std::uint8_t{26});
  return page;
}

// Body lines of 100 characters, "L1...." to "L<n>....".
std::string LongLines(int count) {
  // The title is a line of its own, outside the count of body lines.
  std::string text = "Hosszú\n";
  for (int i = 1; i <= count; ++i) {
    std::string line = "L" + std::to_string(i);
    // The dots fill up whatever the number leaves, so "L1" and "L360" both end at 100 characters
    // and the place of a page in the file can be worked out.
    text += line + std::string(100 - line.size(), '.') + "\n";
  }
  return text;
}

// Opens a small archive in a chosen memory mode and shows pages from it. The tests take a Look
// before and after the copy, to prove that copying only reads.
struct CopyFixture : ::testing::Test {
  testing::ScratchFolder folder;
  testing::TestStore t;
  // Points into the magazine held by t, so it is valid only until the next Open replaces t.
  viewer::Viewer* v = nullptr;

  void Open(testing::Mode mode, const std::string& script = "") {
    // LONG.TXT gets 20 * 18 = 360 body lines, which is 20 full pages. B.TXT and C.TXT are there as
    // targets for the links of A.TXT, and LOGO.PCX for its picture.
    t = testing::OpenStore(testing::WriteArchive({MarkedPage(), testing::Page("LONG.TXT", LongLines(20 * 18)),
                                                  testing::Raw("LOGO.PCX", {}), testing::Page("B.TXT", "B\n"),
                                                  testing::Page("C.TXT", "C\n")}),
                           mode, script);
    // Must follow the assignment to t, or it would still point at the viewer of the store opened
    // before.
    v = &t.magazine->viewer;
    graphics::SetGraphicsMode(v->g.screen);
  }
  platform::Platform& pc() { return *t.pc; }
  void Show(const std::string& name, std::uint16_t n) {
    // ASSERT leaves only Show, not the test that called it; the failure is recorded, but the page
    // is then not drawn and the test goes on.
    ASSERT_TRUE(viewer::OpenStoredTextFile(v->View(), String255(name), n));
    viewer::DrawPage(v->View());
  }
  // Everything a later step of the magazine could see.
  struct Seen {
    // Full copies of the video memory and the page buffer, not views, so the state taken before a
    // copy stays as it was.
    std::vector<std::uint8_t> video, window;
    std::int32_t storedPos, windowIndex;
    std::size_t entry;
    std::uint32_t cursor, filePosition;
    // Compares each member, so a field added to Seen is checked without further work.
    bool operator==(const Seen&) const = default;
  };
  Seen Look() {
    archive::Store& s = t.store();
    return {{pc().VideoMemory().begin(), pc().VideoMemory().end()},
            {s.pageBuffer.bytes.begin(), s.pageBuffer.bytes.end()},
            v->page.storedPos,
            v->page.windowIndex,
            s.currentEntry,
            s.xms.cursor,
            s.file->Position()};
  }
};

TEST_F(CopyFixture, TheCopyIsThePageAsShownWithoutMarkup) {
  // The page text may be reached differently in the two memory modes, so the whole check is
  // repeated on a freshly opened store.
  for (const testing::Mode mode : {testing::Mode::kSmall, testing::Mode::kExtended}) {
    Open(mode);
    Show("A.TXT", 1);
    const Seen before = Look();
    const std::string text = viewer::PageText(t.store(), v->page);
    EXPECT_EQ(text, MarkedPageText());
    // The words of a link must stay although its markup goes; the loop below looks for the other
    // half, the markup that must be gone.
    EXPECT_NE(text.find("egy link"), std::string::npos);
    EXPECT_NE(text.find("második"), std::string::npos);
    // The escape is looked for both as the character ∩ in UTF-8 and as the single byte 0xEF, so
    // that neither a converted nor a raw one gets by.
    for (const char* markup : {"∩", "\x1A", "\xEF", "logo", "B.TXT"}) {
      EXPECT_EQ(text.find(markup), std::string::npos) << markup;
    }
    EXPECT_TRUE(Look() == before) << "the copy changed what the magazine sees";
  }
}

TEST_F(CopyFixture, APageAcrossTheReadersWindowIsCopiedAndTheWalkGoesOn) {
  // 18 lines of 102 bytes a page: page 17 starts before byte 30000 and ends after it.
  for (const testing::Mode mode : {testing::Mode::kSmall, testing::Mode::kExtended}) {
    Open(mode);
    // The title takes 8 bytes and 16 pages of 18 lines take 29376, so page 17 starts at byte 29384
    // and ends at 31220, on both sides of 30000.
    Show("LONG.TXT", 17);
    const Seen before = Look();
    const std::string text = viewer::PageText(t.store(), v->page);
    EXPECT_TRUE(Look() == before) << "the copy changed what the magazine sees";
    std::istringstream lines(text);
    std::string line;
    // The title heads each page, not only the first, so it comes before the body lines here.
    std::getline(lines, line);
    EXPECT_EQ(line, "Hosszú");
    for (int i = 16 * 18 + 1; i <= 17 * 18; ++i) {
      std::getline(lines, line);
      const std::string number = "L" + std::to_string(i);
      EXPECT_EQ(line, number + std::string(80 - number.size(), '.'));
    }
    // The next page is drawn from where the page's own walk stopped.
    viewer::NextPageStep(v->View());
    // 17 * 18 = 306 lines are behind, so the next page must begin with L307. Had the copy moved
    // the reading position, another line would stand here.
    viewer::DrawPage(v->View());
    EXPECT_TRUE(viewer::PageText(t.store(), v->page).starts_with("Hosszú\nL307."));
  }
}

TEST_F(CopyFixture, CtrlCInTheViewerPutsThePageOnTheClipboard) {
  // The script holds this one key. Once it is used up, the next wait for a key ends the program
  // with ProgramExit, which is how the test gets out of the viewer.
  Open(testing::Mode::kExtended, "key Ctrl+C\n");
  std::uint16_t page = 1, link = 0;
  try {
    viewer::ViewPage(*v, String255("A.TXT"), page, link);
    // Reached only if ViewPage returns by itself, which would mean that the key was taken as a
    // command to leave.
    ADD_FAILURE() << "the viewer left the page";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 250);  // Ctrl+C was no command: the viewer still waited
  }
  EXPECT_EQ(pc().Clipboard(), MarkedPageText());
  // Away from the page a copy takes nothing.
  EXPECT_EQ(pc().CopyText(), "");
}

TEST(Copy, TheTextScreenIsCopiedAsItStands) {
  auto pc = testing::MakePc("key Ctrl+C\n");
  // A source that must not be asked: while the text screen is up, its own cells are copied, even
  // with a page text on offer.
  pc->SetCopyText([] { return std::string("a page that is not on the screen"); });
  DrawTextScreen(*pc);
  // The copy is made while ReadKey waits; with no further key in the script, the wait then ends in
  // ProgramExit.
  EXPECT_THROW(pc->ReadKey(), ProgramExit);
  const std::string text = pc->Clipboard();
  // Blanks at the end of a row are dropped, so the first row ends right after its three characters
  // and the second is empty.
  EXPECT_TRUE(text.starts_with("C:Á\n\n")) << text;
  // Blanks before a character are kept: z stands in column 79, so 79 of them come first.
  EXPECT_TRUE(text.ends_with("\n" + std::string(79, ' ') + "z\n"));
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
}

TEST(Copy, F12AndCtrlCNeverReachTheKeyboard) {
  testing::ScratchFolder folder;
  // Here the program looks the folder up in the real environment, so the variable has to be set
  // before the script's F12 is read.
  const ScopedVariable pictures("XDG_PICTURES_DIR", folder.Path().string());
  auto pc = testing::MakePc("key F12\nkey Ctrl+C\nkey x\n");
  DrawGraphicsScreen(*pc);
  // One call works through all three keys: F12 and Ctrl+C are acted on and swallowed, and x is the
  // first to be returned.
  EXPECT_EQ(pc->ReadKey(), 'x');
  int shots = 0;
  for (const auto& file : fs::directory_iterator(folder.Path())) {
    // The comparison counts as 1 or 0, so shots is the number of files with both the right
    // beginning and the right ending.
    shots += file.path().filename().string().starts_with("velmorax-") && file.path().extension() == ".png";
  }
  EXPECT_EQ(shots, 1);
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
  // Two kinds of trouble are kept apart. Half a position drops only the position, and the size 800
  // by 600 stays. A value that cannot be right, such as y=ten, or a line without "=" throws away
  // the whole file, good lines included. The binary case gives its length of 10, since the text
  // would otherwise end at the first zero byte.
  const Case cases[] = {
      {"as written", platform::FormatWindowSettings(full), full},
      {"in any order, with blanks and unknown keys",
       " fullscreen = 1\nwidth=1280\r\ntheme=dark\nheight=960\ny=40\nx=-1200\n", full},
      {"half a position", "x=10\nwidth=800\nheight=600\n", {std::nullopt, platform::WindowSize{800, 600}, false}},
      {"empty", "", {}},
      {"not a number", "x=10\ny=ten\nwidth=800\nheight=600\n", {}},
      {"a size too small", "width=10\nheight=600\n", {}},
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
  // Stands in for the environment with HOME alone, so the test writes into its scratch folder and
  // not into the user's own configuration.
  const auto lookup = [&](const char* name) -> std::optional<std::string> {
    if (std::string_view(name) == "HOME") return (folder.Path() / "home").string();
    return std::nullopt;
  };
  const std::optional<fs::path> path = platform::WindowSettingsPath(lookup);
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, folder.Path() / "home" / ".config" / "velmorax" / "window.cfg");
  // A missing file is no error: it reads as the settings of a first start, with no position and no
  // size.
  EXPECT_TRUE(platform::ReadWindowSettings(*path) == platform::WindowSettings{});  // none yet

  const platform::WindowSettings left{platform::WindowPosition{100, 50}, platform::WindowSize{1920, 1440}, false};
  ASSERT_TRUE(platform::WriteWindowSettings(*path, left));
  ASSERT_TRUE(platform::WriteWindowSettings(*path, left));  // replacing works as well
  EXPECT_TRUE(platform::ReadWindowSettings(*path) == left);
  // After two writes the folder must hold window.cfg and nothing else.
  EXPECT_EQ(std::distance(fs::directory_iterator(path->parent_path()), fs::directory_iterator{}), 1)
      << "a temporary file stayed behind";

  // A folder that cannot be made is reported, and the magazine goes on.
  WriteText(folder.Path() / "blocked", "a file where the folder should be");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(platform::WriteWindowSettings(folder.Path() / "blocked" / "velmorax" / "window.cfg", left));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("blocked"), std::string::npos);

  // HOME is still answered through lookup, so this shows that XDG_CONFIG_HOME is preferred when
  // both are set, and that .config is then not added.
  const auto configHome = [&](const char* name) -> std::optional<std::string> {
    if (std::string_view(name) == "XDG_CONFIG_HOME") return (folder.Path() / "cfg").string();
    return lookup(name);
  };
  EXPECT_EQ(platform::WindowSettingsPath(configHome), folder.Path() / "cfg" / "velmorax" / "window.cfg");
  // With neither variable set there is no path at all, rather than one relative to the current
  // folder.
  EXPECT_EQ(platform::WindowSettingsPath([](const char*) { return std::optional<std::string>(); }), std::nullopt);
}

TEST(WindowSettings, WhereTheWindowOpens) {
  using platform::WindowPosition;
  using platform::WindowRect;
  using platform::WindowSize;
  // The second display lies to the right of the first, so its left edge is at x = 1920 and a
  // window at 2000 is on it.
  const std::vector<WindowRect> twoDisplays = {{0, 0, 1920, 1080}, {1920, 0, 2560, 1440}};
  const std::vector<WindowRect> laptopOnly = {{0, 0, 1920, 1080}};
  // The size used when none is remembered and no scale is set.
  const WindowSize fitted{1280, 960};
  struct Case {
    const char* what;
    platform::WindowSettings remembered;
    // 0 means no scale was asked for; otherwise the size is that many times 640 by 480, so 2 gives
    // 1280 by 960.
    int scale;
    std::vector<WindowRect> displays;
    WindowSize size;
    std::optional<WindowPosition> position;
    bool fullScreen;
  };
  // A position is kept only if enough of the window can be seen: at x = -300 a window 640 wide
  // still shows 340 columns, at x = 1900 on a display 1920 wide only 20. A dropped position leaves
  // the size alone, and a set scale replaces the size but keeps the position.
  const Case cases[] = {
      {"nothing remembered", {}, 0, twoDisplays, fitted, std::nullopt, false},
      {"on the second display",
       {WindowPosition{2000, 100}, WindowSize{1920, 1440}, true},
       0,
       twoDisplays,
       {1920, 1440},
       WindowPosition{2000, 100},
       true},
      {"the second display is gone",
       {WindowPosition{2000, 100}, WindowSize{1920, 1440}, false},
       0,
       laptopOnly,
       {1920, 1440},
       std::nullopt,
       false},
      {"hanging a little off the left edge",
       {WindowPosition{-300, 20}, WindowSize{640, 480}, false},
       0,
       laptopOnly,
       {640, 480},
       WindowPosition{-300, 20},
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
    const platform::WindowPlacement place = platform::PlaceWindow(c.remembered, c.scale, fitted, c.displays);
    EXPECT_EQ(place.size, c.size);
    EXPECT_EQ(place.position, c.position);
    EXPECT_EQ(place.fullScreen, c.fullScreen);
  }
}

// --- the three in a real window

using testing::Background;
using testing::OnPath;
using testing::Output;

// Ten seconds: a busy machine running the whole suite at once is slow to start a window.
template <typename Done>
bool WaitUntil(Done done) {
  for (int i = 0; i < 200; ++i) {
    // Asked before the first sleep, so a condition that already holds costs no waiting. The time
    // done itself takes comes on top of the sleeps.
    if (done()) return true;
    ::usleep(50'000);
  }
  return false;
}

TEST(DesktopWindow, TheThreeInARealWindow) {
  // The reader is built beside the tests, with its issue.
  const fs::path built = fs::read_symlink("/proc/self/exe").parent_path();
  const fs::path reader = built / "velmorax";
  // Without the reader, its issue or the tools below, the test is skipped, not failed, so the
  // suite also runs where there is no desktop.
  if (!fs::exists(reader) || !fs::exists(built / "issue" / "VELMORAX.DAT")) GTEST_SKIP() << "no reader built";
  for (const char* tool : {"Xvfb", "xdotool"}) {
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  testing::ScratchFolder folder;
  for (const auto& file : fs::directory_iterator(built / "issue")) {
    // The reader runs in a copy of the issue. VELMORAX.CFG stays behind, so settings from an
    // earlier run cannot change this one.
    if (file.path().filename() != "VELMORAX.CFG") fs::copy(file.path(), folder.Path());
  }
  const fs::path pictures = folder.Path() / "pictures";
  const fs::path settings = folder.Path() / "config" / "velmorax" / "window.cfg";
  fs::create_directories(pictures);
  // Left on a display that is no longer there.
  WriteText(settings, "x=5000\ny=40\nwidth=800\nheight=600\nfullscreen=0\n");

  int display = 170;
  // A display number counts as taken if either its socket or its lock file exists. The search ends
  // at 200 in any case.
  while (display < 200 && (fs::exists("/tmp/.X11-unix/X" + std::to_string(display)) ||
                           fs::exists("/tmp/.X" + std::to_string(display) + "-lock"))) {
    ++display;
  }
  const std::string screen = ":" + std::to_string(display);
  // Declared before the magazine and so destroyed after it: the display outlives the program
  // drawing on it.
  Background xvfb({"Xvfb", screen, "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {}, folder.Path());
  const fs::path socket = "/tmp/.X11-unix/X" + std::to_string(display);
  // The wait ends early if the server dies. Running is asked once more afterwards, because a
  // server that has ended must lead to a skip even if a socket is there.
  if (!WaitUntil([&] { return !xvfb.Running() || fs::exists(socket); }) || !xvfb.Running()) {
    GTEST_SKIP() << "no X server could be started";
  }
  const std::string x = "DISPLAY=" + screen + " xdotool ";

  Background magazine(
      {reader.string(), "nosound"},
      {"DISPLAY=" + screen, "VELMORAX_VIDEO=sdl", "VELMORAX_AUDIO=none",
       "XDG_CONFIG_HOME=" + (folder.Path() / "config").string(), "XDG_PICTURES_DIR=" + pictures.string(),
       // The window system's libraries keep what they allocate until the process ends.
       "ASAN_OPTIONS=detect_leaks=0"},
      folder.Path());
  std::string window;
  // Tries until the window can be found by its title, or the reader has ended and waiting is
  // pointless. Only the first line of the answer is used, as the search may list several windows.
  WaitUntil([&] {
    window = Output(x + "search --name '^Velmorax$' 2>/dev/null");
    window = window.substr(0, window.find('\n'));
    return !window.empty() || !magazine.Running();
  });
  ASSERT_FALSE(window.empty()) << (magazine.Running() ? "no window appeared" : "the reader ended at the start");
  // The remembered size, centred on the one display there is.
  const std::string geometry = Output(x + "getwindowgeometry " + window);
  // Centred on 1024 by 768: (1024 - 800) / 2 = 112 and (768 - 600) / 2 = 84. The remembered x of
  // 5000 lies off this display and is not used.
  EXPECT_NE(geometry.find("Position: 112,84"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("Geometry: 800x600"), std::string::npos) << geometry;
  // No window manager runs on this display to give the window the focus, and the keys sent below
  // go to whichever window has it.
  std::system((x + "windowfocus " + window + " 2>/dev/null").c_str());

  std::system((x + "key F12").c_str());
  // The picture counts once it reads whole.
  std::optional<Frame> png;
  // A file may show up before it is completely written. ReadIndexedPng then gives nullopt, and the
  // next round tries again.
  WaitUntil([&] {
    for (const auto& file : fs::directory_iterator(pictures)) png = ReadIndexedPng(file.path());
    return png.has_value();
  });
  ASSERT_TRUE(png) << "F12 saved no picture";
  // The picture has the size of the magazine's own screen, not the 800 by 600 of the window it is
  // stretched into.
  EXPECT_EQ(png->width, 640);
  EXPECT_EQ(png->height, 480);

  std::system((x + "key ctrl+c").c_str());
  ::usleep(300'000);
  EXPECT_TRUE(magazine.Running()) << "Ctrl+C stopped the magazine";

  std::system((x + "windowmove " + window + " 30 20").c_str());
  ::usleep(300'000);
  // The settings are read only after the program has ended in good order, so the move made just
  // before is expected in the file.
  EXPECT_EQ(magazine.Stop(), 0);
  const platform::WindowSettings left = platform::ReadWindowSettings(settings);
  // The file began with 5000, 40, so finding 30, 20 proves that it was written anew with the place
  // the window was moved to.
  EXPECT_EQ(left.position, (platform::WindowPosition{30, 20}));
  EXPECT_EQ(left.size, (platform::WindowSize{800, 600}));
  EXPECT_FALSE(left.fullScreen);
}

}  // namespace
}  // namespace vmx
