/*
 * Converts plain text or Markdown into a page source in passes over cells, one cell for one screen
 * character. ImportPage cuts the input into lines, MapLine maps them to the code page, and
 * BlockReader gathers them into blocks. For Markdown, InlineReader then turns the marks in a block
 * into colours and links, and PageLayout wraps the cells and writes the ∩ codes. Cells carry their
 * input position through the passes, and the passes share one Warnings list, which is sorted at
 * the end. RunImportCommand wraps this with file handling and exit codes.
 */
#include "tools/builder/import_page.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "common/code_page.h"
#include "tools/builder/build_error.h"
#include "tools/builder/page_source.h"

namespace vmx::tools {
namespace {

constexpr std::size_t kLineCells = 79;  // the 80th cell lies past the screen's edge
constexpr std::size_t kTitleCells = 52;

// Counted from 1 in the messages. A column is a decoded character, not a byte, and dropped
// characters count too.
struct Where {
  int line = 0;
  int column = 0;
};

// One character of the page, as the UTF-8 of a code-page character, with
// the colour code it is drawn in and the entry its link opens (none: empty).
struct Cell {
  // One character of one or more bytes, so the size of a Text is its width in cells while the size
  // of a string is not.
  std::string utf8;
  Where at;
  int colour = 0;
  std::string link;
};
using Text = std::vector<Cell>;

// Warnings in the order of the places they name, whichever pass found them.
class Warnings {
 public:
  explicit Warnings(const std::string& origin) : origin_(origin) {}
  void Add(Where at, const std::string& what) { found_.push_back({at, what}); }
  const std::string& Origin() const { return origin_; }

  std::vector<std::string> Sorted() && {
    std::stable_sort(found_.begin(), found_.end(), [](const auto& a, const auto& b) {
      return std::pair(a.first.line, a.first.column) < std::pair(b.first.line, b.first.column);
    });
    std::vector<std::string> out;
    for (const auto& [at, what] : found_) {
      out.push_back(origin_ + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": warning: " + what);
    }
    return out;
  }

 private:
  // Held by reference: the origin string must outlive this object.
  const std::string& origin_;
  std::vector<std::pair<Where, std::string>> found_;
};

std::string Utf8(char32_t cp) {
  std::string s;
  AppendUtf8(s, cp);
  return s;
}

std::string CodePoint(char32_t cp) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
  return code;
}

// Control characters and DEL are turned away before the lookup, whatever byte the table has for
// them.
bool InCodePage(char32_t cp) { return cp >= 0x20 && cp != 0x7F && CodePageByte(cp).has_value(); }

bool IsCombiningMark(char32_t cp) { return cp >= 0x0300 && cp <= 0x036F; }

// One line of the input in the code page's characters. A byte-order mark is
// dropped, decomposed letters are joined, and a character the code page
// lacks becomes its nearest (or "?"), named where it stood.
Text MapLine(std::string_view line, int lineNumber, Warnings& warnings) {
  Text text;
  char32_t previous = 0;
  int column = 0;
  for (std::size_t i = 0; i < line.size();) {
    const std::size_t start = i;
    // Moves i past the character it reads; start keeps the first byte for the check below.
    const char32_t cp = DecodeUtf8(line, i);
    const Where at{lineNumber, ++column};
    // U+FFFD is also what the decoder gives for bytes it cannot read. Only when the input does not
    // really hold that character's three bytes is it an encoding error.
    if (cp == 0xFFFD && line.substr(start, 3) != "\xEF\xBF\xBD") {
      char code[8];
      std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned char>(line[start]));
      throw BuildError(warnings.Origin() + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) +
                       ": error: the file is not UTF-8 text (byte " + code + " here); save it as UTF-8");
    }
    // Dropped wherever it stands, so CR LF line ends need no other care.
    if (cp == U'\r') continue;
    if (cp == 0xFEFF && at.line == 1 && at.column == 1) {
      warnings.Add(at, "the file starts with a byte-order mark; it is dropped");
      continue;
    }
    if (IsCombiningMark(cp)) {
      // The letter before the mark is already stored, so its cell is rewritten in place and keeps
      // its position: e and then U+0301 becomes é if the pair is known. The letter as read is
      // compared, not what was written for it.
      const auto composed = ComposedLetter(previous, cp);
      if (!text.empty() && composed) {
        text.back().utf8 = Utf8(*composed);
      } else {
        warnings.Add(at, "the combining mark " + CodePoint(cp) + " makes a letter the code page lacks; it is dropped");
      }
      // With no previous letter left, a second mark on the same letter is not joined to it.
      previous = 0;
      continue;
    }
    previous = cp;
    if (InCodePage(cp) && cp != U'∩') {
      text.push_back({Utf8(cp), at, 0, ""});
      continue;
    }
    // Whatever stands in for it is ASCII: "..." is three cells, each where the one character stood.
    std::string written = " ";
    // A tab takes neither branch and becomes one blank, without a warning.
    if (cp == U'∩') {
      written = "?";
      warnings.Add(at, "∩ is the page's escape character and cannot be shown; it is written as ?");
    } else if (cp != U'\t') {
      // A page source refuses the euro, which has no nearest character; an
      // imported article keeps its meaning.
      const char* nearest = cp == U'€' ? "EUR" : NearestInCodePage(cp);
      written = nearest != nullptr ? nearest : "?";
      warnings.Add(
          at, Utf8(cp) + " (" + CodePoint(cp) + ") is not in the magazine's code page; it is written as " + written);
    }
    for (char c : written) text.push_back({std::string(1, c), at, 0, ""});
  }
  return text;
}

