// PAIRVIEW's document: the copy of the published acquisition header, the four channel groups
// resolved to positions in the scan, the copy of the newest scans out of the shared ring into
// the groups' trails, engineering values and texts, the data export and the template files.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "addons/framework/doc_view.h"
#include "addons/xyview/xy_driver.h"
#include "addons/xyview/xy_settings.h"

namespace kx::xy {

inline constexpr std::size_t kHeaderCopyBytes = 1156;
inline constexpr int kHeaderRecords = 29;
inline constexpr int kTrailCapacity = 4096;

// The message texts of the document.
inline constexpr char kNotRunning[] = "Kivrel is not running";
inline constexpr char kTwoChannels[] = "You need at least two channels to run the XY Viewer";
inline constexpr char kChannelsNotFound[] =
    "Cannot find the specified physical channel(s). First group must be valid to run Kivrel XY Viewer";
inline constexpr char kBadConfiguration[] = "Bad configuration(s)";
inline constexpr char kNoDataBuffer[] = "Failed to allocate data buffer";

// One channel record of the header copy.
struct ChannelCalibration {
  double slope = 0;
  double intercept = 0;
  std::string unit;  // up to its NUL or 6 characters
  int decimals = 0;
};
int DecimalPlaces(double slope);

class XyDoc : public addons::Document {
 public:
  XyDoc(XySettings& settings, XyDriver& driver);

  // Hooks to the view and frame.
  std::function<void(const std::string& text, bool forced)> showMessage;
  std::function<void()> stopAcquisition;       // Invalidate stops the view's loop
  std::function<void()> newDocumentDone;       // the view resets its cursor and repaints
  std::function<void()> templateLoaded;        // the view recomputes and repaints
  std::function<void()> refreshStatus;         // the frame's status panes

  bool OnNewDocument() override;
  bool Load(const std::vector<std::uint8_t>& bytes) override;
  std::vector<std::uint8_t> Save() const override;
  void OnDocumentLoaded() override;

  void RefreshHeader();
  void ReadConfiguration();
  void AllocateRingCopy();
  int AcquireTrail();
  void Invalidate();
  void ClearTrails();

  bool GroupEnabled(int g) const;  // in the frame held, else in the configuration read
  const std::int16_t* GetXTrail(int g) const;
  const std::int16_t* GetYTrail(int g) const;  // null when the group is off
  int PointCount() const { return points_; }
  bool IsConfigValid() const { return configValid_; }
  bool DataPresent() const { return dataPresent_; }
  bool ZeroBasedChannels() const { return zeroBased_; }
  bool NewDocumentDone() const { return newDocumentDone_; }
  void SetCursorIndex(int i) { cursor_ = i; }
  int CursorIndex() const { return cursor_; }
  int cursorGroup = -1;
  int ScanWidth() const { return scanWidth_; }
  int RingSamples() const { return ringSamples_; }
  int XIndex(int g) const { return xIndex_[Group(g)]; }
  int YIndex(int g) const { return yIndex_[Group(g)]; }

  ChannelCalibration XChannel(int g) const;
  ChannelCalibration YChannel(int g) const;
  double SampleInterval() const;
  std::string FormatX(int raw, bool withUnit, int g);
  std::string FormatY(int raw, bool withUnit, int g);
  // A length of the axis (a raw span, such as one grid division) in engineering units with the
  // unit: the span times the size of the slope, so no intercept and no sign of the line.
  std::string FormatXSpan(int rawSpan, int g) const;
  std::string FormatYSpan(int rawSpan, int g) const;
  bool XAxisFormat(std::string& format, bool withUnit) const;
  bool YAxisFormat(std::string& format, bool withUnit) const;
  double RawToDisplayValue(int raw, bool isX) const;
  int ValueToRaw(double value, bool isX) const;
  void SetViewAreaFromValues(double xMin, double xMax, double yMin, double yMax);
  double TemplateXValue(int raw, int g) const;
  double TemplateYValue(int raw, int g) const;
  std::string IndexOrTimeText() const;
  std::string CursorXText(int g);
  std::string CursorYText(int g);

  // The data export's text (lines end in a line feed alone).
  std::string ExportText();
  // Save Data: asks for the file and writes the export; false when nothing was written.
  bool SaveData(ui::HWND owner);

  XySettings& settings() { return settings_; }
  const std::uint8_t* header() const { return header_.data(); }

 private:
  static std::size_t Group(int g) { return g >= 0 && g < kGroups ? static_cast<std::size_t>(g) : 0; }
  ChannelCalibration Record(int index) const;
  std::string Format(const ChannelCalibration& c, int raw, bool withUnit) const;
  std::string FormatSpan(const ChannelCalibration& c, int rawSpan) const;
  // The records that read what the view shows: the frame's while one is held, else the header's.
  ChannelCalibration ShownX(int g) const;
  ChannelCalibration ShownY(int g) const;

  XySettings& settings_;
  XyDriver& driver_;
  std::array<std::uint8_t, kHeaderCopyBytes> header_{};
  std::array<std::vector<std::int16_t>, kGroups> xTrail_, yTrail_;
  std::vector<std::int16_t> ring_;
  int ringDepth_ = 0;  // the depth the ring copy was made for
  // The channel records and the interval of the header the trails were copied under: a later
  // configuration read (another rate, a channel gone, a new calibration) does not relabel or
  // move samples already taken.
  std::array<ChannelCalibration, kGroups> frameX_, frameY_;
  // Which groups the trails hold: a group whose channels a later read finds (or no longer finds)
  // gains no trace of other samples and loses none it holds.
  std::array<bool, kGroups> frameOn_{};
  double frameInterval_ = 0;
  std::array<int, kGroups> xIndex_{}, yIndex_{};
  int scanWidth_ = 0;
  int ringSamples_ = 0;
  int points_ = 0;
  int cursor_ = 0;
  bool configValid_ = false;
  bool dataPresent_ = false;
  bool zeroBased_ = false;
  bool newDocumentDone_ = false;
  std::string xText_, yText_;
};

// The template file (.kxy): 778 bytes, little-endian.
inline constexpr std::size_t kTemplateBytes = 778;
std::vector<std::uint8_t> WriteTemplate(const XySettings& s);
// Fills the settings the file carries (the remark lines stay); false, with nothing changed, when
// the file is short, a window edge or limit value is not a finite number, or its channels are not
// ones Channel Selection takes.
bool ReadTemplate(const std::vector<std::uint8_t>& bytes, XySettings& s);

}  // namespace kx::xy
