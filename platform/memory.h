#pragma once
// Conventional memory: the first megabyte of a real-mode PC, addressed by
// segment:offset. The two big buffers live here, so the extended-memory
// driver can move to and from them by their real-mode address, and a move
// that runs one byte long stays inside memory that exists.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vmx::platform {

struct FarPtr {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  constexpr std::uint32_t Linear() const { return (std::uint32_t{segment} << 4) + offset; }
  // The form an extended-memory move record takes for conventional memory.
  constexpr std::uint32_t AsMoveOffset() const { return (std::uint32_t{segment} << 16) | offset; }
  static constexpr FarPtr FromMoveOffset(std::uint32_t v) {
    return {static_cast<std::uint16_t>(v >> 16), static_cast<std::uint16_t>(v & 0xFFFF)};
  }
  bool operator==(const FarPtr&) const = default;
};

class ConventionalMemory {
 public:
  static constexpr std::uint32_t kSize = 0x100000;
  // The program's own data lies below the free memory; only what lies above
  // its start is handed out and counted as free.
  static constexpr std::uint32_t kDataSegmentStart = 0x10000;
  static constexpr std::uint32_t kFreeStart = 0x20000;

  explicit ConventionalMemory(std::uint32_t freeBytes);

  std::uint32_t LargestFreeBlock() const { return freeEnd_ - next_; }
  std::uint32_t TotalFree() const { return freeEnd_ - next_ + released_; }
  // DOS hands out whole paragraphs; nullopt when the block does not fit.
  std::optional<FarPtr> Allocate(std::uint32_t bytes);
  void Release(FarPtr at, std::uint32_t bytes);
  // A buffer in the program's data segment, outside the free memory.
  FarPtr DataBuffer(std::uint32_t bytes);

  std::span<std::uint8_t> Bytes(FarPtr at, std::uint32_t length);
  std::span<std::uint8_t> All() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint32_t next_ = kFreeStart;
  std::uint32_t freeEnd_;
  std::uint32_t released_ = 0;
  std::uint32_t dataNext_ = kDataSegmentStart;
};

}  // namespace vmx::platform
