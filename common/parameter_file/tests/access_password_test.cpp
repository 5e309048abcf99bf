// The stored password: one-way, case-insensitive, empty means no lock, and the digest under it
// is standard SHA-256.
#include "common/parameter_file/access_password.h"

#include <gtest/gtest.h>

#include <string>

#include "common/parameter_file/sha256.h"

namespace kx {
namespace {

// The digest is checked against known values first, then the eight-byte stored form that rests on
// it. The password tests turn typed text into bytes with fromEntry and ask isSet and matches how
// those bytes act as a lock. Digests are compared as lowercase hex, high half of the byte first,
// so a mismatch prints readably.
std::string hex(std::span<const std::uint8_t> bytes) {
  static const char* digits = "0123456789abcdef";
  std::string text;
  for (std::uint8_t b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

TEST(Sha256, KnownDigests) {
  const std::string abc = "abc";
  // These 56 bytes, the 0x80 marker and the 8-byte length make 65, one more than a 64-byte block,
  // so the padding spills into a second block.
  const std::string twoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  EXPECT_EQ(hex(sha256({})), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hex(sha256({reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size()})),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hex(sha256({reinterpret_cast<const std::uint8_t*>(twoBlocks.data()), twoBlocks.size()})),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(StoredPassword, EmptyMeansNoLockAndASetPasswordNeverReadsAsNone) {
  const StoredPassword none = StoredPassword::fromEntry("");
  EXPECT_FALSE(none.isSet());
  EXPECT_EQ(none.bytes(), (std::array<std::uint8_t, 8>{}));
  EXPECT_TRUE(none.matches(""));
  EXPECT_FALSE(none.matches("x"));
  // The entries include one that fills all eight characters, one with bytes above 0x7F and a lone
  // space, which counts as a password.
  for (const char* entry : {"a", "abc", "SECRET12", "\xe9t\xe9", " "}) {
    SCOPED_TRACE(entry);
    const StoredPassword p = StoredPassword::fromEntry(entry);
    EXPECT_TRUE(p.isSet());
    EXPECT_TRUE(p.matches(entry));
    EXPECT_FALSE(p.matches(""));
  }
}

TEST(StoredPassword, ComparisonIgnoresCaseAndOnlyEightCharactersCount) {
  const StoredPassword p = StoredPassword::fromEntry("Kivrel7x");
  EXPECT_TRUE(p.matches("KIVREL7X"));
  EXPECT_TRUE(p.matches("kivrel7x"));
  EXPECT_TRUE(p.matches("kivrel7xLONGER")) << "the field holds 8 characters";
  EXPECT_FALSE(p.matches("kivrel7"));
  EXPECT_FALSE(p.matches("kivrel7y"));
  // 0xE9 and 0xC9 are the two cases of one letter, which folding limited to ASCII would keep
  // apart.
  EXPECT_TRUE(StoredPassword::fromEntry("\xe9t\xe9").matches("\xc9T\xc9")) << "ANSI accented letters";
}

// A per-character scrambling would change one stored byte when one character changes; the
// stored form shows nothing of the text's characters or length.
TEST(StoredPassword, TheFieldShowsNothingOfTheText) {
  const StoredPassword p = StoredPassword::fromEntry("abcdefgh");
  const StoredPassword q = StoredPassword::fromEntry("abcdefgi");
  int differing = 0;
  for (std::size_t i = 0; i < 8; ++i) differing += p.bytes()[i] != q.bytes()[i];
  // Unrelated bytes still agree once in 256, so a few equal positions are tolerated.
  EXPECT_GE(differing, 5);
  const StoredPassword shortOne = StoredPassword::fromEntry("a");
  int zeros = 0;
  for (std::uint8_t b : shortOne.bytes()) zeros += b == 0;
  // A digest byte may be zero by chance; padding "a" to eight would give seven.
  EXPECT_LE(zeros, 1) << "no zero padding shows the length";
  // The stored bytes read back give the same lock.
  const StoredPassword back = StoredPassword::fromBytes(std::span<const std::uint8_t, 8>(p.bytes()));
  EXPECT_TRUE(back.matches("ABCDEFGH"));
}

}  // namespace
}  // namespace kx