// Byte positions in the result match cell positions only as far as the characters are ASCII. The
// block reader relies on this just for leading marks such as "## " or "12. ".
std::string Plain(const Text& text, std::size_t from = 0) {
  std::string s;
  for (std::size_t i = from; i < text.size(); ++i) s += text[i].utf8;
  return s;
}

std::size_t LeadingBlanks(const Text& text) {
  std::size_t n = 0;
  while (n < text.size() && text[n].utf8 == " ") ++n;
  return n;
}

// A range past the end is clipped, and an empty or reversed one gives an empty text, so callers
// need not check lengths first.
Text Slice(const Text& text, std::size_t from, std::size_t to = std::string::npos) {
  to = std::min(to, text.size());
  return from < to
             ? Text(text.begin() + static_cast<std::ptrdiff_t>(from), text.begin() + static_cast<std::ptrdiff_t>(to))
             : Text{};
}

Text TrimEnd(Text text) {
  while (!text.empty() && text.back().utf8 == " ") text.pop_back();
  return text;
}

// The blocks of the article, in order.
enum class BlockKind { kParagraph, kHeading, kItem, kVerbatim, kTableRow, kRule };

// The text still holds its inline marks; they are read later, once the whole block is joined, so
// that emphasis or a link may run over a line end.
struct Block {
  BlockKind kind = BlockKind::kParagraph;
  Text text;
  std::string marker;  // a list item's "- " or "1. "
  std::size_t level = 0;
};

// A list item's marker ("-", "*", "+", or a number and "." or ")") and the
// blank after it, or 0.
std::size_t ListMarkerLength(const std::string& s) {
  if (s.size() >= 2 && (s[0] == '-' || s[0] == '*' || s[0] == '+') && s[1] == ' ') return 2;
  std::size_t digits = 0;
  while (digits < s.size() && digits < 9 && std::isdigit(static_cast<unsigned char>(s[digits]))) ++digits;
  // "12. word" has two digits and gives 4. A tenth digit stands where the dot must be, so longer
  // numbers are not markers.
  if (digits > 0 && digits + 1 < s.size() && (s[digits] == '.' || s[digits] == ')') && s[digits + 1] == ' ') {
    return digits + 2;
  }
  return 0;
}

