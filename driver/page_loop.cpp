/*
 * Drives the reader from one name to the next: the type of currentName decides whether it is
 * viewed, shown as a picture or extracted. The viewer names its own successor, while the other two
 * return to the place popped from the history.
 */
#include "archive/export.h"
#include "driver/magazine.h"
#include "graphics/buttons.h"
#include "graphics/pcx.h"
#include "graphics/pointer.h"

namespace vmx::driver {
namespace {

void TakeFromHistory(Magazine& m) {
  const viewer::PageTarget back = viewer::PopHistory(m.viewer.history);
  m.nextName = back.name;
  m.pageNumber = back.page;
  m.selectedLink = back.link;
}

}  // namespace

void PageLoop(Magazine& m) {
  while (!(m.currentName == archive::kExitTarget)) {
    const ShortString<3> type = archive::NameType(m.currentName);
    if (type == "TXT") {
      m.nextName = viewer::ViewPage(m.viewer, m.currentName, m.pageNumber, m.selectedLink);
    } else if (type == "PCX") {
      graphics::HidePointer(m.g.screen, m.g.pointer);
      graphics::ShowFullScreenPicture(m.g, m.store, Name12(m.currentName), true);
      graphics::ShowFullScreenPicture(m.g, m.store, Name12(archive::kBackground), false);
      viewer::ClearBodyCells(m.viewer.page);
      TakeFromHistory(m);
      graphics::ShowPointer(m.g.screen, m.g.pointer);
    } else {
      archive::ExtractStoredFile(m.store, Name12(m.currentName));
      TakeFromHistory(m);
    }
    // This comes before the assignment below, so that a declined exit is replaced by the history's
    // place before the loop condition can see it.
    if (m.nextName == archive::kExitTarget && !graphics::ConfirmExit(m.g, m.store)) TakeFromHistory(m);
    m.currentName = m.nextName;
    archive::UpperCaseName(m.currentName);
  }
}

}  // namespace vmx::driver
