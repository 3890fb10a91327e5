/*
 * Walks a scratch issue the way the reader would lay it out and returns what it finds as errors
 * and warnings, each with a place in the manifest or in a source. CheckIssue makes a Checker,
 * whose Run looks at the settings first and then at the entries in directory order. The walk over
 * the pages also gathers which entries links reach and which pictures are shown full-screen, so
 * the checks that use those sets must come after it. Stored positions count from 1 throughout, and
 * so do directory indexes, where 0 means that a name is not stored.
 */
#include "tools/builder/issue_check.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>

#include "archive/markup_walker.h"
#include "archive/page_reader.h"
#include "common/code_page.h"
#include "graphics/buttons.h"
#include "graphics/graphics.h"
#include "graphics/pcx.h"
#include "graphics/screen.h"
#include "tools/builder/build_error.h"
#include "tools/builder/page_source.h"
#include "tools/builder/pcx_encoder.h"
#if VELMORAX_CHECK_SCORES
#include "tools/modmaker/score.h"
#endif
#include "viewer/page_layout.h"

namespace vmx::tools {
namespace fs = std::filesystem;

namespace {

using archive::MarkupItem;
using archive::MarkupItemKind;

using viewer::kTitleCells;
constexpr std::uint16_t kLongestLine = archive::kColumns - 1;  // the 80th cell lies past the screen's right edge
constexpr int kScreenWidth = static_cast<int>(graphics::kScreenWidth);
constexpr int kBodyLeft = viewer::CellX(0);
constexpr int kCellWidth = viewer::kCellWidth;
constexpr std::size_t kPaletteBytes = graphics::kPcxPaletteBytes;

// The palette is a view into the bytes given to ShapeOf, so a shape must not outlive them.
struct PictureShape {
  int width = 0;
  int height = 0;
  std::span<const std::uint8_t> palette;
};

// Gives nothing for data too short to hold both a header and a palette; the length is tested first
// because the palette is then cut from the file's end. Callers treat an empty result as nothing to
// check.
std::optional<PictureShape> ShapeOf(std::span<const std::uint8_t> pcx) {
  if (pcx.size() < graphics::kPcxHeaderBytes + kPaletteBytes) return std::nullopt;
  const auto [width, height] = *graphics::HeaderSize(pcx);
  return PictureShape{width, height, pcx.last(kPaletteBytes)};
}

// What the check knows of the issue while it walks the pages.
class Checker {
 public:
  // The issue is kept by reference and must outlive the checker.
  explicit Checker(const ScratchIssue& issue) : issue_(issue), reader_(issue.OpenReader()) {}

  // Meant for one call on a checker: the findings are moved out at the end, and the sets filled on
  // the way are not cleared.
  std::vector<Finding> Run() {
    CheckSettings();
    const archive::ArchiveDirectory& d = issue_.Directory();
    // The directory counts from 1 and the manifest's entries from 0, so entry i of one is entry i
    // - 1 of the other; this relies on both having the same order.
    for (std::size_t i = 1; i <= d.Count(); ++i) {
      const ManifestEntry& entry = issue_.Entries()[i - 1];
      if (entry.kind == SourceKind::kPage) {
        CheckPageCount(entry);
        CheckSourceNotes(entry);
        CheckPage(i);
      }
      if (entry.kind == SourceKind::kZip) CheckAttachment(entry);
    }
    // These two are added by hand because they count as full-screen even when no link names them.
    // The set drops duplicates, so a picture linked from ten pages is reported once.
    fullScreen_.insert(archive::kBackground);
    fullScreen_.insert(archive::kTitlePicture);
    for (const std::string& name : fullScreen_) CheckFullScreen(name);
    CheckReach();
    CheckButtons();
    return std::move(findings_);
  }