// Blanks between the marks are allowed, so "- - -" is a rule. A single = is enough to underline a
// heading, while the other marks need three.
bool IsRule(const std::string& s, char c) {
  std::size_t marks = 0;
  for (char k : s) {
    if (k == c)
      ++marks;
    else if (k != ' ')
      return false;
  }
  return marks >= 3 || (c == '=' && marks >= 1);
}

// A state machine fed one line at a time, in order, by Line; Blocks then takes the result and ends
// its use. Whenever open_ is true there is at least one block, which is why blocks_.back() is read
// only behind it.
class BlockReader {
 public:
  BlockReader(ImportFormat format, Warnings& warnings)
      : markdown_(format == ImportFormat::kMarkdown), warnings_(warnings) {}

  void Line(const Text& line) {
    // Comes before every other test, so that blank lines, indents and marks inside the code are
    // kept. An unclosed fence runs to the end of the text.
    if (fenced_) {
      if (Plain(line, LeadingBlanks(line)).starts_with("```") || Plain(line, LeadingBlanks(line)).starts_with("~~~")) {
        fenced_ = false;
      } else {
        Add({BlockKind::kVerbatim, TrimEnd(line), "", 0});
      }
      return;
    }
    const std::size_t indent = LeadingBlanks(line);
    const Text body = TrimEnd(Slice(line, indent));
    const std::string plain = Plain(body);
    // Ends a paragraph, an item or a table, so the next line starts a new block and the next table
    // warns again.
    if (body.empty()) {
      open_ = false;
      table_ = false;
      return;
    }
    // Must come before the list test: "* * *" is a rule, but would otherwise be read as an item
    // with the words "* *".
    if (markdown_ && !MarkdownBlock(body, plain)) return;
    if (const std::size_t marker = ListMarkerLength(plain)) {
      const bool numbered = std::isdigit(static_cast<unsigned char>(plain[0]));
      // "3) word" has a marker of 3 cells, so the number is its first 1 and is written "3. "; all
      // bullets become "- ". Four blanks of indent give level 2.
      Add({BlockKind::kItem, Slice(body, marker), numbered ? plain.substr(0, marker - 2) + ". " : "- ", indent / 2});
      open_ = true;
      return;
    }
    if (open_ && (blocks_.back().kind == BlockKind::kParagraph || blocks_.back().kind == BlockKind::kItem)) {
      // The line end becomes one blank, placed at the new line's first character; the line's own
      // indent is gone by now.
      blocks_.back().text.push_back({" ", body.front().at, 0, ""});
      blocks_.back().text.insert(blocks_.back().text.end(), body.begin(), body.end());
      return;
    }
    Add({BlockKind::kParagraph, body, "", 0});
    open_ = true;
  }

  std::vector<Block> Blocks() && { return std::move(blocks_); }

 private:
  // Markdown's own lines; false when the line is done with.
  bool MarkdownBlock(const Text& body, const std::string& plain) {
    if (plain.starts_with("```") || plain.starts_with("~~~")) {
      warnings_.Add(body.front().at, "a block of code: a page has none; its lines are kept as they stand");
      fenced_ = true;
      open_ = false;
      return false;
    }
    const std::size_t hashes = plain.find_first_not_of('#');
    // "## Word" has two hashes, and its text starts at cell 3. Without the blank, as in "#word",
    // the line stays ordinary text.
    if (hashes >= 1 && hashes <= 6 && (hashes == plain.size() || plain[hashes] == ' ')) {
      Text heading = TrimEnd(Slice(body, std::min(hashes + 1, body.size())));
      while (!heading.empty() && heading.back().utf8 == "#") heading.pop_back();
      Add({BlockKind::kHeading, TrimEnd(heading), "", 0});
      open_ = false;
      return false;
    }
    const bool underline = open_ && blocks_.back().kind == BlockKind::kParagraph;
    // Tested before the rules below, since "---" under an open paragraph makes a heading of it and
    // only elsewhere is a rule. The whole paragraph gathered so far becomes the heading.
    if (underline && (IsRule(plain, '=') || IsRule(plain, '-'))) {
      blocks_.back().kind = BlockKind::kHeading;
      open_ = false;
      return false;
    }
    if (IsRule(plain, '-') || IsRule(plain, '*') || IsRule(plain, '_')) {
      Add({BlockKind::kRule, {}, "", 0});
      open_ = false;
      return false;
    }
    if (plain.starts_with('|')) {
      TableRow(body, plain);
      return false;
    }
    if (plain.starts_with('>')) {
      Text quoted = Slice(body, plain.starts_with("> ") ? 2 : 1);
      // What follows the mark goes through Line again, so a quote may hold lists, headings or
      // further quotes. Each round removes at least one character, so the recursion ends.
      if (!quoted.empty()) Line(quoted);
      return false;
    }
    return true;
  }

