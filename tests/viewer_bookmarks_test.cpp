#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "archive/page_reader.h"
#include "common/program_exit.h"
#include "graphics/screen.h"
#include "platform/whole_file.h"
#include "tests/support/background.h"
#include "tests/support/test_support.h"
#include "viewer/bookmarks.h"
#include "viewer/settings.h"

namespace vmx::viewer {
namespace {

namespace fs = std::filesystem;
using testing::Mode;
using testing::ReadFile;
using testing::WriteFile;

// A missing file gives the defaults, a short one is filled up with zeros, and of a long one just
// the record's 772 bytes count. Saving writes the full record even if the file it came from was
// shorter.
TEST(Settings, DefaultsShortFilesAndLongFiles) {
  testing::ScratchFolder folder;
  const SettingsRecord none = LoadSettings();
  EXPECT_EQ(none.bytes[0], 0);
  EXPECT_EQ(none.TextGrey(), 180);
  for (std::size_t slot = 0; slot < kBookmarkSlots; ++slot) EXPECT_TRUE(none.Bookmark(slot).name.Empty());

  std::vector<std::uint8_t> hundred(100, 0);
  hundred[0] = 7;
  hundred[1] = 99;
  // Strings are stored as a length byte and then their characters, so 5 here announces the five
  // letters copied to offset 3.
  hundred[2] = 5;  // slot 0: "A.TXT"
  std::copy_n("A.TXT", 5, hundred.begin() + 3);
  WriteFile("VELMORAX.CFG", hundred);
  const SettingsRecord shortFile = LoadSettings();
  EXPECT_EQ(shortFile.bytes[0], 7);
  EXPECT_EQ(shortFile.TextGrey(), 99);
  EXPECT_EQ(shortFile.Bookmark(0).name, "A.TXT");
  EXPECT_TRUE(std::all_of(shortFile.bytes.begin() + 100, shortFile.bytes.end(), [](std::uint8_t b) { return b == 0; }));
  SaveSettings(shortFile);
  EXPECT_EQ(fs::file_size("VELMORAX.CFG"), 772u);

  std::vector<std::uint8_t> longer(900, 0xEE);
  WriteFile("VELMORAX.CFG", longer);
  const SettingsRecord longFile = LoadSettings();
  // The page is two bytes, both 0xEE. The same value as a length byte means 238, far over the 12
  // and 60 characters the fields can hold.
  EXPECT_EQ(longFile.Bookmark(9).page, 0xEEEE);
  // A length byte beyond its field is cut to the field.
  EXPECT_EQ(longFile.Bookmark(3).name.Length(), 12u);
  EXPECT_EQ(longFile.Bookmark(3).title.Length(), 60u);
}

TEST(Settings, ARecordIsWrittenAsItLiesInMemory) {
  testing::ScratchFolder folder;
  SettingsRecord s = DefaultSettings();
  // The name has 13 characters, so Name12 keeps HOSSZUNEV.TX. Writing A.TXT over its first five
  // leaves UNEV.TX behind, which is the tail expected in the file.
  s.SetBookmark(2, {Name12("HOSSZUNEV.TXT"), Title60("cím"), 300, 4});
  s.SetBookmark(2, {Name12("A.TXT"), Title60("x"), 1, 2});  // the shorter name leaves the old bytes behind
  SaveSettings(s);
  const std::vector<std::uint8_t> file = ReadFile("VELMORAX.CFG");
  ASSERT_EQ(file.size(), 772u);
  // Two bytes come before the slots and a slot takes 77: name 1 + 12, title 1 + 60, page 2, link
  // 1. Slot 2 thus starts at 156, and ten slots end at 772.
  const std::size_t slot = 2 + 2 * 77;
  EXPECT_EQ(file[slot], 5);
  EXPECT_EQ(std::string(file.begin() + slot + 1, file.begin() + slot + 13), "A.TXTUNEV.TX");
  // The page number is stored low byte first: 1 becomes 01 00.
  EXPECT_EQ(file[slot + 74], 1);
  EXPECT_EQ(file[slot + 75], 0);
  EXPECT_EQ(file[slot + 76], 2);
}

TEST(Settings, AFullDiskKeepsTheBookmarksThatWereThere) {
  testing::ScratchFolder folder;
  SettingsRecord old = DefaultSettings();
  old.SetBookmark(0, {Name12("OLD.TXT"), {}, 1, 1});
  SaveSettings(old);
  // The limit of 500 is below the record's 772 bytes, so the save fails partway through its data.
  std::optional<testing::FileSizeLimit> full(500);
  int code = 0;
  try {
    SaveSettings(DefaultSettings());
  } catch (const ProgramExit& e) {
    code = e.code;
  }
  // The limit holds for the whole process, so it is lifted before anything else is written.
  full.reset();
  EXPECT_EQ(code, EFBIG);
  EXPECT_EQ(LoadSettings().Bookmark(0).name, "OLD.TXT");
  // One file in the folder means that the failed save left no partial copy beside the old
  // settings.
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

// --- two readers in one folder, and what a killed one leaves behind

// Another reader's whole save, in a process of its own, falls between this
// one's create and its rename, before or after this one's bytes went in.
// Neither fails, and the last to rename is the file, whole.
TEST(Settings, TwoReadersSavingAtOnceBothFinishAndTheLastIsTheFile) {
  testing::ScratchFolder folder;
  SettingsRecord ours = DefaultSettings(), theirs = DefaultSettings();
  ours.SetBookmark(1, {Name12("OURS.TXT"), {}, 1, 1});
  theirs.SetBookmark(2, {Name12("THEIRS.TXT"), {}, 2, 2});
  const std::vector<std::uint8_t> ourBytes(ours.bytes.begin(), ours.bytes.end());
  const std::vector<std::uint8_t> theirBytes(theirs.bytes.begin(), theirs.bytes.end());
  for (const bool oursWritten : {false, true}) {
    fs::remove(kSettingsFile);
    platform::WholeFile out(kSettingsFile);
    if (oursWritten) out.Write(ours.bytes);
    const int theirExit = testing::InAChildProcess([&] {
      try {
        SaveSettings(theirs);
      } catch (const ProgramExit&) {
        return 1;
      }
      return 0;
    });
    EXPECT_EQ(theirExit, 0) << oursWritten;
    EXPECT_EQ(ReadFile(kSettingsFile), theirBytes) << oursWritten;
    if (!oursWritten) out.Write(ours.bytes);
    EXPECT_NO_THROW(out.Finish()) << oursWritten;
    EXPECT_EQ(ReadFile(kSettingsFile), ourBytes) << oursWritten;
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1) << oursWritten;
  }
}

// A run killed between its write and its rename leaves its scratch file. No
// load reads it; a later save removes it once it is older than that run and
// its process is gone, and nothing else: not another name's, not a live
// process's, not one written since the run began.
TEST(Settings, ALeftoverOfAKilledRunIsNeverReadAndALaterSaveRemovesIt) {
  testing::ScratchFolder folder;
  SettingsRecord killed = DefaultSettings();
  killed.SetBookmark(0, {Name12("KILLED.TXT"), {}, 1, 1});
  const int killedExit = testing::InAChildProcess([&]() -> int {
    platform::WholeFile out(kSettingsFile);
    out.Write(killed.bytes);
    ::_exit(0);
  });
  ASSERT_EQ(killedExit, 0);
  ASSERT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
  const fs::path leftover = fs::directory_iterator(".")->path();
  const std::string name = leftover.filename().string();
  const std::int64_t gone = std::stoll(name.substr(name.rfind('-') + 1));
  ASSERT_EQ(leftover.filename(), platform::ScratchName(kSettingsFile, gone));

  EXPECT_TRUE(LoadSettings().Bookmark(0).name.Empty());
  fs::last_write_time(leftover, fs::file_time_type::clock::now());
  SaveSettings(DefaultSettings());
  EXPECT_TRUE(fs::exists(leftover)) << "written since this run began";

  const std::string others[] = {platform::ScratchName(kSettingsFile, ::getppid()),
                                platform::ScratchName("OTHER.CFG", gone)};
  for (const std::string& other : others) WriteFile(other, std::vector<std::uint8_t>(10, 1));
  const auto anHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const fs::path& old : {leftover, fs::path(others[0]), fs::path(others[1])}) fs::last_write_time(old, anHourAgo);
  SaveSettings(DefaultSettings());
  EXPECT_FALSE(fs::exists(leftover));
  for (const std::string& other : others) EXPECT_TRUE(fs::exists(other)) << other;
  EXPECT_EQ(fs::file_size(kSettingsFile), kSettingsBytes);
}

struct BookmarkFixture : ::testing::TestWithParam<Mode> {
  testing::ScratchFolder folder;
  testing::TestStore t;
  Viewer* v = nullptr;
  void SetUp() override {
    tools::StoredFile slot = testing::Page(archive::kBookmarkPage, "B\n");
    slot.bytes.resize(10000, 26);
    t = testing::OpenStore(
        testing::WriteArchive({testing::Page("A.TXT", "Cikk\nx\n"), slot, testing::Page(archive::kSearchPage, "S\n")}),
        GetParam());
    v = &t.magazine->viewer;
    v->settings = DefaultSettings();
  }
  std::string Page() {
    const std::vector<std::uint8_t> bytes = testing::ReadWholeStoredFile(t.store(), archive::kBookmarkPage);
    return {bytes.begin(), bytes.end()};
  }
};

// The size adds up from the parts checked below: a title line of 13, a heading of 48, 6 bytes of
// line ends and ten slot lines of 14 make 207.
TEST_P(BookmarkFixture, TheEmptyPageListsTenSlotNumbers) {
  BuildBookmarkPage(*v);
  const auto& e = t.store().directory[2];
  EXPECT_EQ(e.size, 207u);
  EXPECT_EQ(e.pageCount, 1);
  const std::string page = Page();
  EXPECT_EQ(page.substr(0, 13), "K\x94nyvjelz\x93k\r\n");
  // The literals are split after \xEF because a hex escape takes in any hex digits that follow, so
  // \xEF4 would be read as one character.
  EXPECT_EQ(page.substr(13, 48), std::string(31, ' ') +
                                     "\xEF"
                                     "4K\x94nyvjelz\x93k\xEF"
                                     "0\r\n");
  EXPECT_EQ(page.substr(61, 6), "\r\n\r\n\r\n");
  EXPECT_EQ(page.substr(67, 14),
            "   \xEF"
            "4 #0: \xEF"
            "0\r\n");
}

TEST_P(BookmarkFixture, ASetSlotIsALinkWithItsPageInThreePlaces) {
  // Page numbers are padded with spaces to three places, and a longer one such as 1234 is shown
  // whole.
  const std::pair<std::uint16_t, std::string> cases[] = {{5, "  5"}, {1234, "1234"}, {42, " 42"}};
  for (const auto& [pageNumber, shown] : cases) {
    v->settings.SetBookmark(3, {Name12("A.TXT"), Title60("Cikk"), pageNumber, 2});
    BuildBookmarkPage(*v);
    const std::string expected =
        "   \xEF"
        "4 #3: \xEF"
        "0\xEF'A.TXT:" +
        shown + "'Cikk, " + shown + ". OLDAL\xEF\xEF\r\n";
    EXPECT_NE(Page().find(expected), std::string::npos) << shown;
  }
}

TEST_P(BookmarkFixture, FollowingASlot) {
  // Alt+0 fills slot 0 with the page on the screen.
  ASSERT_TRUE(OpenStoredTextFile(v->View(), String255("A.TXT"), 1));
  // The selected link is set by hand, to show that SetBookmark stores it along with the page.
  v->page.selectedLink = 3;
  SetBookmark(*v, 0);
  EXPECT_EQ(v->settings.Bookmark(0).name, "A.TXT");
  EXPECT_EQ(v->settings.Bookmark(0).link, 3);
  // The page on the screen itself, an empty slot and a name the issue lacks all lead nowhere.
  EXPECT_FALSE(BookmarkTarget(*v, 0));
  // Slot 5 was not filled, so its name is empty.
  EXPECT_FALSE(BookmarkTarget(*v, 5));
  v->settings.SetBookmark(6, {Name12("NINCS.TXT"), {}, 1, 0});
  EXPECT_FALSE(BookmarkTarget(*v, 6));
  v->settings.SetBookmark(7, {Name12("A.TXT"), {}, 9, 1});
  ASSERT_TRUE(BookmarkTarget(*v, 7));
  // Page 9 is far past the end of this two-line article, yet the target carries it unchanged; the
  // lookup does not limit it.
  EXPECT_EQ(BookmarkTarget(*v, 7)->page, 9);
  // The bookmark page still lists the damaged slot as it stands.
  BuildBookmarkPage(*v);
  EXPECT_NE(Page().find("NINCS.TXT:  1'"), std::string::npos);
}

// A title is text, not markup: an escape byte in it (an article's title, a
// typed search word) stays in the settings as it came, and shows as "?" on
// the bookmark page, whose later slots stay links.
TEST_P(BookmarkFixture, AnEscapeByteInATitleIsNoMarkupOnTheBookmarkPage) {
  tools::StoredFile slot = testing::Page(archive::kBookmarkPage, "B\n");
  slot.bytes.resize(10000, 26);
  t = testing::OpenStore(testing::WriteArchive({testing::Page("A.TXT", "Cikk ∩\"kep.pcx\"\nx\n"), slot,
                                                testing::Page(archive::kSearchPage, "S\n")}),
                         GetParam());
  v = &t.magazine->viewer;
  v->settings = DefaultSettings();
  graphics::SetGraphicsMode(v->g.screen);
  ASSERT_TRUE(OpenStoredTextFile(v->View(), String255("A.TXT"), 1));
  SetBookmark(*v, 2);
  EXPECT_NE(std::string(v->settings.Bookmark(2).title.View()).find("Cikk \xEF\"kep.pcx\""), std::string::npos);
  v->settings.SetBookmark(4, {Name12("A.TXT"), Title60("Keres\x82s: \xEF'A.TXT"), 1, 1});
  v->settings.SetBookmark(7, {Name12("A.TXT"), Title60("Cikk"), 2, 1});
  BuildBookmarkPage(*v);
  const std::string page = Page();
  EXPECT_NE(page.find("Cikk ?\"kep.pcx\""), std::string::npos);
  EXPECT_NE(page.find("'Keres\x82s: ?'A.TXT,   1. OLDAL\xEF\xEF\r\n"), std::string::npos);

  ASSERT_TRUE(OpenStoredTextFile(v->View(), String255(archive::kBookmarkPage), 1));
  DrawPage(v->View());
  ASSERT_EQ(v->page.linkCount, 3);
  EXPECT_EQ(v->page.links[2].target, "A.TXT");
  EXPECT_EQ(v->page.links[2].page, 2);
}

// Both memory modes must give the same page, so the expected bytes do not depend on the parameter.
INSTANTIATE_TEST_SUITE_P(Bookmarks, BookmarkFixture, ::testing::Values(Mode::kSmall, Mode::kExtended));

}  // namespace
}  // namespace vmx::viewer
