#include "pretend_dos/pretend_dos.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/code_page.h"
#include "platform/keys.h"

namespace vmx::pretend_dos {
namespace {

using platform::Platform;

// Attributes: background * 16 + foreground.
constexpr std::uint8_t kMenuBar = 0x30;    // black on cyan: menu bar, key labels, selection bar
constexpr std::uint8_t kPanel = 0x1B;      // light cyan on blue
constexpr std::uint8_t kFillIn = 0x1E;     // yellow on blue: the panels' figures and column titles
constexpr std::uint8_t kPrompt = 0x07;     // light grey on black: prompt line, key numbers
constexpr std::uint8_t kMenuTitle = 0x0F;  // white on black: the opened menu's title
constexpr std::uint8_t kLastCell = 0xB8;

// The screen appears in steps, as a real file manager's did on a slow disk.
constexpr std::uint32_t kStepPauseMs = 200;

// Rows and columns count from 1 here, as the screen's layout is drawn up.
constexpr int kPromptRow = 24, kPromptColumn = 4;  // the cursor, just after "C:\"
constexpr int kKeyRow = 25;
constexpr int kInfoColumn = 1, kFileColumn = 41;
constexpr int kFirstPanelRow = 2;
constexpr int kListColumn = 42, kFirstListRow = 4, kStatusRow = 22;
constexpr std::array<int, 3> kSeparatorColumns = {54, 64, 73};
constexpr int kRightTitleColumn = 43;

void Write(Platform& pc, int row, int column, std::span<const std::uint8_t> text, std::uint8_t attribute) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    pc.SetTextCell(row - 1, column - 1 + static_cast<int>(i), text[i], attribute);
  }
}

// Plain ASCII texts, whose bytes are the same in the code page.
void Write(Platform& pc, int row, int column, std::string_view text, std::uint8_t attribute) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    pc.SetTextCell(row - 1, column - 1 + static_cast<int>(i), static_cast<std::uint8_t>(text[i]), attribute);
  }
}

void PlaceCursorAtPrompt(Platform& pc) { pc.SetCursor(kPromptRow - 1, kPromptColumn - 1); }

void ClearTextScreen(Platform& pc) {
  for (int row = 0; row < platform::kTextRows; ++row) {
    for (int column = 0; column < platform::kTextColumns; ++column) pc.SetTextCell(row, column, ' ', kPrompt);
  }
  pc.SetCursor(0, 0);
}

// --- What the screen shows

constexpr std::string_view kMenuBarText =
    "    Left    Files    Commands    Options    Right                               ";
constexpr std::string_view kRightTitle = "  Right  ";

using PanelRow = CodePageText<40>;
constexpr PanelRow kEmptyRow = "║                                      ║"_cp;
constexpr PanelRow kInfoDivider = "╟──────────────────────────────────────╢"_cp;
constexpr PanelRow kListColumns = "║            │         │        │      ║"_cp;
constexpr PanelRow kPanelBottom = "╚══════════════════════════════════════╝"_cp;

// Rows 2 to 23.
constexpr std::array<PanelRow, 22> kInfoPanel = {
    "╔═════════════════Info═════════════════╗"_cp,
    "║  The Marten Commander, Version 4.0   ║"_cp,
    kInfoDivider,
    "║                   Bytes Memory       ║"_cp,
    "║                    Bytes Free        ║"_cp,
    "║   Volume in drive    is              ║"_cp,
    "║           total bytes on drive       ║"_cp,
    "║           bytes free on drive        ║"_cp,
    "║     files use         bytes in       ║"_cp,
    "║                 C:\\                  ║"_cp,
    kInfoDivider,
    kEmptyRow,
    "║  No `dirinfo' file in this directory ║"_cp,
    kEmptyRow,
    kEmptyRow,
    kEmptyRow,
    kEmptyRow,
    kEmptyRow,
    kEmptyRow,
    kEmptyRow,
    kEmptyRow,
    kPanelBottom,
};

// Rows 2 to 23: the columns' separators run down to the foot; the file
// list is written over rows 4 to 16.
constexpr std::array<PanelRow, 22> kFilePanel = [] {
  std::array<PanelRow, 22> rows{};
  rows.fill(kListColumns);
  auto row = [&rows](int screenRow) -> PanelRow& { return rows[static_cast<std::size_t>(screenRow - kFirstPanelRow)]; };
  row(2) = "╔════════════════ C:\\ ═════════════════╗"_cp;
  row(21) = "╟────────────┴─────────┴────────┴──────╢"_cp;
  row(22) = kEmptyRow;
  row(23) = kPanelBottom;
  return rows;
}();

