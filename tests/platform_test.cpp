#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "common/program_exit.h"
#include "platform/dos_file.h"
#include "platform/frame.h"
#include "platform/headless/script.h"
#include "platform/settings.h"
#include "platform/window_settings.h"
#include "tests/support/test_support.h"

namespace vmx::platform {
namespace {

std::map<std::string, std::string> gEnvironment;
std::optional<std::string> Lookup(const char* name) {
  auto it = gEnvironment.find(name);
  if (it == gEnvironment.end()) return std::nullopt;
  return it->second;
}

TEST(Settings, EnvironmentValues) {
  struct Case {
    std::map<std::string, std::string> env;
    bool ok;
    void (*check)(const Settings&);
  };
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
  };
  for (const Case& c : cases) {
    gEnvironment = c.env;
    const SettingsResult r = SettingsFromLookup(&Lookup);
    EXPECT_EQ(r.error.empty(), c.ok) << r.error;
    if (c.check) c.check(r.settings);
  }
}

TEST(Script, CommandsBecomeEvents) {
  const auto events =
      ParseScript("# a comment\n\nkey Esc\nkey á\ntype Ő!\nmove 10 20\nclick right\nwait 500\nshot menu\nkey Alt+0\n");
  ASSERT_EQ(events.size(), 10u);
  EXPECT_EQ(std::get<ScriptKey>(events[0].event).key, CharacterKey(27, 0x01));
  EXPECT_EQ(std::get<ScriptKey>(events[1].event).key, CharacterKey(0xA0));
  EXPECT_EQ(std::get<ScriptKey>(events[2].event).key, CharacterKey(0xA7));
  EXPECT_EQ(std::get<ScriptKey>(events[3].event).key, CharacterKey('!'));
  EXPECT_EQ(std::get<ScriptMove>(events[4].event).y, 20);
  EXPECT_TRUE(std::get<ScriptButton>(events[5].event).down);
  EXPECT_FALSE(std::get<ScriptButton>(events[6].event).down);
  EXPECT_EQ(std::get<ScriptWait>(events[7].event).ms, 500u);
  EXPECT_EQ(std::get<ScriptShot>(events[8].event).name, "menu");
  EXPECT_EQ(std::get<ScriptKey>(events[9].event).key, ExtendedKey(0x81));
  EXPECT_EQ(events[0].line, 3);
}

TEST(Script, BadLinesNameTheirLine) {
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
      ADD_FAILURE() << text;
    } catch (const ScriptError& e) {
      EXPECT_EQ(e.line, line) << text;
    }
  }
}

TEST(Keyboard, ExtendedKeysArriveAsZeroThenScanCode) {
  auto pc = testing::MakePc("key F2\nkey a\n");
  EXPECT_EQ(pc->ReadKey(), 0);
  EXPECT_EQ(pc->ReadKey(), 0x3C);
  EXPECT_EQ(pc->ReadKey(), 'a');
}

TEST(Keyboard, TheBiosBufferHoldsFifteenKeys) {
  auto pc = testing::MakePc();
  for (int i = 0; i < 20; ++i) pc->PressKey(CharacterKey(static_cast<std::uint8_t>('a' + i)));
  int held = 0;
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
  EXPECT_EQ(pc->ReadKey(), 'x');
}

TEST(HeadlessInput, AClickIsReleasedOnALaterPoll) {
  auto pc = testing::MakePc("move 30 40\nclick left\n");
  pc->MouseReset();
  int polls = 0;
  while ((pc->MouseButtons().buttons & 1) == 0) ++polls;
  EXPECT_LT(polls, 20);
  EXPECT_EQ(pc->MousePosition().x, 30);
  while ((pc->MouseButtons().buttons & 1) != 0) ++polls;
  EXPECT_LT(polls, 40);
}

TEST(HeadlessInput, TheRunEndsWhenTheScriptRunsOut) {
  auto pc = testing::MakePc("wait 100\n");
  try {
    pc->ReadKey();
    FAIL();
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 250);
  }
  EXPECT_EQ(pc->NowMs(), 100u);
}

