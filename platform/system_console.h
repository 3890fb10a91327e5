#pragma once
// The console of the reader's standard output. On Windows the reader is a
// window program, which gets no console of its own: its lines reach the
// console it was started from only when it joins that console itself.

namespace vmx::platform {

// Joins the console of the process that started the reader, for the streams
// that go nowhere else, and has it show the lines as UTF-8. Streams that
// were redirected to a file or a pipe stay there. Elsewhere nothing to do.
void UseStartingConsole();

}  // namespace vmx::platform
