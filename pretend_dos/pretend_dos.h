#pragma once
// The joke behind F10: the magazine seems to drop to DOS, into a text-mode
// file manager that reads no disk and shows only made-up things.

#include "platform/platform.h"

namespace vmx::pretend_dos {

// Called with the screen already in text mode; returns when the reader
// presses Esc, with the text screen cleared.
void ShowPretendDosScreen(platform::Platform& pc);

// The two halves of the visit. Drawing builds the screen in steps, with the
// pauses of a file manager starting up; the loop moves the selection bar and
// opens the pretend menu until Esc, and leaves the screen as it stands.
void DrawPretendFileManager(platform::Platform& pc);
void RunPretendFileManager(platform::Platform& pc);

}  // namespace vmx::pretend_dos
