#pragma once
// The magazine's command line: only the first parameter counts, in any
// case, and the words may stand anywhere in it.

#include <string>
#include <vector>

namespace vmx::driver {

inline constexpr const char* kNoSoundWord = "NOSOUND";
inline constexpr const char* kBatchExportWord = "KIMENT";

// Whether the first of `arguments` (the parameters after the program's
// name) holds `word`, which is in capitals.
bool FirstParameterHas(const std::vector<std::string>& arguments, const char* word);

}  // namespace vmx::driver
