/*
 * Runs one stored text file on the screen until a command leads elsewhere. ViewPage opens the
 * file, draws the current page, then hands each command to Carry, which finds its handler by
 * character or scan code. Handlers share a Visit: they move within the file and ask for a redraw,
 * or fill in the next name, page and link and leave. A handler that leaves must set a non-empty
 * result, since that is what ends the outer loop. History is pushed before leaving wherever Back
 * should be able to return to the current page.
 */
#include <string>

#include "archive/export.h"
#include "graphics/buttons.h"
#include "graphics/font.h"
#include "graphics/pcx.h"
#include "graphics/pointer.h"
#include "pretend_dos/pretend_dos.h"
#include "viewer/bookmarks.h"
#include "viewer/input.h"
#include "viewer/page_text.h"
#include "viewer/search.h"
#include "viewer/viewer.h"

namespace vmx::viewer {
namespace {

// What a command does to the viewer's loop: go on reading commands, draw
// the page at the new position, or leave for the result.
enum class Outcome { kStay, kRedraw, kLeave };

// Milliseconds, spent in Visit::Pause after a page turn; the longer one below belongs to
// AskToLeave.
constexpr std::uint32_t kTurnPause = 50;
constexpr std::uint32_t kExitPause = 100;

// One call of ViewPage: the file on the screen and where the reader goes next.
struct Visit {
  Viewer& v;
  const String255& name;
  // These two refer to ViewPage's own arguments, so what Leave writes here is what the caller
  // reads afterwards.
  std::uint16_t& pageNumber;
  std::uint16_t& link;
  String255 result;
  // Set by PreviousPage and used up by ViewPage after DrawPage, when the new page's link count is
  // there to be read.
  bool selectLastLink = false;

