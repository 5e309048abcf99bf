// The XY document: header copy, channel groups, ring copy and trails, values and texts.
#include "addons/xyview/xy_document.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/channel_record.h"

namespace kx::xy {
namespace {

constexpr std::size_t kRecordStart = 110;
constexpr std::size_t kRecordBytes = 36;

template <typename T>
T At(const std::uint8_t* bytes, std::size_t offset) {
  T v;
  std::memcpy(&v, bytes + offset, sizeof v);
  return v;
}

std::string Printf(const char* format, double v) {
  char text[96];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

// The printing format of a value with d decimals, left-aligned, and its unit after it.
std::string PrintFormat(int decimals, bool withUnit) {
  char format[32];
  std::snprintf(format, sizeof format, withUnit ? "%%-.%df%%s" : "%%-.%df", decimals);
  return format;
}

// The two low bits of a sample word are its flags: the count is the word shifted right with its
// sign, as the acquisition and the playback read it. A division by 4 would move a flagged
// negative sample one count towards zero.
double EngineeringValue(const ChannelCalibration& c, int raw) { return (raw >> 2) * c.slope + c.intercept; }

}  // namespace

int DecimalPlaces(double slope) {
  const double l = std::floor(std::log10(std::fabs(slope)));
  if (!std::isfinite(l)) return 0;  // a zero slope has no scale
  return std::clamp(static_cast<int>(-l), 0, 20);
}

XyDoc::XyDoc(XySettings& settings, XyDriver& driver) : settings_(settings), driver_(driver) {
  for (int g = 0; g < kGroups; ++g) {
    xTrail_[Group(g)].assign(kTrailCapacity, 0);
    yTrail_[Group(g)].assign(kTrailCapacity, 0);
  }
}

bool XyDoc::OnNewDocument() {
  ClearTrails();
  dataPresent_ = false;
  ReadConfiguration();
  points_ = 0;
  RefreshHeader();
  const bool first = !newDocumentDone_;
  newDocumentDone_ = true;
  if (newDocumentDone) newDocumentDone();
  if (!first && refreshStatus) refreshStatus();
  return true;
}

void XyDoc::RefreshHeader() { driver_.copyHeader(0, header_.data(), kHeaderCopyBytes, 0); }

void XyDoc::ReadConfiguration() {
  RefreshHeader();
  driver_.info();
  ringSamples_ = static_cast<int>(driver_.bufferSize());
  if (ringSamples_ == 0) {
    if (showMessage) showMessage(kNotRunning, false);
    Invalidate();
  }
  const auto headerSize = At<std::int16_t>(header_.data(), 6);
  const int n = headerSize <= 1156 ? (header_[0] & 0x1F) : At<std::uint16_t>(header_.data(), 0);
  zeroBased_ = (At<std::uint16_t>(header_.data(), 100) & 0x200) != 0;
  if (n < 2) {
    if (showMessage) showMessage(kTwoChannels, false);
    Invalidate();
    return;
  }
  scanWidth_ = n;
  xIndex_.fill(0);
  yIndex_.fill(0);
  bool xFound = false, yFound = false;
  // A header of more than 29 records numbers its inputs with the whole byte (inputs above 32);
  // a shorter one keeps flags in the top bits.
  const unsigned records = headerSize <= 1156 ? kHeaderRecords : kHeaderRecords + 1;
  const std::uint8_t inputMask = physicalChannelMask(records);
  for (int i = 0; i < n && i < kHeaderRecords; ++i) {
    const int p = header_[kRecordStart + kRecordBytes * static_cast<std::size_t>(i) + 32] & inputMask;
    for (int g = 0; g < kGroups; ++g) {
      if (p - 1 == settings_.XChannel[Group(g)]) {
        xIndex_[Group(g)] = i;
        if (g == 0) xFound = true;
      } else if (p - 1 == settings_.YChannel[Group(g)]) {
        yIndex_[Group(g)] = i;
        if (g == 0) yFound = true;
      }
    }
  }
  // A group whose X and Y settings name the same channel is off, wherever that channel sits.
  for (int g = 1; g < kGroups; ++g)
    if (settings_.XChannel[Group(g)] == settings_.YChannel[Group(g)]) yIndex_[Group(g)] = xIndex_[Group(g)];
  if (ringSamples_ == 0) {
    configValid_ = false;  // already reported: nothing runs, whatever an old header copy says
    return;
  }
  if (xFound && yFound) {
    AllocateRingCopy();
    configValid_ = true;
    return;
  }
  if (showMessage) showMessage(kChannelsNotFound, false);
  configValid_ = false;
  Invalidate();
}

void XyDoc::AllocateRingCopy() {
  ring_.clear();
  ringDepth_ = 0;
  const int n = std::max(scanWidth_, 1);
  // A ring too small for one pair of scans leaves no copy (the next step reports it) and the
  // depth setting as it is.
  if (ringSamples_ < 2 * n) return;
  if (ringSamples_ < 2 * n * settings_.XYDepth) settings_.XYDepth = ringSamples_ / (2 * n);
  ring_.assign(static_cast<std::size_t>(n + 1) * static_cast<std::size_t>(settings_.XYDepth), 0);
  ringDepth_ = settings_.XYDepth;
}

int XyDoc::AcquireTrail() {
  if (ring_.empty()) {
    ReadConfiguration();
  } else if (configValid_ && ringDepth_ != settings_.XYDepth) {
    AllocateRingCopy();  // the depth changed since (a template): the copy follows it
  }
  if (!configValid_) {
    if (showMessage) showMessage(kBadConfiguration, false);
    Invalidate();
    return -1;
  }
  if (ring_.empty()) {
    Invalidate();
    if (showMessage) showMessage(kNoDataBuffer, true);
    return -1;
  }
  const int n = scanWidth_;
  int depth = std::min(ringDepth_, kTrailCapacity);
  // The producer stores whole scans and moves its write position past each one, so the position
  // is where the next scan begins. A ring that is not a whole number of scans long lets a scan
  // run on over its end: after a wrap the scans no longer begin at multiples of N, and the
  // newest ones are counted back from the position itself.
  const std::optional<std::uint32_t> word = driver_.bufferCheck(0);
  const int w = word ? static_cast<int>(*word & 0xFFFF) : driver_.bufferStatus(0);
  // Each set-up of the acquisition (its start, new channels, a new rate) stores its scans from
  // the ring's start again, with the wrap count at 0: until the first wrap, the ring past the
  // write position holds nothing or the scans of the set-up before, in its own channel layout,
  // which are no points of this one.
  if (word && (*word >> 16) == 0) {
    depth = std::min(depth, w / n);
    if (depth == 0) return 0;  // no whole scan yet: the frame shown stays
  }
  int start = w - n * depth;
  while (start < 0) start += ringSamples_;
  if (start >= ringSamples_) start = 0;
  driver_.copyBuffer(static_cast<std::uint32_t>(start), ring_.data(), static_cast<std::uint32_t>(n * depth));
  for (int k = 0; k < depth; ++k) {
    for (int g = 0; g < kGroups; ++g) {
      xTrail_[Group(g)][static_cast<std::size_t>(k)] = ring_[static_cast<std::size_t>(k * n + xIndex_[Group(g)])];
      yTrail_[Group(g)][static_cast<std::size_t>(k)] = ring_[static_cast<std::size_t>(k * n + yIndex_[Group(g)])];
    }
  }
  for (int g = 0; g < kGroups; ++g) {
    frameX_[Group(g)] = XChannel(g);
    frameY_[Group(g)] = YChannel(g);
    frameOn_[Group(g)] = xIndex_[Group(g)] != yIndex_[Group(g)];
  }
  frameInterval_ = SampleInterval();
  points_ = depth;
  dataPresent_ = true;
  return 0;
}

void XyDoc::Invalidate() {
  if (stopAcquisition) stopAcquisition();
  configValid_ = false;
}

void XyDoc::ClearTrails() {
  for (int g = 0; g < kGroups; ++g) {
    std::fill_n(xTrail_[Group(g)].begin(), 2048, std::int16_t{0});
    std::fill_n(yTrail_[Group(g)].begin(), 2048, std::int16_t{0});
  }
  cursor_ = 0;
}

bool XyDoc::GroupEnabled(int g) const {
  const std::size_t i = Group(g);
  if (!dataPresent_) return xIndex_[i] != yIndex_[i];
  // A group the user has switched off since (X = Y in Channel Selection) is no longer shown.
  return frameOn_[i] && settings_.XChannel[i] != settings_.YChannel[i];
}
const std::int16_t* XyDoc::GetXTrail(int g) const { return xTrail_[Group(g)].data(); }
const std::int16_t* XyDoc::GetYTrail(int g) const {
  return GroupEnabled(static_cast<int>(Group(g))) ? yTrail_[Group(g)].data() : nullptr;
}

ChannelCalibration XyDoc::Record(int index) const {
  const std::size_t at = kRecordStart + kRecordBytes * static_cast<std::size_t>(std::clamp(index, 0, kHeaderRecords - 1));
  ChannelCalibration c;
  c.slope = At<double>(header_.data(), at + 8);
  c.intercept = At<double>(header_.data(), at + 16);
  const char* unit = reinterpret_cast<const char*>(header_.data() + at + 24);
  c.unit.assign(unit, strnlen(unit, 6));
  c.decimals = DecimalPlaces(c.slope);
  return c;
}

ChannelCalibration XyDoc::XChannel(int g) const { return Record(xIndex_[Group(g)]); }
ChannelCalibration XyDoc::YChannel(int g) const { return Record(yIndex_[Group(g)]); }
double XyDoc::SampleInterval() const { return At<double>(header_.data(), 28); }

std::string XyDoc::Format(const ChannelCalibration& c, int raw, bool withUnit) const {
  const std::string format = PrintFormat(c.decimals, withUnit);
  char text[128];
  const double value = EngineeringValue(c, raw);
  if (withUnit) {
    std::snprintf(text, sizeof text, format.c_str(), value, c.unit.c_str());
  } else {
    std::snprintf(text, sizeof text, format.c_str(), value);
  }
  return text;
}

std::string XyDoc::FormatSpan(const ChannelCalibration& c, int rawSpan) const {
  char text[128];
  std::snprintf(text, sizeof text, PrintFormat(c.decimals, true).c_str(), rawSpan / 4.0 * std::fabs(c.slope),
                c.unit.c_str());
  return text;
}

ChannelCalibration XyDoc::ShownX(int g) const { return dataPresent_ ? frameX_[Group(g)] : XChannel(g); }
ChannelCalibration XyDoc::ShownY(int g) const { return dataPresent_ ? frameY_[Group(g)] : YChannel(g); }

// The axis labels and the plot read the frame on screen; the dialogs' values (view area, limit
// lines) set what the next frames show, so they follow the header as published now.
std::string XyDoc::FormatX(int raw, bool withUnit, int g) { return xText_ = Format(ShownX(g), raw, withUnit); }
std::string XyDoc::FormatY(int raw, bool withUnit, int g) { return yText_ = Format(ShownY(g), raw, withUnit); }

std::string XyDoc::FormatXSpan(int rawSpan, int g) const { return FormatSpan(ShownX(g), rawSpan); }
std::string XyDoc::FormatYSpan(int rawSpan, int g) const { return FormatSpan(ShownY(g), rawSpan); }

bool XyDoc::XAxisFormat(std::string& format, bool withUnit) const {
  if (!dataPresent_) return false;
  format = PrintFormat(ShownX(0).decimals, withUnit);
  return true;
}

bool XyDoc::YAxisFormat(std::string& format, bool withUnit) const {
  if (!dataPresent_) return false;
  format = PrintFormat(ShownY(0).decimals, withUnit);
  return true;
}

double XyDoc::RawToDisplayValue(int raw, bool isX) const {
  const ChannelCalibration c = isX ? XChannel(0) : YChannel(0);
  return std::atof(Printf(PrintFormat(c.decimals, false).c_str(), raw * 0.25 * c.slope + c.intercept).c_str());
}

int XyDoc::ValueToRaw(double value, bool isX) const {
  const ChannelCalibration c = isX ? XChannel(0) : YChannel(0);
  double count = (value - c.intercept) / c.slope;
  if (std::isnan(count)) count = 0;  // no calibration: the value has no count
  count = std::clamp(count, -8192.0, 8191.0);
  // To the nearest count: a value shown rounded to the channel's decimals comes back as the
  // count it was shown for, so a dialog closed with OK leaves the lines and edges it showed.
  return static_cast<int>(std::lround(count)) * 4;
}

void XyDoc::SetViewAreaFromValues(double xMin, double xMax, double yMin, double yMax) {
  settings_.ViewBoxLeft = ValueToRaw(xMin, true);
  settings_.ViewBoxRight = ValueToRaw(xMax, true);
  settings_.ViewBoxBottom = ValueToRaw(yMin, false);
  settings_.ViewBoxTop = ValueToRaw(yMax, false);
  NormaliseViewBox(settings_.ViewBoxTop, settings_.ViewBoxBottom, settings_.ViewBoxLeft, settings_.ViewBoxRight);
}

double XyDoc::TemplateXValue(int raw, int g) const {
  if (!dataPresent_) return raw;
  return EngineeringValue(ShownX(g), raw);
}

double XyDoc::TemplateYValue(int raw, int g) const {
  if (!dataPresent_) return raw;
  return EngineeringValue(ShownY(g), raw);
}

std::string XyDoc::IndexOrTimeText() const {
  if (!dataPresent_) return "";
  if (settings_.UseIndex) return std::to_string(cursor_);
  return Printf("%fsec", cursor_ * frameInterval_);
}

std::string XyDoc::CursorXText(int g) {
  if (!dataPresent_) return "";
  return xText_ = Format(frameX_[Group(g)], xTrail_[Group(g)][static_cast<std::size_t>(std::clamp(cursor_, 0, kTrailCapacity - 1))], true);
}

std::string XyDoc::CursorYText(int g) {
  if (!dataPresent_) return "";
  return yText_ = Format(frameY_[Group(g)], yTrail_[Group(g)][static_cast<std::size_t>(std::clamp(cursor_, 0, kTrailCapacity - 1))], true);
}

std::string XyDoc::ExportText() {
  // The rows are the trails' samples, in the calibration and at the interval they were taken.
  std::string out;
  if (settings_.UseIndex) {
    out = "index, ";
    for (int g = 0; g < kGroups; ++g) out += (g ? "," : "") + frameX_[Group(g)].unit + "," + frameY_[Group(g)].unit;
  } else {
    RefreshHeader();
    out = "sec, ";
    for (int g = 0; g < kGroups; ++g) out += frameX_[Group(g)].unit + "," + frameY_[Group(g)].unit + ",";
  }
  out += "\n";
  double t = 0;
  for (int k = 0; k < points_; ++k) {
    const auto at = static_cast<std::size_t>(k);
    out += settings_.UseIndex ? std::to_string(k) + "," : Printf("%f,", t);
    t += frameInterval_;
    for (int g = 0; g < kGroups; ++g) {
      if (g > 0 && !GroupEnabled(g)) continue;
      out += (g ? "," : "") + Format(frameX_[Group(g)], xTrail_[Group(g)][at], false) + "," +
             Format(frameY_[Group(g)], yTrail_[Group(g)][at], false);
    }
    out += "\n";
  }
  return out;
}

bool XyDoc::Load(const std::vector<std::uint8_t>& bytes) { return ReadTemplate(bytes, settings_); }
std::vector<std::uint8_t> XyDoc::Save() const { return WriteTemplate(settings_); }
void XyDoc::OnDocumentLoaded() {
  if (templateLoaded) templateLoaded();
}

}  // namespace kx::xy
