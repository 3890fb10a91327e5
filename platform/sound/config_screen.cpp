/*
 * Runs a text-mode dialogue that walks through a fixed list of questions and fills in a
 * KitSettings. Run asks them in order; for each, Choices builds the list, Current finds where the
 * settings stand in it, Ask moves the bar and Take writes the picked row back. These share one
 * index, so cards_, kRates and kModes must stay in the order shown. Draw repaints the whole screen
 * from the same state on each pass. The dialogue edits a copy of the settings, which reaches the
 * caller only when the last question is answered.
 */
#include "platform/sound/config_screen.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "common/code_page.h"
#include "platform/keys.h"
#include "platform/platform.h"

namespace vmx::platform::sound {
namespace {

using Text = std::vector<std::uint8_t>;

constexpr auto kTitle = "MIDAS Sound System v0.40a configuration"_cp;
constexpr auto kIntro = "Choose how the music is played. The choice is kept in SOUND.CFG;"_cp;
constexpr auto kIntro2 = "delete that file to see this screen again."_cp;
// Each character takes one cell, so the mouse columns below must move with this text: "Enter
// Accept" fills columns 14 to 25 and "Esc Cancel" columns 30 to 39.
constexpr auto kHelp = " ↑↓ Choose    Enter Accept    Esc Cancel"_cp;
constexpr auto kDefaultOutput = "Default output"_cp;
constexpr auto kNoSound = "No sound"_cp;
constexpr auto kNotNeeded = "Not needed for this device"_cp;

// Where the help line's "Enter Accept" and "Esc Cancel" stand, in columns.
constexpr std::pair<int, int> kHelpAcceptColumns = {14, 26}, kHelpCancelColumns = {30, 40};
// The mouse's range over the whole screen, whichever mode it shows.
constexpr int kMouseWidth = 640, kMouseHeight = 480;

// The high four bits of an attribute give the background and the low four the text colour, so 0x17
// is colour 7 on colour 1.
constexpr std::uint8_t kScreen = 0x17;    // grey on blue
constexpr std::uint8_t kBar = 0x70;       // black on grey
constexpr std::uint8_t kAnswered = 0x1F;  // white on blue
constexpr std::uint8_t kAsking = 0x1E;    // yellow on blue
constexpr std::uint8_t kFrame = 0x1B;     // cyan on blue

// Double-line box characters of the PC character set.
constexpr std::uint8_t kTopLeft = 0xC9, kTopRight = 0xBB, kBottomLeft = 0xC8, kBottomRight = 0xBC;
constexpr std::uint8_t kHorizontal = 0xCD, kVertical = 0xBA, kMoreAbove = 0x18, kMoreBelow = 0x19;

constexpr int kSummaryRow = 5;
constexpr int kSummaryColumn = 6;
constexpr int kBoxTop = 13;
constexpr int kBoxLeft = 18;
constexpr int kBoxWidth = 44;  // frame included
// With eight items the box runs from row 13 to row 22, the items on rows 14 to 21, which keeps it
// clear of the help line on row 24.
constexpr int kVisibleItems = 8;
constexpr int kHelpRow = kTextRows - 1;

// Run's counter indexes kSteps and kStepNames alike, and Draw indexes kStepNames by the enum
// value, so all three must keep the same order.
enum class Step { kCard, kPort, kIrq, kDma, kRate, kMode };
constexpr std::array<Step, 6> kSteps = {Step::kCard, Step::kPort, Step::kIrq, Step::kDma, Step::kRate, Step::kMode};
constexpr std::array<std::string_view, 6> kStepNames = {"Sound card",  "I/O port",    "IRQ number",
                                                        "DMA channel", "Mixing rate", "Output mode"};

// A rate outside this table, such as 16000, puts the bar on the first row, and accepting that row
// replaces it with 11025.
constexpr std::array<std::uint16_t, 5> kRates = {11025, 22050, 32000, 44100, 48000};
struct ModeChoice {
  std::uint16_t mode;
  std::string_view label;
};
constexpr std::array<ModeChoice, 4> kModes = {{{kMode16Bit | kModeStereo, "16-bit stereo"},
                                               {kMode16Bit | kModeMono, "16-bit mono"},
                                               {kMode8Bit | kModeStereo, "8-bit stereo"},
                                               {kMode8Bit | kModeMono, "8-bit mono"}}};

Text Ascii(std::string_view s) { return {s.begin(), s.end()}; }
Text Bytes(std::span<const std::uint8_t> s) { return {s.begin(), s.end()}; }

// A host's device name, in the code page as far as it goes.
Text FromUtf8(std::string_view utf8) {
  Text out;
  // The loop has no step of its own: DecodeUtf8 moves i past the character it read. Control codes
  // and characters outside the code page become question marks, one cell each.
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = CodePageByte(DecodeUtf8(utf8, i));
    out.push_back(b && *b >= 0x20 ? *b : '?');
  }
  return out;
}

class Dialogue {
 public:
  Dialogue(Platform& pc, const std::vector<std::string>& devices, bool silentHost, KitSettings& settings)
      : pc_(pc), settings_(settings) {
    cards_.push_back({Bytes(kDefaultOutput), kDetectDevice, kCardHostOutput});
    // Named outputs count from 1, so devices[0] is stored as device 1; SoundKit::Start takes the 1
    // off again.
    for (std::size_t i = 0; i < devices.size(); ++i) {
      cards_.push_back({FromUtf8(devices[i]), static_cast<std::int16_t>(i + 1), kCardHostOutput});
    }
    const Card none{Bytes(kNoSound), kNoSoundDevice, kCardNone};
    // On a host without an output that opens, the bar starts on the only choice that works.
    if (silentHost) {
      cards_.insert(cards_.begin(), none);
      // Only the default output gives way here. Settings that name an output of their own keep it,
      // and the bar starts there if it is in the list.
      if (settings_.device == kDetectDevice) settings_.device = kNoSoundDevice, settings_.cardType = kCardNone;
    } else {
      cards_.push_back(none);
    }
  }

