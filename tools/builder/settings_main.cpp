// The settings as the build needs them before anything of the reader
// is compiled: the banner's header and the tunes. The tool reads the manifest
// alone, so the reader's own code can wait for it.

#include <string>
#include <vector>

#include "tools/builder/issue_settings.h"

int main(int argc, char** argv) { return vmx::tools::RunSettingsCommand({argv + 1, argv + argc}); }
