#pragma once
// The extended-memory store: a thin layer over the XMS driver. The driver
// moves only even numbers of bytes, so an odd move takes one byte more; the
// move out of the block puts the extra destination byte back, so that exactly
// the requested bytes of conventional memory change.

#include <cstdint>

#include "archive/store.h"

namespace vmx::archive {

bool XmsDetect(Xms& xms);
void XmsGetEntry(Xms& xms);
std::uint16_t XmsLargestFreeKb(Xms& xms);
void XmsAllocate(Xms& xms, std::uint16_t kb);
void XmsRelease(Xms& xms);
void XmsMoveToExtended(Xms& xms, std::uint16_t handle, platform::FarPtr source, std::uint32_t length,
                       std::uint32_t destination);
void XmsMoveFromExtended(Xms& xms, platform::ConventionalMemory& memory, std::uint16_t handle,
                         platform::FarPtr destination, std::uint32_t length, std::uint32_t source);

}  // namespace vmx::archive