  bool Run() {
    for (std::size_t step = 0; step < kSteps.size(); ++step) {
      asking_ = step;
      if (!Ask(kSteps[step])) return false;
    }
    return true;
  }

 private:
  // The card type decides, not the device number. The card is asked first, so its answer already
  // governs the lists of the later steps.
  bool NoSound() const { return settings_.cardType == kCardNone; }

  struct Card {
    Text label;
    std::int16_t device;
    std::uint16_t cardType;
  };

  // The list is never empty, since the card step has at least two rows and the others at least
  // one. Answer and Ask rely on this when they take 1 from its size.
  std::vector<Text> Choices(Step step) const {
    std::vector<Text> choices;
    switch (step) {
      case Step::kCard:
        for (const Card& card : cards_) choices.push_back(card.label);
        break;
      case Step::kPort:
      case Step::kIrq:
      case Step::kDma:
        // A host output needs none of them.
        choices.push_back(Bytes(kNotNeeded));
        break;
      case Step::kRate:
        if (NoSound())
          choices.push_back(Bytes(kNotNeeded));
        else
          for (std::uint16_t r : kRates) choices.push_back(Ascii(std::to_string(r) + " Hz"));
        break;
      case Step::kMode:
        if (NoSound())
          choices.push_back(Bytes(kNotNeeded));
        else
          for (const ModeChoice& m : kModes) choices.push_back(Ascii(m.label));
        break;
    }
    return choices;
  }

  // Where the current settings stand in the step's list.
  std::size_t Current(Step step) const {
    switch (step) {
      case Step::kCard: {
        const auto it = std::find_if(cards_.begin(), cards_.end(), [&](const Card& card) {
          // Silence is matched by card type and an output by its number. An output that is no
          // longer listed falls back to row 0.
          return NoSound() ? card.cardType == kCardNone : card.device == settings_.device;
        });
        return it == cards_.end() ? 0 : static_cast<std::size_t>(it - cards_.begin());
      }
      case Step::kRate: {
        const auto it = std::find(kRates.begin(), kRates.end(), settings_.mixingRate);
        return NoSound() || it == kRates.end() ? 0 : static_cast<std::size_t>(it - kRates.begin());
      }
      case Step::kMode: {
        const auto it = std::find_if(kModes.begin(), kModes.end(),
                                     [&](const ModeChoice& m) { return m.mode == settings_.outputMode; });
        return NoSound() || it == kModes.end() ? 0 : static_cast<std::size_t>(it - kModes.begin());
      }
      default:
        return 0;
    }
  }

  void Take(Step step, std::size_t index) {
    switch (step) {
      case Step::kCard:
        settings_.device = cards_[index].device;
        settings_.cardType = cards_[index].cardType;
        break;
      case Step::kPort:
        settings_.port = kNotUsed;
        break;
      case Step::kIrq:
        settings_.irq = kNotUsed;
        break;
      case Step::kDma:
        settings_.dma = kNotUsed;
        break;
      case Step::kRate:
        // Without sound the one row reads "Not needed", and its index 0 must not be taken for the
        // first rate. The rate set before stays as it was.
        if (!NoSound()) settings_.mixingRate = kRates[index];
        break;
      case Step::kMode:
        if (!NoSound()) settings_.outputMode = kModes[index].mode;
        break;
    }
  }

