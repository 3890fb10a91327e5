#pragma once
// Everything the magazine holds for the length of one run, together with
// the platform it runs on.

#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_check.h"
#include "archive/store.h"
#include "graphics/graphics.h"
#include "music/music.h"
#include "viewer/viewer.h"

namespace vmx::driver {

inline constexpr const char* kArchiveFile = "VELMORAX.DAT";

// How a run begins. The reader shows the title until a key; a look at an
// issue while it is being edited opens at its page at once.
struct RunStart {
  bool title = true;
};

struct Magazine {
  explicit Magazine(platform::Platform& platform) : pc(platform), g(platform), viewer(platform, g, store, music) {}

  platform::Platform& pc;
  graphics::Graphics g;
  archive::Store store;
  music::Music music;
  viewer::Viewer viewer;

  String255 currentName;
  String255 nextName;
  std::uint16_t pageNumber = 0;
  std::uint16_t selectedLink = 0;
  bool settingsLoaded = false;
  bool memoryModeChosen = false;  // until then neither mode's shut-down applies
  RunStart start;
};

// The archive a run reads: the issue's own in the reader, a small one in tests.
using ArchiveSettings = archive::ArchiveIdentity;

// The whole run, from the first start-up step to the exit code. `arguments`
// are the command-line parameters after the program name.
int RunMagazine(platform::Platform& pc, const std::vector<std::string>& arguments, const ArchiveSettings& archive,
                const RunStart& start = {});

// The steps, for tests that run part of them.
void StartUp(Magazine& m, const std::vector<std::string>& arguments, const ArchiveSettings& archive);
void ChooseMemoryMode(Magazine& m);
void LoadArchiveIntoExtendedMemory(Magazine& m, std::uint16_t requirementKb);
void PageLoop(Magazine& m);
void ShutDown(Magazine& m);
void RunKimentBatch(Magazine& m);

}  // namespace vmx::driver
