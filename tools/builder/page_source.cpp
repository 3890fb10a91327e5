/*
 * Turns the UTF-8 text of a page into the bytes the archive stores, and counts its body lines.
 * PageFromSource decodes one character at a time, joins a letter with a combining accent after it,
 * swaps typographic characters for near ones, and looks up the rest in the code page. A swap
 * leaves a note and the page goes on; a character without a byte is a refusal, and refusals are
 * gathered so that one run names them together.
 */
#include "tools/builder/page_source.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "common/code_page.h"
#include "tools/builder/build_error.h"

namespace vmx::tools {
namespace {

constexpr char32_t kByteOrderMark = 0xFEFF;

// A code-page letter and the base letter and combining accent it is made of
// when a text is saved decomposed (as some systems save file names and text).
struct Composition {
  char32_t base;
  char32_t accent;
  char32_t letter;
};

constexpr char32_t kAcute = 0x301, kGrave = 0x300, kCircumflex = 0x302, kTilde = 0x303, kDiaeresis = 0x308,
                   kRing = 0x30A, kDoubleAcute = 0x30B, kCedilla = 0x327;

// Every accented Latin letter the code page has.
constexpr Composition kCompositions[] = {
    {'a', kAcute, U'á'},       {'e', kAcute, U'é'},       {'i', kAcute, U'í'},       {'o', kAcute, U'ó'},
    {'u', kAcute, U'ú'},       {'A', kAcute, U'Á'},       {'E', kAcute, U'É'},       {'I', kAcute, U'Í'},
    {'O', kAcute, U'Ó'},       {'U', kAcute, U'Ú'},       {'a', kDiaeresis, U'ä'},   {'e', kDiaeresis, U'ë'},
    {'i', kDiaeresis, U'ï'},   {'o', kDiaeresis, U'ö'},   {'u', kDiaeresis, U'ü'},   {'A', kDiaeresis, U'Ä'},
    {'O', kDiaeresis, U'Ö'},   {'U', kDiaeresis, U'Ü'},   {'o', kDoubleAcute, U'ő'}, {'u', kDoubleAcute, U'ű'},
    {'O', kDoubleAcute, U'Ő'}, {'U', kDoubleAcute, U'Ű'}, {'a', kGrave, U'à'},       {'e', kGrave, U'è'},
    {'a', kCircumflex, U'â'},  {'e', kCircumflex, U'ê'},  {'i', kCircumflex, U'î'},  {'n', kTilde, U'ñ'},
    {'N', kTilde, U'Ñ'},       {'a', kRing, U'å'},        {'c', kCedilla, U'ç'},     {'C', kCedilla, U'Ç'},
};
// A letter added to the table without a byte in the code page stops the compilation here, instead
// of being refused later in somebody's page.
static_assert(std::ranges::all_of(kCompositions,
                                  [](const Composition& c) { return CodePageByte(c.letter).has_value(); }),
              "every composed letter is one of the code page's");

// Typographic characters a word processor writes and the code page lacks,
// and what stands nearest to each in it.
struct Nearest {
  char32_t character;
  const char* stored;
};
// The replacements go into the page byte by byte without a code page lookup, so they have to be
// plain ASCII. One character may become several bytes, as the ellipsis does.
constexpr Nearest kNearest[] = {
    {U'“', "\""}, {U'”', "\""}, {U'„', "\""}, {U'‟', "\""}, {U'″', "\""},  {U'‘', "'"},      {U'’', "'"},
    {U'‚', "'"},  {U'‛', "'"},  {U'′', "'"},  {U'–', "-"},  {U'—', "-"},   {U'―', "-"},      {U'‐', "-"},
    {U'‑', "-"},  {U'−', "-"},  {U'•', "-"},  {U'×', "x"},  {U'…', "..."}, {U'\u2009', " "}, {U'\u202F', " "},
};

// The euro sign comes out as "U+20AC (€)"; a control character below 0x20 gets its number alone,
// since printing it could upset the message.
std::string Written(char32_t cp) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
  std::string text = code;
  if (cp >= 0x20) {
    text += " (";
    AppendUtf8(text, cp);
    text += ")";
  }
  return text;
}

}  // namespace

