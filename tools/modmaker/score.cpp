/*
 * Compiles a text score into a Module. SplitLines drops comments and blank lines but keeps line
 * numbers, and Parser then goes once through what is left, keeping instruments, phrases, patterns
 * and the order as it meets them. Phrases look up instruments and patterns look up phrases at
 * once, so those must be defined earlier in the score; the order is resolved at the end by
 * Assemble, so it may stand anywhere. Instruments become samples through Synthesize as soon as
 * their block is read. The first fault ends the run with a ScoreError.
 */
#include "tools/modmaker/score.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "tools/modmaker/synth.h"

namespace vmx::tools::modmaker {
namespace {

constexpr int kDefaultSpeed = 6;
constexpr int kDefaultTempo = 125;

// `words` serves nearly all directives; `text` keeps the spacing inside a line, which the title
// needs.
struct Line {
  int number = 0;
  std::string text;  // without its comment, trimmed
  std::vector<std::string> words;
};

// One row of a phrase, before the pattern places (and maybe transposes) it.
struct Step {
  std::optional<int> note;
  int instrument = 0;  // 1-based; 0 = the phrase's (or the reference's) instrument
  std::uint8_t effect = 0;
  std::uint8_t param = 0;
};

// `instrument` is the default for notes that name none; 0 means the phrase has no default.
struct Phrase {
  int instrument = 0;
  std::vector<Step> steps;
};

// The line of the pattern's header, kept for faults that only show once the song is put together.
struct PatternSource {
  int line = 0;
  Pattern pattern;
};

bool IsBlockStart(const std::string& word) { return word == "instrument" || word == "phrase" || word == "pattern"; }

// Names can't contain '@', '+', '-' or '*', which is what lets PlacePhrase find where a name ends
// inside a reference.
bool IsName(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  int number = 0;
  std::size_t at = 0;
  // `<=` lets the loop run once more after a final newline; the empty line this gives is dropped
  // with the other blank ones.
  while (at <= text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string raw(text.substr(at, end - at));
    ++number;
    at = end + 1;
    // A comment starts with a word that starts with '#'; inside a word '#'
    // is a sharp (G#2).
    for (std::size_t hash = raw.find('#'); hash != std::string::npos; hash = raw.find('#', hash + 1)) {
      // In "G#2 # bass" the first '#' follows a letter and is passed over; the second follows a
      // space and cuts the line there.
      if (hash == 0 || raw[hash - 1] == ' ' || raw[hash - 1] == '\t') {
        raw.erase(hash);
        break;
      }
    }
    std::istringstream in(raw);
    Line line{number, {}, {}};
    for (std::string word; in >> word;) line.words.push_back(word);
    // Lines without words are left out but still counted, so the parser may use words[0] of any
    // line unchecked.
    if (line.words.empty()) continue;
    const auto first = raw.find_first_not_of(" \t\r");
    const auto last = raw.find_last_not_of(" \t\r");
    line.text = raw.substr(first, last - first + 1);
    lines.push_back(std::move(line));
  }
  return lines;
}

// A pitch for an oscillator: a frequency in Hz ("261.6") or a note in
// scientific pitch notation ("C4", "F#2", "Bb3"; A4 = 440 Hz).
std::optional<double> ParsePitch(std::string_view s) {
  if (s.empty()) return std::nullopt;
  if ((s[0] >= '0' && s[0] <= '9') || s[0] == '.') {
    double hz = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), hz);
    // The number must use up the whole word, so "440Hz" is refused, and so is a frequency of 0.
    if (ec != std::errc() || end != s.data() + s.size() || hz <= 0) return std::nullopt;
    return hz;
  }
  // A letter's place in this string is its semitone above C: D is 2, F is 5, B is 11. The spaces
  // stand for the black keys, and a space given as the letter is turned down below.
  constexpr std::string_view kLetters = "C D EF G A B";
  const auto letter = kLetters.find(s[0]);
  if (letter == std::string_view::npos || s[0] == ' ') return std::nullopt;
  int semitone = static_cast<int>(letter);
  std::size_t at = 1;
  // Lowers or raises by one semitone and steps past the sign: "Bb3" gives 11 - 1 = 10.
  if (at < s.size() && (s[at] == '#' || s[at] == 'b')) semitone += s[at++] == '#' ? 1 : -1;
  int octave = 0;
  auto [end, ec] = std::from_chars(s.data() + at, s.data() + s.size(), octave);
  if (ec != std::errc() || end != s.data() + s.size() || at == s.size() || octave < 0 || octave > 9)
    return std::nullopt;
  // A4 gives 12 * 5 + 9 = 69, so exactly 440 Hz. F#2 gives 12 * 3 + 6 = 42, which is 27 semitones
  // lower, about 92.5 Hz.
  const int midi = 12 * (octave + 1) + semitone;
  return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// Holds the state of one compilation. `at_` is the shared cursor into `lines_`: Compile takes a
// directive from it, and Block takes the lines up to "end", so Compile goes on after the block.
class Parser {
 public:
  Parser(std::string_view text, std::string fileName) : file_(std::move(fileName)), lines_(SplitLines(text)) {
    // Counted from the text because `lines_` lacks blank and comment lines. "a\nb" and "a\nb\n"
    // both give 2, and an empty text gives 1. It places faults about something the score leaves
    // out.
    lastLine_ = std::max(1, static_cast<int>(std::count(text.begin(), text.end(), '\n')) +
                                (text.empty() || text.back() == '\n' ? 0 : 1));
  }

