// The calibration and settings password of the parameter file: 8 bytes at ParameterBlock offset
// 964 (accessPassword). Every program that reads or writes the field goes through this class.
//
// The file keeps a one-way form of the password, never its text: the entry (at most 8 ANSI
// characters, letters folded to upper case so that the comparison ignores case) is padded with
// zero bytes to 8 and stretched with iterated SHA-256; the first 8 bytes of the result are
// stored, with a zero first byte raised to 1. The empty password is stored as 8 zero bytes, so
// "a zero first byte" means "no password". A stored password can be checked against an entry but
// not read back, and this class has no way to show or print it.
//
// Worked example: no password      964: 00 00 00 00 00 00 00 00
//                 password "abc"   964: the first 8 bytes of the stretched digest of "ABC\0\0\0\0\0"
//                                        (the same bytes as for "ABC" or "aBc")
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kx {

class StoredPassword {
 public:
  static constexpr std::size_t kBytes = 8;
  static constexpr std::size_t kMaxChars = 8;

  StoredPassword() = default;  // no password
  // The field as stored in the file.
  static StoredPassword fromBytes(std::span<const std::uint8_t, kBytes> stored);
  // The stored form of a password typed by the user (ANSI characters; only the first 8 count).
  static StoredPassword fromEntry(std::string_view entry);

  // The lock is on when the first stored byte is not zero.
  bool isSet() const { return bytes_[0] != 0; }
  // True when `entry` is the stored password, without regard to letter case (the empty entry
  // matches when no password is set).
  bool matches(std::string_view entry) const;
  const std::array<std::uint8_t, kBytes>& bytes() const { return bytes_; }

  friend bool operator==(const StoredPassword&, const StoredPassword&) = default;

 private:
  std::array<std::uint8_t, kBytes> bytes_{};
};

}  // namespace kx
