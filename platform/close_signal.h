#pragma once
// SIGTERM and SIGINT from outside ask the magazine to end as after a
// confirmed exit; the handler only raises a flag that the next poll reads.
// A broken pipe on the console and a file-size limit are no reason to stop.

namespace vmx::platform {

void InstallCloseSignals();
bool CloseSignalled();
void ClearCloseSignal();  // tests

}  // namespace vmx::platform