struct PlacedText {
  int row;
  int column;
  std::string_view text;
};

// The made-up figures of the Info panel. The free space on row 9 is wider
// than the gap before its caption and covers the word "bytes".
constexpr std::array<PlacedText, 8> kInfoFigures = {{
    {7, 21, "C:"},
    {7, 28, "MORVEL KT"},
    {8, 6, "?"},
    {5, 13, "645,236"},
    {6, 14, "589,123"},
    {9, 7, "540,234,345"},
    {10, 5, "5"},
    {10, 17, "134,649"},
}};

constexpr std::array<PlacedText, 4> kColumnTitles = {{
    {3, 46, "Name"},
    {3, 58, "Size"},
    {3, 67, "Date"},
    {3, 75, "Time"},
}};

struct FunctionKey {
  int numberColumn;
  std::string_view number;
  int labelColumn;
  std::string_view label;
};

constexpr std::array<FunctionKey, 10> kFunctionKeys = {{
    {1, "1", 2, "Help  "},
    {8, " 2", 10, "Menu  "},
    {16, " 3", 18, "View  "},
    {24, " 4", 26, "Edit  "},
    {32, " 5", 34, "Copy  "},
    {40, " 6", 42, "RenMov"},
    {48, " 7", 50, "Mkdir "},
    {56, " 8", 58, "Delete"},
    {64, " 9", 66, "PullDn"},
    {72, " 10", 75, "Quit "},
}};

// One line of the file list, field by field as it stands on the screen.
// The field types fix the widths: a field of the wrong length does not build.
struct ListedFile {
  CodePageText<12> name;  // a hidden system file's extension is set off by ▒
  CodePageText<9> size;   // a directory's is ►SUB-DIR◄, a file's right-aligned
  CodePageText<8> date;
  CodePageText<6> time;
};

constexpr std::array<ListedFile, 13> kFileList = {{
    {"!ID         "_cp, "►SUB-DIR◄"_cp, "26-03-97"_cp, " 1:12 "_cp},
    {"DOS         "_cp, "►SUB-DIR◄"_cp, "26-03-97"_cp, " 1:12 "_cp},
    {"GAMES       "_cp, "►SUB-DIR◄"_cp, "26-03-97"_cp, " 1:12 "_cp},
    {"PROGRAMS    "_cp, "►SUB-DIR◄"_cp, "26-03-97"_cp, " 1:12 "_cp},
    {"UTILS       "_cp, "►SUB-DIR◄"_cp, "26-03-97"_cp, " 1:12 "_cp},
    {"WINDOWS     "_cp, "►SUB-DIR◄"_cp, "26-03-97"_cp, " 1:12 "_cp},
    {"_SAVES_     "_cp, "►SUB-DIR◄"_cp, "26-03-97"_cp, " 1:12 "_cp},
    {"_PACKED     "_cp, "►SUB-DIR◄"_cp, "26-03-97"_cp, " 1:12 "_cp},
    {"Io      ▒sys"_cp, "    40566"_cp, "26-03-97"_cp, " 1:12 "_cp},
    {"Msdos   ▒sys"_cp, "    38138"_cp, "26-03-97"_cp, " 1:12 "_cp},
    {"autoexec bat"_cp, "      780"_cp, "26-03-97"_cp, " 1:12 "_cp},
    {"command  com"_cp, "    54619"_cp, "26-03-97"_cp, " 1:12 "_cp},
    {"config   sys"_cp, "      546"_cp, "26-03-97"_cp, " 1:12 "_cp},
}};
constexpr int kFileCount = static_cast<int>(kFileList.size());

// The fields joined with a blank where the panel's separators stand.
using ListLine = std::array<std::uint8_t, 38>;

constexpr ListLine ComposeLine(const ListedFile& file) {
  ListLine line{};
  line.fill(' ');
  const std::array<std::span<const std::uint8_t>, 4> fields = {file.name, file.size, file.date, file.time};
  const std::array<int, 4> columns = {kListColumn, kSeparatorColumns[0] + 1, kSeparatorColumns[1] + 1,
                                      kSeparatorColumns[2] + 1};
  for (std::size_t f = 0; f < fields.size(); ++f) {
    std::copy(fields[f].begin(), fields[f].end(), line.begin() + (columns[f] - kListColumn));
  }
  return line;
}

constexpr std::array<ListLine, kFileList.size()> kListLines = [] {
  std::array<ListLine, kFileList.size()> lines{};
  std::transform(kFileList.begin(), kFileList.end(), lines.begin(), ComposeLine);
  return lines;
}();

// --- Drawing