TEST(Mouse, PositionsStayInTheRangeTheProgramSet) {
  auto pc = testing::MakePc("move 700 0\n");
  pc->MouseReset();
  pc->MouseSetHorizontalRange(1, 620);
  pc->MouseSetVerticalRange(1, 460);
  for (int i = 0; i < 8; ++i) pc->MouseButtons();
  EXPECT_EQ(pc->MousePosition().x, 620);
  EXPECT_EQ(pc->MousePosition().y, 1);
}

TEST(Mouse, WithoutADriverNothingAnswers) {
  Settings settings;
  settings.mousePresent = false;
  auto pc = testing::MakePc("press left\n", settings);
  EXPECT_EQ(pc->MouseReset(), 0);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(pc->MouseButtons().buttons, 0);
}

TEST(Dac, PortsTakeAnIndexThenThreeComponents) {
  auto pc = testing::MakePc();
  pc->OutPort(0x3C8, 254);
  for (int v : {10, 20, 30, 40, 50, 255}) pc->OutPort(0x3C9, static_cast<std::uint8_t>(v));
  EXPECT_EQ(pc->Dac()[254], (Rgb6{10, 20, 30}));
  EXPECT_EQ(pc->Dac()[255], (Rgb6{40, 50, 63}));
}

TEST(VideoWindow, AccessesLandAtBankTimes64KPlusPosition) {
  auto pc = testing::MakePc();
  pc->VbeSetMode(kVesaMode640x480);
  pc->VbeSetWindow(4);
  pc->WindowWrite(45056, 7);  // byte 307200: one row past the screen
  EXPECT_EQ(pc->VideoMemory()[4 * 65536 + 45056], 7);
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
  ASSERT_EQ(xms.Allocate(2, handle), 1);
  EXPECT_EQ(xms.QueryFree().largestKb, 65533);
  const FarPtr buffer = *pc->Memory().Allocate(16);
  XmsMoveRecord odd{3, 0, buffer.AsMoveOffset(), handle, 0};
  EXPECT_EQ(xms.Move(odd), 0);
  XmsMoveRecord past{4, 0, buffer.AsMoveOffset(), handle, 2046};
  EXPECT_EQ(xms.Move(past), 0);
  XmsMoveRecord fits{4, 0, buffer.AsMoveOffset(), handle, 2044};
  EXPECT_EQ(xms.Move(fits), 1);
  std::uint16_t tooBig = 0;
  EXPECT_EQ(xms.Allocate(65534, tooBig), 0);
  EXPECT_EQ(xms.Free(handle), 1);
  EXPECT_EQ(xms.Free(handle), 0);
}

TEST(Shots, TextModeWritesAPictureAndTheCharacters) {
  testing::ScratchFolder folder;
  auto pc = testing::MakePc();
  pc->BiosSetVideoMode(kBiosTextMode);
  const std::uint8_t hello[] = {'H', 0x82, 'l', 'l', 'o'};
  pc->ConsoleWrite(hello);
  WriteShot(*pc, folder.Path().string(), "text");
  std::ifstream text(folder.Path() / "text.txt");
  std::string first;
  std::getline(text, first);
  EXPECT_EQ(first, "Héllo" + std::string(75, ' '));
  EXPECT_GT(std::filesystem::file_size(folder.Path() / "text.png"), 100u);
}

TEST(ConventionalMemory, BlocksComeFromTheFreeMemory) {
  ConventionalMemory memory(50000);
  EXPECT_EQ(memory.LargestFreeBlock(), 50000u);
  ASSERT_TRUE(memory.Allocate(30000));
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
  out.Close();
  EXPECT_EQ(testing::ReadFile("BYTES.BIN"), bytes);
  std::optional<DosFile> in = DosFile::Open("BYTES.BIN", DosFile::Access::kRead);
  ASSERT_TRUE(in);
  EXPECT_EQ(in->Size(), bytes.size());
  std::vector<std::uint8_t> back(bytes.size() + 4);
  EXPECT_EQ(in->Read(back), bytes.size());
  back.resize(bytes.size());
  EXPECT_EQ(back, bytes);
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
  gEnvironment.clear();
}

}  // namespace
}  // namespace vmx::platform
