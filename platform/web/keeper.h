#pragma once
// A host that can vanish without asking (a browser tab) asks now and then
// for what a close would keep, written at once, while the magazine runs on.
// The magazine names its keeper on every host; only the page calls it.

#include <functional>

namespace vmx::platform {

// The magazine names what it keeps (returning whether it wrote anything);
// an empty keeper keeps nothing. KeepNow runs the keeper of the moment.
void SetKeeper(std::function<bool()> keeper);
bool KeepNow();

}  // namespace vmx::platform