  Page& page() { return v.page; }
  graphics::Graphics& g() { return v.g; }
  bool Is(const char* other) const { return name == other; }
  // Stores the page and link as they stand now, so it has to come before anything that changes
  // them.
  void Push() { PushHistory(v.history, Name12(name), page().currentPage, page().selectedLink); }
  Outcome Leave(const String255& to, std::uint16_t toPage, std::uint16_t toLink) {
    result = to;
    pageNumber = toPage;
    link = toLink;
    return Outcome::kLeave;
  }
  // Takes the newest history entry off and leaves for it. Callers see to it that there is one:
  // GoBack and ViewPage test the depth, while Save and PretendDos push first and so come back to
  // the page they left.
  Outcome Back() {
    const PageTarget back = PopHistory(v.history);
    return Leave(back.name, back.page, back.link);
  }
  void Pause(std::uint32_t ms) { v.pc.Delay(ms); }
};

Outcome NextPage(Visit& s) {
  if (!NextPagePossible(s.page())) return Outcome::kStay;
  s.page().selectedLink = 1;
  // The step runs while currentPage still holds the old number; the count follows it.
  NextPageStep(s.v.View());
  ++s.page().currentPage;
  s.Pause(kTurnPause);
  return Outcome::kRedraw;
}

Outcome PreviousPage(Visit& s) {
  Page& p = s.page();
  // From page 3 on, one step back is enough: 3 becomes 2. Page 2 goes to page 1 through
  // FirstPageStep instead, with the number set beforehand as in FirstPage, and page 1 stays.
  if (p.currentPage >= 3) {
    s.selectLastLink = true;
    PreviousPageStep(s.v.View());
    --p.currentPage;
    s.Pause(kTurnPause);
    return Outcome::kRedraw;
  }
  if (p.currentPage != 2) return Outcome::kStay;
  graphics::ShowLeftButton(s.g(), s.v.store, true);
  s.selectLastLink = true;
  p.currentPage = 1;
  FirstPageStep(s.v.View());
  s.Pause(kTurnPause);
  graphics::ShowLeftButton(s.g(), s.v.store, false);
  return Outcome::kRedraw;
}

Outcome FirstPage(Visit& s) {
  if (s.page().currentPage == 1) return Outcome::kStay;
  s.page().currentPage = 1;
  s.page().selectedLink = 1;
  FirstPageStep(s.v.View());
  s.Pause(kTurnPause);
  return Outcome::kRedraw;
}

// The page loop opens the file again, at its last page.
Outcome LastPage(Visit& s) {
  if (s.page().currentPage == s.page().shownPageCount) return Outcome::kStay;
  // Link 0 leaves the first link selected. Nothing is pushed, so Back does not stop at the page
  // left behind.
  return s.Leave(s.name, s.page().shownPageCount, 0);
}

Outcome Help(Visit& s) {
  if (s.Is(archive::kHelpPage)) return Outcome::kStay;
  // Not drawn back here: ViewPage does that when it next opens a page other than the help page.
  graphics::ShowHelpButton(s.g(), s.v.store, true);
  s.Push();
  return s.Leave(String255(archive::kHelpPage), 0, 0);
}

Outcome Save(Visit& s) {
  graphics::ShowSaveButton(s.g(), s.v.store, true);
  // Push and Back form a pair: the article is opened anew at the same page and link, with this
  // visit's entry taken off again.
  s.Push();
  archive::ExportArticle(s.v.store, Name12(s.name));
  const Outcome outcome = s.Back();
  graphics::ShowSaveButton(s.g(), s.v.store, false);
  return outcome;
}

Outcome PretendDos(Visit& s) {
  graphics::Graphics& g = s.g();
  s.Push();
  // The pointer goes before the mode changes. Once graphics mode is back, the mouse is reset and,
  // if one answers, given its range and old position again; then the background is redrawn and the
  // body cells cleared, ready for the page to be reopened.
  graphics::HidePointer(g.screen, g.pointer);
  graphics::SetTextMode(g.screen);
  pretend_dos::ShowPretendDosScreen(s.v.pc);
  graphics::SetGraphicsMode(g.screen);
  g.pointer.mousePresent = graphics::MouseReset(s.v.pc);
  if (g.pointer.mousePresent) {
    graphics::MouseSetReaderRange(s.v.pc);
    graphics::MouseSetPosition(s.v.pc, g.pointer.x, g.pointer.y);
  }
  graphics::ShowFullScreenPicture(g, s.v.store, Name12(archive::kBackground), false);
  ClearBodyCells(s.page());
  const Outcome outcome = s.Back();
  s.Pause(kTurnPause);
  return outcome;
}

Outcome SwitchTune(Visit& s, const char* file) {
  music::Music& m = s.v.music;
  music::StopTune(s.v.pc, m);
  m.musicPlaying = music::StartTune(s.v.pc, m, String255(file));
  // Applied again after the start, so that the new tune plays at the volume the reader had chosen.
  music::SetMusicVolume(s.v.pc, m, m.musicVolume);
  return Outcome::kStay;
}
Outcome FirstTune(Visit& s) { return SwitchTune(s, archive::kFirstTune); }
Outcome SecondTune(Visit& s) { return SwitchTune(s, archive::kSecondTune); }

Outcome GoBack(Visit& s) {
  // With no history there is nothing to pop. Otherwise the entry is consumed, and the page left
  // now is not pushed in its place.
  if (s.v.history.depth == 0) return Outcome::kStay;
  graphics::ShowBackButton(s.g(), s.v.store, true);
  const Outcome outcome = s.Back();
  s.Pause(kTurnPause);
  return outcome;
}

// A page asked for from outside (a browser's Forward button) opens as a
// followed link does.
Outcome OpenRequestedPage(Visit& s) {
  std::optional<platform::PageRequest> request = s.v.pc.TakePageRequest();
  if (!request) return Outcome::kStay;
  s.Push();
  return s.Leave(String255(request->name), request->page, 0);
}

// A link to a stored file the directory does not have leads nowhere. One to
// "_EXIT" names no stored file but the way out, which the page loop asks
// about as it does after Esc.
Outcome FollowLink(Visit& s) {
  Page& p = s.page();
  // Links are numbered from 1, so link 1 is links[0]. The range test also covers a page without
  // links, whose selected number may be left over from elsewhere.
  if (p.linkCount == 0 || p.selectedLink < 1 || p.selectedLink > p.linkCount) return Outcome::kStay;
  const LinkRecord& target = p.links[p.selectedLink - 1];
  const bool nowhere =
      !(target.target == archive::kExitTarget) && archive::FindEntry(s.v.store.directory, target.target) == 0;
  if (nowhere) return Outcome::kStay;
  s.Push();
  return s.Leave(String255(target.target), static_cast<std::uint16_t>(target.page), 0);
}

Outcome AskToLeave(Visit& s) {
  graphics::ShowDosButton(s.g(), s.v.store, true);
  s.Push();
  // Only the name is set: the caller's page and link keep the values they came in with, and the
  // current position lies in the history entry just pushed.
  s.result = String255(archive::kExitTarget);
  s.Pause(kExitPause);
  graphics::ShowDosButton(s.g(), s.v.store, false);
  return Outcome::kLeave;
}

Outcome Search(Visit& s) {
  // A prompt that returns false leaves the reader on this page, without a redraw from the loop.
  if (!SearchPrompt(s.v)) return Outcome::kStay;
  return s.Leave(String255(archive::kSearchPage), 0, 0);
}

Outcome MainMenu(Visit& s) {
  if (s.Is(archive::kMenuPage)) return Outcome::kStay;
  graphics::ShowMenuButton(s.g(), s.v.store, true);
  s.Push();
  // The outcome is dropped because the button still has to be drawn back; kLeave is returned at
  // the end instead.
  s.Leave(String255(archive::kMenuPage), 0, 0);
  s.Pause(kTurnPause);
  graphics::ShowMenuButton(s.g(), s.v.store, false);
  return Outcome::kLeave;
}

Outcome BookmarkPage(Visit& s) {
  if (s.Is(archive::kBookmarkPage)) return Outcome::kStay;
  s.Push();
  // ViewPage builds this page again on opening it, which also covers reaching it through Back.
  BuildBookmarkPage(s.v);
  return s.Leave(String255(archive::kBookmarkPage), 0, 0);
}

Outcome Louder(Visit& s) {
  music::Music& m = s.v.music;
  // Stops at full volume, as Softer stops at 0 before the decrement could take it below.
  if (m.musicVolume < music::kFullVolume) ++m.musicVolume;
  music::SetMusicVolume(s.v.pc, m, m.musicVolume);
  return Outcome::kStay;
}

Outcome Softer(Visit& s) {
  music::Music& m = s.v.music;
  if (m.musicVolume > 0) --m.musicVolume;
  music::SetMusicVolume(s.v.pc, m, m.musicVolume);
  return Outcome::kStay;
}

// The digit is the slot itself, so 3 opens what Alt+3 stored. A slot without a target does
// nothing, and the history stays as it was.
Outcome GoToBookmark(Visit& s, std::size_t slot) {
  const std::optional<PageTarget> target = BookmarkTarget(s.v, slot);
  if (!target) return Outcome::kStay;
  WriteGonePage(s.v, slot);
  s.Push();
  return s.Leave(target->name, target->page, target->link);
}

// Carry passes only codes from kAlt1 to kAlt0. Alt+3 gives 2 + 1 = 3; Alt+0 gives 9 + 1 = 10,
// which wraps to slot 0.
Outcome SetBookmarkSlot(Visit& s, std::uint8_t scanCode) {
  // Alt+1 to Alt+9 fill slots 1 to 9, Alt+0 slot 0.
  SetBookmark(s.v, (scanCode - scan::kAlt1 + 1u) % kBookmarkSlots);
  return Outcome::kStay;
}

// The page counter becomes an input of up to three digits.
Outcome GoToPage(Visit& s) {
  Page& p = s.page();
  platform::Platform& pc = s.v.pc;
  const KeyboardOnly keyboardOnly(pc, platform::Typing::kDigits);
  String255 digits;
  const std::uint16_t saved = p.currentPage;
  std::uint16_t value = 0;
  bool accepted = false;
  // currentPage follows the typed number during the input; the saved one is put back unless a
  // different page is accepted.
  p.currentPage = 0;
  for (bool done = false; !done;) {
    graphics::HidePointer(s.g().screen, s.g().pointer);
    String255 shown;
    // Pads to three columns, so that digits removed with Backspace are painted over: 42 gets one
    // blank, 7 two, an empty input three.
    if (value < 100) shown.Append(" ");
    if (value < 10) shown.Append(" ");
    if (value == 0) shown.Append(" ");
    shown.Append(digits);
    graphics::DrawText(s.g().screen, kCounterX, kHeaderY, graphics::kHeaderColour, 0, shown.Bytes());
    const std::uint8_t key = pc.ReadKey();
    if (key >= '0' && key <= '9') {
      if (digits.Length() < 3) digits.Append(key);
    } else if (key == character::kBackspace) {
      digits.RemoveLast();
    } else if (key == character::kEnter) {
      // A number past the last page empties the input and typing goes on. Zero passes, an empty
      // input included, and leads to page 0, the number Help and MainMenu also open with.
      if (value > p.shownPageCount) {
        digits.Clear();
      } else {
        // Entering the number of the page already shown counts as a cancel, so the file is not
        // opened again.
        accepted = value != saved;
        done = true;
      }
    } else if (key == character::kEsc) {
      done = true;
    }
    // std::stoi throws on an empty string, hence the test. With three digits at most, 999 is the
    // largest value, well within 16 bits.
    value = digits.Empty() ? 0 : static_cast<std::uint16_t>(std::stoi(std::string(digits.View())));
    p.currentPage = value;
  }
  if (!accepted) p.currentPage = saved;
  while (pc.KeyPressed()) pc.ReadKey();
  graphics::ShowPointer(s.g().screen, s.g().pointer);
  DrawPageCounter(s.v.View());
  return accepted ? s.Leave(s.name, value, 0) : Outcome::kStay;
}

using Handler = Outcome (*)(Visit&);
struct KeyCommand {
  std::uint8_t code;
  Handler run;
};

const KeyCommand kScanCommands[] = {
    {scan::kPageDown, NextPage}, {scan::kRight, NextPage}, {scan::kPageUp, PreviousPage},
    {scan::kLeft, PreviousPage}, {scan::kHome, FirstPage}, {scan::kEnd, LastPage},
    {scan::kF1, Help},           {scan::kF2, Save},        {scan::kF10, PretendDos},
    {scan::kF5, FirstTune},      {scan::kF6, SecondTune},  {scan::kPageRequest, OpenRequestedPage},
};

// Compared exactly, so a letter needs an entry for each case. Digits never get this far: Carry
// takes them as bookmarks first.
const KeyCommand kCharacterCommands[] = {
    {character::kBackspace, GoBack},
    {character::kEnter, FollowLink},
    {character::kEsc, AskToLeave},
    {'K', Search},
    {'k', Search},
    {'U', GoToPage},
    {'u', GoToPage},
    {'F', MainMenu},
    {'f', MainMenu},
    {'`', BookmarkPage},
    {'+', Louder},
    {'-', Softer},
};

Outcome Carry(Visit& s, const Command& c) {
  // Character 0 marks a key known only by its scan code. The Alt digits are a range and are tested
  // before the table; a code found nowhere leaves the page as it is.
  if (c.character == 0) {
    if (c.scan >= scan::kAlt1 && c.scan <= scan::kAlt0) return SetBookmarkSlot(s, c.scan);
    for (const KeyCommand& k : kScanCommands) {
      if (k.code == c.scan) return k.run(s);
    }
    return Outcome::kStay;
  }
  if (c.character >= '0' && c.character <= '9') return GoToBookmark(s, c.character - '0');
  for (const KeyCommand& k : kCharacterCommands) {
    if (k.code == c.character) return k.run(s);
  }
  return Outcome::kStay;
}

// While a page is on the screen, a copy to the desktop's clipboard takes its
// text; once the viewer leaves it, a copy takes nothing.
class CopyProvider {
 public:
  explicit CopyProvider(Viewer& v) : v_(v) {}
  CopyProvider(const CopyProvider&) = delete;
  CopyProvider& operator=(const CopyProvider&) = delete;
  // Runs on every way out of ViewPage once the page is open, so no callback stays behind that
  // would go on offering this page's text.
  ~CopyProvider() { v_.pc.SetCopyText({}); }
  void PageShown() {
    Viewer& v = v_;
    // The text is put together when the callback runs, from the page as it is then. The callback
    // refers to the Viewer, not to this object.
    v.pc.SetCopyText([&v] { return PageText(v.page); });
  }