  Text Answer(Step step) const {
    const std::vector<Text> choices = Choices(step);
    return choices[std::min(Current(step), choices.size() - 1)];
  }

  // Handles one question until it is answered (true) or cancelled (false). Nothing is written to
  // the settings while the bar moves; only Take does that.
  bool Ask(Step step) {
    const std::vector<Text> choices = Choices(step);
    const std::size_t last = choices.size() - 1;
    std::size_t selected = std::min(Current(step), last);
    std::size_t top = 0;
    for (;;) {
      // Scrolls just far enough to keep the bar in view. With the bar on item 10 and top at 0, the
      // lower bound is 10 - 8 + 1 = 3, so items 3 to 10 show; moving above top pulls top up with
      // the bar.
      top = std::clamp(top, selected >= kVisibleItems ? selected - kVisibleItems + 1 : 0, selected);
      Draw(step, choices, selected, top);
      if (const std::optional<MouseStatus> click = WaitForKeyOrClick()) {
        // Scales mouse units to text cells: y = 270 gives 270 * 25 / 480 = row 14, the first
        // item's row, and x = 320 gives column 40.
        const int row = click->y * kTextRows / kMouseHeight, column = click->x * kTextColumns / kMouseWidth;
        const int item = row - kBoxTop - 1;
        // A click takes the item and answers the question at once, without Enter. The test covers
        // rows only, so a click beside the box on an item's row counts too.
        if (item >= 0 && item < std::min<int>(static_cast<int>(choices.size()), kVisibleItems)) {
          Take(step, top + static_cast<std::size_t>(item));
          return true;
        }
        if (row == kHelpRow && column >= kHelpAcceptColumns.first && column < kHelpAcceptColumns.second) {
          Take(step, selected);
          return true;
        }
        if (row == kHelpRow && column >= kHelpCancelColumns.first && column < kHelpCancelColumns.second) return false;
        // A click anywhere else changes nothing; the loop draws again and waits.
        continue;
      }
      const std::uint8_t c = pc_.ReadKey();
      if (c == character::kEsc) return false;
      if (c == character::kEnter) {
        Take(step, selected);
        return true;
      }
      // A key without a character arrives as 0 followed by its scan code, so a second read is
      // needed to tell the arrows and paging keys apart.
      if (c != 0) continue;
      switch (pc_.ReadKey()) {
        case scan::kUp:
          selected = selected == 0 ? 0 : selected - 1;
          break;
        case scan::kDown:
          selected = std::min(selected + 1, last);
          break;
        case scan::kHome:
          selected = 0;
          break;
        case scan::kEnd:
          selected = last;
          break;
        case scan::kPageUp:
          // The index is unsigned, so it is compared before the subtraction; from item 5 a page up
          // lands on 0 instead of wrapping round.
          selected = selected > kVisibleItems ? selected - kVisibleItems : 0;
          break;
        case scan::kPageDown:
          selected = std::min(selected + kVisibleItems, last);
          break;
        default:
          break;
      }
    }
  }

  // Returns once a key waits, or with where the left button was let go: a
  // click or a tap on the screen, which a touch screen has instead of keys.
  std::optional<MouseStatus> WaitForKeyOrClick() {
    // A button already held when the wait begins counts as down, so letting it go is reported as a
    // click. Only the left button, bit 0, is looked at.
    bool down = (pc_.MousePosition().buttons & 1) != 0;
    // The key is only noticed here and stays waiting for Ask to read.
    while (!pc_.KeyPressed()) {
      const MouseStatus now = pc_.MouseButtons();
      if (down && (now.buttons & 1) == 0) return now;
      down = (now.buttons & 1) != 0;
    }
    return std::nullopt;
  }

  // A negative width writes the text at its own length. Otherwise exactly that many cells are
  // written, with longer text cut and shorter text padded with blanks, so an empty text clears a
  // stretch of the row.
  void Put(int row, int column, std::span<const std::uint8_t> text, std::uint8_t attribute, int width = -1) {
    const int n = width < 0 ? static_cast<int>(text.size()) : width;
    for (int i = 0; i < n; ++i) {
      const std::uint8_t c = static_cast<std::size_t>(i) < text.size() ? text[static_cast<std::size_t>(i)] : ' ';
      pc_.SetTextCell(row, column + i, c, attribute);
    }
  }
  void Put(int row, int column, std::string_view ascii, std::uint8_t attribute, int width = -1) {
    Put(row, column, Ascii(ascii), attribute, width);
  }

