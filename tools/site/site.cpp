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
// Pages the reader writes while it runs: their links keep their looks, but lead nowhere here.

// The button links: the look on top, where the link leads and what it says.
struct ButtonLink {
  graphics::Button button;
  bool pressed;
  std::string href;
  const char* label;
};

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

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
    AppendUtf8(out, b == 0 ? U' ' : kCodePageToUnicode[b]);
  }
}

std::string Text(std::span<const std::uint8_t> bytes) {
  std::string out;
  for (std::uint8_t b : bytes) AppendCharacter(out, b);
  return out;
}

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  const std::size_t first = s.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : s.substr(first);
}

std::string Px(int left, int top) { return "left:" + std::to_string(left) + "px;top:" + std::to_string(top) + "px"; }

// One body line as HTML: characters in runs of one colour, inside the link
// they belong to. A second copy holds what spills past the screen's right
// edge: the reader's last two cells continue on the next pixel row at the left.
class LineWriter {
 public:
  void Put(std::uint8_t b, std::uint8_t colour, int link, const std::optional<std::string>& href) {
    if (link != link_) {
      CloseColour();
      CloseLink();
      if (link != 0) {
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
  std::optional<std::string> href;
};

struct PagePicture {
  Name12 name;
  int x = 0, y = 0;
};

// What one page holds, laid out as the reader lays it out.
struct PageContent {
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
  std::string PageHtml(const std::string& title, const std::string& header, const std::string& counter,
                       const std::string& background, const PageContent& content,
                       const std::vector<std::string>& buttons);
  void WritePictures();
  void WriteStyle(const platform::Frame& frame);

  fs::path folder_;
  SiteScreen& screen_;
  int status_ = 0;
  std::map<std::string, std::string> galleries_;  // picture name, the text of the first link to it
  std::set<std::string> attachments_;
  std::map<std::string, Name12> inlinePictures_;  // file, picture
  std::map<std::vector<std::uint8_t>, std::string> backgrounds_;
  std::set<std::string> buttonImages_;
  std::optional<platform::Frame> styleFrame_;
};

void Site::WriteFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(folder_ / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) Fail("cannot write " + (folder_ / name).string());
}

void Site::WritePng(const std::string& name, const platform::Frame& frame) {
  if (!platform::WriteIndexedPng((folder_ / name).string(), frame)) Fail("cannot write " + (folder_ / name).string());
}

// Where a link leads on the site; nothing for a name the reader cannot open either.
std::optional<std::string> Site::Href(const Name12& target, std::int16_t page) {
  const std::size_t index = archive::FindEntry(Directory(), target);
  if (index == 0 || archive::WrittenAtRunTime(target)) return std::nullopt;
  const auto type = archive::NameType(target);
  if (type == "TXT") {
    const auto count = PageCount(index);
    return PageFile(target, std::clamp<unsigned>(page < 1 ? 1u : static_cast<unsigned>(page), 1u, count));
  }
  if (screen_.Readable(index) < Directory()[index].size) return std::nullopt;
  if (type == "PCX") {
    galleries_.try_emplace(std::string(target.View()));
    return BaseName(target) + ".html";
  }
  attachments_.insert(std::string(target.View()));
  return std::string(target.View());
}

PageContent Site::WalkPage(archive::MarkupWalker& walker) {
  PageContent page;
  std::array<LineWriter, archive::kBodyLines> lines, spills;
  int link = 0;  // the link the text is in, by its number on the page
  for (;;) {
    const MarkupItem& item = walker.Next();
    if (item.kind == Kind::kPageFull || item.kind == Kind::kFileEnd) break;
    if (item.kind == Kind::kCharacter) {
      if (item.column >= archive::kColumns) continue;
      const std::optional<std::string> none;
      const std::optional<std::string>& href = link != 0 ? page.links[link - 1].href : none;
      lines[item.line - 1].Put(item.byte, item.colour, link, href);
      if (item.column >= archive::kColumns - 2) spills[item.line - 1].Put(item.byte, item.colour, 0, none);
      if (link != 0 && item.colour == archive::kLinkTextColour && page.links[link - 1].text.size() < 80) {
        page.links[link - 1].text.push_back(item.byte);
      }
    } else if (item.kind == Kind::kLinkStart) {
      // Past the fiftieth the reader keeps no record, so nothing leads anywhere.
      link = page.links.size() < archive::kMostLinks ? static_cast<int>(page.links.size()) + 1 : 0;
      if (link != 0) page.links.push_back({item.name, item.page, {}, Href(item.name, item.page)});
    } else if (item.kind == Kind::kLinkEnd) {
      link = 0;
    } else if (item.kind == Kind::kPicture && page.pictures.size() < archive::kMostPictures) {
      page.pictures.push_back({item.name, viewer::CellX(item.column), viewer::CellY(item.line)});
    }
  }
  for (std::size_t i = 0; i < archive::kBodyLines; ++i) {
    page.lines[i] = lines[i].Finish();
    page.spills[i] = spills[i].Finish();
  }
  return page;
}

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
  if (!size) return {};
  if (buttonImages_.insert(file).second) WritePng(file, Crop(frame, look.x, look.y, size->first, size->second));
  return "<img src=\"" + file + "\" alt=\"" + alt + "\" width=\"" + std::to_string(size->first) + "\" height=\"" +
         std::to_string(size->second) + "\">";
}

std::string Site::PageHtml(const std::string& title, const std::string& header, const std::string& counter,
                           const std::string& background, const PageContent& content,
                           const std::vector<std::string>& buttons) {
  std::string html = "<!DOCTYPE html>\n<html lang=\"hu\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + title +
                     "</title>\n<link rel=\"stylesheet\" href=\"" + std::string(kStyleFile) +
                     "\">\n</head>\n<body>\n<main class=\"screen\">\n";
  html += "<img class=\"background\" src=\"" + background + "\" alt=\"\" width=\"640\" height=\"480\">\n";
  html += "<div class=\"header c230\">" + header + "</div>\n";
  html += "<div class=\"counter c230\">" + counter + "</div>\n";
  for (std::size_t i = 0; i < archive::kBodyLines; ++i) {
    if (content.lines[i].empty()) continue;
    html += "<div class=\"line r" + std::to_string(i + 1) + "\">" + content.lines[i] + "</div>\n";
    if (!content.spills[i].empty()) {
      html +=
          "<div class=\"spill s" + std::to_string(i + 1) + "\" aria-hidden=\"true\">" + content.spills[i] + "</div>\n";
    }
  }
  // The first picture of the text ends on top.
  for (auto picture = content.pictures.rbegin(); picture != content.pictures.rend(); ++picture) {
    const std::size_t index = archive::FindEntry(Directory(), picture->name);
    const auto size = graphics::PictureSize(screen_.Graphics(), screen_.Store(), picture->name);
    if (index == 0 || !size || size->first == 0 || size->first >= graphics::kScreenWidth || size->second == 0 ||
        screen_.Readable(index) < Directory()[index].size) {
      continue;
    }
    const std::string file = "inline-" + BaseName(picture->name) + ".png";
    inlinePictures_.try_emplace(file, picture->name);
    html += "<img class=\"picture\" src=\"" + file + "\" alt=\"" + Text(picture->name.Bytes()) + "\" width=\"" +
            std::to_string(size->first) + "\" height=\"" + std::to_string(std::min<int>(size->second, 480)) +
            "\" style=\"" + Px(picture->x, picture->y) + "\">\n";
  }
  for (const std::string& button : buttons) html += button;
  html += "</main>\n</body>\n</html>\n";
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
  const std::string plainTitle = Trimmed(Text(title.Bytes()));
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

    for (const PageLink& link : content.links) {
      if (link.href && archive::NameType(link.target) == "PCX") {
        std::string& alt = galleries_[std::string(link.target.View())];
        if (alt.empty()) alt = Trimmed(Text(link.text));
      }
    }
    const std::string name = PageFile(entry.name, page);
    WriteFile(name, PageHtml(plainTitle + " " + counter, header, counter, Background(frame), content, buttons));

    if (more) {
      store.currentEntry = index;
      windowIndex = archive::kReloadWindow;
      storedPos = resume;
      cursor.Slide();
      archive::NextPageStep(cursor);
    }
  }
}

