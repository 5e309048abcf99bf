// Typed channel entry and keyboard channel assignment as key sequences.
#include <gtest/gtest.h>

#include "acquisition/control/channel_assignment.h"
#include "acquisition/control/channel_entry.h"

namespace kx::acq {
namespace {

using Outcome = TypedChannelEntry::Outcome;

// Channel lists hold numbers from 0, while the keys are typed with base 1. Both expected lists
// must be in ascending order, because they are compared with lists gathered by counting up. The
// last field is the outcome of the final key alone.
struct EntryCase {
  const char* name;
  std::uint8_t letter;
  unsigned inputs;
  const char* keys;
  std::vector<unsigned> enabledBefore;
  std::vector<unsigned> enabled, digital;
  Outcome last;
};

TEST(TypedChannelEntry, KeySequencesChangeTheChannelSets) {
  // Worked through: in "98\r" the 9 exceeds 8 inputs and is dropped, so 8 - 1 gives channel 7. In
  // "17\r" the 7 is dropped and Enter commits 1, which is channel 0 and already on, so committed
  // doesn't imply a change. D2 takes channel 1 as a pair and clears its partner 1 + 8 = 9. In the
  // last case one entry takes two numbers, and Escape commits the pending 4 as channel 3.
  const EntryCase cases[] = {
      {"9 is beyond 8 inputs, 8 Enter enables channel 7", 'F', 8, "98\r", {0}, {0, 7}, {}, Outcome::committed},
      {"a leading 0 is ignored with base 1", 'F', 16, "03\r", {0}, {0, 2}, {}, Outcome::committed},
      {"two digits only after a 1", 'F', 16, "12\r", {0}, {0, 11}, {}, Outcome::committed},
      {"a second digit beyond the limit is ignored", 'F', 16, "17\r", {0}, {0}, {}, Outcome::committed},
      {"-3 removes channel 2", 'F', 16, "-3\r", {0, 2}, {0}, {}, Outcome::committed},
      {"the only enabled channel stays", 'F', 16, "-3\r", {2}, {2}, {}, Outcome::committed},
      {"D2 on a 91x device: digital 1, channel 9 off", 'G', 16, "D2\r", {0, 9}, {0, 1}, {1}, Outcome::committed},
      {"D is not for letter F", 'F', 16, "D2\r", {0}, {0, 1}, {}, Outcome::committed},
      {"Backspace ends without a change", 'F', 16, "5\b", {0}, {0}, {}, Outcome::ended},
      {"another key ends without a change", 'F', 16, "5x", {0}, {0}, {}, Outcome::ended},
      {"Enter on nothing ends", 'F', 16, "\r", {0}, {0}, {}, Outcome::ended},
      {"two numbers in one entry", 'F', 16, "2\r4\x1b", {0}, {0, 1, 3}, {}, Outcome::committed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelEntryRules rules{1, c.inputs, c.letter, ClassifyDeviceLetter(c.letter).groups};
    TypedChannelEntry entry(rules);
    ChannelSets sets;
    for (unsigned ch : c.enabledBefore) sets.enabled[ch] = true;
    Outcome last = Outcome::ignored;
    // The same entry object gets the whole sequence, since digits, a minus or D only take effect
    // on a later key.
    for (const char* k = c.keys; *k; ++k) last = entry.key(*k, sets);
    EXPECT_EQ(last, c.last);
    std::vector<unsigned> enabled, digital;
    for (unsigned ch = 0; ch < kChannelTableSize; ++ch) {
      if (sets.enabled[ch]) enabled.push_back(ch);
      if (sets.digitalPlot[ch]) digital.push_back(ch);
    }
    EXPECT_EQ(enabled, c.enabled);
    EXPECT_EQ(digital, c.digital);
  }
}

TEST(ChannelAssignment, FocusKeysAndAssignments) {
  struct Case {
    const char* name;
    std::uint8_t letter;
    unsigned base, shift;
    bool start;
    const char* keys;
    // In the two cases that fill this in, the first number decides what 0 does: 0 is below the 3
    // and gives -1, while 5 is not and gives 5.
    SlotFacts slot;
    ChannelAssignment::Kind kind;
    int value;
  };
  using K = ChannelAssignment::Kind;
  // A bank letter adds its row times 16, doubled to 32 by a shift of 1, and the base is then
  // subtracted. B 5 is 2 * 16 + 5 - 1 = 36, and shifted B 1 2 is 2 * 32 + 12 - 1 = 75. With base
  // 0, Q 1 5 is 240 + 15 = 255, and one more passes the last channel, giving -1.
  const Case cases[] = {
      {"digit focuses a slot", 'F', 1, 0, false, "3", {}, K::focus, 2},
      {"0 takes the focus away", 'F', 1, 0, false, "0", {}, K::focus, -1},
      {"letter focuses slot 9 on", 'F', 1, 0, false, "a", {}, K::focus, 9},
      {"plain device finishes at once", 'F', 1, 0, true, "5", {}, K::finished, 4},
      {"91x: B 5", 'G', 1, 0, true, "B5", {}, K::finished, 36},
      {"91x: B 1 2", 'G', 1, 0, true, "B12", {}, K::finished, 43},
      {"91x: B 1 then another key", 'G', 1, 0, true, "B1 ", {}, K::finished, 32},
      {"91x: digit bank 1 2", 'G', 1, 0, true, "12", {}, K::finished, 11},
      {"91x: digit bank 3", 'G', 1, 0, true, "3", {}, K::finished, 2},
      {"91x: I is no bank", 'G', 1, 0, true, "I", {}, K::none, 0},
      {"0 empties a slot below the enabled count", 'F', 1, 0, true, "0", {0, 3, false}, K::finished, -1},
      {"0 on a later slot gives its channel", 'F', 1, 0, true, "0", {5, 3, false}, K::finished, 5},
      {"base 0: Q 1 5 is channel 255", 'G', 0, 0, true, "Q15", {}, K::finished, 255},
      {"base 0: Q 1 6 is beyond", 'G', 0, 0, true, "Q16", {}, K::finished, -1},
      // With the bank shift a digit bank takes a second digit and waits for a third key.
      {"shifted 91x: 1 2 Enter is channel 11", 'G', 1, 1, true, "12\r", {}, K::finished, 11},
      {"shifted 91x: 2 9 is channel 28", 'G', 1, 1, true, "29", {}, K::finished, 28},
      {"shifted 91x: 1 2 5 is channel 124", 'G', 1, 1, true, "125", {}, K::finished, 124},
      {"shifted 91x: B 1 Enter is channel 64", 'G', 1, 1, true, "B1\r", {}, K::finished, 64},
      {"shifted 91x: B 1 2", 'G', 1, 1, true, "B12", {}, K::finished, 75},
      {"shifted USB: 1 2 Enter is channel 11", '1', 1, 1, true, "12\r", {}, K::finished, 11},
      {"shifted USB base 0: 1 2 Enter is channel 12", '1', 0, 1, true, "12\r", {}, K::finished, 12},
      {"USB: 1 2 is channel 11", '1', 1, 0, true, "12", {}, K::finished, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelAssignment a(AssignRules{c.base, c.shift, ClassifyDeviceLetter(c.letter).groups});
    // Without this call the same keys move the focus instead of choosing a channel.
    if (c.start) a.start(false);
    ChannelAssignment::Outcome last;
    // Each key overwrites the outcome, so a sequence that finished too early would not keep its
    // result.
    for (const char* k = c.keys; *k; ++k) last = a.key(*k, c.slot);
    EXPECT_EQ(last.kind, c.kind);
    EXPECT_EQ(last.value, c.value);
    // A finished assignment must also have left the active state, even when its value is -1.
    if (c.kind == K::finished) {
      EXPECT_FALSE(a.active());
    }
  }
}

}  // namespace
}  // namespace kx::acq
