// The field rules of PAIRVIEW's dialogs: channel numbering, the colour buttons' outlines and the
// limit-line control ids.
#include "addons/xyview/xy_dialogs.h"
#include "ui/window/controls.h"

namespace kx::xy {

namespace {

// A group's "none" is -1 as stored and 255 once it went through the profile, which keeps a
// channel's low byte; both show as the -1 they were stored from (0 when numbering from 1).
int ShownChannel(int channel, int shift) { return (channel == 0xFF ? -1 : channel) + shift; }

}  // namespace

ChannelFields ShownChannels(const XySettings& s, bool zeroBased) {
  ChannelFields f;
  const int shift = zeroBased ? 0 : 1;
  for (std::size_t g = 0; g < kGroups; ++g) {
    f.x[g] = g == 0 ? s.XChannel[g] + shift : ShownChannel(s.XChannel[g], shift);
    f.y[g] = g == 0 ? s.YChannel[g] + shift : ShownChannel(s.YChannel[g], shift);
  }
  f.depth = s.XYDepth;
  return f;
}

std::string StoreChannels(const ChannelFields& f, bool zeroBased, XySettings& s) {
  if (f.x[0] == f.y[0]) return kChannelsSame;
  if (!zeroBased && (f.x[0] == 0 || f.y[0] == 0)) return kChannelsFromOne;
  const int shift = zeroBased ? 0 : 1;
  for (std::size_t g = 0; g < kGroups; ++g) {
    s.XChannel[g] = f.x[g] - shift;
    s.YChannel[g] = f.y[g] - shift;
  }
  s.XYDepth = f.depth;
  return "";
}

ui::ColorRef ColourButtonOutline(int index, unsigned itemState, ui::ColorRef pen) {
  if (itemState == ui::ODS_SELECTED || itemState == 8 /* checked */ || itemState == ui::ODS_FOCUS) return pen;
  if (index == 11) return ui::RGB(160, 160, 160);
  return PaletteColour(index);
}

int LimitControl(int group, int line, int field) {
  static constexpr int kFirstGroup[4][4] = {
      {1008, 1009, 1010, 1003}, {1004, 1005, 1006, 1007}, {1012, 1013, 1014, 1015}, {1016, 1017, 1018, 1019}};
  static constexpr int kSecondGroup[4][4] = {
      {1021, 1022, 1023, 1024}, {1025, 1026, 1027, 1028}, {1029, 1030, 1031, 1032}, {1033, 1034, 1035, 1036}};
  if (group == 0) return kFirstGroup[line][field];
  if (group == 1) return kSecondGroup[line][field];
  return 1037 + (group - 2) * 16 + line * 4 + field;
}

}  // namespace kx::xy
