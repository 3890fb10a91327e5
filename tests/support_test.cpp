// The tests' own support where a fault would hide others' faults: the golden
// comparison must fail on any difference and leave the run's result to look at.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/frame.h"
#include "tests/support/golden.h"
#include "tests/support/test_support.h"

namespace vmx::testing {
namespace {

namespace fs = std::filesystem;

// Six pixels in two rows, 0 1 2 over 2 1 0, so a test can change one index, one colour or the
// shape and leave everything else equal.
platform::Frame SmallFrame() {
  platform::Frame frame;
  frame.width = 3;
  frame.height = 2;
  frame.pixels = {0, 1, 2, 2, 1, 0};
  frame.palette[1] = {10, 20, 30};
  frame.palette[2] = {200, 100, 50};
  return frame;
}

TEST(Golden, AMismatchKeepsTheActualBesideTheReferenceUntilItMatchesAgain) {
  ScratchFolder folder;
  platform::Frame otherPixel = SmallFrame();
  // Index 4 is the middle pixel of the second row (1 * 3 + 1); it goes from 1 to 2.
  otherPixel.pixels[4] = 2;
  platform::Frame otherColour = SmallFrame();
  // One step of green, 100 to 101, with the pixels untouched: comparing indices alone, or colours
  // with a tolerance, would let this pass.
  otherColour.palette[2][1] = 101;
  platform::Frame otherSize = SmallFrame();  // the same pixels, rows of two
  otherSize.width = 2;
  otherSize.height = 3;
  struct Case {
    std::string what;
    fs::path reference;
    std::function<void()> writeReference;
    std::function<bool(bool matching)> compare;  // the run's result, matching the reference or not
  };
  // The inner lambdas capture by value because they run in the loop below, when the temporary
  // frames passed in here are gone.
  const auto picture = [](const char* what, const platform::Frame& reference, const platform::Frame& differing) {
    return Case{what, "shot.png", [=] { ASSERT_TRUE(platform::WriteIndexedPng("shot.png", reference)); },
                [=](bool matching) {
                  EXPECT_TRUE(platform::WriteIndexedPng("run.png", matching ? reference : differing));
                  return ExpectGoldenPicture("shot.png", "run.png");
                }};
  };
  std::vector<Case> cases = {picture("a pixel", SmallFrame(), otherPixel),
                             picture("a colour", SmallFrame(), otherColour),
                             picture("the size", SmallFrame(), otherSize),
                             {"a text dump", "screen.txt",
                              [] {
                                WriteFile("screen.txt", std::vector<std::uint8_t>{'a', '\n'});
                              },
                              [](bool matching) { return ExpectGoldenText("screen.txt", matching ? "a\n" : "a \n"); }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The picture cases share their file names, so leftovers of a case that failed midway could
    // satisfy the checks of the next one.
    for (const auto& file : fs::directory_iterator(".")) fs::remove(file.path());
    c.writeReference();
    const fs::path actual = ActualBeside(c.reference);
    // This passes when the comparison reports exactly one non-fatal failure whose message contains
    // ACTUAL; that failure is then not counted against this test.
    EXPECT_NONFATAL_FAILURE(c.compare(false), "ACTUAL");
    ASSERT_TRUE(fs::exists(actual));
    EXPECT_NE(ReadFile(actual), ReadFile(c.reference));
    EXPECT_TRUE(c.compare(true));
    EXPECT_FALSE(fs::exists(actual)) << "a match leaves the old result behind";
  }
}

TEST(Png, ACutOffOrForeignFileReadsAsNothing) {
  ScratchFolder folder;
  ASSERT_TRUE(platform::WriteIndexedPng("whole.png", SmallFrame()));
  const std::vector<std::uint8_t> whole = ReadFile("whole.png");
  // A PNG ends in a 12-byte IEND chunk, so losing 20 bytes takes that chunk and the last 8 bytes
  // of the one before it.
  WriteFile("cut.png", std::span(whole).first(whole.size() - 20));
  WriteText("text.png", "not a picture\n");
  const std::optional<platform::Frame> read = ReadPng("whole.png");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->pixels, SmallFrame().pixels);
  EXPECT_EQ(read->palette, SmallFrame().palette);
  // A picture still being written is read while the window test waits for it.
  for (const char* name : {"cut.png", "text.png", "missing.png"}) EXPECT_FALSE(ReadPng(name)) << name;
}

TEST(Golden, AMissingReferenceIsWrittenAndStillFails) {
  ScratchFolder folder;
  // The folder `new` does not exist yet, so the comparison has to create it before it can write
  // the reference.
  EXPECT_NONFATAL_FAILURE(ExpectGoldenText(folder.Path() / "new" / "screen.txt", "b\n"), "check it in");
  EXPECT_EQ(ReadText(folder.Path() / "new" / "screen.txt"), "b\n");
  // The text went into the reference itself, so there is no second result to keep beside it.
  EXPECT_FALSE(fs::exists(folder.Path() / "new" / "screen-ACTUAL.txt"));
}

}  // namespace
}  // namespace vmx::testing
