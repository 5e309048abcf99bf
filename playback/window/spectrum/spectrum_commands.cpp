// The Transform menu and Toggle Pane (see spectrum_commands.h).
#include "playback/window/spectrum/spectrum_commands.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "playback/export/convert_driver.h"
#include "playback/export/export_output.h"
#include "playback/export/export_writers.h"
#include "playback/file/message_boxes.h"
#include "playback/file/recording_order_range.h"
#include "playback/file/sample_reader.h"
#include "playback/marks/readout_text.h"
#include "playback/spectrum/frequency_file.h"
#include "playback/spectrum/spectrum_filters.h"
#include "playback/spectrum/spectrum_painter.h"
#include "playback/spectrum/spectrum_power.h"
#include "playback/spectrum/spectrum_readouts.h"
#include "playback/text/line_start.h"
#include "playback/text/time_unit.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/file_names.h"
#include "playback/window/program/menu_state.h"
#include "playback/window/file/save_as_commands.h"
#include "playback/window/spectrum/spectrum_dialogs.h"
#include "playback/window/spectrum/spectrum_inverse.h"
#include "playback/window/spectrum/spectrum_pane.h"
#include "playback/window/program/view_calls.h"
#include "ui/window/input_state.h"
#include "ui/window/menu.h"
#include "ui/window/string_table.h"
#include "ui/window/window.h"
#include "ui/window/window_surface.h"

