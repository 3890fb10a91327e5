#pragma once
// `picture`: any PNG (indexed, grey, RGB, with or without alpha) made into
// the indexed picture the issue takes. A picture inside a page is drawn in
// the background's palette, without the reader's text colours; a full-screen
// one brings a palette of its own.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/builder/pcx_encoder.h"

namespace vmx::tools {

struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // three bytes a pixel, row by row
};

// Any PNG up to the screen's size; transparent pixels are laid over black.
// Throws BuildError naming the file.
RgbPicture ReadAnyPng(const std::string& path);

// Each pixel the nearest of the background's colours, never one of 224 to
// 230 (the reader's text colours). In a picture of odd width no row ends in
// colour 0, the pad byte the reader drops.
IndexedImage ForInline(const RgbPicture& picture, const IndexedImage& background);
// A palette of its own of at most 256 colours: the picture's own when they
// are that few, else a median cut. Colour 0 is left unused in a picture of
// odd width.
IndexedImage ForFullScreen(const RgbPicture& picture);

// Arguments after the word `picture`: IN.png OUT.png --inline|--full
// [--palette BACKGROUND.png]. Without --palette an inline picture takes the
// background (MENUKEP.PCX) of the manifest.txt found in OUT's folder or one
// above it. An existing OUT.png is never overwritten. Returns the exit code.
int RunPictureCommand(const std::vector<std::string>& args);

}  // namespace vmx::tools