  Module Compile() {
    for (at_ = 0; at_ < lines_.size();) {
      // The cursor moves past the directive before it is handled, so Block starts at the first
      // line of the body.
      const Line& line = lines_[at_++];
      const std::string& word = line.words[0];
      if (word == "title") {
        SetTitle(line);
      } else if (word == "speed") {
        // A later speed or tempo line replaces an earlier one; the last value goes for the whole
        // song.
        speed_ = Integer(line, 1, 1, 31, "speed");
        Expect(line, 2);
      } else if (word == "tempo") {
        tempo_ = Integer(line, 1, 32, 255, "tempo");
        Expect(line, 2);
      } else if (word == "instrument") {
        ParseInstrument(line, Block(line));
      } else if (word == "phrase") {
        ParsePhrase(line, Block(line));
      } else if (word == "pattern") {
        ParsePattern(line, Block(line));
      } else if (word == "order") {
        // Several order lines add up to one order. Each name keeps its line number, since whether
        // the pattern exists is checked only in Assemble.
        for (std::size_t i = 1; i < line.words.size(); ++i) order_.emplace_back(line.words[i], line.number);
      } else {
        Fail(line.number, "unknown directive '" + word + "'");
      }
    }
    return Assemble();
  }

 private:
  // Being [[noreturn]], it lets callers use a value after a failed check without another branch,
  // and lets Block end without a return.
  [[noreturn]] void Fail(int line, const std::string& message) const { throw ScoreError(file_, line, message); }

  void Expect(const Line& line, std::size_t words) const {
    if (line.words.size() != words)
      Fail(line.number, "'" + line.words[0] + "' takes " + std::to_string(words - 1) + " value(s)");
  }

  // Takes a word from the line or the value of a key=value pair; `what` names the setting in the
  // message.
  double Number(const Line& line, const std::string& word, const std::string& what) const {
    double value = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size() || value < 0)
      Fail(line.number, what + " needs a number that is not negative, not '" + word + "'");
    return value;
  }

