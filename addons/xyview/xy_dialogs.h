// PAIRVIEW's seven dialogs (templates and procedures on the data-exchange layer) and the rules
// of their fields, which tests check without a dialog.
#pragma once

#include <array>
#include <string>

#include "addons/xyview/xy_document.h"
#include "ui/window/window.h"

namespace kx::xy {

inline constexpr char kChannelsSame[] = "X channel has to be different from Y channel in the first group";
inline constexpr char kChannelsFromOne[] = "AD Channel starts from 1";
inline constexpr char kTemplateMinMax[] = "Min must not equal Max in template setting";

// The Channel Selection fields: X and Y of the four groups as shown, and the depth.
struct ChannelFields {
  std::array<int, kGroups> x{}, y{};
  int depth = 64;
};
ChannelFields ShownChannels(const XySettings& s, bool zeroBased);
// Stores the fields; the refusal's message when they are refused (nothing stored then).
std::string StoreChannels(const ChannelFields& f, bool zeroBased, XySettings& s);

// The outline colour of colour button k (palette index) in its drawing state; `pen` is the
// context's current pen colour.
ui::ColorRef ColourButtonOutline(int index, unsigned itemState, ui::ColorRef pen);

// The dialogs; each true after OK with its values stored.
bool RunChannelDialog(ui::HWND owner, XyDoc& doc);
bool RunLimitLinesDialog(ui::HWND owner, XyDoc& doc);
bool RunColourDialog(ui::HWND owner, int& colourIndex);
// Default View Area / Set Up Template; Full Range counts as a change too.
bool RunViewAreaDialog(ui::HWND owner, XyDoc& doc);
bool RunGridSetupDialog(ui::HWND owner, int& xStep, int& yStep);
bool RunRemarksDialog(ui::HWND owner, std::array<std::string, 3>& lines);
void RunAboutDialog(ui::HWND owner);

// Template names of the dialogs.
inline constexpr char kAboutBox[] = "XYABOUTBOX";
inline constexpr int kAboutIcon = 1000;  // the about box's icon
inline constexpr char kChannelBox[] = "XYCHANNELBOX";
inline constexpr char kLimitLinesBox[] = "XYLIMITBOX";
inline constexpr char kColourBox[] = "XYCOLORBOX";
inline constexpr char kViewAreaBox[] = "XYVIEWAREABOX";
inline constexpr char kGridSetupBox[] = "XYGRIDBOX";
inline constexpr char kRemarksBox[] = "XYREMARKSBOX";

// Control ids of the limit-line fields: [group][line][start X, start Y, end X, end Y].
int LimitControl(int group, int line, int field);

// Control ids. Channel Selection: X and Y of each group and the plotter's depth.
inline constexpr std::array<int, kGroups> kChannelX{1000, 1003, 1004, 1005}, kChannelY{1001, 1006, 1007, 1008};
inline constexpr int kDepthEdit = 1002;
// The units of X and Y (Limit Lines and the view area), the view area's maxima and minima and
// its Full Range button.
inline constexpr int kXUnitEdit = 1011, kYUnitEdit = 1020;
inline constexpr int kXMaxEdit = 1028, kXMinEdit = 1029, kYMaxEdit = 1026, kYMinEdit = 1027, kFullRange = 1024;
// Grid Setup: the major grids in X and in Y.
inline constexpr int kGridXEdit = 1030, kGridYEdit = 1031;
// Select Color: the button of palette colour k is kFirstColourButton + k.
inline constexpr int kFirstColourButton = 111, kColourButtons = 16;
// Remarks on Prints: line i is kFirstRemarkEdit + i.
inline constexpr int kFirstRemarkEdit = 1001;

}  // namespace kx::xy