  // A table's rows become lines of their cells' words, the ruling under its head dropped.
  void TableRow(const Text& body, const std::string& plain) {
    // table_ stays set until a blank line, so a table gives one warning and not one for each row.
    if (!table_) warnings_.Add(body.front().at, "a table: a page has none; its cells are kept as lines of text");
    table_ = true;
    open_ = false;
    if (plain.find_first_not_of("|-: ") == std::string::npos) return;
    Text row;
    for (const Cell& c : body) {
      // A bar becomes a blank only where none stands yet: "|a|b|" gives "a b", and "| a | b |"
      // keeps its own blanks and gives "a  b" after trimming.
      if (c.utf8 != "|") {
        row.push_back(c);
      } else if (!row.empty() && row.back().utf8 != " ") {
        row.push_back({" ", c.at, 0, ""});
      }
    }
    row = TrimEnd(row);
    const std::size_t blanks = LeadingBlanks(row);
    Add({BlockKind::kTableRow, Slice(row, blanks), "", 0});
  }

  void Add(Block block) { blocks_.push_back(std::move(block)); }

  bool markdown_;
  Warnings& warnings_;
  std::vector<Block> blocks_;
  bool open_ = false;  // the last block is a paragraph or an item that the next line continues
  bool fenced_ = false;
  bool table_ = false;
};

// A link's target when it names one of the issue's entries: an 8.3 name,
// small letters read as capitals, and a text's page after a colon.
std::optional<std::string> StoredTarget(std::string target) {
  for (char& c : target) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const auto inName = [&](char c) { return (c >= 'A' && c <= 'Z') || digit(c) || c == '_' || c == '!' || c == '-'; };
  const auto inType = [&](char c) { return (c >= 'A' && c <= 'Z') || digit(c); };
  // A run of `min` to `max` characters that `fits` takes, from `at`; where it ends.
  const auto run = [&](std::size_t at, std::size_t min, std::size_t max, auto fits) -> std::optional<std::size_t> {
    // Stopping at max is what refuses longer names: after eight characters of a nine-letter stem
    // the next one is not the dot, and "index.html" leaves an "l" where the end or a colon must
    // be.
    std::size_t end = at;
    while (end < target.size() && end - at < max && fits(target[end])) ++end;
    return end - at >= min ? std::optional(end) : std::nullopt;
  };
  const std::optional<std::size_t> stem = run(0, 1, 8, inName);
  if (!stem || *stem >= target.size() || target[*stem] != '.') return std::nullopt;
  const std::optional<std::size_t> type = run(*stem + 1, 3, 3, inType);
  if (!type) return std::nullopt;
  if (*type == target.size()) return target;
  if (target[*type] != ':') return std::nullopt;
  // For "elso.txt:2" the stem ends at 4, the type at 8 and the page at 10, the end of the text.
  // Only the form is checked here, not whether the issue has such an entry.
  const std::optional<std::size_t> page = run(*type + 1, 1, 5, digit);
  return page && *page == target.size() ? std::optional(target) : std::nullopt;
}

