// The server's family table: the named questions its callers ask, for every code letter.
#include "stream/family_profile.h"

#include <gtest/gtest.h>

namespace kx::stream {
namespace {

// A letter moved to another answer fails its row.
TEST(FamilyProfile, NamedQuestionsForEveryLetter) {
  struct Case {
    uint8_t code;
    bool streamFamily, groupedPortRules, keepPortState;
  };
  const Case cases[] = {
      {'Z', false, true, false},  {'2', false, true, false}, {'3', false, true, false},
      {'6', false, true, false},  {'^', false, true, false}, {'-', false, true, true},
      {'7', false, true, true},   {'1', false, true, true},  {'0', false, true, false},
      {':', false, true, false},  {'G', false, true, false}, {'I', false, true, false},
      {4, true, false, false},    {5, true, false, false},   {'F', true, false, false},
      {'d', true, false, false},  {'P', false, false, false}, {0x14, false, false, false},
      {0x1E, false, false, false}, {'H', false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const FamilyProfile p = ProfileForDeviceCode(c.code);
    EXPECT_EQ(p.streamFamily(), c.streamFamily);
    EXPECT_EQ(p.groupedPortRules(), c.groupedPortRules);
    EXPECT_EQ(p.keepPortState, c.keepPortState);
  }
}

}  // namespace
}  // namespace kx::stream
