#pragma once
// An extended-memory driver as the XMS drivers of the time worked: the
// installation check, the entry point, and functions 08h (query free), 09h
// (allocate), 0Ah (free) and 0Bh (move). Like real drivers it refuses to
// move an odd number of bytes.

#include <cstdint>
#include <map>
#include <optional>
#include <span>

#include "platform/extended_block.h"
#include "platform/memory.h"

namespace vmx::platform {

// The Extended Memory Move Structure. Handle 0 means conventional memory,
// whose offset is then a segment:offset address.
struct XmsMoveRecord {
  std::uint32_t length = 0;
  std::uint16_t sourceHandle = 0;
  std::uint32_t sourceOffset = 0;
  std::uint16_t destHandle = 0;
  std::uint32_t destOffset = 0;
};

struct XmsFree {
  std::uint16_t largestKb = 0;
  std::uint16_t totalKb = 0;
};

class XmsDriver {
 public:
  static constexpr std::uint8_t kInstalled = 0x80;
  static constexpr std::uint32_t kEntryPoint = 0xC800'0000;  // a far address, only ever compared

  XmsDriver(std::optional<std::uint16_t> largestFreeKb, ConventionalMemory& memory);

  // Multiplex interrupt 2Fh, functions 4300h and 4310h.
  std::uint8_t InstallationCheck() const { return installed_ ? kInstalled : 0; }
  std::uint32_t EntryPoint() const { return installed_ ? kEntryPoint : 0; }

  // The driver functions; results are the status word (1 success, 0 failure).
  XmsFree QueryFree() const;
  std::uint16_t Allocate(std::uint16_t kb, std::uint16_t& handle);
  std::uint16_t Free(std::uint16_t handle);
  std::uint16_t Move(const XmsMoveRecord& record);
  std::uint8_t LastError() const { return lastError_; }

  // For tests and the soak: the bytes of a block.
  std::optional<std::span<const std::uint8_t>> Block(std::uint16_t handle) const;

 private:
  std::uint8_t* Locate(std::uint16_t handle, std::uint32_t offset, std::uint32_t length);

  bool installed_;
  std::uint16_t freeKb_;
  ConventionalMemory& memory_;
  std::map<std::uint16_t, ExtendedBlock> blocks_;
  std::uint16_t nextHandle_ = 1;
  std::uint8_t lastError_ = 0;
};

}  // namespace vmx::platform