void Site::WritePictures() {
  // The pictures in the text first, in the page's colours; the full-screen ones bring their own.
  screen_.StartAtMenu(1);
  for (const auto& [file, name] : inlinePictures_) {
    if (const auto frame = screen_.PagePicture(name)) WritePng(file, *frame);
  }
  for (auto& [name, alt] : galleries_) {
    const auto frame = screen_.FullScreenPicture(Name12(name));
    if (!frame) {
      Fail(name + ": the picture cannot be read");
      continue;
    }
    const std::string base = BaseName(Name12(name));
    WritePng(base + ".png", *frame);
    const std::string text = alt.empty() ? Text(Name12(name).Bytes()) : alt;
    WriteFile(base + ".html", "<!DOCTYPE html>\n<html lang=\"hu\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + text +
                                  "</title>\n<link rel=\"stylesheet\" href=\"" + std::string(kStyleFile) +
                                  "\">\n</head>\n<body>\n<main class=\"gallery\">\n<img src=\"" + base +
                                  ".png\" alt=\"" + text +
                                  "\" width=\"640\" height=\"480\">\n</main>\n</body>\n"
                                  "</html>\n");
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
  std::string css = "@font-face { font-family: \"Velmorax\"; src: url(\"" + std::string(kFontFile) +
                    "\") format(\"woff\"); }\n"
                    "html, body { margin: 0; padding: 0; background: #000; }\n"
                    "/* One cell is 8 x 16 pixels: the font's advance at 16 px, and no leading. */\n"
                    ".screen { position: relative; width: 640px; height: 480px; overflow: hidden;\n"
                    "  font: 16px/16px \"Velmorax\", monospace; white-space: pre; font-kerning: none;\n"
                    "  font-variant-ligatures: none; font-synthesis: none; -webkit-font-smoothing: none; }\n"
                    ".screen > * { position: absolute; margin: 0; }\n"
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
      ".gallery img { display: block; width: 640px; height: 480px; image-rendering: pixelated; }\n";
  for (unsigned line = 1; line <= archive::kBodyLines; ++line) {
    css += ".r" + std::to_string(line) + " { top: " + std::to_string(viewer::CellY(line) - 1) + "px; }\n";
    css += ".s" + std::to_string(line) + " { top: " + std::to_string(viewer::CellY(line)) + "px; }\n";
  }
  for (unsigned c = archive::kNormalTextColour; c <= archive::kMarkupColours.back(); ++c) {
    css += ".c" + std::to_string(c) + " { color: " + colour(static_cast<std::uint8_t>(c)) + "; }\n";
  }
  WriteFile(std::string(kStyleFile), css);
  WriteFile(std::string(kFontFile), {reinterpret_cast<const char*>(kWebFont.data()), kWebFont.size()});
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

int WriteSite(const std::filesystem::path& folder, const archive::ArchiveDirectory& directory, std::uint16_t baseOffset,
              std::uint8_t key) {
  SiteScreen screen(directory, baseOffset, key);
  Site site(folder, screen);
  return site.Write();
}

}  // namespace vmx::site