  int Integer(const Line& line, std::size_t index, int lo, int hi, const std::string& what) const {
    int value = 0;
    // A missing word is treated as an empty one, so it gets the same message as a wrong value.
    const std::string word = index < line.words.size() ? line.words[index] : "";
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (word.empty() || ec != std::errc() || end != word.data() + word.size() || value < lo || value > hi)
      Fail(line.number, what + " is a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
    return value;
  }

  // The lines of a block up to its "end".
  std::vector<const Line*> Block(const Line& head) {
    if (head.words.size() < 2 || !IsName(head.words[1]))
      Fail(head.number, "'" + head.words[0] + "' needs a name (letters, digits, _)");
    // Points into `lines_`, which doesn't change after the constructor, so the pointers stay good
    // while the block is parsed.
    std::vector<const Line*> body;
    while (at_ < lines_.size()) {
      const Line& line = lines_[at_++];
      if (line.words.size() == 1 && line.words[0] == "end") return body;
      // Blocks don't nest, so a new one here means the "end" is missing. The fault is put on the
      // head of the block left open.
      if (IsBlockStart(line.words[0]))
        Fail(head.number,
             head.words[0] + " '" + head.words[1] + "' has no 'end' before line " + std::to_string(line.number));
      body.push_back(&line);
    }
    Fail(head.number, head.words[0] + " '" + head.words[1] + "' has no 'end'");
  }

  void SetTitle(const Line& line) {
    // Taken from the text and not from the words, so several spaces inside a title survive.
    // "title" alone gives an empty title.
    title_ = line.text.substr(std::string_view("title").size());
    title_.erase(0, title_.find_first_not_of(" \t"));
    if (title_.size() > kTitleBytes) Fail(line.number, "a title has at most 20 characters");
    for (char c : title_)
      if (c < 0x20 || c > 0x7E) Fail(line.number, "a title is plain ASCII");
  }

  int InstrumentNamed(const Line& line, const std::string& name) const {
    auto it = instrumentIndex_.find(name);
    if (it == instrumentIndex_.end()) Fail(line.number, "unknown instrument '" + name + "'");
    // Instrument numbers start at 1, as in a pattern cell, which leaves 0 for "none".
    return it->second;
  }

  void ParseInstrument(const Line& head, const std::vector<const Line*>& body) {
    Expect(head, 2);
    const std::string& name = head.words[1];
    if (instrumentIndex_.contains(name)) Fail(head.number, "instrument '" + name + "' is defined twice");
    if (instruments_.size() == kMaxSamples) Fail(head.number, "a module has at most 31 instruments");
    Instrument in;
    // The sample header has room for 22 characters. The index below keeps the full name, so long
    // names that start alike remain distinct.
    in.name = name.substr(0, kSampleNameBytes);
    for (const Line* line : body) InstrumentLine(in, *line);
    try {
      // Synthesize checks the instrument as a whole, so its complaint is tied to the head of the
      // block and not to one setting.
      samples_.push_back(Synthesize(in));
    } catch (const std::invalid_argument& e) {
      Fail(head.number, "instrument '" + name + "': " + e.what());
    }
    instruments_.push_back(in);
    // Taken after the push, so the first instrument gets 1. `samples_` grows in step with
    // `instruments_`, and number N is entry N - 1 in both.
    instrumentIndex_[name] = static_cast<int>(instruments_.size());
  }

  // Applies one line of the block to `in`. Each osc line adds an oscillator, while any other
  // setting given twice keeps the last value.
  void InstrumentLine(Instrument& in, const Line& line) {
    const auto& w = line.words;
    const std::string& key = w[0];
    if (key == "osc") {
      in.oscillators.push_back(OscillatorLine(line));
    } else if (key == "envelope") {
      for (std::size_t i = 1; i < w.size(); ++i) {
        auto [name, value] = KeyValue(line, w[i]);
        // Picks the field by name, with nullptr for an unknown key, so the number is parsed in one
        // place.
        double* field = name == "attack"    ? &in.attack
                        : name == "decay"   ? &in.decay
                        : name == "sustain" ? &in.sustain
                        : name == "release" ? &in.release
                                            : nullptr;
        if (field == nullptr)
          Fail(line.number, "envelope knows attack, decay, sustain and release, not '" + name + "'");
        *field = Number(line, value, name);
      }
    } else if (key == "length" || key == "loop" || key == "highpass") {
      Expect(line, 2);
      (key == "length" ? in.length : key == "loop" ? in.loop : in.highpass) = Number(line, w[1], key);
    } else if (key == "lowpass") {
      // One cutoff sets only `lowpass`; `lowpassEnd` is left at its default unless a second one is
      // given.
      if (w.size() != 2 && w.size() != 3) Fail(line.number, "lowpass takes a cutoff in Hz and maybe one to sweep to");
      in.lowpass = Number(line, w[1], key);
      if (w.size() == 3) in.lowpassEnd = Number(line, w[2], key);
    } else if (key == "volume") {
      Expect(line, 2);
      in.volume = Integer(line, 1, 0, 64, "volume");
    } else if (key == "ref") {
      Expect(line, 2);
      auto note = ParseNoteName(w[1]);
      if (!note) Fail(line.number, "ref is a pattern note from C-1 to B-3, not '" + w[1] + "'");
      // The note a phrase gets when it writes "@NAME" without a pitch.
      in.referenceNote = *note;
    } else {
      Fail(line.number, "unknown instrument setting '" + key + "'");
    }
  }

  std::pair<std::string, std::string> KeyValue(const Line& line, const std::string& word) const {
    const auto eq = word.find('=');
    // Splits at the first '='. A key or a value that is empty is refused, so "level=" fails here
    // and not in the number parser.
    if (eq == std::string::npos || eq == 0 || eq + 1 == word.size())
      Fail(line.number, "expected key=value, not '" + word + "'");
    return {word.substr(0, eq), word.substr(eq + 1)};
  }

  Oscillator OscillatorLine(const Line& line) const {
    static const std::map<std::string, Wave, std::less<>> kWaves = {{"square", Wave::Square},
                                                                    {"saw", Wave::Saw},
                                                                    {"triangle", Wave::Triangle},
                                                                    {"sine", Wave::Sine},
                                                                    {"noise", Wave::Noise}};
    const auto& w = line.words;
    if (w.size() < 2 || !kWaves.contains(w[1]))
      Fail(line.number, "osc needs a wave: square, saw, triangle, sine or noise");
    Oscillator osc;
    osc.wave = kWaves.find(w[1])->second;
    std::size_t i = 2;
    // Noise has no pitch, so its options start right after the wave; the others must have a pitch
    // there.
    if (osc.wave != Wave::Noise) {
      auto hz = i < w.size() ? ParsePitch(w[i]) : std::nullopt;
      if (!hz) Fail(line.number, "osc " + w[1] + " needs a pitch in Hz or as a note like C4 or F#2");
      osc.hz = *hz;
      ++i;
    }
    for (; i < w.size(); ++i) {
      auto [name, value] = KeyValue(line, w[i]);
      if (name == "from") {
        auto hz = ParsePitch(value);
        if (!hz) Fail(line.number, "from needs a pitch, not '" + value + "'");
        osc.fromHz = *hz;
      } else if (name == "detune") {
        // Parsed here and not with Number, because a detune may be negative.
        double cents = 0;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), cents);
        if (ec != std::errc() || end != value.data() + value.size())
          Fail(line.number, "detune needs cents, not '" + value + "'");
        osc.detuneCents = cents;
      } else if (name == "level" || name == "duty" || name == "glide" || name == "decay") {
        (name == "level"   ? osc.level
         : name == "duty"  ? osc.duty
         : name == "glide" ? osc.glide
                           : osc.decay) = Number(line, value, name);
      } else {
        Fail(line.number, "osc knows level, detune, duty, from, glide and decay, not '" + name + "'");
      }
    }
    return osc;
  }

  void ParsePhrase(const Line& head, const std::vector<const Line*>& body) {
    if (head.words.size() > 3) Fail(head.number, "phrase takes a name and maybe an instrument");
    const std::string& name = head.words[1];
    if (phrases_.contains(name)) Fail(head.number, "phrase '" + name + "' is defined twice");
    Phrase phrase;
    if (head.words.size() == 3) phrase.instrument = InstrumentNamed(head, head.words[2]);
    // Open groups of "[ … ]*N"; the bottom one is the phrase itself.
    std::vector<std::vector<Step>> groups(1);
    int openedAt = 0;
    for (const Line* line : body) {
      for (const std::string& token : line->words) {
        if (token == "[") {
          groups.emplace_back();
          openedAt = line->number;
        } else if (token[0] == ']') {
          // With only the phrase itself on the stack there is no '[' to match.
          if (groups.size() == 1) Fail(line->number, "']' without '['");
          // In "]*4" the star must be right behind the bracket, at index 1. RepeatCount checks
          // that, so "]x4" is refused.
          const int count = token.size() == 1 ? 1 : RepeatCount(*line, token, 1);
          std::vector<Step> group = std::move(groups.back());
          groups.pop_back();
          for (int i = 0; i < count; ++i) groups.back().insert(groups.back().end(), group.begin(), group.end());
        } else {
          const auto star = token.find('*');
          const int count = star == std::string::npos ? 1 : RepeatCount(*line, token, star);
          // Without a star the position is npos, and substr then gives the whole token. The step
          // is parsed once and copied `count` times.
          const Step step = ParseStep(*line, token.substr(0, star));
          groups.back().insert(groups.back().end(), static_cast<std::size_t>(count), step);
        }
      }
    }
    if (groups.size() > 1) Fail(openedAt, "'[' is not closed");
    phrase.steps = std::move(groups[0]);
    if (phrase.steps.empty()) Fail(head.number, "phrase '" + name + "' has no rows");
    phrases_[name] = std::move(phrase);
  }

  int RepeatCount(const Line& line, const std::string& token, std::size_t star) const {
    int count = 0;
    const char* begin = token.data() + star + 1;
    const char* end = token.data() + token.size();
    auto [stop, ec] = std::from_chars(begin, end, count);
    // The limit of 64 is per token; nested groups can make a phrase longer, which shows up only
    // when a pattern places it.
    if (token[star] != '*' || begin == end || ec != std::errc() || stop != end || count < 1 || count > kRows)
      Fail(line.number, "bad repeat in '" + token + "': write *N with N from 1 to 64");
    return count;
  }

  Step ParseStep(const Line& line, const std::string& token) const {
    Step step;
    const auto slash = token.find('/');
    const std::string head = token.substr(0, slash);
    if (head == "^") {
      if (slash != std::string::npos) Fail(line.number, "'^' already is an effect (C00)");
      // Effect C sets the volume and the parameter stays 0, so the row silences the channel
      // without a new note.
      step.effect = 0xC;
      return step;
    }
    // A "." has no note but may carry an effect, as in "./C20".
    if (head != ".") {
      const auto at = head.find('@');
      if (at != std::string::npos) step.instrument = InstrumentNamed(line, head.substr(at + 1));
      // "@kick" plays the instrument at its reference note. "C-2@bass/C20" has the note before the
      // '@', the instrument after it and the effect behind the slash.
      if (at == 0) {
        step.note = instruments_[static_cast<std::size_t>(step.instrument - 1)].referenceNote;
      } else {
        step.note = ParseNoteName(head.substr(0, at));
        if (!step.note) Fail(line.number, "'" + head.substr(0, at) + "' is not a note from C-1 to B-3");
      }
    }
    if (slash != std::string::npos) ParseEffect(line, token.substr(slash + 1), step);
    return step;
  }

  void ParseEffect(const Line& line, const std::string& text, Step& step) const {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // With exactly three digits the value is at most 0xFFF, so the effect fits in four bits: "C20"
    // gives effect 0xC and parameter 0x20.
    if (text.size() != 3 || ec != std::errc() || end != text.data() + text.size())
      Fail(line.number, "an effect is three hex digits like C20 or 037, not '" + text + "'");
    step.effect = static_cast<std::uint8_t>(value >> 8);
    step.param = static_cast<std::uint8_t>(value & 0xFF);
    // Refusing these keeps every pattern at 64 rows played once in order, which is how
    // PlayingSeconds counts.
    if (step.effect == 0xB || step.effect == 0xD)
      Fail(line.number, "jumps and breaks (B, D) are not used: the order is the song's flow");
    if (step.effect == 0xE && (step.param >> 4 == 0x6 || step.param >> 4 == 0xE))
      Fail(line.number, "pattern loops and delays (E6x, EEx) are not used: the order is the song's flow");
    if (step.effect == 0xF && step.param == 0) Fail(line.number, "F00 would stop the song");
  }

  void ParsePattern(const Line& head, const std::vector<const Line*>& body) {
    Expect(head, 2);
    const std::string& name = head.words[1];
    if (patterns_.contains(name)) Fail(head.number, "pattern '" + name + "' is defined twice");
    // Channels the block doesn't mention keep their empty cells.
    PatternSource source{head.number, {}};
    std::set<int> channels;
    for (const Line* line : body) {
      // The channel is the first word of the line, hence index 0. Scores count channels from 1,
      // the pattern from 0.
      const int channel = Integer(*line, 0, 1, kChannels, "a pattern line starts with its channel, which");
      if (!channels.insert(channel).second)
        Fail(line->number, "channel " + std::to_string(channel) + " is given twice");
      std::vector<Cell> rows;
      for (std::size_t i = 1; i < line->words.size(); ++i) PlacePhrase(*line, line->words[i], rows);
      // The phrases of a channel must fill the pattern exactly; short ones are not padded and long
      // ones not cut.
      if (rows.size() != kRows)
        Fail(line->number,
             "channel " + std::to_string(channel) + " has " + std::to_string(rows.size()) + " rows; a pattern has 64");
      for (int row = 0; row < kRows; ++row) source.pattern.At(row, channel - 1) = rows[static_cast<std::size_t>(row)];
    }
    patterns_[name] = source;
  }

  // NAME[@INSTRUMENT][+N|-N][*N]: the phrase, with its notes on another
  // instrument, transposed by N semitones, repeated N times.
  void PlacePhrase(const Line& line, const std::string& ref, std::vector<Cell>& rows) const {
    std::size_t at = 0;
    auto takeName = [&] {
      const std::size_t from = at;
      while (at < ref.size() && IsName(ref.substr(at, 1))) ++at;
      return ref.substr(from, at - from);
    };
    auto takeNumber = [&](int& out) {
      const auto [end, ec] = std::from_chars(ref.data() + at, ref.data() + ref.size(), out);
      if (ec != std::errc()) Fail(line.number, "bad phrase reference '" + ref + "'");
      // Moves on to where the number stopped, so whatever follows it is read as the next part of
      // the reference.
      at = static_cast<std::size_t>(end - ref.data());
    };
    const std::string name = takeName();
    int instrument = 0;
    int transpose = 0;
    int count = 1;
    if (at < ref.size() && ref[at] == '@') {
      ++at;
      instrument = InstrumentNamed(line, takeName());
    }
    if (at < ref.size() && (ref[at] == '+' || ref[at] == '-')) {
      // The sign is taken off here because std::from_chars doesn't accept a '+'.
      const bool down = ref[at++] == '-';
      takeNumber(transpose);
      if (down) transpose = -transpose;
    }
    if (at < ref.size() && ref[at] == '*') {
      ++at;
      takeNumber(count);
    }
    // The parts are tried in a fixed order, so text left over means an unknown character or a
    // wrong order, such as "riff*2+5".
    if (name.empty() || at != ref.size() || count < 1)
      Fail(line.number, "bad phrase reference '" + ref + "': write NAME[@INSTRUMENT][+N|-N][*N]");
    auto it = phrases_.find(name);
    if (it == phrases_.end()) Fail(line.number, "unknown phrase '" + name + "'");
    const Phrase& phrase = it->second;
    // Stops once there are more than 64 rows, so a huge repeat can't fill memory. ParsePattern
    // still sees too many rows and reports it.
    for (int i = 0; i < count && rows.size() <= kRows; ++i) {
      for (const Step& step : phrase.steps) {
        Cell cell;
        cell.effect = step.effect;
        cell.param = step.param;
        if (step.note) {
          // Reference notes move too. C-2 is 12, so with "-5" it becomes 7, which is G-1.
          const int note = *step.note + transpose;
          if (note < 0 || note >= kNoteCount)
            Fail(line.number, "'" + ref + "' moves " + NoteName(*step.note) + " out of C-1 to B-3");
          // The nearest choice wins: the step's own instrument, then the one in the reference,
          // then the phrase's. Rows without a note need none and keep sample 0.
          const int sample = step.instrument != 0 ? step.instrument : instrument != 0 ? instrument : phrase.instrument;
          if (sample == 0) Fail(line.number, "phrase '" + name + "' has notes without an instrument: name one");
          cell.note = note;
          cell.sample = static_cast<std::uint8_t>(sample);
        }
        rows.push_back(cell);
      }
    }
  }

  Module Assemble() {
    if (instruments_.empty()) Fail(lastLine_, "the score defines no instrument");
    if (order_.empty()) Fail(lastLine_, "the score has no 'order'");
    // Entry 128 is the 129th position, the first one too many, so the message points at its line.
    if (order_.size() > kMaxOrder) Fail(order_[kMaxOrder].second, "the order holds at most 128 positions");
    Module module;
    module.title = title_;
    module.samples = samples_;
    std::map<std::string, std::uint8_t> numbers;
    for (const auto& [name, line] : order_) {
      auto it = patterns_.find(name);
      if (it == patterns_.end()) Fail(line, "unknown pattern '" + name + "'");
      // Patterns are numbered as the order first names them, and repeats share one copy: "a b a"
      // gives two patterns and the order 0, 1, 0. A pattern the order never names is left out.
      if (!numbers.contains(name)) {
        if (module.patterns.size() == kMaxPatterns) Fail(line, "a module holds at most 64 patterns");
        numbers[name] = static_cast<std::uint8_t>(module.patterns.size());
        module.patterns.push_back(it->second.pattern);
      }
      module.order.push_back(numbers[name]);
    }
    // The numbering makes pattern 0 the one the song opens with. It is stored once, so the
    // commands also act wherever the order returns to it.
    SetStartTiming(module.patterns[0], patterns_[order_[0].first].line);
    return module;
  }

  // Speed and tempo go on the song's first row, so that each loop of the
  // song starts at them again; both on the same row tell players that the
  // tempo command is meant as beats per minute.
  void SetStartTiming(Pattern& first, int line) const {
    // The cells of row 0 that can still take a command, lowest channel first. A note there is no
    // hindrance and is kept.
    std::vector<Cell*> free;
    for (int ch = 0; ch < kChannels; ++ch)
      if (!first.At(0, ch).HasEffect()) free.push_back(&first.At(0, ch));
    if (free.size() < 2)
      Fail(line, "the first row of the song needs two channels without an effect, for speed and tempo");
    free[0]->effect = 0xF;
    // Both commands are effect F and are told apart by value. Compile holds speed to 1 to 31 and
    // tempo to 32 to 255, so neither can be taken for the other.
    free[0]->param = static_cast<std::uint8_t>(speed_);
    free[1]->effect = 0xF;
    free[1]->param = static_cast<std::uint8_t>(tempo_);
  }

  std::string file_;
  std::vector<Line> lines_;
  int lastLine_ = 1;
  std::size_t at_ = 0;
  std::string title_;
  int speed_ = kDefaultSpeed;
  int tempo_ = kDefaultTempo;
  std::vector<Instrument> instruments_;
  std::map<std::string, int> instrumentIndex_;
  std::vector<Sample> samples_;
  std::map<std::string, Phrase> phrases_;
  std::map<std::string, PatternSource> patterns_;
  // Pattern names in playing order, each with the line that named it.
  std::vector<std::pair<std::string, int>> order_;
};

}  // namespace

// The place goes into the text for people and into `line` for callers that want the number alone.
ScoreError::ScoreError(const std::string& file, int atLine, const std::string& message)
    : std::runtime_error(file + ":" + std::to_string(atLine) + ": " + message), line(atLine) {}

// A new Parser for each call, so nothing carries over from one score to the next.
Module CompileScore(std::string_view text, const std::string& fileName) { return Parser(text, fileName).Compile(); }

}  // namespace vmx::tools::modmaker
