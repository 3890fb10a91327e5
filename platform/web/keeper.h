#pragma once
// What the page around a browser build asks of the run. A host that can
// vanish without asking (a browser tab) asks now and then for what a close
// would keep, written at once, while the magazine runs on; it keeps some of
// the files the magazine writes and hands the others over. The magazine
// says all of it on every host; only the page asks.

#include <functional>
#include <string>
#include <vector>

namespace vmx::platform {

// The magazine names what it keeps (returning whether it wrote anything);
// an empty keeper keeps nothing. KeepNow runs the keeper of the moment.
void SetKeeper(std::function<bool()> keeper);
bool KeepNow();

// The files the magazine reads again at its next start: a browser keeps
// them in its storage, and hands every other file it writes over.
void SetKeptFiles(const std::vector<std::string>& names);
// Whether this run's exports make one batch, handed over together.
void SetBatch(bool batch);
bool Batch();

}  // namespace vmx::platform