 private:
  // Folds "." and ".." by text alone, without asking the file system, so it also works for a
  // source that does not exist.
  std::string SourcePath(const ManifestEntry& e) const {
    return (issue_.Manifest().parent_path() / e.source).lexically_normal().generic_string();
  }
  std::string ManifestLine(int line) const { return issue_.Manifest().string() + ":" + std::to_string(line); }
  // Gives 0 for a name that is not stored. EntryNamed subtracts 1 from this, so its callers must
  // have ruled out 0 before.
  std::size_t Index(const std::string& name) const { return archive::FindEntry(issue_.Directory(), Name12(name)); }
  const ManifestEntry& EntryNamed(const std::string& name) const { return issue_.Entries()[Index(name) - 1]; }

  void Add(Severity severity, std::string where, std::string message) {
    findings_.push_back({severity, std::move(where), std::move(message)});
  }

  // A character or a picture where a page shows it, and where it is stored.
  struct Written {
    std::uint16_t line;
    std::uint16_t column;
    std::int32_t position;
    // Left empty for a character; only a picture carries its name here.
    Name12 name;
  };

  // Counts the carriage returns before the position. The lower bound of 1 keeps a position of 0
  // from wrapping round to a huge unsigned count, and the upper bound keeps the count inside the
  // file.
  std::size_t SourceLine(std::size_t index, std::int32_t position) const {
    const std::span<const std::uint8_t> bytes = issue_.Stored(index);
    const std::size_t before = std::min<std::size_t>(static_cast<std::size_t>(std::max(position, 1) - 1), bytes.size());
    return 1 + static_cast<std::size_t>(
                   std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(before), std::uint8_t{13}));
  }

  // Line and column of a stored position in the page's source: one character
  // a byte, and a line end the two bytes CR LF.
  std::string Place(std::size_t index, std::int32_t position) const {
    const std::span<const std::uint8_t> bytes = issue_.Stored(index);
    const std::size_t before = std::min<std::size_t>(static_cast<std::size_t>(std::max(position, 1) - 1), bytes.size());
    const auto start = bytes.begin();
    const auto end = start + static_cast<std::ptrdiff_t>(before);
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(start, end, std::uint8_t{13}));
    // Searches backwards for the last LF; base() then points just after it, or at the file's start
    // when there is none. In "Title" CR LF "Text", position 9 has 8 bytes before it and the line
    // starts at offset 7, so the column is 8 - 7 + 1 = 2 and the line is 2.
    const auto lineStart = std::find(std::make_reverse_iterator(end), bytes.rend(), std::uint8_t{10}).base();
    return SourcePath(issue_.Entries()[index - 1]) + ":" + std::to_string(line) + ":" +
           std::to_string(end - lineStart + 1);
  }

  void CheckSettings() {
    bool icon = false;
    std::set<std::string> tunes;
    std::set<fs::path> scores;
    for (const ManifestSetting& s : issue_.Settings()) {
      const fs::path path = SettingFile(s, issue_.Manifest());
      // The banner's value is text and not a file, so it must leave the loop before the tests on
      // the path.
      if (s.key == "banner") {
        for (std::size_t i = 0; i < s.value.size();) {
          // DecodeUtf8 moves i past the character it reads, which is why the loop has no step of
          // its own. The first bad character ends the loop, so a banner gives one finding at most.
          if (!CodePageByte(DecodeUtf8(s.value, i))) {
            Add(Severity::kError, ManifestLine(s.line), "the banner has a character the magazine's code page lacks");
            break;
          }
        }
        continue;
      }
      // Noted before the file is looked for: a line that names a missing file is reported for that
      // file, and not also as a missing line.
      icon = icon || s.key == "icon";
      if (s.key == "tune") tunes.insert(s.value);
      // A file must exist before its content is checked. Whatever is neither banner nor icon is
      // taken for a score, and the normalised path in the set makes a score shared by two tunes
      // compile only once.
      if (!fs::is_regular_file(path))
        Add(Severity::kError, ManifestLine(s.line),
            s.key == "tune" ? MissingScore(s, issue_.Manifest()) : path.generic_string() + " does not exist");
      else if (s.key == "icon")
        CheckIconPicture(s.line, path);
      else if (scores.insert(path.lexically_normal()).second)
        CheckScore(path);
    }
    if (!icon)
      Add(Severity::kError, issue_.Manifest().string(), "no '@icon PICTURE.png' line names the desktop icon's picture");
    // Only a warning, since the reader still runs without the tune, whereas a missing icon line is
    // an error.
    for (const char* tune : {archive::kFirstTune, archive::kSecondTune}) {
      if (!tunes.contains(tune)) {
        Add(Severity::kWarning, issue_.Manifest().string(),
            std::string("no '@tune ") + tune + " SCORE' line: the reader plays " + tune +
                " and stays silent without it");
      }
    }
  }

