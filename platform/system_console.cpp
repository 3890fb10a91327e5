#include "platform/system_console.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#endif

namespace vmx::platform {

#ifdef _WIN32
namespace {

bool GoesSomewhere(DWORD stream) {
  const HANDLE handle = GetStdHandle(stream);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// A console takes the bytes as they are, in its code page: the C runtime's
// text mode would convert them from the system's code page on the way, and
// unbuffered, it would hand them over one at a time, splitting each UTF-8
// sequence. The program flushes its lines itself.
void BytesToConsole(std::FILE* stream, DWORD handle) {
  DWORD mode = 0;
  if (!GetConsoleMode(GetStdHandle(handle), &mode)) return;
  (void)_setmode(_fileno(stream), _O_BINARY);
  (void)std::setvbuf(stream, nullptr, _IOFBF, 4096);
}

}  // namespace

void UseStartingConsole() {
  const bool out = GoesSomewhere(STD_OUTPUT_HANDLE);
  const bool err = GoesSomewhere(STD_ERROR_HANDLE);
  // Joined even when both streams go somewhere: they may be that console's
  // own handles, whose code page only a process of the console can set.
  if (AttachConsole(ATTACH_PARENT_PROCESS)) {
    if (!out) (void)std::freopen("CONOUT$", "w", stdout);
    if (!err) (void)std::freopen("CONOUT$", "w", stderr);
  }
  SetConsoleOutputCP(CP_UTF8);
  BytesToConsole(stdout, STD_OUTPUT_HANDLE);
  BytesToConsole(stderr, STD_ERROR_HANDLE);
}
#else
void UseStartingConsole() {}
#endif

}  // namespace vmx::platform
