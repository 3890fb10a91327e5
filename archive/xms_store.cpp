/*
 * These calls pass requests to the driver held in the Xms record. Allocate, release and both moves
 * leave their result in xms.status, which the next such call overwrites, so read it in between.
 */
#include "archive/xms_store.h"

namespace vmx::archive {

bool XmsDetect(Xms& xms) { return xms.driver->InstallationCheck() == platform::XmsDriver::kInstalled; }

void XmsGetEntry(Xms& xms) { xms.entry = xms.driver->EntryPoint(); }

std::uint16_t XmsLargestFreeKb(Xms& xms) { return xms.driver->QueryFree().largestKb; }

void XmsAllocate(Xms& xms, std::uint16_t kb) { xms.status = xms.driver->Allocate(kb, xms.handle); }

void XmsRelease(Xms& xms) { xms.status = xms.driver->Free(xms.handle); }

void XmsMoveToExtended(Xms& xms, std::uint16_t handle, platform::FarPtr source, std::uint32_t length,
                       std::uint32_t destination) {
  // A 5-byte move goes out as 6, so the block needs room for one byte past the requested end.
  if (length % 2 != 0) ++length;
  platform::XmsMoveRecord record;
  record.length = length;
  // In XMS, handle 0 means conventional memory, with the offset holding a segment:offset pair.
  record.sourceHandle = 0;
  record.sourceOffset = source.AsMoveOffset();
  record.destHandle = handle;
  record.destOffset = destination;
  xms.status = xms.driver->Move(record);
}

void XmsMoveFromExtended(Xms& xms, platform::ConventionalMemory& memory, std::uint16_t handle,
                         platform::FarPtr destination, std::uint32_t length, std::uint32_t source) {
  const bool odd = length % 2 != 0;
  // Taken before length is rounded up: 5 bytes to offset 100 give 105, the extra byte's place.
  const platform::FarPtr past{destination.segment, static_cast<std::uint16_t>(destination.offset + length)};
  std::uint8_t saved = 0;
  if (odd) {
    saved = memory.Bytes(past, 1).empty() ? 0 : memory.Bytes(past, 1)[0];
    ++length;
  }
  platform::XmsMoveRecord record;
  record.length = length;
  record.sourceHandle = handle;
  record.sourceOffset = source;
  record.destHandle = 0;
  record.destOffset = destination.AsMoveOffset();
  xms.status = xms.driver->Move(record);
  // Runs whatever the status.
  if (odd && !memory.Bytes(past, 1).empty()) memory.Bytes(past, 1)[0] = saved;
}

}  // namespace vmx::archive
