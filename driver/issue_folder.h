#pragma once
// Where a run's files are. The magazine reads its archive and its tunes in
// the issue's folder and writes beside them (its settings, F2's exports and,
// with little memory, the archive itself), so it runs in that folder. The
// KIMENT batch reads the archive from there and writes into the folder it
// was started in, as its word says.

#include <string>

#include "platform/settings.h"

namespace vmx::driver {

// The archive as the run opens it.
std::string ArchivePath(const platform::Settings& settings);

// The settings a run goes on with. A run of the magazine moves into the
// issue's folder, which is then the current one, as if it had been started
// there: the files the other settings name by relative names are looked
// for there too. A batch stays where it is. A folder that cannot be
// entered stops the program with the system's error number.
platform::Settings EnterIssueFolder(platform::Settings settings, bool batch);

}  // namespace vmx::driver