// Markdown's emphasis, code, pictures and links within a block's text.
class InlineReader {
 public:
  InlineReader(const Text& text, int baseColour, Warnings& warnings)
      : text_(text), baseColour_(baseColour), warnings_(warnings) {}

  Text Read() {
    Text out;
    for (std::size_t i = 0; i < text_.size();) i = Step(i, out);
    return out;
  }

 private:
  // Gives an empty string past the end, so callers can look ahead without a bounds check.
  const std::string& At(std::size_t i) const {
    static const std::string kNone;
    return i < text_.size() ? text_[i].utf8 : kNone;
  }

  bool IsWordCharacter(std::size_t i) const {
    const std::string& s = At(i);
    // A first byte of 0x80 or more begins a character outside ASCII, taken as a letter so that
    // accented words count as words.
    return !s.empty() && (static_cast<unsigned char>(s[0]) >= 0x80 || std::isalnum(static_cast<unsigned char>(s[0])));
  }

  // A heading keeps its colour throughout; elsewhere strong is red, emphasis green.
  int Colour() const { return baseColour_ != 0 ? baseColour_ : strong_ ? 1 : emphasis_ ? 2 : 0; }

  void Put(Text& out, Cell cell, const std::string& link = "") const {
    // Replaces whatever colour and link the cell had with the reader's present state.
    cell.colour = Colour();
    cell.link = link;
    out.push_back(std::move(cell));
  }

  std::size_t Find(const std::string& what, std::size_t from) const {
    for (std::size_t i = from; i < text_.size(); ++i) {
      if (text_[i].utf8 == what) return i;
    }
    return std::string::npos;
  }

  // Handles what starts at cell i and returns where to go on, which always lies after i, so Read
  // ends. The escape is tested first, so that "\*" puts a plain star and changes no colour.
  std::size_t Step(std::size_t i, Text& out) {
    const std::string& c = At(i);
    if (c == "\\" && i + 1 < text_.size() && std::ispunct(static_cast<unsigned char>(At(i + 1)[0]))) {
      Put(out, text_[i + 1]);
      return i + 2;
    }
    if (c == "`") {
      // Without a closing mark the backquote falls through and is put as an ordinary character.
      const std::size_t close = Find("`", i + 1);
      if (close != std::string::npos) {
        warnings_.Add(text_[i].at, "code in a line: a page has no such type; its text is kept as it stands");
        for (std::size_t k = i + 1; k < close; ++k) Put(out, text_[k]);
        return close + 1;
      }
    }
    if (c == "[" || (c == "!" && At(i + 1) == "[")) {
      if (const std::size_t next = Link(i, out)) return next;
    }
    if (c == "*" || c == "_") {
      std::size_t run = i;
      while (At(run) == c) ++run;
      // A snake_case name keeps its underscores.
      const bool withinWord = c == "_" && i > 0 && IsWordCharacter(i - 1) && IsWordCharacter(run);
      if (!withinWord) {
        const std::size_t marks = run - i;
        // Marks switch a state instead of looking for their partner: one toggles emphasis, two
        // strong, three both. The state dies with the reader, so an unclosed mark cannot colour
        // the next block.
        if (marks >= 2) strong_ = !strong_;
        if (marks % 2 == 1) emphasis_ = !emphasis_;
        return run;
      }
    }
    Put(out, text_[i]);
    return i + 1;
  }

