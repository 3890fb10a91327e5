/*
 * Checks the magazine's music from the sound set-up screen to the mixed samples. Most tests feed a
 * script of keys to a headless platform, let the program run to its end, and then compare the
 * kit's logged calls, the files left in the current folder, the console text or a WAV recording
 * with what the keys should have caused. Log times are milliseconds of the run and convert
 * directly to frame positions in the WAV, so a recording can be compared sample by sample with a
 * tune mixed separately. Whether SOUND.CFG exists decides how a run begins, so a test must either
 * write it first or answer the set-up screen in its script. The last tests call the settings
 * reader, the module loader and the gain ramp directly.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>

#include "common/code_page.h"
#include "driver/console.h"
#include "platform/sound/mixer.h"
#include "platform/sound/module_format.h"
#include "platform/sound/sound_kit.h"
#include "platform/whole_file.h"
#include "tests/support/test_support.h"
#include "tools/modmaker/module.h"

namespace vmx::music {
namespace {

namespace fs = std::filesystem;
using platform::sound::SettingsFileImage;
using platform::sound::SoundKit;
using testing::ReadFile;
using testing::WriteFile;

const fs::path kTunes = VELMORAX_TUNES;
// FrameAt, Reference and the ramp lengths all count in this rate, and ReadWav insists on it in the
// header. It has to stay equal to the rate of the default settings.
constexpr int kRate = 44100;

using testing::Repeat;

// The kit's calls of a run, without the clock.
using Calls = std::vector<std::string>;
Calls Join(std::initializer_list<Calls> parts) {
  Calls all;
  for (const Calls& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
// Lists the levels from `from` down to 1 and never 0: after level 1 the tune is stopped instead.
// Fade(64) gives 64 calls, and Fade(0) gives none.
Calls Fade(int from) {
  Calls c;
  for (int v = from; v >= 1; --v) c.push_back("volume " + std::to_string(v));
  return c;
}
Calls Starts(const std::string& tune) { return {"start", "load " + tune, "play"}; }
// The order matters, because whole call sequences are compared: the tune is stopped and freed
// before the output is closed. A change of tune goes through all three as well, followed by a new
// "start".
const Calls kStops = {"stop", "free", "close"};

// Multiplies before dividing and drops the fraction: 15 ms is 661.5 frames and gives 661. Spans of
// whole seconds stay exact wherever they begin, so 2000 ms is always 88200 frames, but the lengths
// of 15 ms steps must be taken as differences of two positions.
std::int64_t FrameAt(std::uint64_t ms) { return static_cast<std::int64_t>(ms * kRate / 1000); }

struct Wav {
  std::vector<std::int16_t> samples;  // interleaved stereo
  std::int64_t Frames() const { return static_cast<std::int64_t>(samples.size() / 2); }
};

// The caller must make sure that four bytes exist from `at` on. The top byte is widened to
// unsigned before the shift, since as a plain int a value of 0x80 or more would run into the sign
// bit.
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}

Wav ReadWav(const fs::path& path) {
  const std::vector<std::uint8_t> b = ReadFile(path);
  Wav wav;
  EXPECT_GE(b.size(), 44u);
  // EXPECT_GE records a short file but does not leave the function, so this return is what keeps
  // the header reads below inside the buffer. The caller then gets a Wav with no frames.
  if (b.size() < 44) return wav;
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  // A RIFF size leaves out the tag and the size field itself, hence 8 less than the file. The data
  // size further down leaves out the whole 44-byte header in the same way.
  EXPECT_EQ(Le32(b, 4), b.size() - 8);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(Le32(b, 24), 44100u);
  EXPECT_EQ(b[22], 2);   // channels
  EXPECT_EQ(b[34], 16);  // bits
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  EXPECT_EQ(Le32(b, 40), b.size() - 44);
  wav.samples.resize((b.size() - 44) / 2);
  // Copies the bytes as they are, which relies on a little-endian host, since WAV samples are
  // stored low byte first.
  std::memcpy(wav.samples.data(), b.data() + 44, wav.samples.size() * 2);
  return wav;
}

// A tune from its beginning, as libxmp mixes it at full level.
std::vector<std::int16_t> Reference(const std::string& tune, std::int64_t frames) {
  std::string reason;
  auto module = platform::sound::Module::Load(ReadFile(kTunes / tune), &reason);
  EXPECT_TRUE(module) << reason;
  std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2);
  // A tune that does not load or start yields silence of the full length, so callers can still
  // index every frame they asked for.
  if (!module || !module->Start(kRate)) return out;
  module->Render(out);
  return out;
}

// How many frames of wav[from, to) differ from reference[from - offset] scaled to `level`.
std::int64_t Mismatches(const Wav& wav, const std::vector<std::int16_t>& reference, std::int64_t from, std::int64_t to,
                        std::int64_t offset, int level) {
  std::int64_t bad = 0;
  for (std::int64_t f = from; f < to; ++f) {
    for (std::int64_t c = 0; c < 2; ++c) {
      // Halves are rounded away from zero, as the mixer's output must be: at level 32 a reference
      // sample of 101 gives 50.5 and is expected as 51, and -101 as -51. A truncating mixer would
      // be counted as wrong.
      const double want = std::round(reference[static_cast<std::size_t>((f - offset) * 2 + c)] * (level / 64.0));
      if (wav.samples[static_cast<std::size_t>(f * 2 + c)] != static_cast<std::int16_t>(want)) ++bad;
    }
  }
  return bad;
}

// Takes frames, not samples, and averages over both channels together. An empty range divides by 1
// instead of 0 and gives 0.
double Rms(const Wav& wav, std::int64_t from, std::int64_t to) {
  double sum = 0;
  for (std::int64_t i = from * 2; i < to * 2; ++i) sum += double(wav.samples[i]) * wav.samples[i];
  return std::sqrt(sum / double(std::max<std::int64_t>(1, (to - from) * 2)));
}

// A small issue with what the driver opens by name; the two tunes beside it.
struct MusicFixture : ::testing::Test {
  testing::ScratchFolder folder;
  driver::ArchiveSettings archive;

  void SetUp() override {
    archive = testing::WriteArchive({testing::Page(archive::kMenuPage, "Főmenü\nElső sor\n"),
                                     testing::Raw(archive::kTitlePicture, {}), testing::Raw(archive::kBackground, {}),
                                     testing::Page(archive::kSearchPage, "Keresés\nmég semmi\n")});
  }
  // A failed ASSERT here leaves only this helper, not the test that called it. Existing copies are
  // overwritten, so tests may call it again for each case.
  void CopyTunes(std::initializer_list<const char*> tunes = {archive::kFirstTune, archive::kSecondTune}) {
    for (const char* tune : tunes) {
      ASSERT_TRUE(fs::exists(kTunes / tune)) << kTunes / tune << " is made by the build";
      fs::copy_file(kTunes / tune, tune, fs::copy_options::overwrite_existing);
    }
  }
  // A run after the sound was set up once, with the default output.
  void Configured() { WriteFile("SOUND.CFG", SettingsFileImage({})); }

  struct Run {
    int code = -1;
    std::string console;
    std::vector<SoundKit::LoggedCall> log;
    Calls Sequence() const {
      Calls c;
      for (const auto& l : log) c.push_back(l.call);
      return c;
    }
    // Searches from the end because calls repeat in a run: "volume 64" is logged when a tune
    // starts and again as the first step of the exit fade, and the later one is wanted. A call
    // that was never made fails the test and returns 0.
    std::uint64_t LastAt(const std::string& call) const {
      for (auto it = log.rbegin(); it != log.rend(); ++it) {
        if (it->call == call) return it->ms;
      }
      ADD_FAILURE() << "no " << call;
      return 0;
    }
  };
  // Runs the whole program once on a fresh platform. Naming a WAV file replaces the usual test
  // platform with a headless one that records its sound there; the folder's files carry over from
  // one run to the next, which the tests use to play first and later starts.
  Run RunWith(const std::string& script, std::vector<std::string> arguments = {}, const std::string& wav = {}) {
    std::unique_ptr<platform::Platform> pc;
    if (wav.empty()) {
      pc = testing::MakePc(script);
    } else {
      platform::Settings settings;
      settings.video = platform::VideoBackend::kHeadless;
      settings.audio = platform::AudioOutput::kWav;
      settings.wavPath = wav;
      pc = std::make_unique<platform::Platform>(
          settings, std::make_unique<platform::HeadlessBackend>(platform::ParseScript(script), fs::current_path()));
    }
    // The log has to be switched on before the program runs, or the calls of its start-up would be
    // lacking.
    platform::sound::Kit(*pc).KeepLog();
    Run run;
    run.console = testing::CapturedStdout([&] { run.code = testing::RunToEnd(*pc, arguments, archive); });
    // The log is copied out while the platform still exists, because the kit is reached through it
    // and the reset below ends it.
    run.log = platform::sound::Kit(*pc).Log();
    pc.reset();  // the WAV file is finished as the platform goes
    return run;
  }
  // A shot leaves a .txt file when it is taken in text mode. Tests therefore also use the mere
  // existence of that file to tell the set-up screen from the title picture.
  std::string Text(const std::string& shot) {
    const std::vector<std::uint8_t> b = ReadFile(shot + ".txt");
    return {b.begin(), b.end()};
  }
};

std::string Banner() { return CodePageToUtf8(driver::BannerText()); }

// The title waits for a key; Esc asks to leave; i confirms.
constexpr const char* kLeave = "key Enter\nkey Esc\nkey i\n";

TEST_F(MusicFixture, TheFirstRunAsksForTheSoundSettingsAndTheNextDoesNot) {
  struct Case {
    const char* what;
    std::string answers;
    std::vector<std::uint8_t> saved;
  };
  const std::string enter = "key Enter\n";
  const Case cases[] = {
      {"the defaults",
       Repeat(enter, 6),
       {0xFF, 0xFF, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x44, 0xAC, 0x0A, 0x00}},
      {"48 kHz, 8-bit mono",
       Repeat(enter, 4) + "key Down\nkey Enter\nkey End\nkey Enter\n",
       {0xFF, 0xFF, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0xBB, 0x05, 0x00}},
      {"no sound",
       "key Down\n" + Repeat(enter, 6),
       {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x44, 0xAC, 0x0A, 0x00}},
      // A touch screen has taps for keys: on the second choice (row 15), then
      // on the help line's "Enter Accept" for each step after it.
      {"no sound, tapped",
       "move 200 297\nclick left\n" + Repeat("move 160 470\nclick left\n", 5),
       {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x44, 0xAC, 0x0A, 0x00}},
  };
  // Each case begins without either file: no SOUND.CFG makes it a first run, and a VELMORAX.CFG
  // found afterwards can only come from this run's normal end.
  for (const Case& c : cases) {
    fs::remove("SOUND.CFG");
    fs::remove("VELMORAX.CFG");
    // The shot comes before the answers, so it shows the set-up screen as it first appears. The
    // keys of kLeave are read only once all six steps are done.
    const Run first = RunWith("shot setup\n" + c.answers + kLeave);
    EXPECT_EQ(first.code, 0) << c.what;
    EXPECT_EQ(ReadFile("SOUND.CFG"), c.saved) << c.what;
    EXPECT_TRUE(fs::exists("VELMORAX.CFG")) << c.what << ": the magazine ran to its normal end";
    // Shown in text mode before any graphics, with the outputs a headless PC has.
    const std::string screen = Text("setup");
    for (const char* line : {"MIDAS Sound System v0.40a configuration", "Default output", "No sound"}) {
      EXPECT_NE(screen.find(line), std::string::npos) << c.what << ": " << line << "\n" << screen;
    }

    // The file is there now: the first wait is the title picture.
    fs::remove("VELMORAX.CFG");
    fs::remove("again.txt");
    const Run next = RunWith(std::string("shot again\n") + kLeave);
    EXPECT_EQ(next.code, 0) << c.what;
    EXPECT_FALSE(fs::exists("again.txt")) << c.what << ": the first wait was in text mode";
    EXPECT_TRUE(fs::exists("VELMORAX.CFG")) << c.what;
    EXPECT_EQ(ReadFile("SOUND.CFG"), c.saved) << c.what;
  }
}

TEST_F(MusicFixture, CancellingTheSettingsEndsTheProgram) {
  CopyTunes();
  // Esc, or a tap on the help line's "Esc Cancel", at the first step and the last.
  for (const std::string cancel : {"key Esc\n", "move 280 470\nclick left\n"}) {
    // Gives just the steps 1 and 6. At step 6 five answers have already been accepted, and
    // cancelling must still save nothing.
    for (int step = 1; step <= 6; step += 5) {
      const Run run = RunWith(Repeat("key Enter\n", step - 1) + cancel + kLeave);
      EXPECT_EQ(run.code, 0) << step << cancel;
      EXPECT_EQ(run.console, Banner() + "\n\n  cONFIGURATION aBORTED.... \n") << step << cancel;
      EXPECT_FALSE(fs::exists("SOUND.CFG")) << step << cancel;
      EXPECT_FALSE(fs::exists("VELMORAX.CFG")) << step << cancel;
      EXPECT_TRUE(run.log.empty()) << step << cancel;
    }
  }
}

// What the kit is asked to do, from start-up to shut-down, for keys pressed on the menu.
TEST_F(MusicFixture, TheTunesAndTheVolumeFollowTheKeys) {
  struct Case {
    const char* what;
    std::initializer_list<const char*> tunes;
    std::vector<std::string> arguments;
    std::string keys;
    Calls calls;
  };
  const Calls fullAfterStart = {"volume 64"};
  Calls downToZero;
  // Has 64 entries, from 63 to 0. The case that presses "-" 65 times therefore gets one more
  // "volume 0", and its list has no fade, because a fade from 0 has no steps.
  for (int v = 63; v >= 0; --v) downToZero.push_back("volume " + std::to_string(v));
  const Case cases[] = {
      {"NOSOUND touches nothing",
       {archive::kFirstTune, archive::kSecondTune},
       {"nosound"},
       "key F5\nkey F6\nkey +\nkey -\n",
       {}},
      {"the first tune missing, F6 starts the second",
       {archive::kSecondTune},
       {},
       "key F6\n",
       Join({Starts(archive::kSecondTune), fullAfterStart, Fade(64), kStops})},
      {"F6 with the second missing leaves silence",
       {archive::kFirstTune},
       {},
       "key F6\n",
       Join({Starts(archive::kFirstTune), fullAfterStart, kStops})},
      {"F5 restarts the first tune",
       {archive::kFirstTune, archive::kSecondTune},
       {},
       "key F5\n",
       Join({Starts(archive::kFirstTune), fullAfterStart, kStops, Starts(archive::kFirstTune), fullAfterStart, Fade(64),
             kStops})},
      {"+ at 64 sets 64 again",
       {archive::kFirstTune},
       {},
       "key +\n",
       Join({Starts(archive::kFirstTune), fullAfterStart, {"volume 64"}, Fade(64), kStops})},
      {"- at 0 sets 0 again, and there is no fade",
       {archive::kFirstTune},
       {},
       Repeat("key -\n", 65),
       Join({Starts(archive::kFirstTune), fullAfterStart, downToZero, {"volume 0"}, kStops})},
      {"a switch keeps the volume",
       {archive::kFirstTune, archive::kSecondTune},
       {},
       "key -\nkey -\nkey F6\n",
       Join({Starts(archive::kFirstTune),
             fullAfterStart,
             {"volume 63", "volume 62"},
             kStops,
             Starts(archive::kSecondTune),
             {"volume 62"},
             Fade(62),
             kStops})},
  };
  for (const Case& c : cases) {
    // Both tunes are removed first, so that a tune copied for an earlier case cannot stand in for
    // one that this case wants missing.
    for (const char* tune : {archive::kFirstTune, archive::kSecondTune}) fs::remove(tune);
    CopyTunes(c.tunes);
    // The case with an argument runs without a settings file on purpose: with "nosound" the
    // program must neither ask for the settings nor write them, which is checked after the run.
    if (c.arguments.empty())
      Configured();
    else
      fs::remove("SOUND.CFG");
    const Run run = RunWith("key Enter\n" + c.keys + "key Esc\nkey i\n", c.arguments);
    EXPECT_EQ(run.code, 0) << c.what;
    // Compares the complete sequence, so a superfluous call fails as surely as a lacking or
    // misplaced one.
    EXPECT_EQ(run.Sequence(), c.calls) << c.what;
    if (!c.arguments.empty()) {
      EXPECT_FALSE(fs::exists("SOUND.CFG")) << c.what;
    }
  }
}

// A host without sound: it names no output, and opening one fails.
class NoOutputSink : public platform::sound::AudioSink {
 public:
  // Keeps a reference to the caller's counter, so the count can be read from outside after the
  // sink has been handed over. The counter must outlive the sink.
  explicit NoOutputSink(int& opens) : opens_(opens) {}
  // This answer is what puts "No sound" ahead of "Default output" on the set-up screen.
  bool DefaultOpens() override { return false; }
  int Open(const platform::sound::DeviceRequest&, platform::sound::FrameSource&, std::string* reason) override {
    ++opens_;
    *reason = "no device here";
    return 0;
  }
  bool Close(std::string*) override { return true; }

 private:
  int& opens_;
};

// What a run on that host prints on standard error, and how often it tried the output.
struct SilentRun {
  int code = -1;
  std::string errors;
  int opens = 0;
  Calls calls;
};
SilentRun RunOnASilentHost(const std::string& script, const driver::ArchiveSettings& archive) {
  // Declared before the platform and so destroyed after it, since the sink inside the platform
  // refers to run.opens.
  SilentRun run;
  auto backend = std::make_unique<platform::HeadlessBackend>(platform::ParseScript(script), fs::current_path());
  backend->AttachAudioSink(std::make_unique<NoOutputSink>(run.opens));
  platform::Settings settings;
  settings.video = platform::VideoBackend::kHeadless;
  platform::Platform pc(settings, std::move(backend));
  platform::sound::Kit(pc).KeepLog();
  std::ostringstream errors;
  // Standard error is redirected only around the run. The old buffer must be put back before
  // `errors` goes out of scope, or std::cerr would be left writing to a destroyed stream.
  std::streambuf* before = std::cerr.rdbuf(errors.rdbuf());
  testing::CapturedStdout([&] { run.code = testing::RunToEnd(pc, {}, archive); });
  std::cerr.rdbuf(before);
  run.errors = errors.str();
  for (const auto& l : platform::sound::Kit(pc).Log()) run.calls.push_back(l.call);
  return run;
}

TEST_F(MusicFixture, WithoutASoundOutputTheMagazineReadsOnInSilence) {
  CopyTunes();
  const std::string noOutput = "velmorax: no sound output (no device here); reading on without music\n";
  // The first run offers "No sound" first, with the bar on it; Enter takes it.
  const SilentRun first = RunOnASilentHost("shot setup\n" + Repeat("key Enter\n", 6) + kLeave, archive);
  EXPECT_EQ(first.code, 0);
  const std::string screen = Text("setup");
  EXPECT_LT(screen.find("No sound"), screen.find("Default output")) << screen;
  const auto noSound = SettingsFileImage({0, platform::sound::kCardNone, 0xFFFF, 0xFFFF, 0xFFFF, 44100, 10});
  EXPECT_EQ(ReadFile("SOUND.CFG"), std::vector<std::uint8_t>(noSound.begin(), noSound.end()));
  // Choosing "No sound" must not even attempt to open the output, so the counter stays at 0 and no
  // message appears.
  EXPECT_EQ(first.opens, 0);
  EXPECT_EQ(first.errors, "");

  // The saved choice holds: no set-up screen, and the output is never tried.
  fs::remove("setup.txt");
  const SilentRun again = RunOnASilentHost("shot setup\n" + std::string(kLeave), archive);
  EXPECT_EQ(again.code, 0);
  EXPECT_FALSE(fs::exists("setup.txt")) << "the first wait was in text mode";
  EXPECT_EQ(again.opens, 0);
  EXPECT_EQ(again.errors, "");

  // A saved default output that does not open: said once, then F5 and F6 try again.
  Configured();
  const SilentRun tried = RunOnASilentHost("key Enter\nkey F5\nkey F6\nkey Esc\nkey i\n", archive);
  EXPECT_EQ(tried.code, 0);
  // One attempt at the start and one each for F5 and F6. The message is expected just once for all
  // three, and no "load" follows a "start" whose output did not open.
  EXPECT_EQ(tried.opens, 3);
  EXPECT_EQ(tried.errors, noOutput);
  EXPECT_EQ(tried.calls, (Calls{"start", "start", "start"}));
  EXPECT_TRUE(fs::exists("VELMORAX.CFG")) << "the magazine ran to its normal end";
}

TEST(SoundSettings, AFileIsReadBackAndWhatCannotBeUsedGivesWayToTheDefaults) {
  using platform::sound::KitSettings;
  const KitSettings defaults;
  const KitSettings second{2, platform::sound::kCardHostOutput, 0xFFFF, 0xFFFF, 0xFFFF, 22050, 5};
  const KitSettings none{0, platform::sound::kCardNone, 0xFFFF, 0xFFFF, 0xFFFF, 44100, 10};
  // Takes the settings by value, so the constants above stay as they are and each case differs
  // from them only in the four fields given.
  auto changed = [](KitSettings k, std::int16_t device, std::uint16_t card, std::uint16_t rate, std::uint16_t mode) {
    k.device = device;
    k.cardType = card;
    k.mixingRate = rate;
    k.outputMode = mode;
    return k;
  };
  auto image = [](const KitSettings& k) {
    const auto bytes = SettingsFileImage(k);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  };
  auto shorter = image(second), longer = image(second);
  shorter.pop_back();
  longer.push_back(0);
  constexpr std::uint16_t kHost = platform::sound::kCardHostOutput;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> file;
    KitSettings want;
    bool problem;
  };
  const Case cases[] = {
      {"the second of two outputs", image(second), second, false},
      {"no sound", image(none), none, false},
      {"the default output", image(defaults), defaults, false},
      {"an empty file", {}, defaults, true},
      {"a byte short", shorter, defaults, true},
      {"a byte long", longer, defaults, true},
      {"an output that is gone", image(changed(second, 3, kHost, 22050, 5)), changed(second, -1, kHost, 22050, 5),
       true},
      {"a device below the default", image(changed(none, -2, 0, 44100, 10)), changed(none, -1, kHost, 44100, 10), true},
      {"no mixing rate", image(changed(second, 2, kHost, 0, 5)), changed(second, 2, kHost, 44100, 5), true},
      {"two channel layouts", image(changed(second, 2, kHost, 22050, 13)), changed(second, 2, kHost, 22050, 10), true},
  };
  for (const Case& c : cases) {
    std::string problem;
    // The 2 is the number of outputs the host has, so device 2 is the last valid one and 3 falls
    // back to -1, the default. A bad field is replaced without touching the good ones: a rate of 0
    // becomes 44100 while mode 5 stays. A file of the wrong length gives up all its values.
    EXPECT_EQ(platform::sound::SettingsFromFile(c.file, 2, problem), c.want) << c.what;
    EXPECT_EQ(!problem.empty(), c.problem) << c.what << ": " << problem;
  }
}

TEST_F(MusicFixture, TheExitFadeTakesOneStepOf15MsPerVolumeStep) {
  CopyTunes();
  Configured();
  // 54 presses bring the level from 64 to 10, which leaves a fade of ten steps.
  const Run run = RunWith("key Enter\n" + Repeat("key -\n", 54) + "key Esc\nkey i\n");
  EXPECT_EQ(run.code, 0);
  const auto fadeStart =
      std::find_if(run.log.begin(), run.log.end(), [](const auto& l) { return l.call == "volume 10"; });
  ASSERT_NE(fadeStart, run.log.end());
  // The first "volume 10" is the last "-" key; the fade sets it again.
  const auto fade = std::find_if(fadeStart + 1, run.log.end(), [](const auto& l) { return l.call == "volume 10"; });
  ASSERT_NE(fade, run.log.end());
  // Ten volume steps and then "stop", "free" and "close" make 13 entries. This must be an ASSERT,
  // because the lines below index the log from `fade` on.
  ASSERT_GE(run.log.end() - fade, 13);
  for (int step = 0; step < 10; ++step) {
    EXPECT_EQ(fade[step].call, "volume " + std::to_string(10 - step));
    EXPECT_EQ(fade[step].ms, fade->ms + 15u * step);
  }
  EXPECT_EQ(fade[10].call, "stop");
  // The last level is held for its 15 ms too: "volume 1" comes at 135 ms and the stop at 150 ms.
  EXPECT_EQ(fade[10].ms, fade->ms + 150);
}

TEST_F(MusicFixture, ATuneThatIsNoModuleEndsTheProgramInTextMode) {
  // A fixed seed makes the noise the same in every run, so a failure can be repeated.
  std::mt19937 random(1997);
  // Makes n random bytes and writes the four characters of `tag` over them at tagAt, which needs n
  // to be at least tagAt + 4. A null tag leaves pure noise.
  auto noise = [&](std::size_t n, std::size_t tagAt, const char* tag) {
    std::vector<std::uint8_t> b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(random());
    if (tag != nullptr) std::memcpy(&b[tagAt], tag, 4);
    return b;
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> tune;
    std::string line;
  };
  const Case cases[] = {
      {"neither format", noise(3000, 0, nullptr), " Unknown Module Format Error!"},
      {"a MOD tag on noise", noise(3000, 1080, "M.K."), "MIDAS Error: Invalid module file"},
      {"an S3M tag on noise", noise(3000, 44, "SCRM"), "MIDAS Error: Invalid module file"},
      {"shorter than the header probe", noise(700, 44, "SCRM"), "MIDAS Error: Unexpected end of file"},
      {"larger than a module can be", noise(platform::sound::kMaxModuleBytes + 1, 1080, "8CHN"),
       "MIDAS Error: Module file too large"},
  };
  Configured();
  for (const Case& c : cases) {
    WriteFile(archive::kFirstTune, c.tune);
    // Does not use RunWith, because the video mode and the kit's state are read from the platform
    // after the program has ended.
    auto pc = testing::MakePc(kLeave);
    int code = -1;
    const std::string console = testing::CapturedStdout([&] { code = testing::RunToEnd(*pc, {}, archive); });
    EXPECT_EQ(code, 0) << c.what;
    EXPECT_TRUE(console.ends_with("\n" + c.line + "\n")) << c.what << ": " << console;
    EXPECT_EQ(pc->Mode(), platform::VideoMode::kText) << c.what;
    EXPECT_FALSE(platform::sound::Kit(*pc).Started()) << c.what;
    EXPECT_FALSE(fs::exists("VELMORAX.CFG")) << c.what << ": nothing of the shut-down ran";
  }
}

TEST_F(MusicFixture, TheWavFileHoldsTheFirstTuneThenTheSecondThenTheFade) {
  CopyTunes();
  Configured();
  const Run run = RunWith("key Enter\nwait 2000\nkey F6\nwait 2000\nkey Esc\nkey i\n", {}, "out.wav");
  ASSERT_EQ(run.code, 0);
  const Wav wav = ReadWav("out.wav");
  // While the gain glides to a new level the samples match no single level, so comparisons begin
  // this many frames after a change. The extra frame is a margin for rounding.
  const std::int64_t ramp = kRate * platform::sound::kRampMs / 1000 + 1;

  std::vector<std::uint64_t> plays;
  for (const auto& l : run.log) {
    if (l.call == "play") plays.push_back(l.ms);
  }
  ASSERT_EQ(plays.size(), 2u);
  const std::int64_t first = FrameAt(plays[0]), second = FrameAt(plays[1]);
  // The last "volume 64" is the first step of the fade, since the volume was never changed during
  // the run.
  const std::uint64_t fadeMs = run.LastAt("volume 64");
  const std::int64_t fade = FrameAt(fadeMs);
  const std::int64_t end = FrameAt(run.LastAt("stop"));
  ASSERT_EQ(second - first, FrameAt(2000));
  ASSERT_EQ(end, FrameAt(fadeMs + 64 * 15));
  ASSERT_EQ(wav.Frames(), end) << "the file ends where the tune stopped";

  // Silence until the first tune starts, then each tune from its beginning at full level.
  EXPECT_EQ(Rms(wav, 0, first), 0);
  const auto tune1 = Reference(archive::kFirstTune, second - first);
  // Reaches to the end of the file and not just to the fade, because the tune plays on underneath
  // while the fade lowers its level.
  const auto tune2 = Reference(archive::kSecondTune, end - second);
  EXPECT_EQ(Mismatches(wav, tune1, first + ramp, second, first, 64), 0);
  EXPECT_EQ(Mismatches(wav, tune2, second + ramp, fade, second, 64), 0);
  // Without this a recording of silence would match a reference that failed to load, which is
  // silent as well.
  EXPECT_GT(Rms(wav, first, second), 1000);
  EXPECT_GT(Rms(wav, second, fade), 1000);

  // The fade: 64 steps of 15 ms, each at its level once the ramp is through,
  // down to level 1 at the very end of the file.
  for (int k = 0; k < 64; ++k) {
    // Each border is worked out from the start of the fade, so the half frames do not add up to a
    // drift; steps are 661 or 662 frames long. Step 0 has level 64 and step 63 level 1, ending 960
    // ms after the fade began. A ramp of 15 ms or more would leave nothing here to compare.
    const std::int64_t from = FrameAt(fadeMs + 15u * k), to = FrameAt(fadeMs + 15u * (k + 1));
    EXPECT_EQ(Mismatches(wav, tune2, from + ramp, to, second, 64 - k), 0) << "step " << k;
  }
}

TEST_F(MusicFixture, F5PlaysTheFirstTuneAgainFromItsBeginning) {
  CopyTunes();
  Configured();
  const Run run = RunWith("key Enter\nwait 1000\nkey F5\nwait 1000\nkey Esc\nkey i\n", {}, "out.wav");
  ASSERT_EQ(run.code, 0);
  const Wav wav = ReadWav("out.wav");
  std::vector<std::int64_t> plays;
  for (const auto& l : run.log) {
    if (l.call == "play") plays.push_back(FrameAt(l.ms));
  }
  ASSERT_EQ(plays.size(), 2u);
  const std::int64_t length = FrameAt(1000);
  // Secures the second passage for the comparison below, which takes its length from the first
  // passage and does not check where the recording ends.
  ASSERT_GE(wav.Frames(), plays[1] + length);
  const std::int64_t ramp = kRate * platform::sound::kRampMs / 1000 + 1;
  // Both passages skip the ramp after their start. They can be equal only if F5 began the tune
  // anew; a tune that simply went on would be one second further.
  EXPECT_TRUE(std::equal(wav.samples.begin() + (plays[0] + ramp) * 2, wav.samples.begin() + (plays[0] + length) * 2,
                         wav.samples.begin() + (plays[1] + ramp) * 2));
  EXPECT_GT(Rms(wav, plays[1], plays[1] + length), 1000);
}

// A disk that takes none or only part of the sound settings: the kit says
// it could not write them and no file is left, so the next run asks again.
TEST_F(MusicFixture, SoundSettingsThatCannotBeWrittenLeaveNoFileAndTheNextRunAsks) {
  const std::string answers = Repeat("key Enter\n", 6);
  // The first limit lets no byte through, the second lets a write begin and then break off, which
  // must not leave a short file behind.
  for (const rlim_t room : {rlim_t{0}, rlim_t{5}}) {
    fs::remove("SOUND.CFG");
    Run full;
    {
      // The console the test reads is a file as well, so what the kit says is lost with it.
      testing::FileSizeLimit limit(room);
      full = RunWith(answers + kLeave);
    }
    EXPECT_EQ(full.code, 0) << room;
    EXPECT_TRUE(full.log.empty()) << room;
    EXPECT_FALSE(fs::exists("SOUND.CFG")) << room;
    // The scratch file that carries this process's number must be gone too, not only the file
    // under its final name.
    EXPECT_FALSE(fs::exists(platform::ScratchName("SOUND.CFG", ::getpid()))) << room;

    fs::remove("again.txt");
    const Run next = RunWith("shot again\n" + answers + kLeave);
    EXPECT_EQ(next.code, 0) << room;
    EXPECT_TRUE(fs::exists("again.txt")) << room << ": the set-up screen did not come first";
    // With the limit lifted the same answers are saved at full size, so the failed attempt does
    // not get in the way of the next.
    EXPECT_EQ(ReadFile("SOUND.CFG").size(), platform::sound::kSettingsFileBytes) << room;
  }
}

TEST(ModuleFormats, EachPlayerKnowsItsOwnSignature) {
  struct Case {
    std::size_t at;
    const char* tag;
    bool s3m, mod;
  };
  const Case cases[] = {
      {44, "SCRM", true, false},    {44, "scrm", false, false},   {45, "SCRM", false, false},
      {1080, "M.K.", false, true},  {1080, "M!K!", false, true},  {1080, "FLT4", false, true},
      {1080, "4CHN", false, true},  {1080, "6CHN", false, true},  {1080, "8CHN", false, true},
      {1080, "16CH", false, true},  {1080, "M.K ", false, false}, {1076, "M.K.", false, false},
      {1080, "XCHN", false, false},
  };
  for (const Case& c : cases) {
    // The rest of the probe is zero, so the four tag bytes alone decide. The cases include a tag
    // one byte or one field off its place and one in small letters, which must be refused.
    std::vector<std::uint8_t> probe(platform::sound::kProbeBytes, 0);
    std::memcpy(&probe[c.at], c.tag, 4);
    EXPECT_EQ(platform::sound::IsS3mHeader(probe), c.s3m) << c.tag << " at " << c.at;
    EXPECT_EQ(platform::sound::IsModHeader(probe), c.mod) << c.tag << " at " << c.at;
  }
  // Asked in this order, S3M first: a header with both signatures is an S3M.
  auto pc = testing::MakePc();
  const auto players = platform::sound::Kit(*pc).Players();
  ASSERT_EQ(players.size(), 2u);
  std::vector<std::uint8_t> both(platform::sound::kProbeBytes, 0);
  std::memcpy(&both[44], "SCRM", 4);
  std::memcpy(&both[1080], "M.K.", 4);
  bool recognised = false;
  // The return value 0 only says that the check itself went well; whether the header is this
  // player's comes back in `recognised`.
  EXPECT_EQ(players[0]->Identify(both, recognised), 0);
  EXPECT_TRUE(recognised);
  EXPECT_EQ(players[0]->Name(), "Scream Tracker 3");
}

// A module cut off before its sample data still loads, and its samples keep
// the loops their headers give. The invert-loop effect (EFx) flips bytes
// inside a sample's loop as it plays: it must leave a sample that holds no
// data alone instead of writing through the data that is not there.
TEST(ModuleFormats, ACutOffModuleWithTheInvertLoopEffectPlays) {
  namespace mm = tools::modmaker;
  mm::Module tune;
  tune.title = "cut off";
  tune.samples.push_back({"looped", std::vector<std::int8_t>(4000, 40), 64, 1000, 2000});
  mm::Pattern pattern;
  for (int row = 0; row < mm::kRows; row += 8) {
    // Two channels run the effect at different speeds, F and 8, on the same looped sample.
    pattern.At(row, 0) = {1, 12, 0xE, 0xFF};
    pattern.At(row, 1) = {1, 19, 0xE, 0xF8};
  }
  tune.patterns = {pattern};
  tune.order = {0, 0};
  std::vector<std::uint8_t> image = mm::WriteModule(tune);

  struct Case {
    const char* what;
    std::size_t keep;  // bytes of the file image
  };
  // The second case keeps the headers and the pattern but no sample data at all; the third keeps
  // 1001 of the sample's 4000 bytes.
  const Case cases[] = {
      {"whole", image.size()},
      {"cut after the pattern", mm::kHeaderBytes + mm::kPatternBytes},
      {"cut inside the sample", mm::kHeaderBytes + mm::kPatternBytes + 1001},
  };
  for (const Case& c : cases) {
    std::string reason;
    auto module = platform::sound::Module::Load({image.begin(), image.begin() + c.keep}, &reason);
    ASSERT_TRUE(module) << c.what << ": " << reason;
    ASSERT_TRUE(module->Start(kRate)) << c.what;
    // Two passes through the song: every row with the effect, many times.
    std::vector<std::int16_t> block(2 * 1024);
    // Each pass mixes 1024 stereo frames, so 12 seconds, or 529200 frames, take 517 passes. The
    // mix is not compared with anything: getting through it is the test.
    for (std::int64_t frames = 0; frames < FrameAt(12'000); frames += 1024) module->Render(block);
  }
}

TEST(GainRamp, AVolumeChangeGlidesOverAFewMilliseconds) {
  // With a constant input the output shows the gain itself: level 10 gives 3125 and level 40 gives
  // 12500.
  constexpr std::int16_t kLoud = 20000;
  const int frames = kRate * platform::sound::kRampMs / 1000;
  for (const auto& [from, to] : {std::pair{64, 0}, {0, 64}, {64, 63}, {10, 40}}) {
    platform::sound::GainRamp ramp(kRate, static_cast<std::uint8_t>(from));
    ramp.SetLevel(static_cast<std::uint8_t>(to));
    // 100 frames longer than the ramp, to show that the level holds once it is reached.
    std::vector<std::int16_t> block(static_cast<std::size_t>(frames + 100) * 2, kLoud);
    ramp.Apply(block);
    const double start = kLoud * from / 64.0, target = kLoud * to / 64.0;
    // The largest step an even glide may take between two frames, plus 1 for rounding. As
    // `previous` begins at the old level, a jump on the very first frame is caught too.
    const double most = std::abs(target - start) / frames + 1;
    double previous = start;
    for (std::size_t f = 0; f < block.size() / 2; ++f) {
      ASSERT_EQ(block[f * 2], block[f * 2 + 1]);
      ASSERT_LE(std::abs(block[f * 2] - previous), most) << from << " to " << to << " at " << f;
      previous = block[f * 2];
    }
    // The target must be reached on the ramp's last frame and not one later. For level 63 it is
    // 19687.5, which rounds to 19688.
    EXPECT_EQ(block[static_cast<std::size_t>(frames - 1) * 2], std::lround(target)) << from << " to " << to;
    EXPECT_EQ(block.back(), std::lround(target)) << from << " to " << to;
  }
}

}  // namespace
}  // namespace vmx::music