  // The icon is cut from its picture only when the reader is built; what
  // would stop that step is named here, with the rest.
  void CheckIconPicture(int line, const fs::path& picture) {
    // The picture is read only to see whether reading throws; the result is dropped.
    try {
      ReadIndexedPng(picture.generic_string());
    } catch (const BuildError& e) {
      Add(Severity::kError, ManifestLine(line), e.what());
    }
  }

  // A score that would stop the tunes' step of the build is named here, at
  // its own line, as that step would name it.
  void CheckScore([[maybe_unused]] const fs::path& score) {
#if VELMORAX_CHECK_SCORES
    // Opened in binary so that the line ends reach the score compiler unchanged.
    std::ifstream in(score, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    const std::string name = score.lexically_normal().generic_string();
    try {
      modmaker::CompileScore(text, name);
    } catch (const modmaker::ScoreError& e) {
      // The exception's text is expected to open with this same place, a colon and a space, which
      // are cut off because Describe puts the place in front again. For "tunes/a.txt:12", 14
      // characters long, the first 16 are dropped.
      const std::string where = name + ":" + std::to_string(e.line);
      Add(Severity::kError, where,
          std::string(e.what()).substr(where.size() + 2) +
              "; the score's format is described in tools/modmaker/README.md");
    }
#endif
  }

  void CheckAttachment(const ManifestEntry& e) {
    const fs::path folder = issue_.Manifest().parent_path() / e.source;
    // With an error code the iterator does not throw for a folder it cannot open but starts at its
    // end, so a missing folder is reported like an empty one. Subfolders are searched, but do not
    // count as files themselves.
    std::error_code error;
    for (const auto& file : fs::recursive_directory_iterator(folder, error)) {
      if (file.is_regular_file()) return;
    }
    Add(Severity::kError, ManifestLine(e.line),
        e.name + ": the attachment folder " + folder.lexically_normal().generic_string() +
            " holds no file, so the reader would save an empty ZIP; put the attachment's files in it");
  }

  void CheckFullScreen(const std::string& name) {
    // Only the background and the title picture can be absent here: a link's target enters the set
    // after it was found in the directory.
    if (Index(name) == 0) return;
    const auto shape = ShapeOf(issue_.Stored(Index(name)));
    if (!shape || graphics::FillsAScreenMode(shape->width, shape->height)) return;
    Add(Severity::kError, ManifestLine(EntryNamed(name).line),
        name + " is shown full-screen but is " + std::to_string(shape->width) + " x " + std::to_string(shape->height) +
            ": a full-screen picture is 640 x 480, or 320 x 200 for the low-resolution mode");
  }

  // Whether the name of a link or picture ends in its closing quote: one
  // left out makes the name run on into the text after it, past a space or
  // a line end that no name holds.
  bool NameClosed(std::size_t index, const MarkupItem& item, char quote) {
    // Cuts out the item's own bytes; position counts from 1, hence the subtraction. The name
    // starts at the third of them.
    const std::span<const std::uint8_t> bytes =
        issue_.Stored(index).subspan(static_cast<std::size_t>(item.position - 1), item.length);
    const auto name = bytes.subspan(std::min<std::size_t>(2, bytes.size()));
    const auto end = std::ranges::find(name, static_cast<std::uint8_t>(quote));
    // A link may carry a page number after a colon, and only the part before it is held to the
    // name's longest length. In MENU.TXT:12' the quote is at offset 11 and the colon at 8, so 8
    // characters are measured; without a colon the search stops at the quote and the whole is
    // measured.
    const auto colon = std::ranges::find(name.begin(), end, static_cast<std::uint8_t>(':'));
    const bool closed = end != name.end() && colon - name.begin() <= static_cast<std::ptrdiff_t>(Name12::kMax) &&
                        std::none_of(name.begin(), end, [](std::uint8_t b) {
                          // Finding a quote is not enough, because the text after an unclosed name
                          // may hold one. In "MENU don't" the apostrophe at offset 8 looks like
                          // the closing quote, and only the space gives it away.
                          return b == ' ' || b == archive::kCarriageReturn || b == archive::kEscape;
                        });
    if (!closed) {
      Add(Severity::kError, Place(index, item.position),
          std::string("the closing ") + quote + " of the " + (quote == '\'' ? "link" : "picture") +
              "'s name is missing: end the name with " + quote);
    }
    return closed;
  }

  // Whether the link's name is closed, so that its text and end follow.
  bool CheckLinkTarget(std::size_t index, const MarkupItem& link) {
    const std::string target(link.name.View());
    // The exit target is no stored file, so it must be let through before the lookup.
    if (target == archive::kExitTarget) return true;
    if (!NameClosed(index, link, '\'')) return false;
    if (Index(target) == 0) {
      Add(Severity::kError, Place(index, link.position),
          "a link to " + target + ", which the issue does not store: add it to the manifest or correct the name");
      // Still true for an unknown target: the name was closed, so the link's text follows and its
      // end must be checked all the same.
      return true;
    }
    // Noted for any stored target, whatever its type and whichever page holds the link; CheckReach
    // reads the set later.
    reached_.insert(target);
    if (archive::NameType(link.name) == "PCX") fullScreen_.insert(target);
    const std::uint16_t pages = issue_.Directory()[Index(target)].pageCount;
    // Targets with a page count of 0 have no page number to compare.
    if (pages > 0 && link.page > pages) {
      Add(Severity::kWarning, Place(index, link.position),
          "a link to page " + std::to_string(link.page) + " of " + target + ", which has " + std::to_string(pages) +
              (pages == 1 ? " page" : " pages") + ": the reader opens its last page; correct the page number");
    }
    return true;
  }

  // The bookmark page and the search results are written by the reader,
  // which counts their pages itself as it writes them.
  void CheckPageCount(const ManifestEntry& e) {
    // A pages= left out and pages=0 are treated alike and both pass.
    if ((e.name != archive::kBookmarkPage && e.name != archive::kSearchPage) || e.pageCount.value_or(0) == 0) return;
    Add(Severity::kError, ManifestLine(e.line),
        e.name + " has pages=" + std::to_string(*e.pageCount) +
            ", but the reader writes this page and counts its pages itself (a search would list it as a hit): "
            "leave pages= out, or give pages=0");
  }

  // What the source was changed in on its way to the code page.
  void CheckSourceNotes(const ManifestEntry& e) {
    // The source is read and converted a second time, because the notes come from the conversion
    // and not from the stored bytes.
    std::ifstream in(issue_.Manifest().parent_path() / e.source, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    for (const SourceNote& note : PageFromSource(text, e.source).notes) {
      Add(Severity::kWarning, SourcePath(e) + ":" + std::to_string(note.line) + ":" + std::to_string(note.column),
          note.message);
    }
  }

  // A page no link reaches is never read, unless the reader opens it by name.
  void CheckReach() {
    static constexpr std::string_view kOpenedByName[] = {archive::kMenuPage, archive::kHelpPage, archive::kBookmarkPage,
                                                         archive::kSearchPage};
    for (const ManifestEntry& e : issue_.Entries()) {
      // One link from any page is enough, even from the page itself; no path from the menu is
      // traced.
      if (e.kind != SourceKind::kPage || reached_.contains(e.name) || std::ranges::count(kOpenedByName, e.name) > 0)
        continue;
      Add(Severity::kWarning, ManifestLine(e.line),
          e.name + ": no link of any page reaches it, so no reader will see it; link to it from a page, or remove it");
    }
  }

  void CheckPicture(std::size_t index, const MarkupItem& picture) {
    const std::string name(picture.name.View());
    const std::string where = Place(index, picture.position);
    if (!NameClosed(index, picture, '"')) return;
    if (Index(name) == 0) {
      Add(Severity::kError, where,
          "the picture " + name + " is not stored: add it to the manifest or correct the name");
      return;
    }
    const auto shape = ShapeOf(issue_.Stored(Index(name)));
    if (!shape) return;
    const int x = viewer::CellX(picture.column);
    // A picture that ends exactly at the edge passes: its last pixel is at x + width - 1.
    if (x + shape->width > kScreenWidth) {
      const int lastColumn = (kScreenWidth - kBodyLeft - shape->width) / kCellWidth;
      Add(Severity::kError, where,
          name + " is " + std::to_string(shape->width) + " pixels wide and would cross the right edge from column " +
              std::to_string(picture.column) +
              (lastColumn >= 0 ? "; it fits from column " + std::to_string(lastColumn) + " or further left"
                               : "; it is wider than the page"));
    }
    // The tests above depend on where the picture stands and run for each use. Those below concern
    // the picture alone, so they run once for each name and report at its first place.
    if (!pictureChecked_.insert(name).second) return;
    // Empty when the entry is not of the picture kind or its source cannot be read. The whole
    // stored palettes are then compared, and no used entries are known for the test of the text
    // colours.
    const std::optional<IndexedImage> image = SourceImage(EntryNamed(name));
    const std::set<std::uint8_t> used =
        image ? std::set<std::uint8_t>(image->pixels.begin(), image->pixels.end()) : std::set<std::uint8_t>{};
    const auto background = ShapeOf(issue_.Stored(Index(archive::kBackground)));
    // Only the entries the picture uses are its colours: a shorter palette
    // that agrees with the background's in them is the same.
    const auto sameColour = [&](std::uint8_t i) {
      // Three bytes make a colour, so entry 5 is bytes 15 to 17. Both pointers are used untested
      // here, which is why the condition below asks for the background and the image before it
      // calls this.
      return std::ranges::equal(image->palette.begin() + 3 * i, image->palette.begin() + 3 * i + 3,
                                background->palette.begin() + 3 * i, background->palette.begin() + 3 * i + 3);
    };
    if (background &&
        (image ? !std::ranges::all_of(used, sameColour) : !std::ranges::equal(shape->palette, background->palette))) {
      Add(Severity::kError, where,
          name + " has a palette of its own, but a picture inside a page is drawn in the background's (" +
              archive::kBackground + "): draw it in that palette");
    }
    // The set is sorted, so the lowest of the reserved entries in use is the one named.
    const auto textColour = std::ranges::find_if(
        used, [](std::uint8_t i) { return i >= archive::kNormalTextColour && i <= archive::kMarkupColours.back(); });
    if (textColour != used.end()) {
      Add(Severity::kError, where,
          name + " uses palette entry " + std::to_string(*textColour) +
              ", but entries 224 to 230 are the text's and "
              "the links' colours, which the reader changes (a chosen link turns blue): draw it without them");
    }
  }

  // The picture as its source holds it, for what the stored file no longer
  // tells: which palette entries its pixels use.
  std::optional<IndexedImage> SourceImage(const ManifestEntry& e) const {
    if (e.kind != SourceKind::kPicture) return std::nullopt;
    try {
      // SolidImage is given the manifest's source text and not a path, and comes first: when it
      // yields a picture, no PNG is opened.
      if (auto solid = SolidImage(e.source)) return solid;
      return ReadIndexedPng(SourcePath(e));
    } catch (const BuildError&) {
      return std::nullopt;  // the build has said so already
    }
  }

  // Both looks of a button end at its area's lower right corner, so that
  // either one drawn over the other leaves nothing of it behind; the released
  // look is cut from the background where it stands.
  void CheckButtons() {
    // Each look is measured against the same area, with the other one passed along only to be
    // named in the message.
    for (const graphics::ButtonLooks& button : graphics::kButtons) {
      CheckButtonLook(button.released, button.pressed, button.area);
      CheckButtonLook(button.pressed, button.released, button.area);
    }
  }

  void CheckButtonLook(const graphics::Look& look, const graphics::Look& other, const graphics::ScreenArea& area) {
    const std::string name(look.picture);
    if (Index(name) == 0) return;
    const auto shape = ShapeOf(issue_.Stored(Index(name)));
    // Both corners belong to the area, hence the added 1: a look from x = 100 to a right edge of
    // 179 is 80 pixels wide.
    const int width = area.right - look.x + 1, height = area.bottom - look.y + 1;
    const auto corner = [](int x, int y) { return std::to_string(x) + "," + std::to_string(y); };
    // Taken from the name and not from the order of the arguments, so a released look without this
    // prefix would skip the comparison with the background.
    const bool released = name.starts_with("K_");
    if (!shape) return;
    // The pixels are compared only once the size fits, since a look of another size would not line
    // up with the area.
    if (shape->width == width && shape->height == height) {
      if (released) CheckCutFromBackground(name, look, area);
      return;
    }
    Add(Severity::kError, ManifestLine(EntryNamed(name).line),
        name + " is " + std::to_string(shape->width) + " x " + std::to_string(shape->height) +
            ", but the reader draws it at " + corner(look.x, look.y) + " to end at " + corner(area.right, area.bottom) +
            ", where " + std::string(other.picture) + " ends: make it " + std::to_string(width) + " x " +
            std::to_string(height) +
            (released
                 ? ", the background's pixels from " + corner(look.x, look.y) + " to " + corner(area.right, area.bottom)
                 : ""));
  }

  // The released look is drawn over the background the menu shows, so any
  // pixel of it that differs shows as a seam when the button is let go.
  void CheckCutFromBackground(const std::string& name, const graphics::Look& look, const graphics::ScreenArea& area) {
    if (Index(archive::kBackground) == 0) return;
    const auto button = SourceImage(EntryNamed(name));
    const auto background = SourceImage(EntryNamed(archive::kBackground));
    // The area's right and bottom are coordinates, so the background must be larger than both: a
    // right edge of 179 needs a width of at least 180.
    if (!button || !background || background->width <= area.right || background->height <= area.bottom) return;
    const auto colour = [](const IndexedImage& image, int x, int y) {
      // Colours are compared through each image's own palette, so different entry numbers with the
      // same colour are equal. A pixel of value 7 takes bytes 21 to 23.
      const std::size_t at = 3 * std::size_t{image.pixels[PixelOffset(x, y, image.width)]};
      return std::array{image.palette[at], image.palette[at + 1], image.palette[at + 2]};
    };
    for (int y = 0; y < button->height; ++y) {
      for (int x = 0; x < button->width; ++x) {
        if (colour(*button, x, y) == colour(*background, look.x + x, look.y + y)) continue;
        Add(Severity::kError, ManifestLine(EntryNamed(name).line),
            name + " differs from " + archive::kBackground + " at " + std::to_string(look.x + x) + "," +
                std::to_string(look.y + y) + ": the released look is the background's pixels from " +
                std::to_string(look.x) + "," + std::to_string(look.y) + " to " + std::to_string(area.right) + "," +
                std::to_string(area.bottom) + "; cut it from there");
        // One finding is enough for a look; the first differing pixel, row by row, is the one
        // named.
        return;
      }
    }
  }

  // Pictures are drawn after the text, so one that reaches down over the
  // lines below its own hides what they say there.
  void CheckCoveredText(std::size_t index, const Written& picture, const std::vector<Written>& written) {
    if (Index(std::string(picture.name.View())) == 0) return;
    const auto shape = ShapeOf(issue_.Stored(Index(std::string(picture.name.View()))));
    if (!shape || shape->width < 1 || shape->height < 1) return;
    // The height less 1 makes an exact fit stay within its lines. With cells 16 pixels high, a
    // picture of 32 reaches (32 - 1) / 16 = 1 line below its own, and one of 33 reaches 2.
    const int lastLine = picture.line + (shape->height - 1) / viewer::kCellHeight;
    const int lastColumn = picture.column + (shape->width - 1) / kCellWidth;
    std::set<std::size_t> covered;  // lines of the source
    for (const Written& w : written) {
      // Text on the picture's own line is left out; only lines below it count.
      if (w.line > picture.line && w.line <= lastLine && w.column >= picture.column && w.column <= lastColumn)
        covered.insert(SourceLine(index, w.position));
    }
    if (covered.empty()) return;
    // Names the span from the first covered source line to the last; lines between them need not
    // be covered.
    const std::string lines =
        covered.size() == 1 ? "line " + std::to_string(*covered.begin())
                            : "lines " + std::to_string(*covered.begin()) + " to " + std::to_string(*covered.rbegin());
    Add(Severity::kWarning, Place(index, picture.position),
        std::string(picture.name.View()) + " is " + std::to_string(shape->height) +
            " pixels high and covers the text of " + lines +
            " under it: leave those lines empty below the picture, or move it");
  }

  // Walks every page as the reader lays it out, one after the other as the
  // next-page step reaches them, so that colours carry over as they do on screen.
  void CheckPage(std::size_t index) {
    archive::Store& store = reader_.Store();
    const std::uint32_t size = issue_.Directory()[index].size;
    archive::LoadFirstWindowOf(store, index);
    // The cursor works on these variables, so after a walk pos tells how far into the file it has
    // come.
    std::int32_t pos = 1, window = 1;
    archive::StoredCursor cursor{store, size, pos, window};
    // Must come before the first walker, since the title is read through the same cursor.
    const String255 title = archive::ReadTitle(cursor);
    if (title.Length() > kTitleCells) {
      Add(Severity::kError, SourcePath(issue_.Entries()[index - 1]) + ":1:" + std::to_string(kTitleCells + 1),
          "the title has " + std::to_string(title.Length()) + " characters; the header shows " +
              std::to_string(kTitleCells) + " (the first 51 and the last one): shorten it");
    }
    const ManifestEntry& entry = issue_.Entries()[index - 1];
    // An explicit pages=0 is taken as meant, so this speaks only when the manifest gives no count.
    if (issue_.Directory()[index].pageCount == 0 && !entry.pageCount) {
      Add(Severity::kError, Place(index, 1),
          "the page has no line under its title, so it has no page to show (the reader would count 001/000): "
          "write its text under the title line");
    }
    std::uint8_t text = archive::kNormalTextColour, link = archive::kNormalTextColour;
    // Reset for each file, because a position is only meaningful in the file it came from.
    colourSet_ = 0;
    for (unsigned page = 1;; ++page) {
      archive::MarkupWalker walker(cursor, archive::MarkupWalk::kPage, text, link);
      // Kept before the walk moves pos, so that an empty page can be reported where it starts.
      const std::int32_t first = pos;
      const bool shown = CheckOnePage(index, walker);
      text = walker.TextColour();
      link = walker.LinkColour();
      const bool more = !cursor.AtEnd() && archive::NextPagePossible(pos, size);
      // Limited to a last page after the first; a pages= in the manifest also silences it.
      if (!more && !shown && page > 1 && issue_.Entries()[index - 1].pageCount == std::nullopt) {
        Add(Severity::kWarning, Place(index, first),
            "page " + std::to_string(page) +
                " shows nothing: the text ends in empty lines, which make an empty last "
                "page; remove them unless it is meant");
      }
      // A colour still on at the file's end is not reported, as there is no next page for it to
      // run into.
      if (!more) break;
      // Warns once for each colour set. One set on page 1 and never ended is reported there;
      // colourSet_ is then 0, so pages 2 and 3 stay silent although the text colour is still
      // carried on.
      if (text != archive::kNormalTextColour && colourSet_) {
        Add(Severity::kWarning, Place(index, colourSet_),
            "the colour set here is still on where page " + std::to_string(page) + " ends: page " +
                std::to_string(page + 1) +
                " starts in it when turned to, but in the normal colour when a link opens it; end the colour "
                "before the page ends and set it again on the next");
        colourSet_ = 0;
      }
      archive::NextPageStep(cursor);
    }
  }

  // One page's links, pictures and lines; whether anything is shown on it.
  bool CheckOnePage(std::size_t index, archive::MarkupWalker& walker) {
    std::size_t links = 0, pictures = 0;
    // Stored positions count from 1, so 0 is none.
    std::int32_t openLink = 0;
    std::int32_t overLine = 0;  // the first character past the longest line
    std::uint16_t cells = 0;
    bool shown = false;
    std::vector<Written> written, placed;  // the page's characters and its pictures
    // The finding waits for the line's end, because only then is its full length in cells known.
    // It also has to run when the page or file ends without a line end.
    const auto endLine = [&] {
      if (overLine) {
        Add(Severity::kError, Place(index, overLine),
            "the line is " + std::to_string(cells) + " cells long; " + std::to_string(kLongestLine) +
                " fit on the screen: break it here");
      }
      overLine = 0;
    };
    for (const MarkupItem* it = &walker.Next();; it = &walker.Next()) {
      switch (it->kind) {
        case MarkupItemKind::kCharacter:
          shown = shown || it->byte != ' ';
          // Spaces are not kept, so a picture may lie over blank cells without a warning.
          if (it->byte != ' ') written.push_back({it->line, it->column, it->position, {}});
          // Columns count from 0, so the first one refused is kLongestLine itself; later
          // characters of the line keep the first position.
          if (it->column >= kLongestLine && !overLine) overLine = it->position;
          cells = static_cast<std::uint16_t>(it->column + 1);
          break;
        case MarkupItemKind::kLineEnd:
          endLine();
          break;
        case MarkupItemKind::kLinkStart:
          // Equality instead of "greater than" reports the surplus once, at the first link too
          // many.
          if (++links == archive::kMostLinks + 1) {
            Add(Severity::kError, Place(index, it->position),
                "the page's 51st link: a page keeps 50; move the rest to the next page");
          }
          if (openLink) {
            Add(Severity::kError, Place(index, openLink),
                "a link without its end: close its text with the escape character twice before the next link");
          }
          // A link whose name is not closed counts as not open: it has been reported already, and
          // a missing end would only follow from that.
          openLink = CheckLinkTarget(index, *it) ? it->position : 0;
          break;
        case MarkupItemKind::kLinkEnd:
          openLink = 0;
          break;
        case MarkupItemKind::kPicture:
          shown = true;
          if (++pictures == archive::kMostPictures + 1) {
            Add(Severity::kError, Place(index, it->position),
                "the page's 51st picture: a page keeps 50; move the rest to the next page");
          }
          CheckPicture(index, *it);
          placed.push_back({it->line, it->column, it->position, it->name});
          break;
        case MarkupItemKind::kPageFull:
        case MarkupItemKind::kFileEnd:
          endLine();
          // Done at the page's end, because the lines a picture may cover come after it in the
          // text.
          for (const Written& picture : placed) CheckCoveredText(index, picture, written);
          if (openLink) {
            Add(Severity::kError, Place(index, openLink),
                "a link without its end: close its text with the escape character twice on the same page");
          }
          return shown;
        case MarkupItemKind::kColour:
          // A return to the normal colour clears the position, so only a colour still on can be
          // reported by CheckPage.
          colourSet_ = it->colour == archive::kNormalTextColour ? 0 : it->position;
          break;
        case MarkupItemKind::kSkipped:
          break;
      }
    }
  }

  const ScratchIssue& issue_;
  HeadlessReader reader_;
  std::vector<Finding> findings_;
  // Filled by links to PCX entries during the page walk, and by Run with the pictures shown
  // without a link.
  std::set<std::string> fullScreen_;
  std::set<std::string> pictureChecked_;
  // Complete only after every page has been walked.
  std::set<std::string> reached_;
  std::int32_t colourSet_ = 0;  // where the colour still on was set; 0 when it is the normal one
};

}  // namespace

std::vector<Finding> CheckIssue(const ScratchIssue& issue) { return Checker(issue).Run(); }

// Gives, for example, "issue.txt:12: error: " followed by the message.
std::string Describe(const Finding& f) {
  return f.where + (f.severity == Severity::kError ? ": error: " : ": warning: ") + f.message;
}

// Warnings alone do not count, and an empty list has no errors.
bool HasErrors(const std::vector<Finding>& findings) {
  return std::ranges::any_of(findings, [](const Finding& f) { return f.severity == Severity::kError; });
}

}  // namespace vmx::tools