  // "[words](target)" or "![words](picture)"; 0 when it is neither.
  std::size_t Link(std::size_t i, Text& out) {
    const bool picture = At(i) == "!";
    const std::size_t open = picture ? i + 1 : i;
    const std::size_t close = Find("]", open + 1);
    if (close == std::string::npos || At(close + 1) != "(") return 0;
    const std::size_t end = Find(")", close + 2);
    if (end == std::string::npos) return 0;
    // The inner reader removes the marks within the words. It refers to the temporary slice, which
    // lasts until this statement ends, so Read must be called here and not later.
    const Text words = InlineReader(Slice(text_, open + 1, close), baseColour_, warnings_).Read();
    std::string target = Plain(Slice(text_, close + 2, end));
    target = target.substr(0, target.find(' '));  // a title after the address
    const auto stored = picture ? std::nullopt : StoredTarget(target);
    if (picture) {
      warnings_.Add(text_[i].at, "a picture (" + target +
                                     "): only its words are kept; make it with `velmorax-issue picture` and place it "
                                     "with ∩\"NAME.PCX\"");
    } else if (!stored) {
      warnings_.Add(text_[i].at, "a link to " + target +
                                     ", which is not one of the issue's entries: only its words are kept; link an "
                                     "8.3 name such as ELSO.TXT");
    }
    // Put gives the words the colour of the text around the link. An empty link name leaves them
    // as plain words.
    for (const Cell& w : words) Put(out, w, stored.value_or(""));
    return end + 1;
  }

  // A reference, so the text must outlive the reader.
  const Text& text_;
  int baseColour_;
  Warnings& warnings_;
  bool strong_ = false;
  bool emphasis_ = false;
};

std::string Digit(int colour) { return std::string(1, static_cast<char>('0' + colour)); }

// Body lines, filled word by word. Codes take no cells; a line opens no
// colour or link it does not close, so that no page ends with one open.
class PageLayout {
 public:
  // The gap between blocks, which no page starts with.
  void Gap() {
    // A line count that divides by kLinesPerPage means the next line opens a page. The test for an
    // empty last line keeps two calls in a row from leaving two blank lines.
    if (!lines_.empty() && !lines_.back().empty() && lines_.size() % kLinesPerPage != 0) lines_.emplace_back();
  }

  // A heading is not left alone at a page's foot.
  void KeepWithNext() {
    // With one line left on the page, a blank fills it and the heading opens the next page.
    if (lines_.size() % kLinesPerPage == kLinesPerPage - 1) lines_.emplace_back();
  }

  void Wrap(const Text& text, std::size_t indent, const std::string& marker) {
    std::vector<Text> words;
    for (const Cell& c : text) {
      if (c.utf8 == " ") {
        // Starts a new word only after a filled one, so a run of blanks counts as one.
        if (!words.empty() && !words.back().empty()) words.emplace_back();
        continue;
      }
      if (words.empty()) words.emplace_back();
      words.back().push_back(c);
    }
    if (!words.empty() && words.back().empty()) words.pop_back();
    // Later lines start under the item's words: indent 2 and marker "- " put them at cell 4.
    const std::size_t hanging = indent + marker.size();
    Text line;
    std::size_t cells = hanging;
    std::string start = std::string(indent, ' ') + marker;
    auto flush = [&] {
      lines_.push_back(start + Written(line));
      start = std::string(hanging, ' ');
      line.clear();
      cells = hanging;
    };
    for (const Text& word : words) {
      for (std::size_t from = 0; from < word.size();) {
        const std::size_t rest = word.size() - from;
        // The 1 is the blank before the word: at 70 cells, a word of 8 ends exactly at 79 and
        // stays, while one of 9 moves to the next line and is tried again there.
        if (!line.empty() && cells + 1 + rest > kLineCells) {
          flush();
          continue;
        }
        if (!line.empty()) {
          // The blank between two words of one link belongs to the link.
          const std::string& link = line.back().link == word[from].link ? word[from].link : "";
          line.push_back({" ", {}, 0, link});
          ++cells;
        }
        // A word longer than a line is cut: 100 cells with no indent give 79 and then 21. The
        // hanging indent must stay below 79, or nothing would be taken and the loop would not end.
        const std::size_t taken = std::min(rest, kLineCells - cells);
        line.insert(line.end(), word.begin() + static_cast<std::ptrdiff_t>(from),
                    word.begin() + static_cast<std::ptrdiff_t>(from + taken));
        cells += taken;
        from += taken;
        if (from < word.size()) flush();
      }
    }
    // An item without words still shows its marker; a text without words or marker, such as a
    // rule's, writes no line.
    if (!line.empty() || !marker.empty()) flush();
  }

