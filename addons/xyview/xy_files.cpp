// PAIRVIEW's files: the template file (.kxy, 778 bytes, little-endian, no header) and the data
// export ("Save Data", text lines ending in a line feed alone).
//
//   offset  type              content
//   0       f32 x 4           TemplateMaxX, TemplateMinX, TemplateMaxY, TemplateMinY
//   16      char[16] x 2      template X unit, template Y unit (zero-terminated)
//   48      4 x (u32 + f32x4) a zero word, then start X / end X / start Y / end Y of template
//                             limit lines 1-4 (repeated at 330, which a reader uses)
//   128     u16 x 8           Legend, 0, 0, MaxZoomLevel, MaxZoomLevel, WYSIWYG, 1, 0
//   144     u16 x 29          XStep ... ViewBoxLeft, ViewBoxRight ... LimitColorIndex,
//                             XChannel ... YChannel4, XYDepth
//   202     16 x u16 x 4      raw limit lines: start X, start Y, end X, end Y
//   330     16 x f32 x 4      template limit lines: start X, start Y, end X, end Y
//   586     char[64] x 3      the remark lines (written; not read back)
// Example: a default template starts 00 00 A0 40 00 00 A0 C0 (5.0f, -5.0f).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "addons/xyview/xy_document.h"
#include "platform/staged_copy.h"
#include "ui/window/common_dialogs.h"
#include "ui/window/message_box.h"

