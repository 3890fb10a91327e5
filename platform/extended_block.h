#pragma once
// The memory behind one extended-memory block. A real driver hands out RAM
// that is already there; the host's memory arrives on first touch instead,
// and a block of tens of megabytes filled 4 KB page by page spends more time
// in the page faults than in the copying. So the block is asked for in whole
// 2 MB pages where the host has them, and it starts zeroed, as the host gives it.

#include <cstddef>
#include <cstdint>
#include <span>

namespace vmx::platform {

class ExtendedBlock {
 public:
  explicit ExtendedBlock(std::size_t bytes);
  ExtendedBlock(ExtendedBlock&& other) noexcept;
  ExtendedBlock& operator=(ExtendedBlock&& other) noexcept;
  ExtendedBlock(const ExtendedBlock&) = delete;
  ExtendedBlock& operator=(const ExtendedBlock&) = delete;
  ~ExtendedBlock();

  std::span<std::uint8_t> Bytes() { return {bytes_, size_}; }
  std::span<const std::uint8_t> Bytes() const { return {bytes_, size_}; }
  std::size_t Size() const { return size_; }

 private:
  void Release();

  std::uint8_t* bytes_ = nullptr;
  std::size_t size_ = 0;
  void* mapping_ = nullptr;  // what the host handed out, when it differs from bytes_
  std::size_t mappingSize_ = 0;
};

}  // namespace vmx::platform