  // A line kept as it stands, its blanks included, cut where the screen ends.
  void Verbatim(const Text& text) {
    // An empty text still writes one empty line, which keeps the blank lines of a code block.
    for (std::size_t from = 0; from < text.size() || from == 0; from += kLineCells) {
      lines_.push_back(Written(Slice(text, from, from + kLineCells)));
      if (text.empty()) break;
    }
  }

  std::vector<std::string> Lines() && {
    while (!lines_.empty() && lines_.back().empty()) lines_.pop_back();
    return std::move(lines_);
  }

 private:
  // Colour and link start closed on every line, so a coloured phrase wrapped over two lines is
  // opened again on the second.
  static std::string Written(const Text& line) {
    std::string out;
    int colour = 0;
    std::string link;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const Cell& c = line[i];
      if (c.link != link) {
        if (!link.empty()) out += "∩∩";  // the colour before the link comes back
        if (!c.link.empty()) out += "∩'" + c.link + "'";
        link = c.link;
      }
      // A colour changes where the next word's starts, or at the blank
      // after a coloured word, so that the blank closes it.
      const bool blank = c.utf8 == " ";
      const int wanted = !blank                                            ? c.colour
                         : i + 1 < line.size() && line[i + 1].link.empty() ? line[i + 1].colour
                                                                           : colour;
      // For "a **b** c" the first blank opens nothing, b writes ∩1 and the blank after it writes
      // ∩0, giving "a ∩1b∩0 c". Inside a link no colour code is written.
      if (link.empty() && wanted != colour && (!blank || colour != 0)) {
        out += "∩" + Digit(wanted);
        colour = wanted;
      }
      out += c.utf8;
    }
    if (!link.empty()) out += "∩∩";
    if (colour != 0) out += "∩0";
    return out;
  }

  std::vector<std::string> lines_;
};

constexpr int kHeadingColour = 4;  // yellow, as the magazine's own headings

std::string TitleLine(const Text& heading, const std::string& fallback, Warnings& warnings) {
  std::string title;
  std::size_t cells = 0;
  for (const Cell& c : heading) {
    // Counts cells, not bytes, so accented letters do not shorten the title.
    if (cells == kTitleCells) {
      warnings.Add(c.at, "the title has more than 52 characters; the header shows 52, so it is cut here");
      break;
    }
    title += c.utf8;
    ++cells;
  }
  return heading.empty() ? fallback : title;
}

}  // namespace