namespace kx::xy {
namespace {

class Writer {
 public:
  explicit Writer(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  void f32(std::size_t at, double v) { put(at, static_cast<float>(v)); }
  void u16(std::size_t at, int v) { put(at, static_cast<std::uint16_t>(v)); }
  void text(std::size_t at, const std::string& s, std::size_t size) {
    std::memcpy(&bytes_[at], s.data(), std::min(s.size(), size - 1));
  }

 private:
  template <typename T>
  void put(std::size_t at, T v) {
    std::memcpy(&bytes_[at], &v, sizeof v);
  }
  std::vector<std::uint8_t>& bytes_;
};

template <typename T>
T Get(const std::vector<std::uint8_t>& b, std::size_t at) {
  T v;
  std::memcpy(&v, &b[at], sizeof v);
  return v;
}

// The u16 fields that hold signed raw values; an edge that may be 0x8000 reads as 32768.
int Signed(const std::vector<std::uint8_t>& b, std::size_t at) { return Get<std::int16_t>(b, at); }
int UpperEdge(const std::vector<std::uint8_t>& b, std::size_t at) {
  const std::uint16_t v = Get<std::uint16_t>(b, at);
  return v == 0x8000 ? 0x8000 : static_cast<std::int16_t>(v);
}

std::string Text(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t size) {
  const char* p = reinterpret_cast<const char*>(&b[at]);
  return std::string(p, strnlen(p, size));
}

}  // namespace

std::vector<std::uint8_t> WriteTemplate(const XySettings& s) {
  std::vector<std::uint8_t> bytes(kTemplateBytes, 0);
  Writer w(bytes);
  w.f32(0, s.TemplateMaxX);
  w.f32(4, s.TemplateMinX);
  w.f32(8, s.TemplateMaxY);
  w.f32(12, s.TemplateMinY);
  w.text(16, s.TemplateX, 16);
  w.text(32, s.TemplateY, 16);
  for (std::size_t l = 0; l < 4; ++l) {
    w.f32(52 + 4 * l, s.TemplateLimits[l].sx);
    w.f32(72 + 4 * l, s.TemplateLimits[l].ex);
    w.f32(92 + 4 * l, s.TemplateLimits[l].sy);
    w.f32(112 + 4 * l, s.TemplateLimits[l].ey);
  }
  const int head[] = {s.Legend, 0, 0, s.MaxZoomLevel, s.MaxZoomLevel, s.WYSIWYG, 1, 0};
  for (std::size_t i = 0; i < 8; ++i) w.u16(128 + 2 * i, head[i]);
  const int fields[] = {s.XStep, s.YStep, s.Loop, s.InvertX, s.InvertY, s.PSpacing, s.VSpacing, s.ViewBoxTop,
                        s.ViewBoxBottom, s.ViewBoxLeft, s.ViewBoxRight, s.LineColorIndex[0], s.LineColorIndex[1],
                        s.LineColorIndex[2], s.LineColorIndex[3], s.AxesColorIndex, s.Grid, s.UseIndex,
                        s.BackColorIndex, s.LimitColorIndex, s.XChannel[0], s.YChannel[0], s.XChannel[1],
                        s.YChannel[1], s.XChannel[2], s.YChannel[2], s.XChannel[3], s.YChannel[3], s.XYDepth};
  for (std::size_t i = 0; i < 29; ++i) w.u16(144 + 2 * i, fields[i]);
  for (std::size_t l = 0; l < kLimitLines; ++l) {
    const LimitLine& r = s.Limits[l];
    w.u16(202 + 8 * l, r.sx);
    w.u16(204 + 8 * l, r.sy);
    w.u16(206 + 8 * l, r.ex);
    w.u16(208 + 8 * l, r.ey);
    const TemplateLimit& t = s.TemplateLimits[l];
    w.f32(330 + 16 * l, t.sx);
    w.f32(334 + 16 * l, t.sy);
    w.f32(338 + 16 * l, t.ex);
    w.f32(342 + 16 * l, t.ey);
  }
  for (std::size_t i = 0; i < 3; ++i) w.text(586 + 64 * i, s.Lines[i], 64);
  return bytes;
}

bool ReadTemplate(const std::vector<std::uint8_t>& b, XySettings& settings) {
  if (b.size() < kTemplateBytes) return false;
  // A window edge or a limit-line point that is not a number (or is infinite) cannot be one:
  // such a file is refused and the settings stay as they are.
  const auto number = [&b](std::size_t at) { return std::isfinite(Get<float>(b, at)); };
  for (std::size_t at = 0; at < 16; at += 4)
    if (!number(at)) return false;
  for (std::size_t at = 330; at < 330 + 16 * kLimitLines; at += 4)
    if (!number(at)) return false;
  XySettings s = settings;  // taken over only when the whole file is sound
  s.TemplateMaxX = Get<float>(b, 0);
  s.TemplateMinX = Get<float>(b, 4);
  s.TemplateMaxY = Get<float>(b, 8);
  s.TemplateMinY = Get<float>(b, 12);
  s.TemplateX = Text(b, 16, 16);
  s.TemplateY = Text(b, 32, 16);
  s.Legend = Get<std::uint16_t>(b, 128);
  s.MaxZoomLevel = std::max<int>(1, Get<std::uint16_t>(b, 134));
  s.WYSIWYG = Get<std::uint16_t>(b, 138);
  int* unsignedFields[] = {&s.XStep, &s.YStep, &s.Loop, &s.InvertX, &s.InvertY, &s.PSpacing, &s.VSpacing};
  for (std::size_t i = 0; i < 7; ++i) *unsignedFields[i] = Get<std::uint16_t>(b, 144 + 2 * i);
  s.ViewBoxTop = UpperEdge(b, 158);
  s.ViewBoxBottom = Signed(b, 160);
  s.ViewBoxLeft = Signed(b, 162);
  s.ViewBoxRight = UpperEdge(b, 164);
  int* more[] = {&s.LineColorIndex[0], &s.LineColorIndex[1], &s.LineColorIndex[2], &s.LineColorIndex[3],
                 &s.AxesColorIndex, &s.Grid, &s.UseIndex, &s.BackColorIndex, &s.LimitColorIndex};
  for (std::size_t i = 0; i < 9; ++i) *more[i] = Get<std::uint16_t>(b, 166 + 2 * i);
  // The channels as written: a group's "none" (-1) was written as 0xFFFF.
  for (std::size_t g = 0; g < kGroups; ++g) {
    s.XChannel[g] = Signed(b, 184 + 4 * g);
    s.YChannel[g] = Signed(b, 186 + 4 * g);
  }
  if (!ChannelsValid(s)) return false;
  s.XYDepth = BoundedDepth(Get<std::uint16_t>(b, 200));
  s.XStep = BoundedSteps(s.XStep);
  s.YStep = BoundedSteps(s.YStep);
  for (std::size_t l = 0; l < kLimitLines; ++l) {
    s.Limits[l] = {Signed(b, 202 + 8 * l), Signed(b, 204 + 8 * l), Signed(b, 206 + 8 * l), Signed(b, 208 + 8 * l)};
    s.TemplateLimits[l] = {Get<float>(b, 330 + 16 * l), Get<float>(b, 334 + 16 * l), Get<float>(b, 338 + 16 * l),
                           Get<float>(b, 342 + 16 * l)};
  }
  settings = s;
  return true;
}

bool XyDoc::SaveData(ui::HWND owner) {
  ui::OPENFILENAME ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = std::string("CSV File (*.txt)") + '\0' + "*.txt" + '\0';
  ofn.lpstrDefExt = "txt";
  ofn.Flags = ui::OFN_HIDEREADONLY | ui::OFN_OVERWRITEPROMPT;
  if (!ui::GetSaveFileName(&ofn)) return false;
  // Put in place whole: a full disk or a stop part-way leaves the file the user had.
  const std::string text = ExportText();
  if (plat::StagedCopy::WriteWhole(ofn.lpstrFile, text.data(), text.size())) return true;
  ui::MessageBox(owner, "Cannot write " + ofn.lpstrFile, "Kivrel XY Viewer", ui::MB_OK | ui::MB_ICONINFORMATION);
  return false;
}

}  // namespace kx::xy
