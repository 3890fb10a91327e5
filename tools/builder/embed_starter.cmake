# Writes a C++ source that holds the starter issue's files as byte arrays, so
# that `velmorax-issue new` carries them wherever the tool is copied.
#   cmake -DROOT=folder -DFILES="a|b/c" -DOUTPUT=out.cpp -P embed_starter.cmake
# The paths come joined by | : a ; would not survive the build tool's shell.
string(REPLACE "|" ";" FILES "${FILES}")
set(arrays "")
set(table "")
set(index 0)
foreach(file IN LISTS FILES)
  file(READ "${ROOT}/${file}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # A trailing 0 keeps the array of an empty file a legal one.
  string(APPEND arrays "const std::uint8_t kFile${index}[] = {${bytes}0};\n")
  string(APPEND table "    {\"${file}\", {kFile${index}, ${size}}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}.new" "// Made by embed_starter.cmake from ${ROOT}.
#include \"tools/builder/new_issue.h\"

namespace vmx::tools {
namespace {
${arrays}}  // namespace

std::span<const StarterFile> StarterIssue() {
  static const StarterFile files[] = {
${table}  };
  return files;
}

}  // namespace vmx::tools
")
# An unchanged list must not make the tool relink.
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