ImportedPage ImportPage(std::string_view text, const std::string& origin, ImportFormat format,
                        const std::string& fallbackTitle) {
  ImportedPage page;
  Warnings warnings(origin);
  BlockReader reader(format, warnings);
  int lineNumber = 0;
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    // A newline at the very end starts no further line: "a\nb\n" and "a\nb" both give two lines.
    if (end == text.size() && at == end) break;
    reader.Line(MapLine(text.substr(at, end - at), ++lineNumber, warnings));
    at = end + 1;
  }
  std::vector<Block> blocks = std::move(reader).Blocks();

  const bool markdown = format == ImportFormat::kMarkdown;
  const auto firstHeading =
      std::find_if(blocks.begin(), blocks.end(), [](const Block& b) { return b.kind == BlockKind::kHeading; });
  Text heading;
  if (firstHeading != blocks.end()) {
    // The cells are copied before the block may be erased, which would invalidate firstHeading.
    // TitleLine later uses only their characters, so the title line carries no codes.
    for (const Cell& c : InlineReader(firstHeading->text, kHeadingColour, warnings).Read()) heading.push_back(c);
    // The title is the header's; as the first block it is not repeated below it.
    if (firstHeading == blocks.begin()) blocks.erase(blocks.begin());
  }
  page.source = TitleLine(heading, fallbackTitle, warnings) + "\n";

  PageLayout layout;
  // Starting as a heading keeps a gap from being asked for before the first block.
  BlockKind previous = BlockKind::kHeading;
  for (const Block& block : blocks) {
    // Neighbouring items, code lines and table rows stay together; paragraphs are always parted,
    // and headings ask for their own gap below.
    const bool run = block.kind == previous && block.kind != BlockKind::kParagraph && block.kind != BlockKind::kHeading;
    if (!run && previous != BlockKind::kHeading) layout.Gap();
    const int colour = block.kind == BlockKind::kHeading ? kHeadingColour : 0;
    const bool asWritten = block.kind == BlockKind::kVerbatim || block.kind == BlockKind::kTableRow;
    // Plain text skips the inline reader, so its stars and brackets stay as typed, as they do in
    // code and table rows.
    const Text words = markdown && !asWritten ? InlineReader(block.text, colour, warnings).Read() : block.text;
    switch (block.kind) {
      case BlockKind::kHeading:
        layout.Gap();
        layout.KeepWithNext();
        layout.Wrap(words, 0, "");
        break;
      case BlockKind::kItem:
        // The cap of 8 levels holds the indent to 18 cells; with the longest marker, nine digits,
        // a dot and a blank, the words start at cell 29, well inside the line.
        layout.Wrap(words, 2 + 2 * std::min<std::size_t>(block.level, 8), block.marker);
        break;
      case BlockKind::kVerbatim:
      case BlockKind::kTableRow:
        layout.Verbatim(words);
        break;
      // A rule has no text, so all it leaves on the page is the gap between its neighbours.
      case BlockKind::kRule:
      case BlockKind::kParagraph:
        layout.Wrap(words, 0, "");
        break;
    }
    previous = block.kind;
  }
  const std::vector<std::string> lines = std::move(layout).Lines();
  if (lines.empty()) {
    warnings.Add({1, 1}, "the text has nothing but its title, and an empty page is refused: add the article's text");
  }
  for (const std::string& line : lines) page.source += line + "\n";
  page.warnings = std::move(warnings).Sorted();
  return page;
}

int RunImportCommand(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::cerr << "usage: velmorax-issue import FILE.md|FILE.txt PAGE.txt\n";
    return 2;
  }
  const std::filesystem::path input = args[0];
  const std::filesystem::path output = args[1];
  std::ifstream in(input, std::ios::binary);
  if (!in) {
    std::cerr << "velmorax-issue: cannot read " << input.string() << "\n";
    return 1;
  }
  // Passing an error code keeps exists from throwing. The check also refuses the input's own name
  // as the output.
  std::error_code ignored;
  if (std::filesystem::exists(output, ignored)) {
    std::cerr << "velmorax-issue: " << output.string()
              << " exists and is not overwritten: remove it first or name another page file\n";
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string extension = input.extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const ImportFormat format =
      extension == ".md" || extension == ".markdown" ? ImportFormat::kMarkdown : ImportFormat::kPlainText;
  try {
    // Runs before the output is opened, so a text refused with BuildError leaves no file behind.
    const ImportedPage page = ImportPage(text.str(), input.string(), format, input.stem().string());
    for (const std::string& w : page.warnings) std::cerr << w << "\n";
    std::ofstream out(output, std::ios::binary);
    out << page.source;
    // A stream that failed to open stays failed, so this one test covers opening, writing and
    // flushing.
    if (!out.flush()) {
      std::cerr << "velmorax-issue: cannot write " << output.string() << "\n";
      return 1;
    }
    return 0;
  } catch (const BuildError& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}

}  // namespace vmx::tools
