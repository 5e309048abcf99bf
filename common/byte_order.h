// Byte order of shared records and files, and copying records to and from raw bytes.
//
// Every record that crosses a process or file boundary is a packed little-endian struct. The
// suite only builds for little-endian hosts, so such a struct can be copied byte for byte; the
// helpers here do that copy (memcpy, never a pointer cast) and read or write single little-endian
// values at a byte offset of a buffer, for the places that touch one field of a file image.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <type_traits>

namespace kx {

static_assert(std::endian::native == std::endian::little,
              "shared records are stored little-endian and copied as they stand");

// A record type that may be copied to and from raw bytes.
template <class T>
concept ByteRecord = std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T>;

// The record held by the first sizeof(T) bytes of `bytes`; nothing when there are fewer.
template <ByteRecord T>
std::optional<T> recordFromBytes(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < sizeof(T)) return std::nullopt;
  T record;
  std::memcpy(&record, bytes.data(), sizeof(T));
  return record;
}

// Copies `record` into the first sizeof(T) bytes of `out`; false (nothing written) when too short.
template <ByteRecord T>
bool recordToBytes(const T& record, std::span<std::uint8_t> out) {
  if (out.size() < sizeof(T)) return false;
  std::memcpy(out.data(), &record, sizeof(T));
  return true;
}

// The little-endian value of type T at `offset`; nothing when it does not fit in `bytes`.
template <class T>
  requires std::is_arithmetic_v<T>
std::optional<T> loadLe(std::span<const std::uint8_t> bytes, std::size_t offset) {
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return std::nullopt;
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

// Writes `value` little-endian at `offset`; false (nothing written) when it does not fit.
template <class T>
  requires std::is_arithmetic_v<T>
bool storeLe(std::span<std::uint8_t> bytes, std::size_t offset, T value) {
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
  std::memcpy(bytes.data() + offset, &value, sizeof(T));
  return true;
}

// Length of a stored text: up to the first NUL, at most `capacity` bytes (a full field has none).
inline std::size_t storedTextLength(const char* text, std::size_t capacity) {
  const void* nul = std::memchr(text, '\0', capacity);
  return nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - text) : capacity;
}

}  // namespace kx