std::optional<char32_t> ComposedLetter(char32_t base, char32_t accent) {
  const auto it =
      std::ranges::find_if(kCompositions, [&](const Composition& c) { return c.base == base && c.accent == accent; });
  if (it == std::end(kCompositions)) return std::nullopt;
  return it->letter;
}

const char* NearestInCodePage(char32_t cp) {
  const auto it = std::ranges::find(kNearest, cp, &Nearest::character);
  return it == std::end(kNearest) ? nullptr : it->stored;
}

// Line and column count from 1, and a column is a character, not a byte: a letter joined with its
// accent takes one, and so does an ellipsis stored as three dots.
StoredPage PageFromSource(std::string_view text, const std::string& origin) {
  StoredPage page;
  std::vector<std::string> refusals;
  std::uint32_t lines = 0;
  int line = 1;
  int column = 1;
  const auto here = [&] { return origin + ":" + std::to_string(line) + ":" + std::to_string(column) + ": "; };
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    char32_t cp = DecodeUtf8(text, i);
    // U+FFFD stands for bytes that do not decode, but a text may also hold that character itself,
    // written EF BF BD. Comparing the source bytes tells the two apart.
    if (cp == 0xFFFD && text.substr(at, 3) != "\xEF\xBF\xBD") {
      // Past the first byte that is not UTF-8 the rest is the same mistake:
      // the file is saved in another encoding.
      char code[8];
      std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned char>(text[at]));
      refusals.push_back(here() + "the file is not UTF-8 text (byte " + code + " here); save it as UTF-8");
      break;
    }
    if (cp == kByteOrderMark && at == 0) {
      page.notes.push_back({line, column,
                            "a byte order mark begins the file; it is dropped (save it as UTF-8 "
                            "without one)"});
      continue;
    }
    // Dropped here and written again with each line feed, so files with either kind of line end
    // store the same 13, 10.
    if (cp == U'\r') continue;  // line ends are the archive's own
    if (cp == U'\n') {
      page.bytes.push_back(13);
      page.bytes.push_back(10);
      ++lines;
      ++line;
      column = 1;
      continue;
    }
    // The look ahead works on a copy of the position. Only a pair that composes moves i past the
    // accent: o and U+030B become ő. Otherwise the next round decodes the second character again
    // by itself.
    if (std::size_t next = i; next < text.size()) {
      if (const auto letter = ComposedLetter(cp, DecodeUtf8(text, next))) {
        cp = *letter;
        i = next;
      }
    }
    if (const char* nearest = NearestInCodePage(cp)) {
      page.notes.push_back({line, column,
                            Written(cp) + " is not in the magazine's code page; it is stored as " + nearest +
                                ": write that to keep this warning away"});
      for (const char* c = nearest; *c; ++c) page.bytes.push_back(static_cast<std::uint8_t>(*c));
      ++column;
      continue;
    }
    const auto byte = CodePageByte(cp);
    // Control characters are refused whatever the code page says of them, a tab included; line
    // ends have been dealt with above.
    if (!byte || cp < 0x20 || cp == 0x7F) {
      refusals.push_back(here() + "character " + Written(cp) +
                         " has no byte in the magazine's code page; write it another way");
    } else {
      page.bytes.push_back(*byte);
    }
    ++column;
  }
  ThrowAll(refusals);
  // A last line without its line end still counts.
  if (!page.bytes.empty() && page.bytes.back() != 10) ++lines;
  // The first line of a page is not body. "Title\nA\nB" has two line ends and an unfinished last
  // line, so lines is 3 and bodyLines 2; an empty text stays at 0 instead of wrapping round.
  page.bodyLines = lines > 0 ? lines - 1 : 0;
  return page;
}

// Rounds up: no body lines give 0 pages, exactly kLinesPerPage give 1, and one line more gives 2.
std::uint16_t PageCountFor(std::uint32_t bodyLines) {
  return static_cast<std::uint16_t>((bodyLines + kLinesPerPage - 1) / kLinesPerPage);
}

}  // namespace vmx::tools
