// Keyboard channel assignment of a waveform slot (Assign Channel 301, Assign Range 308) and the
// plain digit and letter keys that move the keyboard focus between slots. Digit banks 0-9 name
// channels by number; letter banks A-H, J-N, P, Q (10 to 24) hold 16 << bankShift channels each.
//
//   series91x, bankShift 0, base 1:   Assign, "B", "5"  -> (11 - 9) x 16 + 5 - 1 = 36
#pragma once

#include <string>

#include "acquisition/device/device_groups.h"

namespace kx::acq {

struct AssignRules {
  unsigned base = 1;
  unsigned bankShift = 0;
  DeviceGroups groups;
};

// What the slot being assigned shows, for the '0' rule with base 1.
struct SlotFacts {
  int slot = 0;               // the focused slot's index
  unsigned enabledCount = 0;  // enabled channels
  bool showsEnabledChannel = false;
};

class ChannelAssignment {
 public:
  enum class Kind {
    none,      // nothing to do (ignored, or the assignment goes on)
    focus,     // no assignment under way: value = the slot to focus, -1 for none
    finished,  // value = the channel (-1 empties the slot; 256 or more, or a channel that is not
               // enabled, cancels)
  };
  struct Outcome {
    Kind kind = Kind::none;
    int value = 0;
  };

  explicit ChannelAssignment(const AssignRules& rules) : rules_(rules) {}
  void start(bool range);
  bool active() const { return state_ != 0; }
  bool range() const { return range_; }
  int state() const { return state_; }
  // The keys taken so far while the assignment goes on (upper case), as the label shows them.
  const std::string& typed() const { return typed_; }
  Outcome key(char k, const SlotFacts& slot);

 private:
  Outcome step(char k, const SlotFacts& slot);
  Outcome finish(int channel);
  int bankSize() const { return 16 << rules_.bankShift; }

  AssignRules rules_;
  int state_ = 0;
  bool range_ = false;
  int row_ = 0, column_ = 0;
  std::string typed_;
};

}  // namespace kx::acq
