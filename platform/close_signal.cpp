#include "platform/close_signal.h"

#include <csignal>

namespace vmx::platform {
namespace {
volatile std::sig_atomic_t gCloseSignalled = 0;
extern "C" void OnCloseSignal(int) { gCloseSignalled = 1; }
}  // namespace

void InstallCloseSignals() {
  std::signal(SIGTERM, OnCloseSignal);
  std::signal(SIGINT, OnCloseSignal);
#ifdef SIGPIPE
  // A console that went away (a pipe whose reader left) must not cut the
  // shut-down short: the settings and the archive's end are still to be
  // written. Lines that cannot be written are dropped.
  std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
  // A file-size limit shows as a failing write, which the magazine reports.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

bool CloseSignalled() { return gCloseSignalled != 0; }
void ClearCloseSignal() { gCloseSignalled = 0; }

}  // namespace vmx::platform