 private:
  Viewer& v_;
};

void ShowPageButtons(Visit& s) {
  graphics::Graphics& g = s.g();
  graphics::HidePointer(g.screen, g.pointer);
  // True goes to a button that has nowhere to lead: left on the first page, right on the last,
  // back with an empty history. The pointer stays hidden until ViewPage has drawn the page.
  graphics::ShowLeftButton(g, s.v.store, s.page().currentPage == 1);
  graphics::ShowRightButton(g, s.v.store, s.page().currentPage == s.page().shownPageCount);
  graphics::ShowBackButton(g, s.v.store, s.v.history.depth == 0);
  graphics::HidePointer(g.screen, g.pointer);
}

}  // namespace

String255 ViewPage(Viewer& v, const String255& name, std::uint16_t& page, std::uint16_t& link) {
  Visit s{v, name, page, link, {}};
  if (s.Is(archive::kBookmarkPage)) BuildBookmarkPage(v);
  graphics::ShowMenuButton(v.g, v.store, s.Is(archive::kMenuPage));
  if (!s.Is(archive::kHelpPage)) graphics::ShowHelpButton(v.g, v.store, false);
  v.page.textColour = graphics::kTextColour;
  // Stands when the caller passes link 0; a remembered link replaces it after the file is open.
  v.page.selectedLink = 1;
  // A name the directory does not have shows nothing: the reader goes back,
  // or is asked to leave when there is nowhere to go back to.
  if (!OpenStoredTextFile(v.View(), name, page)) {
    // Going back uses up an entry each time, so a run of missing names ends here at the latest.
    if (v.history.depth == 0) return String255(archive::kExitTarget);
    s.Back();
    return s.result;
  }
  if (link > 0) v.page.selectedLink = static_cast<std::uint8_t>(link & 0xFF);

  CopyProvider copy(v);
  // Each round draws one page, and the inner loop reads commands until one does more than stay.
  // After kRedraw the result is still empty and the next round draws; after kLeave it is filled
  // and the loop ends.
  while (s.result.Empty()) {
    ShowPageButtons(s);
    DrawPage(v.View());
    copy.PageShown();
    v.pc.ShowingPage(std::string(Name12(name).View()), v.page.currentPage);
    if (s.selectLastLink) {
      // Becomes 0 on a page without links, which FollowLink turns down.
      v.page.selectedLink = v.page.linkCount;
      s.selectLastLink = false;
    }
    // A remembered link the page no longer has (a results page written anew, a
    // hand-made bookmark) would point at a stale record; the first link stands
    // in for it. A page without links keeps the number it was given.
    if (v.page.linkCount > 0 && v.page.selectedLink > v.page.linkCount) v.page.selectedLink = 1;
    graphics::ShowPointer(v.g.screen, v.g.pointer);
    Outcome outcome = Outcome::kStay;
    while (outcome == Outcome::kStay) outcome = Carry(s, ReadCommand(v));
  }
  return s.result;
}

}  // namespace vmx::viewer