namespace kx::pb {
namespace {

constexpr PbString kMsgPaneTooSmall = static_cast<PbString>(90);
constexpr PbString kMsgNoMemory = static_cast<PbString>(91);
constexpr PbString kMsgNoStripChannel = static_cast<PbString>(92);
constexpr PbString kTitleFrequencyFile = static_cast<PbString>(238);
constexpr PbString kMsgCannotWrite = static_cast<PbString>(3);
constexpr PbString kMsgCannotClose = static_cast<PbString>(4);

bool Ready(const PlaybackProgram& p) { return p.fileOpen && p.display.rings.allocated && p.display.source; }

// The points of the span from the display rings: one per ring column from the span's first
// column (relative to the screen centre).
std::vector<std::int32_t> PointsFromDisplay(const PlaybackProgram& p, int channel, int firstColumn, int N) {
  const PlaybackDisplay& d = p.display;
  std::vector<std::int16_t> maxima(static_cast<std::size_t>(N)), minima(static_cast<std::size_t>(N));
  for (int i = 0; i < N; ++i) {
    const int index = d.rings.wrap(std::int64_t{d.rings.ringLeft} + d.layout.halfW + firstColumn + i);
    maxima[std::size_t(i)] = d.rings.maxOf(channel)[index];
    minima[std::size_t(i)] = d.rings.minOf(channel)[index];
  }
  return PointsFromRings(maxima, minima);
}

// The points of the span from the file: the channel's sample of each scan, averaged. A point
// whose scans run past an end of the data is the mean of the scans it has, as its display column
// shows them; one without any is 0.
// A span round the end of a ring's data (`ringWords` nonzero) goes on at its start.
std::vector<std::int32_t> PointsFromFile(PlaybackProgram& p, int channel, const TransformSpan& span,
                                         std::int64_t ringWords) {
  const std::int64_t channels = std::max(1, p.display.layout.channels);
  const std::int64_t total = p.display.layout.totalSampleWords;
  std::vector<std::int16_t> samples(std::size_t(span.points) * std::size_t(std::max(1, span.averaging)));
  std::size_t firstInside = samples.size(), endInside = 0;
  for (std::size_t k = 0; k < samples.size(); ++k) {
    std::int64_t word = span.startPosition + channel + std::int64_t(k) * channels;
    if (ringWords > 0 && word >= ringWords) word -= ringWords;
    if (word < 0 || word >= total) continue;
    samples[k] = SampleWordAt(p.file, p.buffer, word);
    firstInside = std::min(firstInside, k);
    endInside = k + 1;
  }
  return PointsFromSamples(samples, span.averaging, span.points, firstInside, endInside);
}

// Gives up a transform that could not be shown: the pane gets back its size.
void AbandonTransform(PlaybackProgram& p, ui::HWND window, PbString message) {
  SpectrumPane& pane = p.spectrum;
  if (message == kMsgNoMemory) {
    LeaveSpectrum(p, window);  // a spectrum still shown is ended
    pane.storage.Release();
  }
  if (!SpectrumShown(p) && p.display.layout.paneSixteenths != pane.sizeBeforeSpectrum) {
    p.display.layout.paneSixteenths = pane.sizeBeforeSpectrum;
    ResizeView(p, window);
    UpdatePaneMenuItems(p);
    ui::InvalidateRect(window, nullptr, false);
  }
  MessageById(window, message);
}

void CheckMagnitudeItem(PlaybackProgram& p) {
  if (const ui::HMENU menu = p.mainWindow ? ui::GetMenu(p.mainWindow) : 0)
    ui::CheckMenuItem(menu, kCmdMagEngrUnits, ui::MF_BYCOMMAND | (p.spectrum.state.view.dbReadout ? ui::MF_UNCHECKED : ui::MF_CHECKED));
}

// The pane laid out again (mode as LayoutSpectrumPane) and redrawn.
void Relayout(PlaybackProgram& p, ui::HWND window, int mode) {
  SpectrumPane& pane = p.spectrum;
  const SpectrumPaneSize size = SpectrumPaneSizeOf(p);
  if (size.rows < 2) return;
  if (static_cast<int>(pane.levels.size()) != size.rows) pane.levels = BuildLevelTable(size.rows, pane.state.view.topLevel);
  LayoutSpectrumPane(pane.state, size, pane.levels, p.file.sampleInterval(), mode);
  pane.layoutWidth = size.width;
  RedrawSpectrum(p, window);
}

// The progress letter of a long transform at status column 5 (a blank when it is done).
void ShowStatusCharacter(PlaybackProgram& p, ui::HWND window, char letter) {
  const DisplayLayout& l = p.display.layout;
  if (l.H < 1) return;
  if (ui::DC* dc = ui::GetDC(window)) {
    dc->setTextColor(IndexColour(p.display.modes.statusText));
    dc->setBkColor(IndexColour(p.display.modes.background));
    dc->selectFont(p.statusFont);
    dc->textOut(kStatusLiveColumn * l.charWidth, l.H, std::string(1, letter));
    ui::ReleaseDC(window, dc);
  }
}

// While a transform runs the mouse is captured and the wait cursor shown; both are given back
// when it ends, however it ends.
class TransformBusy {
 public:
  explicit TransformBusy(ui::HWND window)
      : previousCursor_(ui::SetCursor(ui::LoadCursor(ui::IDC_WAIT))), previousCapture_(ui::SetCapture(window)) {}
  ~TransformBusy() {
    if (previousCapture_) ui::SetCapture(previousCapture_);
    else ui::ReleaseCapture();
    ui::SetCursor(previousCursor_);
  }
  TransformBusy(const TransformBusy&) = delete;
  TransformBusy& operator=(const TransformBusy&) = delete;

