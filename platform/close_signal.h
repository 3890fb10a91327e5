#pragma once
// SIGTERM and SIGINT from outside ask the magazine to end as after a
// confirmed exit; the handler only raises a flag that the next poll reads.
// A broken pipe on the console and a file-size limit are no reason to stop.
// A host that can vanish without asking (a browser tab) asks instead for
// what a close would keep, written at once, while the magazine runs on.

#include <functional>

namespace vmx::platform {

void InstallCloseSignals();
bool CloseSignalled();
void ClearCloseSignal();  // tests

// The magazine names what it keeps (returning whether it wrote anything);
// an empty keeper keeps nothing. KeepNow runs the keeper of the moment.
void SetKeeper(std::function<bool()> keeper);
bool KeepNow();

}  // namespace vmx::platform
