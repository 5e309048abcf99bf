// Table checks of record layouts: each case names a field, the offset and size its readers rely
// on, and marks that field; the check then finds the marked bytes in the record's raw image.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace kx::test {

template <class Record>
struct FieldCase {
  const char* name;
  std::size_t offset;
  std::size_t size;
  std::function<void(Record&)> mark;  // fills the field with 0xA5 bytes
};

// Marks one field at a time in a zeroed record and checks that exactly the documented bytes
// changed.
template <class Record>
void expectFieldLayout(const std::vector<FieldCase<Record>>& cases) {
  for (const FieldCase<Record>& c : cases) {
    SCOPED_TRACE(c.name);
    Record record;
    std::memset(&record, 0, sizeof record);
    c.mark(record);
    std::array<std::uint8_t, sizeof(Record)> image{};
    std::memcpy(image.data(), &record, sizeof record);
    for (std::size_t i = 0; i < sizeof(Record); ++i) {
      const bool inField = i >= c.offset && i < c.offset + c.size;
      ASSERT_EQ(image[i], inField ? 0xA5 : 0x00) << "byte " << i;
    }
  }
}

}  // namespace kx::test

// A case for member `field` of `Record` documented at `offset` with `size` bytes.
#define KX_FIELD(Record, field, offset, size)                                        \
  kx::test::FieldCase<Record> {                                                      \
    #field, offset, size, [](Record& r) { std::memset(&r.field, 0xA5, sizeof r.field); } \
  }