 private:
  ui::HCURSOR previousCursor_;
  ui::HWND previousCapture_;
};

bool QuarterNyquist(const PlaybackProgram& p) { return (p.parameters.playbackOptions & 0x40) != 0; }

void Filter(PlaybackProgram& p, ui::HWND window, int mode) {
  SpectrumState& s = p.spectrum.state;
  FilterSpectrum(s, mode);
  const SpectrumPaneSize size = SpectrumPaneSizeOf(p);
  const auto rows = ComputeColumnRows(s.view, s.power, p.spectrum.levels, size.width);
  if (s.view.cursorX != kNoPosition && s.view.cursorX + 1 < static_cast<int>(rows.size()))
    s.view.levelRow = rows[std::size_t(s.view.cursorX + 1)];
  RedrawSpectrum(p, window);
}

void ScaleDbCommand(PlaybackProgram& p, ui::HWND window) {
  SpectrumPane& pane = p.spectrum;
  SpectrumState& s = pane.state;
  const SpectrumPaneSize size = SpectrumPaneSizeOf(p);
  if (size.rows < 2) return;
  int traceRow = size.rows - 1;
  if (s.view.cursorX != kNoPosition && s.view.cursorX + 1 < static_cast<int>(pane.columnRows.size()))
    traceRow = pane.columnRows[std::size_t(s.view.cursorX + 1)];
  const double value = SpectrumValueAtCursor(s.view, s.power, size.rows, traceRow);
  ScaleDb(s.view, value, s.exponent, s.points, size.rows);
  const bool reset = s.view.topLevel == kDefaultTopLevel && s.view.referenceLevel == 1.0;
  pane.levels = BuildLevelTable(size.rows, s.view.topLevel);
  pane.columnRows = ComputeColumnRows(s.view, s.power, pane.levels, size.width);
  // The level line becomes the top of the pane; after a reset it goes back to the trace.
  if (s.view.cursorX != kNoPosition && s.view.cursorX + 1 < static_cast<int>(pane.columnRows.size()))
    s.view.levelRow = reset ? std::max(0, int{pane.columnRows[std::size_t(s.view.cursorX + 1)]}) : 0;
  RedrawSpectrum(p, window);
}

// Output FRQ Data: the file named in the save dialog, in the layout chosen in FRQTYPBOX.
void OutputFrequencyData(PlaybackProgram& p, ui::HWND window) {
  SpectrumPane& pane = p.spectrum;
  FileNameContext context = WindowFileNames(p);
  std::string name;
  if (GetDataFileName(window, LoadPlaybackText(window, kTitleFrequencyFile), kRequestSave | kRequestNoExport,
                      FileKind::Frequency, name, nullptr, context) != 1)
    return;
  if (!RunFrequencyTypeDialog(window, pane.frequencyFileType)) return;  // nothing was created

  const SpectrumState& s = pane.state;
  FrequencyFileSettings settings;
  settings.type = pane.frequencyFileType;
  settings.fileName = FilePartOf(p.currentName);
  settings.channels = std::max(1, p.display.layout.channels);
  settings.sampleInterval = p.file.sampleInterval();
  settings.scansFromStart = [&file = p.file](double scans) { return ScansFromStart(file, scans); };
  settings.milliseconds = TimesFromStartInMilliseconds(p.file.parameterDisplayOptions);
  settings.timeDecimals = p.timeFromStartDecimals;
  settings.delimiter = ExportDelimiter(p.parameters.block[773]);
  settings.quarterNyquist = QuarterNyquist(p);
  settings.lowerCaseExponent = (p.parameters.playbackOptions & 0x04) != 0;
  if (s.channel >= 0 && s.channel < static_cast<int>(p.file.R)) {
    const ChannelRecord record = p.file.record(static_cast<unsigned>(s.channel));
    settings.calibrationSlope = record.calSlope;
    settings.calibrationIntercept = record.calIntercept;
  }
  // No to the question before an existing file (or the option to append without asking) puts
  // the rows at its end. The file is opened with the share modes every program of the suite
  // honours: a file another window shows or a recorder writes is refused, never cut or added to.
  // The file is put in place whole: a full disk or a stop part-way leaves the file as it was.
  ExportOutput out;
  if (!(context.overwrite ? out.Create(name) : out.Append(name))) {
    MessageByIdWithText(window, PbString::cannotOpen, name);
    return;
  }
  // The file is text as the program's other text files are: every line ends in CR LF, and rows
  // added to a file whose last line was left without its end (another program, an older run)
  // start a line of their own, the earlier text kept as it was.
  if (!context.overwrite) out.Write(LineBreakBeforeAppend(out.appendedAfter()));
  const int result = WriteFrequencyFile(s, settings, [&](std::string_view text) {
    WriteTextLines(out, text);
    return !out.failed();
  });
  if (result != 0 || !out.Flush()) {
    MessageByIdWithText(window, kMsgCannotWrite, name);
    out.Discard();
  } else if (!out.Close()) {
    MessageByIdWithText(window, kMsgCannotClose, name);
  }
}

// The sample words of a ring's data when a DFT between the cursor and the marker goes round its
// end, else 0.
std::int64_t MarkerSpanRing(const PlaybackProgram& p, bool windowed) {
  if (windowed || !p.timeMarkerOn) return 0;
  return RingWordsBetween(p.file, p.display.cursor.cursorSample, p.file.view.markerSample);
}

}  // namespace

void RegisterSpectrumStrings() {
  static const std::map<ui::UINT, std::string> kTexts = {
      {36, "Compression is less than 1."},
      {80, "Compression exceeds limit of %s for # of points and screen size."},
      {81, "Zoom Factor must be between 1 and 4."},
      {82, "Zoom Factor must be 1 if compressed."},
      {83, "Input averaging is invalid."},
      {84, "Input averaging must be odd unless number of points = %s."},
      {85, "Input averaging cannot exceed %s for %s points on this file."},
      {86, "Cannot save more than %s sines in table at index %s."},
      {87, "Insufficient memory to plot deeepest tranform valleys with large bottom screen."},
      {88, "Screen format must have at least 2 strips to do inverse."},
      {89, "Cannot take inverse transform on a 29-channel file."},
      {90, "Vertical window dimension is too small for transform."},
      {91, "Not enough memory for transform this large."},
      {92, "Strip 1 must be assigned a channel with data to transform."},
      {238, "Save Frequency Data to File"},
      {368, " Hz"},
      {432, " DB"},
      {433, " %"},
  };
  ui::RegisterStrings(kTexts);
}

TransformSpanInput TransformSpanInputOf(const PlaybackProgram& p, bool windowed) {
  const PlaybackDisplay& d = p.display;
  const DisplayLayout& l = d.layout;
  TransformSpanInput in;
  in.windowed = windowed;
  in.waveformColumns = l.V;
  in.channels = std::max(1, l.channels);
  in.compression = l.K;
  in.expansion = l.E;
  in.cursorPosition = d.cursor.cursorSample;
  in.cursorColumn = d.cursor.cursorColumn;
  in.cursorSubColumn = d.cursor.cursorSubColumn;
  in.leftColumn = d.cursor.leftLimit;
  in.rightColumn = d.cursor.rightLimit;
  in.markerOn = !windowed && p.timeMarkerOn;
  in.markerPosition = p.file.view.markerSample;
  in.totalSamples = l.totalSampleWords;
  // Between the cursor and the marker round the end of a ring's data: the newer limit counts one
  // ring later, so that the span runs from the older one in the order the scans were taken.
  if (const std::int64_t ring = MarkerSpanRing(p, windowed)) {
    (in.cursorPosition < in.markerPosition ? in.cursorPosition : in.markerPosition) += ring;
    in.totalSamples += ring;
  }
  return in;
}

void RestoreSpectrumSettings(PlaybackProgram& p) {
  SpectrumPane& pane = p.spectrum;
  const SpectrumSettings s = UnpackSpectrumSettings(
      {p.file.field<std::uint16_t>(100), p.file.field<std::uint16_t>(102), p.file.field<std::uint16_t>(104)});
  pane.state.view.dbReadout = !s.magnitudeReadout;
  pane.state.windowType = s.windowType;
  CheckMagnitudeItem(p);
  pane.pending.reset();
  // A spectrum is kept only with the lower pane it was shown in; it takes that pane's size.
  const int size = p.display.layout.paneSixteenths;
  if (!s.shown || size <= 0) return;
  pane.pending = s;
  RememberSpectrumPaneSize(p, size);
}

void ShowPendingSpectrum(PlaybackProgram& p, ui::HWND window) {
  SpectrumPane& pane = p.spectrum;
  if (!pane.pending || !Ready(p) || p.display.layout.H < 2) return;
  const SpectrumSettings s = *pane.pending;
  pane.pending.reset();
  // Without a channel in strip 1 or rows in the pane the spectrum is not shown, and not asked for.
  if (CheckTransformAllowed(p.display.strips.slotChannel[0], static_cast<int>(p.file.N), SpectrumPaneSizeOf(p).rows) != 0)
    return;
  SpectrumState& state = pane.state;
  state.view.smoothingIndex = s.smoothingIndex;
  state.windowType = s.windowType;
  DoTransform(p, window, s.windowed);
  if (!SpectrumShown(p)) return;
  // The view the file kept, as far as this pane allows it: the scroll bar that view wants comes
  // first (it takes pane rows), then the groups are laid out from the kept bin.
  state.view.zoomFactor = s.zoom;
  state.view.frequencyCompression = std::clamp(s.compression, 1, std::max(1, state.view.maxFrequencyCompression));
  PlaceSpectrumScrollBar(p);
  state.view.scrollBin = s.scrollBin;
  Relayout(p, window, 0);
}

SpectrumSettings SpectrumSettingsToKeep(PlaybackProgram& p) {
  const SpectrumPane& pane = p.spectrum;
  if (!SpectrumShown(p) && pane.pending) return *pane.pending;  // opened, not shown yet
  int pointsNow = pane.state.points;
  if (SpectrumShown(p) && Ready(p)) {
    ComputeCursorOffset(p.display);
    pointsNow = ComputeTransformSpan(TransformSpanInputOf(p, pane.state.windowed)).points;
  }
  return SpectrumSettingsAtClose(pane.state, pointsNow, SpectrumPaneSizeOf(p).width);
}

void DoTransform(PlaybackProgram& p, ui::HWND window, bool windowed) {
  if (!Ready(p)) return;
  PlaybackDisplay& d = p.display;
  const int channel = d.strips.slotChannel[0];
  if (channel < 0 || channel >= static_cast<int>(p.file.N)) {
    MessageById(window, kMsgNoStripChannel);
    return;
  }
  ComputeCursorOffset(d);
  const int rows = ShowSpectrumPane(p, window);
  if (CheckTransformAllowed(channel, static_cast<int>(p.file.N), rows) != 0) {
    AbandonTransform(p, window, kMsgPaneTooSmall);
    return;
  }
  const DisplayLayout& l = d.layout;
  const TransformSpanInput in = TransformSpanInputOf(p, windowed);
  const TransformSpan span = ComputeTransformSpan(in);
  if (span.points < 1 || span.endDataPoint <= span.firstDataPoint) {
    // Nothing of the data lies between the lines (or under the windowed span).
    AbandonTransform(p, window, kTextCursorOutside);
    return;
  }

  const int screenPoints = ScreenPoints(l.V);
  // The span's first column (the left line, or the first column with data when the lines reach
  // before the data).
  const std::int64_t perColumn = std::int64_t{in.channels} * l.K;
  const int firstColumn = d.cursor.cursorColumn + static_cast<int>((span.startPosition - in.cursorPosition) / perColumn);
  const TransformBusy busy(window);
  ShowStatusCharacter(p, window, 'D');
  std::vector<std::int32_t> points;
  if (ReadsFromDisplayRings(l.K, span.averaging, span.fromMarker) && l.E == 1)
    points = PointsFromDisplay(p, channel, firstColumn, span.points);
  else
    points = PointsFromFile(p, channel, span, MarkerSpanRing(p, windowed));
  FillPointsWithoutData(points, span.firstDataPoint, span.endDataPoint);
  if (windowed) {
    // The cursor goes to the centre and the limit lines show the transformed span.
    ToggleCursorLines(p, window, p.cursorLinesDrawn);
    d.cursor.cursorColumn = 0;
    d.cursor.leftLimit = -screenPoints / 2;
    d.cursor.rightLimit = screenPoints / 2 - 1;
    ComputeCursorOffset(d);
  }

  TransformRequest request;
  request.span = span;
  request.windowed = windowed;
  request.windowType = p.spectrum.state.windowType;
  request.channel = channel;
  request.screenCompression = l.K;
  request.quarterNyquist = QuarterNyquist(p);
  request.sampleInterval = p.file.sampleInterval();
  request.progress = [&](char letter) { ShowStatusCharacter(p, window, letter); };
  SpectrumPane& pane = p.spectrum;
  try {
    ApplyTransform(pane.state, pane.storage, request, points, SpectrumPaneSizeOf(p), pane.levels);
    pane.layoutWidth = SpectrumPaneSizeOf(p).width;
  } catch (const std::bad_alloc&) {
    ShowStatusCharacter(p, window, ' ');
    AbandonTransform(p, window, kMsgNoMemory);
    return;
  }
  ShowStatusCharacter(p, window, ' ');
  PlaceSpectrumScrollBar(p);
  RefreshTitleAndMenus(p);
  CheckMagnitudeItem(p);
  ui::InvalidateRect(window, nullptr, false);
}

int SpectrumCommand(PlaybackProgram& p, ui::HWND window, ui::UINT command) {
  SpectrumPane& pane = p.spectrum;
  SpectrumState& s = pane.state;
  const bool shown = SpectrumShown(p) && p.display.layout.paneSixteenths > 0;
  switch (command) {
    case kCmdTogglePane:
      if (p.display.layout.paneSixteenths > 0) {
        pane.paneFocus = !pane.paneFocus;
        DrawStatusText(p, window);
      }
      return 0;
    case kCmdDft:
      DoTransform(p, window, false);
      return 0;
    case kCmdWindowedFft: {
      if (!Ready(p)) return 0;
      FftSizeAnswer answer;
      if (!RunFftSizeDialog(p, window, answer)) return 0;
      const int channel = p.display.strips.slotChannel[0];
      if (channel >= 0 && channel < static_cast<int>(p.file.N)) {
        s.windowType = answer.windowType;
        if (answer.compression != p.display.layout.K || p.display.layout.E > 1) {
          ToggleCursorLines(p, window, p.cursorLinesDrawn);
          p.display.cursor.cursorColumn = 0;
          ComputeCursorOffset(p.display);
          SetViewCompression(p, window, answer.compression, 1);
          ui::InvalidateRect(window, nullptr, false);
        }
      }
      DoTransform(p, window, true);
      return 0;
    }
    case kCmdMagEngrUnits:
      if (!SpectrumShown(p)) return 0;
      s.view.dbReadout = !s.view.dbReadout;
      CheckMagnitudeItem(p);
      DrawStatusText(p, window);
      return 0;
    case kCmdScaleDb:
      if (shown) ScaleDbCommand(p, window);
      return 0;
    case kCmdCompressFrq: {
      if (!shown) return 0;
      int compression = s.view.frequencyCompression, zoom = s.view.zoomFactor;
      if (!RunFrequencyCompressDialog(p, window, compression, zoom)) return 0;
      const bool compressionChanged = compression != s.view.frequencyCompression;
      s.view.zoomFactor = zoom;
      Relayout(p, window, compressionChanged ? compression : -1);
      return 0;
    }
    case kCmdEraseFrequency: if (shown) Filter(p, window, kEraseFrequency); return 0;
    case kCmdHighPassFilter: if (shown) Filter(p, window, kHighPass); return 0;
    case kCmdLowPassFilter: if (shown) Filter(p, window, kLowPass); return 0;
    case kCmdInverseTransform:
      ShowInverseTransform(p, window);
      return 0;
    case kCmdAveragePower: {
      int index = s.view.smoothingIndex;
      if (!RunAveragePowerDialog(p, window, index) || index == s.view.smoothingIndex) return 0;
      s.view.smoothingIndex = index;
      if (SpectrumShown(p)) {
        s.power = SmoothSpectrum(s.FilterBins(), s.points, index, QuarterNyquist(p));
        Relayout(p, window, 0);
      }
      return 0;
    }
    case kCmdOutputFrqData:
      if (SpectrumShown(p)) OutputFrequencyData(p, window);
      return 0;
    default:
      return 0;
  }
}

}  // namespace kx::pb
