// PAIRVIEW's settings: the program-wide values read from its profile section at start (with
// their bounds), written back at exit, carried in template files; the command line and the
// choice of the driver library; the 16-colour palette; the view-box normalisation and the
// minimum window size.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/draw/draw_types.h"

namespace kx::xy {

inline constexpr int kLimitLines = 16;
inline constexpr int kGroups = 4;
inline constexpr char kProfileFile[] = "PAIRVIEW.INI";
inline constexpr char kDriverListFile[] = "ZODAROZ.INI";
inline constexpr char kDefaultLibrary[] = "kx2s32.dll";

struct LimitLine {
  int sx = 0, sy = 0, ex = 0, ey = 0;
  bool operator==(const LimitLine&) const = default;
};
struct TemplateLimit {
  double sx = 0, sy = 0, ex = 0, ey = 0;
  bool operator==(const TemplateLimit&) const = default;
};

// The characters of a template unit kept: what the template file's field holds (the Set Up
// Template dialog takes 8).
inline constexpr std::size_t kTemplateUnitChars = 15;

struct XySettings {
  int UseTemplate = 0;
  int Legend = 0;
  int MaxZoomLevel = 10;
  int InvertX = 0, InvertY = 0;
  int XStep = 100, YStep = 80;
  int Loop = 1;
  int PSpacing = 40;
  int VSpacing = 20;
  int ViewBoxTop = 0x8000, ViewBoxBottom = -0x8000, ViewBoxLeft = -0x8000, ViewBoxRight = 0x8000;
  int BackColorIndex = 15;
  std::array<int, kGroups> LineColorIndex{12, 2, 5, 0};
  int AxesColorIndex = 2;
  int Grid = 1;
  int UseIndex = 1;
  int LimitColorIndex = 5;
  std::array<int, kGroups> XChannel{0, 0, 0, 0};
  std::array<int, kGroups> YChannel{1, 0, 0, 0};
  int XYDepth = 64;
  std::array<LimitLine, kLimitLines> Limits{};
  std::array<std::string, 3> Lines{"Remarks:", "", ""};
  double TemplateMaxX = 5, TemplateMinX = -5, TemplateMaxY = 5, TemplateMinY = -5;
  std::string TemplateX = "Volt", TemplateY = "Volt";
  std::array<TemplateLimit, kLimitLines> TemplateLimits{};
  int WYSIWYG = 0;
  bool operator==(const XySettings&) const = default;
};

// Reads every key of `section` in `file` with its default and bounds, then normalises the view
// box; WYSIWYG starts at 0.
XySettings ReadSettings(const std::string& section, const std::string& file);
// Writes every key back into `section`.
bool WriteSettings(const XySettings& s, const std::string& section, const std::string& file);

// The view-box normalisation: non-empty, ordered and at least 400 raw units each way.
void NormaliseViewBox(int& top, int& bottom, int& left, int& right);
// The channels as Channel Selection stores them (numbered from 0): group 1's X 0 to 243 and its
// Y 0 to 28, different from each other; the channels of groups 2 to 4 0 to 28, or none (-1, which
// the profile gives back as 255).
inline constexpr int kMaxFirstXChannel = 243, kMaxChannel = 28;
bool ChannelsValid(const XySettings& s);
// The depth kept within its bounds.
int BoundedDepth(int depth);
// The minor grid divisions along an axis (XStep, YStep) kept within 1 and 200 (20 major
// divisions, the most Grid Setup offers): the smallest window then fits a screen and a printed
// page has a pixel for every division, and the grid is drawn in a moment.
inline constexpr int kMinGridSteps = 1, kMaxGridSteps = 200;
int BoundedSteps(int steps);

// The command line: which library, from where, the window title and the profile section.
struct StartChoice {
  std::string library;       // at most 31 characters
  bool fromCommandLine = false;
  std::string title;         // "-N": the window's title, the document name left out
  std::string section;       // "Setting" + the first token as it is
};
// `iniFile`: where [Global] "DLLName" is read when the command line is empty.
StartChoice ParseCommandLine(const std::vector<std::string>& arguments, const std::string& iniFile);
// The failure text of a library that cannot be bound, by where its name came from.
const char* LinkFailureText(bool fromCommandLine);

// The palette of the colour indices.
ui::ColorRef PaletteColour(int index);

// The smallest plot size the frame allows: XStep x i by YStep x i pixels, i the smallest from 2
// with XStep x i above 200, at most 10.
struct PlotMinimum {
  int width = 0, height = 0;
};
PlotMinimum MinimumPlotSize(int xStep, int yStep);

}  // namespace kx::xy
