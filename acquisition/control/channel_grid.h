// The channel grid's selection rules: the focused cell of the 256-channel grid, moved by the
// arrow keys, and the toggles that keys and clicks apply to it (plain, digital input,
// differential, rate and count input) on the working enabled (E), digital-display (D) and
// special-input (S) sets. Rows hold 16 channels (32 on the wide layout); on the narrow layout
// the first row's channel c serves multiplexer row c + 1, so the two exclude each other.
//
//   narrow, series91x:  "+" on 2 (MUX C empty)  -> 2 differential, 10 deselected
//                       Space on 10 then        -> refused (upper half of the pair)
#pragma once

#include <vector>

#include "acquisition/control/channel_entry.h"
#include "acquisition/device/device_groups.h"
#include "ui/base/win_types.h"

namespace kx::acq {

inline constexpr int kLastGridCell = 254;

struct ChannelGridRules {
  DeviceGroups groups;
  unsigned analogInputs = 16;
  unsigned base = 1;  // the first channel's number in the column heads

  bool wide() const { return groups.extendedInputs; }
  unsigned columns() const { return wide() ? 32 : 16; }
  unsigned rows() const { return 256 / columns(); }
};

enum class GridToggle { plain, digitalInput, differential, rateInput, countInput };

class ChannelGrid {
 public:
  ChannelGrid(const ChannelGridRules& rules, ChannelSets& sets) : rules_(rules), sets_(sets) {}

  const ChannelGridRules& rules() const { return rules_; }
  const ChannelSets& sets() const { return sets_; }
  int focus() const { return focus_; }
  void setFocus(int cell);

  // A key released on the control: arrows move the focus (wrapping), Space, 'I', plus, 'R'
  // and 'C' toggle the focused cell and move the focus on. Returns the cells to redraw.
  std::vector<unsigned> keyUp(ui::UINT vk);
  // Whether the control wants the character of the last key (the dialog keeps Tab and Enter).
  bool wantsChars() const;
  // One toggle of the focused cell; the cells whose marks changed.
  std::vector<unsigned> toggle(GridToggle kind);

  // Whether channel c is the lower half of a differential pair (its partner is c + 8).
  bool differential(unsigned c) const;

 private:
  bool rowHasSelected(unsigned row, bool countSpecial) const;
  bool upperHalfOfPair(unsigned c) const;
  void deselect(unsigned c, std::vector<unsigned>& changed);

  ChannelGridRules rules_;
  ChannelSets& sets_;
  int focus_ = 0;
  ui::UINT lastKey_ = 0;
};

}  // namespace kx::acq
