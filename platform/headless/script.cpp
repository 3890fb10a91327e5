/*
 * Turns script text into a list of events in the order they are to be played, one pass over the
 * lines. Each event carries its line number, and ParseScript throws ScriptError with that number
 * at the first line it cannot take, so a faulty script yields no events at all. The helpers above
 * it check single words: numbers, buttons and characters.
 */
#include "platform/headless/script.h"

#include <charconv>

#include "common/code_page.h"

namespace vmx::platform {
namespace {

// The carriage return is cut only at the end, which lets scripts with CR LF line ends parse like
// the others.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

int Number(std::string_view word, int line) {
  int value = 0;
  auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  // The whole word must be the number: "12x" stops early, an empty word or one too large for int
  // sets ec, and "-5" parses but is refused as negative.
  if (ec != std::errc() || ptr != word.data() + word.size() || value < 0) {
    throw ScriptError{line, "not a number: '" + std::string(word) + "'"};
  }
  return value;
}

std::uint16_t ButtonMask(std::string_view word, int line) {
  if (word == "left") return 1;
  if (word == "right") return 2;
  throw ScriptError{line, "no such button: '" + std::string(word) + "' (left or right)"};
}

BiosKey CharacterOf(std::string_view utf8, int line) {
  std::size_t i = 0;
  const char32_t cp = DecodeUtf8(utf8, i);
  const auto byte = CodePageByte(cp);
  // DecodeUtf8 moves i past one character, so "ab" leaves i at 1 of 2 and is refused, as is a
  // character the code page lacks.
  if (!byte || i != utf8.size()) throw ScriptError{line, "no such key: '" + std::string(utf8) + "'"};
  return CharacterKey(*byte);
}

}  // namespace

std::vector<ScriptLine> ParseScript(std::string_view text) {
  std::vector<ScriptLine> events;
  int lineNumber = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // Counted before blank lines and remarks are skipped, so that errors name the line as an
    // editor shows it.
    ++lineNumber;
    line = Trim(line);
    if (line.empty() || line.front() == '#') continue;

    // Only a blank ends the command; a tab after it would become part of the command word.
    const std::size_t space = line.find(' ');
    const std::string_view command = line.substr(0, space);
    const std::string_view rest = space == std::string_view::npos ? std::string_view{} : Trim(line.substr(space + 1));
    auto add = [&](ScriptEvent e) { events.push_back({lineNumber, std::move(e)}); };

    if (command == "key") {
      if (rest.empty()) throw ScriptError{lineNumber, "key needs a name"};
      // F12 and Ctrl+C become events of their own and never reach KeyByName, since the backend
      // acts on them instead of pressing a key.
      if (rest == "F12") {
        add(ScriptScreenshot{});
        continue;
      }
      if (rest == "Ctrl+C") {
        add(ScriptCopy{});
        continue;
      }
      const auto named = KeyByName(rest);
      add(ScriptKey{named ? *named : CharacterOf(rest, lineNumber)});
    } else if (command == "type") {
      // The text is everything after the one blank that follows the command.
      const std::string_view typed = space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);
      // One key event for each character, not each byte. The line is already trimmed, so blanks at
      // its end are not typed, while a second blank after the command is.
      for (std::size_t i = 0; i < typed.size();) {
        const std::size_t start = i;
        DecodeUtf8(typed, i);
        add(ScriptKey{CharacterOf(typed.substr(start, i - start), lineNumber)});
      }
    } else if (command == "move") {
      const std::size_t gap = rest.find(' ');
      if (gap == std::string_view::npos) throw ScriptError{lineNumber, "move needs X and Y"};
      // The split is at the first blank, so "move 10 20 30" fails on "20 30". The position is not
      // checked against the screen here.
      add(ScriptMove{Number(Trim(rest.substr(0, gap)), lineNumber), Number(Trim(rest.substr(gap + 1)), lineNumber)});
    } else if (command == "press" || command == "release") {
      add(ScriptButton{ButtonMask(rest, lineNumber), command == "press"});
    } else if (command == "click") {
      const std::uint16_t mask = ButtonMask(rest, lineNumber);
      // Two events, because the backend plays one at each wait: the program gets to see the button
      // down before it is let go.
      add(ScriptButton{mask, true});
      add(ScriptButton{mask, false});
    } else if (command == "wheel") {
      if (rest != "up" && rest != "down") throw ScriptError{lineNumber, "wheel needs up or down"};
      add(ScriptWheel{rest == "down" ? 1 : -1});
    } else if (command == "wait") {
      add(ScriptWait{static_cast<std::uint32_t>(Number(rest, lineNumber))});
    } else if (command == "shot") {
      // The name is joined to the shot directory, and a slash or ".." could lead out of it.
      if (rest.empty() || rest.find('/') != std::string_view::npos || rest.find("..") != std::string_view::npos) {
        throw ScriptError{lineNumber, "shot needs a plain file name"};
      }
      add(ScriptShot{std::string(rest)});
    } else if (command == "open") {
      const std::size_t gap = rest.find(' ');
      if (gap == std::string_view::npos) throw ScriptError{lineNumber, "open needs NAME and PAGE"};
      const int page = Number(Trim(rest.substr(gap + 1)), lineNumber);
      // Checked while still an int, as the cast to 16 bits below would turn 65537 into page 1.
      if (page < 1 || page > 0xFFFF) throw ScriptError{lineNumber, "open needs a page from 1 to 65535"};
      add(ScriptOpen{std::string(Trim(rest.substr(0, gap))), static_cast<std::uint16_t>(page)});
    } else if (command == "close") {
      if (!rest.empty()) throw ScriptError{lineNumber, "close takes nothing after it"};
      add(ScriptClose{});
    } else {
      throw ScriptError{lineNumber, "unknown command '" + std::string(command) + "'"};
    }
  }
  return events;
}

}  // namespace vmx::platform
