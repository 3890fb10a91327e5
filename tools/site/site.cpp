#include "tools/site/site.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "archive/markup_walker.h"
#include "archive/page_reader.h"
#include "common/code_page.h"
#include "common/program_exit.h"
#include "graphics/buttons.h"
#include "graphics/pcx.h"
#include "tools/builder/build_error.h"
#include "tools/builder/icon.h"
#include "tools/site/site_screen.h"
#include "tools/site/web_font.h"
#include "viewer/page_layout.h"

namespace vmx::site {
namespace {

namespace fs = std::filesystem;
using archive::MarkupItem;
using Kind = archive::MarkupItemKind;

constexpr std::string_view kFontFile = "velmorax.woff";
constexpr std::string_view kStyleFile = "velmorax.css";
constexpr std::string_view kScriptFile = "velmorax.js";
constexpr std::string_view kIconFile = "favicon.png";
// The size the build gives the desktop icon.
constexpr int kIconSize = 64;

// The reader's keys, through the links of the page: PgUp and PgDn (and the
// arrows) turn the pages of a text, Esc leaves a picture. Without the script
// the buttons and the picture lead there all the same.
constexpr std::string_view kScript =
    "addEventListener(\"keydown\", (event) => {\n"
    "  if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;\n"
    "  const to = {PageUp: \"link[rel=prev]\", ArrowLeft: \"link[rel=prev]\", PageDown: \"link[rel=next]\",\n"
    "    ArrowRight: \"link[rel=next]\", Escape: \"a.back\"}[event.key];\n"
    "  const link = to && document.querySelector(to);\n"
    "  if (!link) return;\n"
    "  event.preventDefault();\n"
    "  location.href = link.href;\n"
    "});\n";

// The button links: the look on top, where the link leads and what it says.
struct ButtonLink {
  graphics::Button button;
  bool pressed;
  std::string href;
  const char* label;
};

// Changes ASCII capitals only and leaves other bytes alone, so the result does not depend on the
// locale.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

// The name up to its first dot, in lower case: FOMENU.TXT gives "fomenu". Without a dot, find
// returns npos and substr keeps the whole name.
std::string BaseName(const Name12& name) {
  const std::string_view view = name.View();
  return Lower(view.substr(0, view.find('.')));
}

// A code-page byte as the page shows it, in UTF-8 and escaped for HTML.
void AppendCharacter(std::string& out, std::uint8_t b) {
  if (b == '<') {
    out += "&lt;";
  } else if (b == '>') {
    out += "&gt;";
  } else if (b == '&') {
    out += "&amp;";
  } else if (b == '"') {
    out += "&quot;";
  } else {
    // A zero byte has to show as a space, since the cell must keep its width in the line.
    AppendUtf8(out, b == 0 ? U' ' : kCodePageToUnicode[b]);
  }
}

// The result is already escaped, so it can go into element text or a quoted attribute as it is;
// escaping it again would show the entities themselves.
std::string Text(std::span<const std::uint8_t> bytes) {
  std::string out;
  for (std::uint8_t b : bytes) AppendCharacter(out, b);
  return out;
}

std::string Text(std::string_view bytes) {
  return Text({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// Code-page bytes without the spaces around them.
std::string Trimmed(std::span<const std::uint8_t> bytes) {
  std::string s(bytes.begin(), bytes.end());
  while (!s.empty() && s.back() == ' ') s.pop_back();
  const std::size_t first = s.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : s.substr(first);
}

// Page titles keep to the 70 characters that tabs and search results show.
constexpr std::size_t kLongestTitle = 70;
constexpr std::string_view kDash = " – ";

// Code-page bytes as HTML, cut at a word's end to at most `most` characters, an ellipsis the last.
std::string Shortened(std::string bytes, std::size_t most) {
  if (bytes.size() <= most) return Text(bytes);
  bytes.resize(most - 1);
  if (const std::size_t space = bytes.rfind(' '); space != std::string::npos && space > 0) bytes.resize(space);
  while (!bytes.empty() && (bytes.back() == ' ' || bytes.back() == '-')) bytes.pop_back();
  return Text(bytes) + "…";
}

// A picture's page is the text's title and the link's words; where both are
// too long, the words keep room to say which picture it is.
std::string GalleryTitle(const std::string& article, const std::string& words) {
  if (article.empty()) return Shortened(words, kLongestTitle);
  const std::size_t room = kLongestTitle - 3;  // the dash and its spaces
  const std::size_t wordsRoom = std::max<std::size_t>(room - std::min(article.size(), room), 40);
  const std::size_t articleRoom = room - std::min(words.size(), wordsRoom);
  return Shortened(article, articleRoom) + std::string(kDash) + Shortened(words, wordsRoom);
}

std::string Px(int left, int top) { return "left:" + std::to_string(left) + "px;top:" + std::to_string(top) + "px"; }

// One body line as HTML: characters in runs of one colour, inside the link
// they belong to. A second copy holds what spills past the screen's right
// edge: the reader's last two cells continue on the next pixel row at the left.
class LineWriter {
 public:
  // Appends one character, opening and closing elements only where the link or the colour changes.
  // Link 0 means outside a link, and colour 0 means no span is open. Colour spans sit inside link
  // elements: if colour 5 runs from plain text into link 1, the span is closed, the link opened
  // and a new span of colour 5 opened within it. A link that runs over several lines gets an
  // element in each line's writer, and the shared data-link number ties the pieces together.
  void Put(std::uint8_t b, std::uint8_t colour, int link, const std::optional<std::string>& href) {
    if (link != link_) {
      // The span must close before the link around it, or the tags would cross. This also resets
      // colour_ to 0, which makes the colour test below open a fresh span inside the new link.
      CloseColour();
      CloseLink();
      if (link != 0) {
        // A link that leads nowhere becomes a span, which keeps its number and looks. The tag is
        // remembered because CloseLink has to write the matching end tag without knowing the href.
        tag_ = href ? "a" : "span";
        html_ += "<" + tag_ + (href ? " href=\"" + *href + "\"" : std::string()) + " data-link=\"" +
                 std::to_string(link) + "\">";
      }
      link_ = link;
    }
    if (colour != colour_) {
      CloseColour();
      html_ += "<span class=\"c" + std::to_string(colour) + "\">";
      colour_ = colour;
    }
    AppendCharacter(html_, b);
  }
  // Closes what is still open and moves the text out, so this is the last call on a writer.
  std::string Finish() {
    CloseColour();
    CloseLink();
    return std::move(html_);
  }
  bool Empty() const { return html_.empty(); }

 private:
  void CloseColour() {
    if (colour_ != 0) html_ += "</span>";
    colour_ = 0;
  }
  void CloseLink() {
    if (link_ != 0) html_ += "</" + tag_ + ">";
    link_ = 0;
  }
  std::string html_;
  std::uint8_t colour_ = 0;
  int link_ = 0;
  std::string tag_;
};

struct PageLink {
  Name12 target;
  std::int16_t page = 0;
  std::vector<std::uint8_t> text;  // as the reader collects it: in the link colour, the first 80
  // Empty when the link leads nowhere on the site.
  std::optional<std::string> href;
};

// A picture's page: from the first link to it with words, or else the first link.
struct Gallery {
  std::string article;  // the title of the text the link is in, in code-page bytes
  std::string words;    // the link's words, the same; empty when it has none
  std::string back;     // the page the link is on
};

struct PagePicture {
  Name12 name;
  int x = 0, y = 0;
};

// What one page holds, laid out as the reader lays it out.
struct PageContent {
  // Finished HTML, one string for each body line; a line that received no characters stays empty.
  std::array<std::string, archive::kBodyLines> lines;
  std::array<std::string, archive::kBodyLines> spills;
  std::vector<PageLink> links;
  std::vector<PagePicture> pictures;
};

class Site {
 public:
  Site(fs::path folder, SiteScreen& screen) : folder_(std::move(folder)), screen_(screen) {}

  int Write();

 private:
  const archive::ArchiveDirectory& Directory() { return screen_.Store().directory; }
  std::uint16_t PageCount(std::size_t index) { return std::max<std::uint16_t>(1, Directory()[index].pageCount); }
  std::string PageFile(const Name12& name, unsigned page) {
    if (name == archive::kMenuPage && page == 1) return "index.html";
    return BaseName(name) + "-" + std::to_string(page) + ".html";
  }
  void Fail(const std::string& line) {
    std::cerr << "velmorax-issue: " << line << '\n';
    status_ = 1;
  }
  void WriteFile(const std::string& name, std::string_view bytes);
  void WritePng(const std::string& name, const platform::Frame& frame);
  std::optional<std::string> Href(const Name12& target, std::int16_t page);
  PageContent WalkPage(archive::MarkupWalker& walker);
  void WriteText(std::size_t index);
  std::string Background(const platform::Frame& frame);
  std::string ButtonImage(const platform::Frame& frame, const graphics::Look& look, const std::string& alt);
  std::string Head(const std::string& title, const std::string& prev, const std::string& next) const;
  std::string PageHtml(const std::string& article, const std::string& heading, const std::string& counter,
                       const std::string& background, const PageContent& content,
                       const std::vector<std::string>& buttons, int& pictureCount);
  void WriteIcon();
  void WritePictures();
  void WriteStyle(const platform::Frame& frame);

  fs::path folder_;
  SiteScreen& screen_;
  int status_ = 0;
  std::map<std::string, Gallery> galleries_;  // by the picture's name
  std::set<std::string> attachments_;
  std::map<std::string, Name12> inlinePictures_;  // file, picture
  std::map<std::vector<std::uint8_t>, std::string> backgrounds_;
  std::set<std::string> buttonImages_;
  std::optional<platform::Frame> styleFrame_;
  bool icon_ = false;
};

void Site::WriteFile(const std::string& name, std::string_view bytes) {
  // Binary mode keeps the bytes as given, which the font and the copied attachments need. An
  // existing file is replaced.
  std::ofstream out(folder_ / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // The test comes after close because buffered bytes may reach the disk only then, and a failure
  // there has to count too.
  if (!out) Fail("cannot write " + (folder_ / name).string());
}

void Site::WritePng(const std::string& name, const platform::Frame& frame) {
  if (!platform::WriteIndexedPng((folder_ / name).string(), frame)) Fail("cannot write " + (folder_ / name).string());
}

// Where a link leads on the site; nothing for a name the reader cannot open either.
std::optional<std::string> Site::Href(const Name12& target, std::int16_t page) {
  const std::size_t index = archive::FindEntry(Directory(), target);
  // Directory entries count from 1, and index 0 means that the name was not found.
  if (index == 0 || archive::WrittenAtRunTime(target)) return std::nullopt;
  const auto type = archive::NameType(target);
  if (type == "TXT") {
    const auto count = PageCount(index);
    // Page numbers outside the text lead to its nearest page: in a text of 3 pages, page 9 gives
    // page 3, and 0 or -1 gives page 1. The test for less than 1 comes before the cast, because -1
    // as unsigned would be huge and clamp to the last page.
    return PageFile(target, std::clamp<unsigned>(page < 1 ? 1u : static_cast<unsigned>(page), 1u, count));
  }
  // A picture or attachment that is cut short gets no link. Texts have returned above, since they
  // are shown as far as they go.
  if (screen_.Readable(index) < Directory()[index].size) return std::nullopt;
  if (type == "PCX") {
    // An entry that exists keeps its text; try_emplace does not overwrite it.
    galleries_.try_emplace(std::string(target.View()));
    return BaseName(target) + ".html";
  }
  attachments_.insert(std::string(target.View()));
  return std::string(target.View());
}

// Takes items from the walker until the page is full or the file ends, and sorts them into line
// writers, links and pictures. The walker reads through the caller's cursor, so afterwards that
// cursor stands where the page stopped.
PageContent Site::WalkPage(archive::MarkupWalker& walker) {
  PageContent page;
  std::array<LineWriter, archive::kBodyLines> lines, spills;
  int link = 0;  // the link the text is in, by its number on the page
  for (;;) {
    const MarkupItem& item = walker.Next();
    if (item.kind == Kind::kPageFull || item.kind == Kind::kFileEnd) break;
    if (item.kind == Kind::kCharacter) {
      // Characters beyond the last column are dropped, from the link's collected text as well.
      if (item.column >= archive::kColumns) continue;
      const std::optional<std::string> none;
      const std::optional<std::string>& href = link != 0 ? page.links[link - 1].href : none;
      // Item lines count from 1 and the arrays from 0. Links do the same: number 1 is links[0].
      lines[item.line - 1].Put(item.byte, item.colour, link, href);
      // The copy goes in as link 0, so a link at the right edge does not appear as a second link
      // at the left.
      if (item.column >= archive::kColumns - 2) spills[item.line - 1].Put(item.byte, item.colour, 0, none);
      // WriteText uses this text to name a linked picture, so characters in other colours inside
      // the link are left out.
      if (link != 0 && item.colour == archive::kLinkTextColour && page.links[link - 1].text.size() < 80) {
        page.links[link - 1].text.push_back(item.byte);
      }
    } else if (item.kind == Kind::kLinkStart) {
      // Past the fiftieth the reader keeps no record, so nothing leads anywhere.
      link = page.links.size() < archive::kMostLinks ? static_cast<int>(page.links.size()) + 1 : 0;
      // The address is resolved here, before the characters of the link arrive, because Put needs
      // it when it opens the element.
      if (link != 0) page.links.push_back({item.name, item.page, {}, Href(item.name, item.page)});
    } else if (item.kind == Kind::kLinkEnd) {
      link = 0;
    } else if (item.kind == Kind::kPicture && page.pictures.size() < archive::kMostPictures) {
      // The cell is turned into pixels at once; pictures beyond the limit are ignored.
      page.pictures.push_back({item.name, viewer::CellX(item.column), viewer::CellY(item.line)});
    }
  }
  for (std::size_t i = 0; i < archive::kBodyLines; ++i) {
    page.lines[i] = lines[i].Finish();
    page.spills[i] = spills[i].Finish();
  }
  return page;
}

// Returns the file that shows this frame, writing it if its pixels are new. The number is the
// count of files so far plus one, so the first is screen-1.png and a repeated screen uses up no
// number.
std::string Site::Background(const platform::Frame& frame) {
  if (!styleFrame_) styleFrame_ = frame;
  auto [at, added] =
      backgrounds_.try_emplace(frame.pixels, "screen-" + std::to_string(backgrounds_.size() + 1) + ".png");
  if (added) WritePng(at->second, frame);
  return at->second;
}

// A button's look as the page shows it, cut from the page's own screen.
std::string Site::ButtonImage(const platform::Frame& frame, const graphics::Look& look, const std::string& alt) {
  const Name12 name(look.picture);
  const std::string file = BaseName(name) + ".png";
  const auto size = graphics::PictureSize(screen_.Graphics(), screen_.Store(), name);
  // Without a size there is nothing to cut, and the empty result makes the caller leave the button
  // out.
  if (!size) return {};
  // The file is named after the button's picture and cut out once, from the first page that shows
  // it; insert tells whether this is that page.
  if (buttonImages_.insert(file).second) WritePng(file, Crop(frame, look.x, look.y, size->first, size->second));
  return "<img src=\"" + file + "\" alt=\"" + alt + "\" width=\"" + std::to_string(size->first) + "\" height=\"" +
         std::to_string(size->second) + "\">";
}

// Everything before a page's own content: the head, and the box the page is
// scaled in to the window's size.
std::string Site::Head(const std::string& title, const std::string& prev, const std::string& next) const {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"hu\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
      title + "</title>\n";
  if (icon_) html += "<link rel=\"icon\" href=\"" + std::string(kIconFile) + "\" type=\"image/png\">\n";
  if (!prev.empty()) html += "<link rel=\"prev\" href=\"" + prev + "\">\n";
  if (!next.empty()) html += "<link rel=\"next\" href=\"" + next + "\">\n";
  html += "<link rel=\"stylesheet\" href=\"" + std::string(kStyleFile) + "\">\n<script src=\"" +
          std::string(kScriptFile) + "\"></script>\n</head>\n<body>\n<div class=\"fit\">\n";
  return html;
}

constexpr std::string_view kTail = "</div>\n</body>\n</html>\n";

// The screen of a page of `article`; `pictureCount` counts the text's
// pictures so far, which are named by the article and their place.
std::string Site::PageHtml(const std::string& article, const std::string& heading, const std::string& counter,
                           const std::string& background, const PageContent& content,
                           const std::vector<std::string>& buttons, int& pictureCount) {
  std::string html = "<main class=\"screen\">\n";
  html += "<img class=\"background\" src=\"" + background + "\" alt=\"\" width=\"640\" height=\"480\">\n";
  html += "<h1 class=\"header c230\">" + heading + "</h1>\n";
  html += "<div class=\"counter c230\">" + counter + "</div>\n";
  for (std::size_t i = 0; i < archive::kBodyLines; ++i) {
    if (content.lines[i].empty()) continue;
    html += "<div class=\"line r" + std::to_string(i + 1) + "\">" + content.lines[i] + "</div>\n";
    if (!content.spills[i].empty()) {
      html +=
          "<div class=\"spill s" + std::to_string(i + 1) + "\" aria-hidden=\"true\">" + content.spills[i] + "</div>\n";
    }
  }
  // The pictures the page shows, numbered in the order of the text.
  std::vector<std::string> pictures;
  for (const PagePicture& picture : content.pictures) {
    const std::size_t index = archive::FindEntry(Directory(), picture.name);
    const auto size = graphics::PictureSize(screen_.Graphics(), screen_.Store(), picture.name);
    if (index == 0 || !size || size->first == 0 || size->first >= graphics::kScreenWidth || size->second == 0 ||
        screen_.Readable(index) < Directory()[index].size) {
      continue;
    }
    const std::string file = "inline-" + BaseName(picture.name) + ".png";
    inlinePictures_.try_emplace(file, picture.name);
    const std::string alt = article + std::string(kDash) + std::to_string(++pictureCount) + ". kép";
    pictures.push_back("<img class=\"picture\" src=\"" + file + "\" alt=\"" + alt + "\" width=\"" +
                       std::to_string(size->first) + "\" height=\"" + std::to_string(std::min<int>(size->second, 480)) +
                       "\" style=\"" + Px(picture.x, picture.y) + "\">\n");
  }
  // The first picture of the text ends on top.
  for (auto picture = pictures.rbegin(); picture != pictures.rend(); ++picture) html += *picture;
  for (const std::string& button : buttons) html += button;
  html += "</main>\n";
  return html;
}

void Site::WriteText(std::size_t index) {
  const archive::DirectoryEntry& entry = Directory()[index];
  const std::uint32_t readable = screen_.Readable(index);
  const bool menu = entry.name == archive::kMenuPage;
  const std::uint16_t count = PageCount(index);
  const std::size_t menuIndex = archive::FindEntry(Directory(), Name12(archive::kMenuPage));
  const std::size_t helpIndex = archive::FindEntry(Directory(), Name12(archive::kHelpPage));
  screen_.StartAtMenu(menuIndex == 0 ? 1 : PageCount(menuIndex));
  if (!menu) screen_.EnterText(entry.name == archive::kHelpPage);

  archive::Store& store = screen_.Store();
  archive::LoadFirstWindowOf(store, index);
  std::int32_t storedPos = 1;
  std::int32_t windowIndex = 1;
  archive::StoredCursor cursor{store, readable, storedPos, windowIndex};
  const String255 title = archive::ReadTitle(cursor);
  const std::string header = Text(viewer::CentredTitle(title).Bytes());
  // A text without a title is known by its name.
  const std::string titleBytes = Trimmed(title.Bytes());
  const std::string articleBytes = titleBytes.empty() ? std::string(entry.name.View()) : titleBytes;
  const std::string article = Text(articleBytes);
  const std::string heading = titleBytes.empty() ? header + "<span class=\"hidden\">" + article + "</span>" : header;
  int pictureCount = 0;
  std::uint8_t textColour = archive::kNormalTextColour;
  std::uint8_t linkColour = archive::kNormalTextColour;
  bool more = true;  // whether the text goes on to this page
  for (unsigned page = 1; page <= count; ++page) {
    archive::MarkupWalker walker(cursor, archive::MarkupWalk::kPage, textColour, linkColour);
    const PageContent content = more ? WalkPage(walker) : PageContent{};
    textColour = walker.TextColour();
    linkColour = walker.LinkColour();
    // The walk moved the window; the pictures and buttons below read the archive too.
    const std::int32_t resume = storedPos;
    more = more && archive::NextPagePossible(storedPos, readable);

    const std::string counter(viewer::PageCounterText(page, count).View());
    const platform::Frame frame =
        screen_.PageBackground({menu, static_cast<std::uint16_t>(page), count, counter.size()});
    std::vector<std::string> buttons;
    auto button = [&](graphics::Button b, bool pressed, const std::string& href, const char* label) {
      const graphics::ButtonLooks& looks = graphics::kButtons[static_cast<std::size_t>(b)];
      const graphics::Look& look = pressed ? looks.pressed : looks.released;
      const std::string image = ButtonImage(frame, look, label);
      if (image.empty()) return;
      buttons.push_back("<a class=\"button\" href=\"" + href + "\" style=\"" + Px(look.x, look.y) + "\">" + image +
                        "</a>\n");
    };
    if (page > 1) button(graphics::Button::kLeft, false, PageFile(entry.name, page - 1), "Előző oldal");
    if (page < count) button(graphics::Button::kRight, false, PageFile(entry.name, page + 1), "Következő oldal");
    if (!menu && menuIndex != 0) button(graphics::Button::kMenu, false, "index.html", "Főmenü");
    if (helpIndex != 0) button(graphics::Button::kHelp, false, PageFile(Name12(archive::kHelpPage), 1), "Súgó");

    const std::string name = PageFile(entry.name, page);
    for (const PageLink& link : content.links) {
      if (link.href && archive::NameType(link.target) == "PCX") {
        Gallery& gallery = galleries_[std::string(link.target.View())];
        const std::string words = Trimmed(link.text);
        if (gallery.back.empty() || (gallery.words.empty() && !words.empty())) gallery = {articleBytes, words, name};
      }
    }
    WriteFile(name, Head(article + " " + counter, page > 1 ? PageFile(entry.name, page - 1) : std::string(),
                         page < count ? PageFile(entry.name, page + 1) : std::string()) +
                        PageHtml(article, heading, counter, Background(frame), content, buttons, pictureCount) +
                        std::string(kTail));

    if (more) {
      store.currentEntry = index;
      windowIndex = archive::kReloadWindow;
      storedPos = resume;
      cursor.Slide();
      archive::NextPageStep(cursor);
    }
  }
}

// The build makes the desktop icon from the title picture; the site's icon
// is made the same way, from the title picture as the archive holds it.
void Site::WriteIcon() {
  const Name12 title(archive::kTitlePicture);
  const std::size_t index = archive::FindEntry(Directory(), title);
  // A title picture cut short is already reported.
  if (index == 0 || screen_.Readable(index) < Directory()[index].size) return;
  const auto frame = screen_.FullScreenPicture(title);
  if (!frame) {
    Fail(std::string(title.View()) + ": the picture cannot be read");
    return;
  }
  const fs::path picture = folder_ / ".title.png";
  WritePng(picture.filename().string(), *frame);
  try {
    tools::WriteIcon(picture.string(), kIconSize, (folder_ / kIconFile).string());
    icon_ = true;
  } catch (const tools::BuildError& error) {
    Fail(error.what());
  }
  std::error_code error;
  fs::remove(picture, error);
}

void Site::WritePictures() {
  // The pictures in the text first, in the page's colours; the full-screen ones bring their own.
  screen_.StartAtMenu(1);
  for (const auto& [file, name] : inlinePictures_) {
    if (const auto frame = screen_.PagePicture(name)) WritePng(file, *frame);
  }
  for (const auto& [name, gallery] : galleries_) {
    const auto frame = screen_.FullScreenPicture(Name12(name));
    if (!frame) {
      Fail(name + ": the picture cannot be read");
      continue;
    }
    const std::string base = BaseName(Name12(name));
    WritePng(base + ".png", *frame);
    const std::string wordsBytes = gallery.words.empty() ? name : gallery.words;
    const std::string words = Text(wordsBytes);
    const std::string heading = gallery.article.empty() ? words : Text(gallery.article) + std::string(kDash) + words;
    // As in the reader, the picture itself leads back to the page it was opened from.
    std::string picture = "<img src=\"" + base + ".png\" alt=\"" + words + "\" width=\"640\" height=\"480\">";
    if (!gallery.back.empty()) {
      picture =
          "<a class=\"back\" href=\"" + gallery.back + "\">" + picture + "<span class=\"hidden\">Vissza</span></a>";
    }
    WriteFile(base + ".html", Head(GalleryTitle(gallery.article, wordsBytes), {}, {}) +
                                  "<main class=\"gallery\">\n<h1 class=\"hidden\">" + heading + "</h1>\n" + picture +
                                  "\n</main>\n" + std::string(kTail));
  }
  for (const std::string& name : attachments_) {
    archive::Store& store = screen_.Store();
    const std::size_t index = archive::FindEntry(store.directory, Name12(name));
    std::string bytes;
    archive::ReadStoredFileInBlocks(store, index, [&](std::span<const std::uint8_t> block) {
      bytes.append(reinterpret_cast<const char*>(block.data()), block.size());
    });
    WriteFile(name, bytes);
  }
}

void Site::WriteStyle(const platform::Frame& frame) {
  auto colour = [&](std::uint8_t index) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s = "#";
    for (std::uint8_t c : frame.palette[index]) {
      s += kHex[c >> 4];
      s += kHex[c & 15];
    }
    return s;
  };
  std::string css =
      "@font-face { font-family: \"Velmorax\"; src: url(\"" + std::string(kFontFile) +
      "\") format(\"woff\"); }\n"
      "html, body { margin: 0; padding: 0; background: #000; }\n"
      "/* A page is the reader's screen of 640 x 480, scaled as a whole to the largest size\n"
      "   the window holds and centred in it. The scale is a number: tan(atan2(a, b)) is a / b\n"
      "   without units. Rounded, it is exactly 1 in a window of 640 x 480, where the page\n"
      "   shows the screen pixel for pixel. A browser without these shows it at 640 x 480. */\n"
      "body { display: flex; min-height: 100vh; min-height: 100dvh; }\n"
      ".fit { flex: none; margin: auto; width: 640px; height: 480px; overflow: hidden; }\n"
      ".screen, .gallery { position: relative; width: 640px; height: 480px; transform-origin: 0 0; }\n"
      "@supports (transform: scale(round(nearest, tan(atan2(3px, 4px)), 0.001))) {\n"
      "  .fit { width: min(100vw, 100dvh * 4 / 3); height: min(100dvh, 75vw); }\n"
      "  .screen, .gallery {\n"
      "    transform: scale(round(nearest, min(tan(atan2(100vw, 640px)), tan(atan2(100dvh, 480px))), 1 / 1024));\n"
      "  }\n"
      "}\n"
      "img { image-rendering: pixelated; }\n"
      ".hidden { position: absolute; width: 1px; height: 1px; overflow: hidden; clip-path: inset(50%);\n"
      "  white-space: nowrap; }\n"
      "/* One cell is 8 x 16 pixels: the font's advance at 16 px, and no leading. */\n"
      ".screen { overflow: hidden;\n"
      "  font: 16px/16px \"Velmorax\", monospace; white-space: pre; font-kerning: none;\n"
      "  font-variant-ligatures: none; font-synthesis: none; -webkit-font-smoothing: none; }\n"
      ".screen > * { position: absolute; margin: 0; }\n"
      ".screen h1 { font: inherit; }\n"
      ".background { left: 0; top: 0; }\n";
  // A glyph the reader draws at (x, y) covers the cell whose top left pixel
  // is one up and one to the left.
  const auto cell = [](int x, int y) {
    return "left: " + std::to_string(x - 1) + "px; top: " + std::to_string(y - 1) + "px;";
  };
  css += ".header { " + cell(viewer::kHeaderX, viewer::kHeaderY) + " }\n";
  css += ".counter { " + cell(viewer::kCounterX, viewer::kHeaderY) + " }\n";
  css += ".line { left: " + std::to_string(viewer::CellX(0) - 1) + "px; height: 16px; }\n";
  css +=
      "/* The last two cells of a line, where they land past the right edge. */\n"
      ".spill { left: -5px; height: 16px; user-select: none; }\n"
      "a { color: inherit; text-decoration: none; }\n"
      ".button img, .picture { display: block; }\n"
      ".gallery a, .gallery img { display: block; width: 640px; height: 480px; }\n";
  for (unsigned line = 1; line <= archive::kBodyLines; ++line) {
    css += ".r" + std::to_string(line) + " { top: " + std::to_string(viewer::CellY(line) - 1) + "px; }\n";
    css += ".s" + std::to_string(line) + " { top: " + std::to_string(viewer::CellY(line)) + "px; }\n";
  }
  for (unsigned c = archive::kNormalTextColour; c <= archive::kMarkupColours.back(); ++c) {
    css += ".c" + std::to_string(c) + " { color: " + colour(static_cast<std::uint8_t>(c)) + "; }\n";
  }
  WriteFile(std::string(kStyleFile), css);
  WriteFile(std::string(kFontFile), {reinterpret_cast<const char*>(kWebFont.data()), kWebFont.size()});
  WriteFile(std::string(kScriptFile), kScript);
}

int Site::Write() {
  std::error_code error;
  fs::create_directories(folder_, error);
  if (error) {
    Fail("cannot make " + folder_.string() + ": " + error.message());
    return status_;
  }
  if (!screen_.ArchiveOpen()) {
    Fail("cannot read VELMORAX.DAT");
    return status_;
  }
  // Texts show what there is of them; pictures and attachments need all of theirs.
  for (std::size_t i = 1; i <= Directory().Count(); ++i) {
    const archive::DirectoryEntry& entry = Directory()[i];
    if (screen_.Readable(i) < entry.size) {
      Fail(std::string(entry.name.View()) + ": the archive holds " + std::to_string(screen_.Readable(i)) + " of its " +
           std::to_string(entry.size) + " bytes");
    }
  }
  try {
    WriteIcon();
  } catch (const ProgramExit& stop) {
    Fail(stop.diagnostic.empty() ? "the title picture cannot be read" : stop.diagnostic);
  }
  for (std::size_t i = 1; i <= Directory().Count(); ++i) {
    const Name12& name = Directory()[i].name;
    if (archive::NameType(name) != "TXT" || archive::WrittenAtRunTime(name)) continue;
    try {
      WriteText(i);
    } catch (const ProgramExit& stop) {
      Fail(std::string(name.View()) + ": " + (stop.diagnostic.empty() ? "cannot be read" : stop.diagnostic));
    }
  }
  try {
    WritePictures();
  } catch (const ProgramExit& stop) {
    Fail(stop.diagnostic.empty() ? "the pictures cannot be read" : stop.diagnostic);
  }
  if (styleFrame_) WriteStyle(*styleFrame_);
  return status_;
}

}  // namespace

// Returns 0 if nothing failed and 1 otherwise. The screen is made before the site, which keeps a
// reference to it, and so is destroyed after it.
int WriteSite(const std::filesystem::path& folder, const archive::ArchiveDirectory& directory, std::uint16_t baseOffset,
              std::uint8_t key) {
  SiteScreen screen(directory, baseOffset, key);
  Site site(folder, screen);
  return site.Write();
}

}  // namespace vmx::site