  // Paints back to front: the blank screen, the summary, the box, then the marks over its frame.
  // Later parts overwrite earlier ones, so the order matters.
  void Draw(Step step, const std::vector<Text>& choices, std::size_t selected, std::size_t top) {
    for (int row = 0; row < kTextRows; ++row) Put(row, 0, Text{}, kScreen, kTextColumns);
    Put(0, 0, Text{}, kBar, kTextColumns);
    Put(0, (kTextColumns - static_cast<int>(kTitle.bytes.size())) / 2, kTitle, kBar);
    Put(2, 3, kIntro, kScreen);
    Put(3, 3, kIntro2, kScreen);

    // What has been answered, the choice under the bar, and the defaults still to come.
    for (std::size_t i = 0; i < kSteps.size(); ++i) {
      const std::uint8_t attribute = i == asking_ ? kAsking : i < asking_ ? kAnswered : kScreen;
      const int row = kSummaryRow + static_cast<int>(i);
      Put(row, kSummaryColumn, kStepNames[i], attribute, 14);
      Put(row, kSummaryColumn + 14, ": ", attribute);
      // The question being asked shows the row under the bar, which is not in the settings yet;
      // the other rows are read from the settings.
      const Text answer = i == asking_ ? choices[selected] : Answer(kSteps[i]);
      // The answer may use 80 - 6 - 17 = 57 cells, columns 22 to 78, so a long device name is cut
      // before the screen's edge.
      Put(row, kSummaryColumn + 16, answer, attribute, kTextColumns - kSummaryColumn - 17);
    }

    const int inner = kBoxWidth - 2;
    const int shown = static_cast<int>(std::min<std::size_t>(choices.size(), kVisibleItems));
    const int bottom = kBoxTop + shown + 1;
    Text border(static_cast<std::size_t>(kBoxWidth), kHorizontal);
    border.front() = kTopLeft;
    border.back() = kTopRight;
    Put(kBoxTop, kBoxLeft, border, kFrame);
    border.front() = kBottomLeft;
    border.back() = kBottomRight;
    Put(bottom, kBoxLeft, border, kFrame);
    const std::string heading = " " + std::string(kStepNames[static_cast<std::size_t>(step)]) + " ";
    Put(kBoxTop, kBoxLeft + (kBoxWidth - static_cast<int>(heading.size())) / 2, heading, kFrame);
    for (int i = 0; i < shown; ++i) {
      const int row = kBoxTop + 1 + i;
      const std::size_t index = top + static_cast<std::size_t>(i);
      Put(row, kBoxLeft, Text{kVertical}, kFrame);
      Put(row, kBoxLeft + kBoxWidth - 1, Text{kVertical}, kFrame);
      const std::uint8_t attribute = index == selected ? kBar : kAnswered;
      Put(row, kBoxLeft + 1, Text{}, attribute, inner);
      // The text starts one cell inside the bar, so it gets one cell less than the inner width; at
      // 41 cells it ends at column 60, just before the frame at 61.
      Put(row, kBoxLeft + 2, choices[index], attribute, inner - 1);
    }
    // The arrows replace cells of the right frame, so they must come after the rows are drawn.
    if (top > 0) pc_.SetTextCell(kBoxTop + 1, kBoxLeft + kBoxWidth - 1, kMoreAbove, kFrame);
    if (top + static_cast<std::size_t>(shown) < choices.size()) {
      pc_.SetTextCell(bottom - 1, kBoxLeft + kBoxWidth - 1, kMoreBelow, kFrame);
    }

    Put(kHelpRow, 0, kHelp, kBar, kTextColumns);
    pc_.SetCursor(kBoxTop + 1 + static_cast<int>(selected - top), kBoxLeft + 2);
  }

  Platform& pc_;
  KitSettings& settings_;
  std::vector<Card> cards_;
  std::size_t asking_ = 0;
};

}  // namespace

// The dialogue may change its settings even before the first question, when a silent host turns
// the default output into no sound. Working on a copy keeps that from the caller after a cancel.
bool RunConfigurationScreen(Platform& pc, const std::vector<std::string>& deviceNames, bool silentHost,
                            KitSettings& settings) {
  KitSettings answers = settings;
  const bool confirmed = Dialogue(pc, deviceNames, silentHost, answers).Run();
  pc.BiosSetVideoMode(kBiosTextMode);
  if (confirmed) settings = answers;
  return confirmed;
}

}  // namespace vmx::platform::sound
