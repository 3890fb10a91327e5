/*
 * Backs the emulated first megabyte with one byte array and hands out paragraph-aligned blocks
 * from two regions, program data and free memory. Both only grow upwards.
 */
#include "platform/memory.h"

#include <algorithm>
#include <stdexcept>

namespace vmx::platform {

ConventionalMemory::ConventionalMemory(std::uint32_t freeBytes)
    : bytes_(kSize, 0), freeEnd_(std::min(kFreeStart + freeBytes, kSize - 16)) {}

std::optional<FarPtr> ConventionalMemory::Allocate(std::uint32_t bytes) {
  // Rounds up to 16 bytes: 100 becomes 112.
  const std::uint32_t rounded = (bytes + 15) & ~15u;
  if (rounded > LargestFreeBlock()) return std::nullopt;
  FarPtr at{static_cast<std::uint16_t>(next_ >> 4), 0};
  next_ += rounded;
  return at;
}

// Raises only the total of free bytes; the block itself is not handed out again.
void ConventionalMemory::Release(FarPtr, std::uint32_t bytes) { released_ += (bytes + 15) & ~15u; }

FarPtr ConventionalMemory::DataBuffer(std::uint32_t bytes) {
  const std::uint32_t rounded = (bytes + 15) & ~15u;
  if (dataNext_ + rounded > kFreeStart) throw std::length_error("data segment full");
  FarPtr at{static_cast<std::uint16_t>(dataNext_ >> 4), 0};
  dataNext_ += rounded;
  return at;
}

std::span<std::uint8_t> ConventionalMemory::Bytes(FarPtr at, std::uint32_t length) {
  // A far pointer can reach past the megabyte, so the start is clamped before the length.
  const std::uint32_t start = std::min(at.Linear(), kSize);
  const std::uint32_t n = std::min(length, kSize - start);
  return std::span<std::uint8_t>(bytes_).subspan(start, n);
}

}  // namespace vmx::platform
