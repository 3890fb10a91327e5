/*
 * Copies the files carried in the tool into a folder it makes itself, then prints the commands to
 * go on with. RunNewCommand turns a wrong argument count into exit code 2 and a BuildError into 1.
 * WriteNewIssue claims the folder before WriteFile puts anything in it.
 */
#include "tools/builder/new_issue.h"

#include <fstream>
#include <iostream>
#include <system_error>

#include "tools/builder/build_error.h"

namespace vmx::tools {
namespace fs = std::filesystem;
namespace {

void WriteFile(const fs::path& path, std::span<const std::uint8_t> bytes) {
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing writes out what is still buffered, so a full disk may show in the stream's state only
  // after it.
  out.close();
  if (!out) throw BuildError(path.string() + ": cannot write");
}

}  // namespace

void WriteNewIssue(const fs::path& folder) {
  std::error_code error;
  if (fs::exists(folder, error) || error) {
    throw BuildError(folder.string() +
                     " already exists; new writes a folder of its own, so name one that is not there yet");
  }
  // The folder is made first and alone: a second `new` racing this one for
  // the same name finds it there and stops instead of mixing the two.
  if (folder.has_parent_path()) fs::create_directories(folder.parent_path(), error);
  // An existing folder makes create_directory return false without setting an error, so the result
  // is tested and not the error code.
  if (!fs::create_directory(folder, error)) throw BuildError(folder.string() + ": cannot make the folder");
  for (const StarterFile& file : StarterIssue()) WriteFile(folder / fs::path(file.path), file.bytes);
}

int RunNewCommand(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::cerr << "velmorax-issue: new DIR: a folder that does not exist yet\n";
    return 2;
  }
  try {
    WriteNewIssue(args[0]);
  } catch (const BuildError& e) {
    std::cerr << "velmorax-issue: " << e.what() << "\n";
    return 1;
  }
  // Made absolute so that the printed commands hold from another current folder too.
  const std::string manifest = fs::absolute(fs::path(args[0]) / "manifest.txt").string();
  std::cout << "a new issue in " << args[0] << "; check it, and read it with the project's make:\n"
            << "  velmorax-issue check " << manifest << "\n"
            << "  make run MANIFEST=" << manifest << "\n";
  return 0;
}

}  // namespace vmx::tools