void DrawPanel(Platform& pc, int column, const std::array<PanelRow, 22>& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    Write(pc, kFirstPanelRow + static_cast<int>(i), column, rows[i], kPanel);
}

// Entry `entry` (1 to 13) on its row, in `attribute`, with the separators.
void WriteListEntry(Platform& pc, int entry, std::uint8_t attribute) {
  const int row = kFirstListRow + entry - 1;
  Write(pc, row, kListColumn, kListLines[static_cast<std::size_t>(entry - 1)], attribute);
  for (int column : kSeparatorColumns) Write(pc, row, column, "│"_cp, attribute);
}

// --- Keys

// Keys arrive one code at a time, an extended key as a zero and then its scan
// code. Only the code after a zero is taken for a scan code: letters typed at
// the prompt share their codes with scan codes ("P" is 80, Down's scan code)
// and would otherwise move the bar or open the menu.
struct KeyCode {
  std::uint8_t value;
  bool scan;
};

KeyCode ReadKeyCode(Platform& pc, bool& scanFollows) {
  const KeyCode code{pc.ReadKey(), scanFollows};
  scanFollows = !code.scan && code.value == 0;
  return code;
}

bool IsEsc(KeyCode code) { return !code.scan && code.value == platform::character::kEsc; }

// The menu bar's "Right" lights up; nothing else answers until Esc.
void RunPretendMenu(Platform& pc, bool& scanFollows) {
  Write(pc, 1, kRightTitleColumn, kRightTitle, kMenuTitle);
  PlaceCursorAtPrompt(pc);
  while (!IsEsc(ReadKeyCode(pc, scanFollows))) {
  }
  Write(pc, 1, kRightTitleColumn, kRightTitle, kMenuBar);
}

}  // namespace

void DrawPretendFileManager(Platform& pc) {
  ClearTextScreen(pc);
  Write(pc, 1, 1, kMenuBarText, kMenuBar);
  pc.Delay(kStepPauseMs);
  DrawPanel(pc, kInfoColumn, kInfoPanel);
  pc.Delay(kStepPauseMs);
  for (const PlacedText& figure : kInfoFigures) Write(pc, figure.row, figure.column, figure.text, kFillIn);
  Write(pc, kPromptRow, 1, "C:\\", kPrompt);
  for (int column = kPromptColumn; column < platform::kTextColumns; ++column)
    Write(pc, kPromptRow, column, " ", kPrompt);
  DrawPanel(pc, kFileColumn, kFilePanel);
  for (int entry = 1; entry <= kFileCount; ++entry) WriteListEntry(pc, entry, kPanel);
  for (const PlacedText& title : kColumnTitles) Write(pc, title.row, title.column, title.text, kFillIn);
  for (const FunctionKey& key : kFunctionKeys) Write(pc, kKeyRow, key.labelColumn, key.label, kMenuBar);
  for (const FunctionKey& key : kFunctionKeys) Write(pc, kKeyRow, key.numberColumn, key.number, kPrompt);
  // Writing a character into the last cell would scroll a real screen, so
  // only its attribute is set; its blank stays.
  pc.SetTextAttribute(platform::kTextRows - 1, platform::kTextColumns - 1, kLastCell);
}

void RunPretendFileManager(Platform& pc) {
  int selection = 1;
  int previous = 1;
  bool scanFollows = false;
  bool leaving = false;
  while (!leaving) {
    WriteListEntry(pc, selection, kMenuBar);
    Write(pc, kStatusRow, kListColumn, kListLines[static_cast<std::size_t>(selection - 1)], kPanel);
    PlaceCursorAtPrompt(pc);
    const KeyCode code = ReadKeyCode(pc, scanFollows);
    if (code.scan) {
      switch (code.value) {
        case platform::scan::kPageDown:
          previous = selection;
          selection = kFileCount;
          break;
        case platform::scan::kDown:
          previous = selection;
          selection = std::min(selection + 1, kFileCount);
          break;
        case platform::scan::kPageUp:
          previous = selection;
          selection = 1;
          break;
        case platform::scan::kUp:
          previous = selection;
          selection = std::max(selection - 1, 1);
          break;
        case platform::scan::kF9:
          RunPretendMenu(pc, scanFollows);
          break;
        default:
          break;
      }
    } else {
      leaving = code.value == platform::character::kEsc;
    }
    WriteListEntry(pc, previous, kPanel);
  }
}

void ShowPretendDosScreen(Platform& pc) {
  DrawPretendFileManager(pc);
  RunPretendFileManager(pc);
  ClearTextScreen(pc);
}

}  // namespace vmx::pretend_dos
