#pragma once
// What the reader in a browser asks of the page around it, where SDL's web
// port has nothing: the system clipboard. The page in turn calls
// velmorax_keep() whenever the tab may be going away, and learns from the
// keeper (web/keeper.h) which files to keep; it asks for a batch of exports
// in one zip, which the keeper writes.

#include <cstdint>
#include <string>

namespace vmx::platform::web {

// Hands UTF-8 text to the browser's clipboard; a refusal is told on the console.
void CopyToClipboard(const std::string& utf8);

// Gives the page its turn for up to `ms`: input, a resize or a call from
// the page ends the wait at once, so an idle magazine wakes only when it has
// something to do, without a poll every few milliseconds.
void SleepUntilInput(std::uint32_t ms);

// Tells the page that a line of input begins (1 digits, 2 text) or ends (0):
// on a touch screen it brings up the system keyboard and its input field.
void AskForKeyboard(int kind);

// Tells the page which page of which text is on the screen: it keeps it in
// its address, for a reload, a link shared and the browser's history.
void TellPageShown(const std::string& name, int page);

}  // namespace vmx::platform::web
