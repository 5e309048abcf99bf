// The channel grid's selection rules (see channel_grid.h).
#include "acquisition/control/channel_grid.h"

#include "ui/window/messages.h"

namespace kx::acq {
namespace {

// Moves a focused cell over the channel grid and changes the caller's channel sets in place. A
// released key either moves the focus or is mapped to one toggle, which checks the neighbouring
// selections, edits the flags and returns the cells to redraw. An empty result means that nothing
// changed. The last key is kept so that a later query can tell whether its character is wanted
// too.
constexpr ui::UINT kKeypadPlus = 0x6B, kPlusKey = 0xBB;

bool IsPlus(ui::UINT vk) { return vk == kKeypadPlus || vk == kPlusKey; }

}  // namespace

void ChannelGrid::setFocus(int cell) {
  if (cell >= 0 && cell <= kLastGridCell) focus_ = cell;
}

bool ChannelGrid::differential(unsigned c) const {
  if (c >= kChannelTableSize || !sets_.enabled[c] || !sets_.digitalPlot[c]) return false;
  return c < 8 || (rules_.wide() && c >= 16 && c < 24) || (rules_.groups.usbTextList && (c == 9 || c == 10));
}

// A row past the grid counts as empty, which also keeps the cell index inside the sets. Without
// countSpecial, cells marked as special inputs are passed over.
bool ChannelGrid::rowHasSelected(unsigned row, bool countSpecial) const {
  if (row >= rules_.rows()) return false;
  const unsigned cols = rules_.columns();
  for (unsigned c = row * cols; c < (row + 1) * cols; ++c) {
    if (sets_.enabled[c] && (countSpecial || !sets_.digitalCapable[c])) return true;
  }
  return false;
}

bool ChannelGrid::upperHalfOfPair(unsigned c) const {
  const unsigned first = rules_.groups.usbTextList ? 11 : 8;
  const unsigned cols = rules_.columns();
  if (c < first || c % cols < 8) return false;
  // On the narrow layout the partner is always in the first row, so a pair at cell 2 blocks cell
  // 10 and also cell 26 (26 % 16 - 8 = 2). On the wide layout cell 26 belongs to cell 18.
  const unsigned partner = rules_.wide() ? c - 8 : c % cols - 8;
  return differential(partner);
}

void ChannelGrid::deselect(unsigned c, std::vector<unsigned>& changed) {
  if (c >= kChannelTableSize) return;
  sets_.enabled[c] = sets_.digitalPlot[c] = sets_.digitalCapable[c] = false;
  changed.push_back(c);
}

std::vector<unsigned> ChannelGrid::toggle(GridToggle kind) {
  std::vector<unsigned> changed;
  const auto c = static_cast<unsigned>(focus_);
  const DeviceGroups& g = rules_.groups;
  const bool narrow = !rules_.wide();
  const bool selected = sets_.enabled[c];
  switch (kind) {
    case GridToggle::plain:
      if (selected) {
        // Read before deselect, which clears the very flags that differential tests.
        const bool pair = differential(c);
        deselect(c, changed);
        if (pair) {
          if (g.usbTextList) changed.push_back(c + 8);
          else deselect(c + 8, changed);
        }
        return changed;
      }
      // Cell 2 is refused while row 3, cells 48 to 63, holds a selection other than a special
      // input.
      if (narrow && c <= 14 && rowHasSelected(c + 1, false)) return changed;
      if (!narrow && c >= rules_.analogInputs && c <= 15) return changed;
      if (upperHalfOfPair(c)) return changed;
      sets_.enabled[c] = true;
      sets_.digitalPlot[c] = false;
      changed.push_back(c);
      return changed;
    case GridToggle::digitalInput: {
      if (selected || !(g.t0Protocol || g.series91x)) return changed;
      // The bound is inclusive, so with 16 analog inputs cell 16, one past them, is still allowed.
      const bool allowed = g.usbTextList ? c == 8 : c <= rules_.analogInputs;
      if (!allowed || upperHalfOfPair(c)) return changed;
      if (narrow ? rowHasSelected(c % 16 + 1, true) : c >= (g.series91x ? 17u : 16u)) return changed;
      const bool pair = differential(c);
      sets_.digitalCapable[c] = sets_.enabled[c] = true;
      sets_.digitalPlot[c] = false;
      changed.push_back(c);
      if (pair) deselect(c + 8, changed);
      return changed;
    }
    case GridToggle::differential: {
      const bool group = (g.series91x && !g.letterH && !g.letterI) || g.usbTextList;
      const bool cell = c < 8 || (g.usbTextList && (c == 9 || c == 10));
      if (!group || !cell) return changed;
      // Tests the row that belongs to the partner cell: for cell 2 the partner is 10 and its row
      // is 11. Cell 7 would need row 16, which the narrow grid doesn't have.
      if (!rules_.wide() && c != 7 && rowHasSelected(c + 9, true)) return changed;
      sets_.digitalPlot[c] = sets_.enabled[c] = true;
      changed.push_back(c);
      if (!g.usbTextList) deselect(c + 8, changed);
      return changed;
    }
    case GridToggle::rateInput:
    case GridToggle::countInput: {
      if (!g.usbTextList || c != (kind == GridToggle::rateInput ? 8u : 9u)) return changed;
      sets_.enabled[c] = sets_.digitalPlot[c] = sets_.digitalCapable[c] = !selected;
      changed.push_back(c);
      return changed;
    }
  }
  return changed;
}

std::vector<unsigned> ChannelGrid::keyUp(ui::UINT vk) {
  lastKey_ = vk;
  const int cols = static_cast<int>(rules_.columns());
  // The focus runs over 255 cells, 0 to 254, so Left from 0 lands on 254.
  const int cells = kLastGridCell + 1;
  switch (vk) {
    case ui::VK_LEFT: focus_ = (focus_ + cells - 1) % cells; return {};
    case ui::VK_RIGHT: focus_ = (focus_ + 1) % cells; return {};
    case ui::VK_UP:
      focus_ -= cols;
      // Adding 256 keeps the column: up from 3 with 16 columns gives 243. From 15 it gives 255,
      // which is then pulled back to 254.
      if (focus_ < 0) focus_ += 256;
      if (focus_ > kLastGridCell) focus_ = kLastGridCell;
      return {};
    case ui::VK_DOWN:
      focus_ += cols;
      if (focus_ > kLastGridCell) focus_ %= cols;
      return {};
    default: break;
  }
  GridToggle kind;
  if (vk == ui::VK_SPACE) kind = GridToggle::plain;
  else if (vk == 'I') kind = GridToggle::digitalInput;
  else if (IsPlus(vk) && (!rules_.groups.usbTextList || focus_ == 7)) kind = GridToggle::differential;
  else if (vk == 'R') kind = GridToggle::rateInput;
  else if (vk == 'C') kind = GridToggle::countInput;
  else return {};
  std::vector<unsigned> changed = toggle(kind);
  // Moves on even when the toggle was refused, and only after it, since toggle works on the
  // focused cell.
  focus_ = (focus_ + 1) % cells;
  return changed;
}

bool ChannelGrid::wantsChars() const {
  if (lastKey_ == 'I' || IsPlus(lastKey_)) return true;
  return rules_.groups.usbTextList && (lastKey_ == 'C' || lastKey_ == 'R');
}

}  // namespace kx::acq
