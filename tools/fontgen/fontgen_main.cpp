// The font table as the build makes it: velmorax-fontgen SHEET OUTPUT.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/fontgen/glyph_sheet.h"

// Returns 2 for a wrong command line and 1 when a file or the sheet is at fault.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: velmorax-fontgen GLYPH_SHEET OUTPUT_CPP\n";
    return 2;
  }
  const std::string sheetPath = argv[1];
  const std::string outputPath = argv[2];
  std::ifstream in(sheetPath, std::ios::binary);
  if (!in) {
    std::cerr << sheetPath << ": cannot read the glyph sheet\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  try {
    const vmx::tools::GlyphSheet sheet = vmx::tools::ParseGlyphSheet(text.str());
    // Opened only after the sheet has parsed, so a faulty sheet leaves an earlier output as it
    // was.
    std::ofstream out(outputPath, std::ios::binary | std::ios::trunc);
    // Just the file name goes in, so the output doesn't depend on the folder.
    out << vmx::tools::FontTableSource(sheet, std::filesystem::path(sheetPath).filename().string());
    // Flushing brings out write errors while they can still be reported.
    if (!out.flush()) {
      std::cerr << outputPath << ": cannot write the font table\n";
      return 1;
    }
  } catch (const vmx::tools::GlyphSheetError& e) {
    std::cerr << sheetPath << ":" << e.line << ": " << e.message << "\n";
    return 1;
  }
  return 0;
}
