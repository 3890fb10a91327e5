/*
 * Checks the score-to-module path at every stage. A score's text goes through CompileScore to a
 * Module, WriteModule turns that into bytes, and the tests compare the bytes with ProTracker's
 * layout at fixed offsets. Synthesized loops are measured for pitch and for a jump at the seam,
 * and faulty scores must name the right line. The command-line tool then runs as a process of its
 * own, and the finished tunes are played through libxmp. The first two tests and one tool test
 * share kSmallScore, so a change to it moves the numbers they expect.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <xmp.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tools/modmaker/module.h"
#include "tools/modmaker/score.h"
#include "tools/modmaker/synth.h"

namespace mm = vmx::tools::modmaker;

namespace {

// Two patterns in three positions, a held and a one-shot instrument, a
// transposed phrase, a sharp next to a comment.
constexpr std::string_view kSmallScore = R"(# a small song
title small test
speed 4
tempo 150
instrument lead
  osc square C4
  envelope attack=0.001 decay=0.05 sustain=0.5
  loop 0.05
  volume 40
end
instrument hat
  osc noise
  highpass 6000
  length 0.05
  ref A-3
end
phrase tune lead
  C-2 . E-2/C20 ^ [ G#2 . ]*2 .*56   # G#2 is a sharp, this is a comment
end
phrase hats
  [ @hat . ]*32
end
pattern a
  1 tune
  4 hats
end
pattern b
  2 tune+12
end
order a b a
)";

// Reads a big-endian 16-bit value: 0x01, 0xAC gives 428. Lengths and loop fields in a module count
// two-byte words, so callers double the result to compare it with bytes. Nothing checks the range;
// at + 1 must lie inside the buffer.
std::size_t Word(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::size_t>(b[at] << 8 | b[at + 1]);
}

// A file that cannot be opened reads as an empty string, so a missing output shows as a failed
// comparison.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ModuleFile, HeaderSamplesAndOrderFollowTheFormat) {
  const mm::Module module = mm::CompileScore(kSmallScore, "small.score");
  const std::vector<std::uint8_t> b = mm::WriteModule(module);
  ASSERT_EQ(module.samples.size(), 2u);
  const auto& lead = module.samples[0];
  const auto& hat = module.samples[1];
  // 1084 is the title (20), 31 sample headers of 30, the length and restart bytes, 128 order
  // entries and the four-byte tag. A pattern takes 64 rows x 4 channels x 4 bytes = 1024; pattern
  // a is played twice but stored once. The offsets read below rely on this size, hence an
  // assertion.
  ASSERT_EQ(b.size(), 1084u + 2 * 1024 + lead.data.size() + hat.data.size());

  EXPECT_EQ(std::string(b.begin() + 1080, b.begin() + 1084), "M.K.");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data())), "small test");

  // Headers start at 20 + 30 x slot: 22 bytes of name, then length, finetune, volume, loop start
  // and loop length. For slot 0 these fall at 42, 44, 45, 46 and 48, for slot 1 at 72, 74, 75, 76
  // and 78.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[20])), "lead");
  EXPECT_EQ(Word(b, 42) * 2, lead.data.size());
  EXPECT_EQ(b[44], 0);   // finetune
  EXPECT_EQ(b[45], 40);  // volume
  EXPECT_GT(lead.loopLength, 0u);
  EXPECT_EQ(Word(b, 46) * 2, lead.loopStart);
  EXPECT_EQ(Word(b, 48) * 2, lead.loopLength);

  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[50])), "hat");
  EXPECT_EQ(Word(b, 72) * 2, hat.data.size());
  // The score gives the hat no volume, so it gets the format's full 64.
  EXPECT_EQ(b[75], 64);
  EXPECT_EQ(Word(b, 76), 0u);  // a one-shot: no loop start, a one-word loop
  EXPECT_EQ(Word(b, 78), 1u);
  // ProTracker goes on repeating the one-word loop after a one-shot has ended, so those first two
  // bytes must be zero or the channel would buzz.
  EXPECT_EQ(hat.data[0], 0);
  EXPECT_EQ(hat.data[1], 0);
  for (std::size_t slot = 2; slot < 31; ++slot) {
    EXPECT_EQ(Word(b, 20 + 30 * slot + 22), 0u) << "empty slot " << slot;
    EXPECT_EQ(Word(b, 20 + 30 * slot + 28), 1u) << "empty slot " << slot;
  }

  EXPECT_EQ(b[950], 3);     // song length
  EXPECT_EQ(b[951], 0x7F);  // restart byte as ProTracker writes it
  // Patterns a and b are stored as 0 and 1, so "order a b a" becomes 0, 1, 0; the fourth entry is
  // padding past the song length.
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 952, b.begin() + 956), (std::vector<std::uint8_t>{0, 1, 0, 0}));

  const std::size_t samplesAt = 1084 + 2 * 1024;
  EXPECT_TRUE(std::equal(lead.data.begin(), lead.data.end(), reinterpret_cast<const std::int8_t*>(&b[samplesAt])));
  // Three positions of 64 rows at 4 ticks make 768 ticks; at tempo 150 a tick lasts 2.5 / 150 s,
  // which gives 12.8 s.
  EXPECT_NEAR(mm::PlayingSeconds(module), 3 * 64 * 4 * 2.5 / 150, 1e-9);
}

TEST(ModuleFile, PatternCellsHoldSamplePeriodAndEffect) {
  const std::vector<std::uint8_t> b = mm::WriteModule(mm::CompileScore(kSmallScore, "small.score"));
  struct Case {
    int pattern, row, channel;
    std::vector<std::uint8_t> bytes;
    const char* what;
  };
  // The sample number is split over the high halves of bytes 0 and 2, the period fills the twelve
  // bits between them, and the effect takes the rest. 01 AC 1F 04 is thus sample 1, period 0x1AC =
  // 428, effect F with 04. F sets the speed for small values and the tempo from 0x20 up, so 0x96
  // is tempo 150. Channels count from 0 here and from 1 in the score.
  const Case cases[] = {
      {0, 0, 0, {0x01, 0xAC, 0x1F, 0x04}, "C-2 (period 428) on sample 1, with the start speed"},
      {0, 0, 1, {0x00, 0x00, 0x0F, 0x96}, "the start tempo on the next free channel"},
      {0, 2, 0, {0x01, 0x53, 0x1C, 0x20}, "E-2 (339) with its volume"},
      {0, 3, 0, {0x00, 0x00, 0x0C, 0x00}, "'^' cuts the note"},
      {0, 4, 0, {0x01, 0x0D, 0x10, 0x00}, "G#2 (269) from the repeated group"},
      {0, 6, 0, {0x01, 0x0D, 0x10, 0x00}, "the group's second pass"},
      {0, 8, 0, {0x00, 0x00, 0x00, 0x00}, "an empty row"},
      {0, 0, 3, {0x00, 0x7F, 0x20, 0x00}, "'@hat' plays sample 2 at its reference note A-3 (127)"},
      {1, 0, 1, {0x00, 0xD6, 0x10, 0x00}, "the phrase an octave up: C-3 (214)"},
      {1, 0, 0, {0x00, 0x00, 0x00, 0x00}, "timing is only on the song's first pattern"},
  };
  for (const Case& c : cases) {
    // Pattern 1, row 0, channel 1 lies at 1084 + 1024 + 4 = 2112.
    const std::size_t at =
        1084 + static_cast<std::size_t>(c.pattern) * 1024 + static_cast<std::size_t>((c.row * 4 + c.channel) * 4);
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + static_cast<std::ptrdiff_t>(at),
                                        b.begin() + static_cast<std::ptrdiff_t>(at + 4)),
              c.bytes)
        << c.what;
  }
}

// A held sound must sound at its pitch when played at its reference note
// and loop without a jump.
TEST(Synthesis, LoopedWavesAreInTuneAndJoinSeamlessly) {
  struct Case {
    mm::Wave wave;
    double hz;
    const char* ref;
  };
  const Case cases[] = {
      {mm::Wave::Square, 261.63, "C-2"},
      {mm::Wave::Saw, 55.0, "C-2"},
      {mm::Wave::Triangle, 523.25, "C-3"},
      {mm::Wave::Sine, 1000.0, "A-3"},
  };
  for (const Case& c : cases) {
    mm::Instrument in;
    in.name = "probe";
    in.oscillators = {{.wave = c.wave, .hz = c.hz}};
    in.decay = 0.02;
    in.sustain = 0.7;
    in.loop = 0.2;
    in.lowpass = 3000;
    in.referenceNote = *mm::ParseNoteName(c.ref);
    const mm::Sample s = mm::Synthesize(in);
    SCOPED_TRACE(std::string(c.ref) + " " + std::to_string(c.hz));
    ASSERT_GT(s.loopLength, 0u);
    // The module stores both loop fields in words, so an odd byte count could not be written
    // exactly.
    ASSERT_EQ(s.loopStart % 2, 0u);
    ASSERT_EQ(s.loopLength % 2, 0u);
    ASSERT_EQ(s.loopStart + s.loopLength, s.data.size());

    int cycles = 0;
    int largestStep = 0;
    for (std::size_t i = 0; i < s.loopLength; ++i) {
      const int now = s.data[s.loopStart + i];
      // The byte before the first is the loop's last one, as in playback. Adding loopLength before
      // subtracting keeps the unsigned index from wrapping below zero.
      const int before = s.data[s.loopStart + (i + s.loopLength - 1) % s.loopLength];
      // One rise through zero is counted per cycle, a rise across the seam included.
      if (before < 0 && now >= 0) ++cycles;
      // The seam's own step is left out, so that it can be held against the largest step inside
      // the loop.
      if (i > 0) largestStep = std::max(largestStep, std::abs(now - before));
    }
    // Cycles divided by the loop's duration at the reference note's rate. The tolerance is half a
    // percent: 995 to 1005 Hz for the 1000 Hz case.
    const double measured = cycles * mm::NoteRate(in.referenceNote) / static_cast<double>(s.loopLength);
    EXPECT_NEAR(measured / c.hz, 1.0, 0.005);
    const int seam = std::abs(s.data[s.loopStart] - s.data[s.data.size() - 1]);
    EXPECT_LE(seam, largestStep) << "the loop jumps where it wraps";
  }
}

struct ScoreFault {
  const char* name;
  std::string text;
  int line;
  const char* message;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the struct's raw
// bytes.
void PrintTo(const ScoreFault& f, std::ostream* out) { *out << f.name; }

const std::string kInstrument = "instrument a\n  osc square C4\n  length 0.1\nend\n";  // lines 1-4

std::vector<ScoreFault> ScoreFaultCases() {
  return {
      {"UnknownDirective", "speed 6\nflange 3\n", 2, "unknown directive 'flange'"},
      {"UnknownInstrument", kInstrument + "phrase p nothere\n  C-2\nend\n", 5, "unknown instrument 'nothere'"},
      {"ShortChannel", kInstrument + "phrase p a\n  C-2 .*31\nend\npattern x\n  1 p\nend\norder x\n", 9,
       "has 32 rows; a pattern has 64"},
      {"TransposedOutOfRange", kInstrument + "phrase p a\n  B-3 .*63\nend\npattern x\n  1 p+1\nend\norder x\n", 9,
       "moves B-3 out of C-1 to B-3"},
      {"UnknownPattern", kInstrument + "order nope\n", 5, "unknown pattern 'nope'"},
      {"InstrumentWithoutLength", "instrument a\n  osc saw C4\nend\n", 1, "either 'length'"},
      {"BadEffect", kInstrument + "phrase p a\n  C-2/XYZ\nend\n", 6, "three hex digits"},
      {"FlowEffect", kInstrument + "phrase p a\n  ./D00\nend\n", 6, "the order is the song's flow"},
      {"BlockWithoutEnd", kInstrument + "phrase p a\n  C-2\n", 5, "has no 'end'"},
      {"UnclosedGroup", kInstrument + "phrase p a\n  C-2\n  [ C-2 .\nend\n", 7, "'[' is not closed"},
      {"NoOrder", kInstrument, 4, "no 'order'"},
  };
}

class ScoreFaults : public testing::TestWithParam<ScoreFault> {};

TEST_P(ScoreFaults, AreReportedWithFileAndLine) {
  const ScoreFault& f = GetParam();
  try {
    mm::CompileScore(f.text, "bad.score");
    FAIL() << "the score was accepted";
  } catch (const mm::ScoreError& e) {
    const std::string what = e.what();
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(what.rfind("bad.score:" + std::to_string(f.line) + ": ", 0), 0u) << what;
    EXPECT_NE(what.find(f.message), std::string::npos) << what;
  }
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Score, ScoreFaults, testing::ValuesIn(ScoreFaultCases()),
                         [](const testing::TestParamInfo<ScoreFault>& fault) { return fault.param.name; });

class Tool : public testing::Test {
 protected:
  void SetUp() override {
    // One folder per test, since test runners may run them side by side.
    dir_ = std::filesystem::path(testing::TempDir()) /
           (std::string("modmaker_") + testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed may have left a tune.mod here, which would upset the check that a
    // faulty score writes none.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Returns the tool's exit code, or -1 when it did not exit normally, which no expected code
  // equals. The "out" folder is not created here, so the tool has to make it.
  int Run(std::string_view score, const std::string& scoreName) {
    // The temporary stream closes at the end of this statement, so the score is on disk before the
    // tool starts.
    std::ofstream(dir_ / scoreName) << score;
    const std::string command = std::string("\"") + VELMORAX_MODMAKER + "\" \"" + (dir_ / scoreName).string() +
                                "\" \"" + (dir_ / "out" / "tune.mod").string() + "\" > \"" +
                                (dir_ / "stdout").string() + "\" 2> \"" + (dir_ / "stderr").string() + "\"";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::filesystem::path dir_;
};

TEST_F(Tool, WritesTheModuleOfAScore) {
  ASSERT_EQ(Run(kSmallScore, "small.score"), 0) << ReadFile(dir_ / "stderr");
  const std::string written = ReadFile(dir_ / "out" / "tune.mod");
  const std::vector<std::uint8_t> expected = mm::WriteModule(mm::CompileScore(kSmallScore, "small.score"));
  EXPECT_EQ(std::vector<std::uint8_t>(written.begin(), written.end()), expected);
}

TEST_F(Tool, ScoreFaultExitsWithOneAndNamesFileAndLine) {
  EXPECT_EQ(Run("speed 6\nflange 3\n", "bad.score"), 1);
  const std::string err = ReadFile(dir_ / "stderr");
  EXPECT_NE(err.find("bad.score:2: unknown directive 'flange'"), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "out" / "tune.mod"));
}

// The issue's own tunes, played through libxmp as the reader plays them.
class RealTune : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    context_ = xmp_create_context();
    ASSERT_EQ(xmp_load_module(context_, GetParam()), 0) << "libxmp cannot load " << GetParam();
    // TearDown runs even when the assertion above fails; the flag keeps it from releasing a module
    // that was never loaded.
    loaded_ = true;
  }
  void TearDown() override {
    if (loaded_) xmp_release_module(context_);
    xmp_free_context(context_);
  }

  xmp_context context_ = nullptr;
  bool loaded_ = false;
};

TEST_P(RealTune, LoadsAsAFourChannelProTrackerModule) {
  xmp_module_info info;
  xmp_get_module_info(context_, &info);
  EXPECT_EQ(info.mod->chn, 4);
  EXPECT_NE(std::string(info.mod->type).find("M.K."), std::string::npos) << info.mod->type;
}

// A minute at least, and five instruments, are what the sample issue's tunes
// were made to; another issue's tunes may be as short as their editor likes.
TEST_P(RealTune, PlaysAMinuteWithoutSilenceOrClippingAndUsesAllItsInstruments) {
  if (!VELMORAX_SAMPLE_TUNES) GTEST_SKIP() << "checks the sample issue's content; this build carries another issue";
  constexpr int kRate = 44100;
  constexpr double kQuietestSecond = 300;  // RMS of 16-bit output, about -40 dBFS
  constexpr int kLongest = 600;            // seconds; a song that never loops is a fault too
  ASSERT_EQ(xmp_start_player(context_, kRate, 0), 0);
  xmp_module_info info;
  xmp_get_module_info(context_, &info);

  std::vector<double> secondSums;
  std::size_t frames = 0;
  long clipped = 0;
  std::set<int> heard;
  xmp_frame_info fi{};
  while (xmp_play_frame(context_) == 0) {
    // The frame that raises loop_count already belongs to the second pass, so it is left before
    // its sound is counted. A song that never returns is cut off after 600 seconds and fails the
    // loop_count check below.
    xmp_get_frame_info(context_, &fi);
    if (fi.loop_count > 0 || frames > static_cast<std::size_t>(kLongest) * kRate) break;
    for (int ch = 0; ch < info.mod->chn; ++ch)
      if (fi.channel_info[ch].event.ins > 0) heard.insert(fi.channel_info[ch].event.ins);
    const auto* pcm = static_cast<const std::int16_t*>(fi.buffer);
    // buffer_size is in bytes and the output is 16-bit stereo: 3528 bytes are 1764 values, or 882
    // frames.
    for (int i = 0; i + 1 < fi.buffer_size / 2; i += 2, ++frames) {
      const std::size_t second = frames / kRate;
      if (second >= secondSums.size()) secondSums.push_back(0);
      for (int side = 0; side < 2; ++side) {
        const double v = pcm[i + side];
        // Halving averages the two sides, so a full second's sum divided by kRate is its mean
        // square.
        secondSums[second] += v * v / 2;
        if (std::abs(v) >= 32767) ++clipped;
      }
    }
  }
  xmp_end_player(context_);

  const double seconds = static_cast<double>(frames) / kRate;
  EXPECT_EQ(fi.loop_count, 1) << "the song should come back to its start";
  EXPECT_GE(seconds, 60.0);
  // The last second is usually incomplete, and dividing its sum by a full kRate would make it look
  // too quiet.
  for (std::size_t s = 0; s + 1 < secondSums.size(); ++s)
    EXPECT_GE(std::sqrt(secondSums[s] / kRate), kQuietestSecond) << "second " << s << " is (nearly) silent";
  EXPECT_EQ(clipped, 0);

  int instruments = 0;
  // Slots without a sample are not counted, since a module has headers for all 31.
  for (int i = 0; i < info.mod->ins; ++i)
    if (info.mod->xxi[i].nsm > 0) ++instruments;
  EXPECT_GE(instruments, 5);
  EXPECT_EQ(static_cast<int>(heard.size()), instruments) << "an instrument is never played";
}

INSTANTIATE_TEST_SUITE_P(Issue, RealTune, testing::Values(VELMORAX_TUNE_1, VELMORAX_TUNE_2),
                         [](const testing::TestParamInfo<const char*>& tune) {
                           return std::filesystem::path(tune.param).stem().string();
                         });

}  // namespace
