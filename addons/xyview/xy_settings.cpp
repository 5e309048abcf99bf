// Reading and writing PAIRVIEW's settings, the command line, the palette and the size rules.
#include "addons/xyview/xy_settings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <utility>

#include "addons/framework/data_exchange.h"
#include "platform/ini_file.h"

namespace kx::xy {
namespace {

// Carries the settings between the profile and XySettings through two tables, one of whole-number
// keys and one of decimal keys, whose entries name a key and reach its field by reference.
// ReadSettings and WriteSettings walk the same tables, so a key added there is both read and
// written; the five free-text keys are listed by hand in both. Bounds act on reading alone, and
// the view box is normalised once its four edges are in. The remaining functions work out the
// start choice from the command line, check channels, and give palette colours and the smallest
// plot size.
constexpr std::size_t kLibraryChars = 31;
// Command line words are cut to this length before the section name and the library are taken from
// them.
constexpr std::size_t kTokenChars = 63;

// Where each integer key lives, with the bound applied on reading.
struct IntKey {
  std::string name;
  // Returns a reference, so one entry serves both to read the field and to store into it.
  std::function<int&(XySettings&)> field;
  // Left empty for a key whose value is taken as read; ReadSettings tests for that before the
  // call, since calling an empty std::function throws.
  std::function<int(int)> bound;
};

int AtLeast1(int v) { return std::max(v, 1); }
// Keeps the low four bits rather than clamping: 16 becomes 0 and -1 becomes 15, so the result is
// an index into the 16 colours whatever the profile holds.
int Colour(int v) { return v & 0xF; }
// Keeps the low byte, so a stored -1 (no channel) is read as 255; ChannelsValid accepts both forms
// for groups 2 to 4.
int Channel(int v) { return v & 0xFF; }
int Spacing(int v) { return std::clamp(v, 20, 600); }

// Holds no defaults: ReadSettings takes them from the fields of a fresh XySettings, so a default
// is changed in the struct alone.
std::vector<IntKey> IntKeys() {
  std::vector<IntKey> k = {
      {"UseTemplate", [](XySettings& s) -> int& { return s.UseTemplate; }, {}},
      {"Legend", [](XySettings& s) -> int& { return s.Legend; }, {}},
      {"MaxZoomLevel", [](XySettings& s) -> int& { return s.MaxZoomLevel; }, AtLeast1},
      {"InvertX", [](XySettings& s) -> int& { return s.InvertX; }, {}},
      {"InvertY", [](XySettings& s) -> int& { return s.InvertY; }, {}},
      {"XStep", [](XySettings& s) -> int& { return s.XStep; }, BoundedSteps},
      {"YStep", [](XySettings& s) -> int& { return s.YStep; }, BoundedSteps},
      {"Loop", [](XySettings& s) -> int& { return s.Loop; }, {}},
      {"PSpacing", [](XySettings& s) -> int& { return s.PSpacing; }, {}},
      {"VSpacing", [](XySettings& s) -> int& { return s.VSpacing; }, Spacing},
      {"ViewBoxTop", [](XySettings& s) -> int& { return s.ViewBoxTop; }, {}},
      {"ViewBoxBottom", [](XySettings& s) -> int& { return s.ViewBoxBottom; }, {}},
      {"ViewBoxLeft", [](XySettings& s) -> int& { return s.ViewBoxLeft; }, {}},
      {"ViewBoxRight", [](XySettings& s) -> int& { return s.ViewBoxRight; }, {}},
      {"BackColorIndex", [](XySettings& s) -> int& { return s.BackColorIndex; }, Colour},
      {"AxesColorIndex", [](XySettings& s) -> int& { return s.AxesColorIndex; }, Colour},
      {"Grid", [](XySettings& s) -> int& { return s.Grid; }, {}},
      {"UseIndex", [](XySettings& s) -> int& { return s.UseIndex; }, {}},
      {"LimitColorIndex", [](XySettings& s) -> int& { return s.LimitColorIndex; }, Colour},
      {"XYDepth", [](XySettings& s) -> int& { return s.XYDepth; }, BoundedDepth},
      {"WYSIWYG", [](XySettings& s) -> int& { return s.WYSIWYG; }, {}},
  };
  for (int g = 0; g < kGroups; ++g) {
    // Group 1 uses the bare key name and the others add their number from 2: g = 0 gives
    // "XChannel", g = 3 gives "XChannel4".
    const std::string suffix = g == 0 ? "" : std::to_string(g + 1);
    k.push_back({"LineColorIndex" + suffix, [g](XySettings& s) -> int& { return s.LineColorIndex[g]; }, Colour});
    k.push_back({"XChannel" + suffix, [g](XySettings& s) -> int& { return s.XChannel[g]; }, Channel});
    k.push_back({"YChannel" + suffix, [g](XySettings& s) -> int& { return s.YChannel[g]; }, Channel});
  }
  for (int i = 0; i < kLimitLines; ++i) {
    const std::string n = std::to_string(i + 1);
    // The index is captured by value because these functions are called after the loop has ended.
    // Key numbers start at 1, so Limits[0] is kept under SX1, SY1, EX1 and EY1.
    k.push_back({"SX" + n, [i](XySettings& s) -> int& { return s.Limits[i].sx; }, {}});
    k.push_back({"SY" + n, [i](XySettings& s) -> int& { return s.Limits[i].sy; }, {}});
    k.push_back({"EX" + n, [i](XySettings& s) -> int& { return s.Limits[i].ex; }, {}});
    k.push_back({"EY" + n, [i](XySettings& s) -> int& { return s.Limits[i].ey; }, {}});
  }
  return k;
}

// Number-holding text keys with the characters read of each.
struct NumberKey {
  std::string name;
  std::function<double&(XySettings&)> field;
  // Used both ways: ReadText reads at most this many characters, and KeyNumberText checks that the
  // number survives the same cut.
  std::size_t chars;
};

std::vector<NumberKey> NumberKeys() {
  std::vector<NumberKey> k = {
      {"TemplateMaxX", [](XySettings& s) -> double& { return s.TemplateMaxX; }, 60},
      {"TemplateMinX", [](XySettings& s) -> double& { return s.TemplateMinX; }, 60},
      {"TemplateMaxY", [](XySettings& s) -> double& { return s.TemplateMaxY; }, 60},
      {"TemplateMinY", [](XySettings& s) -> double& { return s.TemplateMinY; }, 60},
  };
  for (int i = 0; i < kLimitLines; ++i) {
    const std::string n = std::to_string(i + 1);
    k.push_back({"TemplateLimitSX" + n, [i](XySettings& s) -> double& { return s.TemplateLimits[i].sx; }, 30});
    k.push_back({"TemplateLimitEX" + n, [i](XySettings& s) -> double& { return s.TemplateLimits[i].ex; }, 30});
    k.push_back({"TemplateLimitSY" + n, [i](XySettings& s) -> double& { return s.TemplateLimits[i].sy; }, 30});
    k.push_back({"TemplateLimitEY" + n, [i](XySettings& s) -> double& { return s.TemplateLimits[i].ey; }, 30});
  }
  return k;
}

std::string ReadText(const std::string& section, const std::string& key, const std::string& def, std::size_t chars,
                     const std::string& file) {
  // One place more than the characters wanted, for the closing null that the profile call counts
  // in the buffer size.
  std::vector<char> buffer(chars + 1);
  plat::GetPrivateProfileString(section.c_str(), key.c_str(), def.c_str(), buffer.data(),
                                static_cast<plat::DWORD>(buffer.size()), file.c_str());
  return buffer.data();
}

// The number text as the usual decimal conversion reads it (0 for no number).
double Decimal(const std::string& text) { return std::atof(text.c_str()); }

// A number as its key keeps it: with six decimals when the first `chars` characters of that
// read back as the number; else (a value below a millionth, more digits, or too long for its
// key) in the form a dialog shows it, which reads back exactly.
std::string KeyNumberText(double v, std::size_t chars) {
  // Large enough for any double in "%f": the greatest has 309 digits before the point, and sign,
  // point and six decimals bring it to 317 characters.
  char text[400];
  std::snprintf(text, sizeof text, "%f", v);
  // 2.5 gives "2.500000", which reads back as 2.5 and is kept. 0.0000001 gives "0.000000", which
  // reads back as 0, so it goes to NumberText instead. The test cuts the text as reading will, but
  // the uncut text is returned.
  if (Decimal(std::string(text).substr(0, chars)) == v) return text;
  return addons::NumberText(v);
}

// One end pair of the normalisation: hi above lo by at least 400 (top/bottom, right/left).
void Widen(int& hi, int& lo) {
  if (hi - 400 >= lo) return;
  // Widens around the middle: hi 100 and lo 0 give m = 50, then lo -150 and hi 250. Near the ends
  // of the 16-bit range the pair is shifted to stay inside: any m from 32568 up gives 32367 to
  // 32767, and a lo below -32768 gives -32768 to -32368.
  const int m = (hi + lo) / 2;
  lo = m < 32568 ? m - 200 : 32367;
  if (lo < -0x8000) {
    lo = -0x8000;
    hi = -32368;
  } else {
    hi = lo + 400;
  }
}

}  // namespace

bool ChannelsValid(const XySettings& s) {
  const auto within = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
  if (!within(s.XChannel[0], 0, kMaxFirstXChannel) || !within(s.YChannel[0], 0, kMaxChannel)) return false;
  // Only group 1 must have two different channels. A later group with equal ones passes here, and
  // the view then treats its cursor command as off.
  if (s.XChannel[0] == s.YChannel[0]) return false;
  // None is -1, or 255 once it went through the profile (whose channels keep their low byte).
  const auto groupChannel = [&within](int v) { return within(v, -1, kMaxChannel) || v == 0xFF; };
  for (std::size_t g = 1; g < kGroups; ++g)
    if (!groupChannel(s.XChannel[g]) || !groupChannel(s.YChannel[g])) return false;
  return true;
}

int BoundedDepth(int depth) { return std::clamp(depth, 16, 2048); }
int BoundedSteps(int steps) { return std::clamp(steps, kMinGridSteps, kMaxGridSteps); }

void NormaliseViewBox(int& top, int& bottom, int& left, int& right) {
  // Equal edges, such as 0 and 0, mean no box at all and open to the whole 16-bit range; edges in
  // the wrong order are only swapped. Both happen before Widen, which expects its first argument
  // to be the higher one. Top is the larger raw value, as raw Y grows upwards.
  if (top == bottom) {
    top = 0x7FFF;
    bottom = -0x8000;
  } else if (top < bottom) {
    std::swap(top, bottom);
  }
  if (left == right) {
    left = -0x8000;
    right = 0x7FFF;
  } else if (right < left) {
    std::swap(left, right);
  }
  Widen(top, bottom);
  Widen(right, left);
}

XySettings ReadSettings(const std::string& section, const std::string& file) {
  XySettings s;
  for (const IntKey& k : IntKeys()) {
    int& field = k.field(s);
    // The field still holds its default here and passes it to the call, so a missing key leaves
    // the default, which then goes through the bound like a read value.
    field = plat::GetPrivateProfileInt(section.c_str(), k.name.c_str(), field, file.c_str());
    if (k.bound) field = k.bound(field);
  }
  for (const NumberKey& k : NumberKeys()) {
    double& field = k.field(s);
    char def[32];
    // The default goes in as text because the key is read as text. "%g" keeps six significant
    // digits, which is exact for the defaults 5, -5 and 0.
    std::snprintf(def, sizeof def, "%g", field);
    field = Decimal(ReadText(section, k.name, def, k.chars, file));
  }
  s.TemplateX = ReadText(section, "TemplateX", s.TemplateX, kTemplateUnitChars, file);
  s.TemplateY = ReadText(section, "TemplateY", s.TemplateY, kTemplateUnitChars, file);
  for (int i = 0; i < 3; ++i) {
    s.Lines[static_cast<std::size_t>(i)] = ReadText(section, "Line" + std::to_string(i + 1), s.Lines[static_cast<std::size_t>(i)], 255, file);
  }
  // Has to wait for all four edges, as ordering and widening compare them in pairs.
  NormaliseViewBox(s.ViewBoxTop, s.ViewBoxBottom, s.ViewBoxLeft, s.ViewBoxRight);
  // The table has read this key as well; the stored value is dropped here.
  s.WYSIWYG = 0;
  return s;
}

bool WriteSettings(const XySettings& settings, const std::string& section, const std::string& file) {
  // A copy, because the table's accessors take a non-const XySettings.
  XySettings s = settings;
  std::vector<std::pair<std::string, std::optional<std::string>>> values;
  for (const IntKey& k : IntKeys()) values.emplace_back(k.name, std::to_string(k.field(s)));
  for (const NumberKey& k : NumberKeys()) values.emplace_back(k.name, KeyNumberText(k.field(s), k.chars));
  values.emplace_back("TemplateX", s.TemplateX);
  values.emplace_back("TemplateY", s.TemplateY);
  for (int i = 0; i < 3; ++i) values.emplace_back("Line" + std::to_string(i + 1), s.Lines[static_cast<std::size_t>(i)]);
  // Every key goes to the profile in a single call, whose nonzero result is reported as success.
  return plat::WritePrivateProfileValues(section.c_str(), values, file.c_str()) != 0;
}

StartChoice ParseCommandLine(const std::vector<std::string>& arguments, const std::string& iniFile) {
  StartChoice c;
  std::vector<std::string> tokens;
  for (const std::string& a : arguments) {
    if (a.empty()) continue;
    // Empty words are skipped without being counted, and whatever follows the second real word is
    // ignored.
    if (tokens.size() == 2) break;
    tokens.push_back(a.substr(0, kTokenChars));
  }
  // The switch stays part of the name: "-Dabc.dll" gives section "Setting-Dabc.dll". With no words
  // the section is plain "Setting".
  c.section = "Setting" + (tokens.empty() ? std::string() : tokens[0]);
  if (tokens.empty()) {
    char name[kLibraryChars + 1] = {};
    plat::GetPrivateProfileString("Global", "DLLName", kDefaultLibrary, name, sizeof name, iniFile.c_str());
    c.library = name;
    return c;
  }
  c.fromCommandLine = true;
  const std::string& first = tokens[0];
  // The length test comes first so that character 1 exists. "-D" with nothing after it leaves the
  // library name empty.
  if (first.size() >= 2 && first[0] == '-' && (first[1] == 'D' || first[1] == 'd')) {
    c.library = first.substr(2);
    // The title switch counts only as the second word after a "-D" word; after a plain library
    // name the second word has no effect.
    if (tokens.size() == 2 && tokens[1].size() >= 2 && tokens[1][0] == '-' && (tokens[1][1] == 'N' || tokens[1][1] == 'n')) {
      c.title = tokens[1].substr(2);
    }
  } else {
    c.library = first;
  }
  // A name with its folder (the private driver copy the acquisition program makes for a USB
  // instance) is a path: cut to the length of a plain file name it would name no file.
  if (c.library.find('/') == std::string::npos) c.library = c.library.substr(0, kLibraryChars);
  return c;
}

const char* LinkFailureText(bool fromCommandLine) {
  return fromCommandLine ? "XY Viewer failed to link to the device driver specified in the command line"
                         : "XY Viewer failed to link to the device driver listed in ZODAROZ";
}

ui::ColorRef PaletteColour(int index) {
  static constexpr std::array<std::array<std::uint8_t, 3>, 16> kPalette = {{
      {0, 0, 0}, {128, 0, 0}, {255, 0, 0}, {0, 128, 0}, {128, 128, 0}, {0, 255, 0}, {255, 255, 0}, {0, 0, 128},
      {128, 0, 128}, {0, 128, 128}, {128, 128, 128}, {192, 192, 192}, {0, 0, 255}, {255, 0, 255}, {0, 255, 255},
      {255, 255, 255}}};
  // The mask keeps the index inside the table, so any int is accepted: 17 gives entry 1.
  const auto& c = kPalette[static_cast<std::size_t>(index & 0xF)];
  return ui::RGB(c[0], c[1], c[2]);
}

PlotMinimum MinimumPlotSize(int xStep, int yStep) {
  // With steps 100 and 80, i = 2 gives 200, which is not above 200, so i = 3 and the plot is 300
  // by 240. An xStep of 1 stops at i = 10, giving a width of 10. Only the width decides i; the
  // height follows with the same factor.
  int i = 2;
  while (i < 10 && i * xStep <= 200) ++i;
  return {xStep * i, yStep * i};
}

}  // namespace kx::xy
