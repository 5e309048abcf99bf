// OpenDataFile and CloseDataFile on the file layer.
#include "playback/window/file/open_data_file.h"

#include <algorithm>
#include <cmath>

#include "common/data_file_header.h"
#include "common/display_colours/palettes.h"
#include "playback/calibration/two_point_calibration.h"
#include "playback/display/display_setup.h"
#include "playback/display/raster_modes.h"
#include "playback/window/calibration/eu_settings_dialog.h"
#include "playback/file/data_file_open.h"
#include "playback/text/time_unit.h"
#include "playback/window/program/channel_values.h"
#include "playback/window/file/conversion_road.h"
#include "playback/window/program/menu_state.h"
#include "playback/window/xy/xy_pane.h"
#include "playback/window/file/save_as_commands.h"
#include "playback/window/file/save_prompts.h"
#include "playback/window/search/mark_commands.h"
#include "playback/window/spectrum/spectrum_commands.h"
#include "playback/window/view/view_commands.h"
#include "playback/file/older_header_import.h"
#include "ui/window/input_state.h"

namespace kx::pb {

namespace {

// Step 15 of the open: every channel's display scale within 0.2 .. GetMaxScale (keeping its
// sign) and its offset within -0.5 .. 0.5.
void ClampChannelDisplays(std::vector<ChannelRecord>& records, int H) {
  for (ChannelRecord& r : records) {
    double scale = r.displayScale;
    if (!std::isfinite(scale) || scale == 0) scale = kDefaultDisplayScale;
    r.displayScale = static_cast<float>(ClampChannelScale(scale, H));
    double offset = r.displayOffset;
    if (!std::isfinite(offset)) offset = 0;
    r.displayOffset = static_cast<float>(std::clamp(offset, -0.5, 0.5));
  }
}

}  // namespace

int OpenDataFile(PlaybackProgram& p, const std::string& name) {
  PlaybackDisplay& d = p.display;
  DataFileHeader scratch{};
  std::vector<ChannelRecord> none;
  LeaveSpectrum(p, 0);  // the spectrum belongs to the file left
  ResetViewState(d, scratch, none, p.selectedSlot);
  p.continuousFill = false;
  p.file.owner = p.mainWindow;
  p.file.parameterDisplayOptions = p.parameters.displayOptions;
  p.file.followMode = p.followMode;
  p.file.onDataGrew = [&p] { p.buffer.invalidate(); };
  p.buffer.setSmallBlocks(p.parameters.block[791] != 0);
  int result = OpenFileLayerConverting(p, name);
  p.olderRate = OlderRate{};
  if (result == 0 && !p.file.newHeader && !p.file.packed.packed) {
    result = ImportOlderHeader(p.file, OlderHeaderDefaults::FromParameterBlock(p.parameters.block), p.olderRate);
    if (result != 0) CloseFileLayer(p.file);
  }
  if (result != 0) {
    p.fileOpen = false;
    return result;
  }
  p.currentName = p.file.currentName();
  p.stepper = std::make_unique<SampleStepper>(p.file, p.buffer);
  p.source = std::make_unique<StepperColumnSource>(*p.stepper, static_cast<int>(p.file.N));
  d.source = p.source.get();
  p.positions = std::make_unique<TimePositions>(p.file);

  DisplayLayout& l = d.layout;
  l.channels = static_cast<int>(p.file.N);
  l.dataBytes = static_cast<std::int64_t>(p.file.endOfData - p.file.dataStart);
  l.K = std::max(1, p.file.view.compression);
  l.E = std::max(1, p.file.view.expansion);
  l.savedPlotWidth = p.file.field<std::uint16_t>(20);
  d.cursor.cursorSample = p.file.view.cursorSample;
  d.cursor.cursorSubColumn = p.file.view.cursorSubColumn;
  d.cursor.cursorColumn = p.file.view.cursorColumn;
  d.strips.records = static_cast<int>(p.file.R);
  d.strips.transformInSlot1 = false;
  d.grid.grid = (p.file.view.displayOptions2 & kDisplayGrids) != 0;
  d.grid.annotations = (p.file.view.displayOptions2 & kDisplayUserAnnotation) != 0;
  d.grid.division = p.file.field<std::uint8_t>(25) >> 2;  // the grid spacing (0: every 20 pixels)
  d.marksShown = p.file.view.eventMarksShown();
  p.timeMarkerOn = p.file.view.timeMarkerOn();
  TakeStoredTimeMarker(p);
  p.dataCursor = p.file.view.dataCursorOn();
  // The strip selected when the file was saved (255: none); one beyond the strips is dropped
  // when they are laid out.
  p.selectedSlot = p.file.view.selectedWaveform == kNoSelectedWaveform ? -1 : p.file.view.selectedWaveform;
  d.rings.scrollDirection = p.file.view.scrollDirection;
  // The time readouts' decimals (parameter byte 782 bit 2: milliseconds).
  p.timeDecimals = TimeReadoutDecimals(p.file.sampleInterval(), (p.parameters.displayOptions & 0x04) != 0,
                                       static_cast<double>(p.file.totalScans()));
  p.timeFromStartDecimals = TimeReadoutDecimals(p.file.sampleInterval(),
                                                TimesFromStartInMilliseconds(p.parameters.displayOptions),
                                                static_cast<double>(p.file.totalScans()));
  const DataFileHeader h = p.header();
  l.overlapped = h.screenFormat > 1;

  std::vector<ChannelRecord> records = p.records();
  const int stripArea = std::max<int>(h.savedPlotHeight, 16);
  ClampChannelDisplays(records, stripArea);
  p.storeRecords(records);
  d.modes = ComputeRasterModes(DisplayPalettes(p), static_cast<int>(p.file.view.palette), ui::DeviceCaps{},
                               d.grid.drawsIntoTile());
  p.fileOpen = true;
  // Only a look at this file while it is being written lets its end lead on to the next recording.
  p.chainFlag = 1;
  RestoreXyPane(p);
  RestoreSpectrumSettings(p);
  // The new file's calibration state: nothing changed yet, no records kept by Restore all EU
  // (those were another image's), every calibrator not set.
  p.calibration = CalibrationState{};
  p.calibration.points = FreshCalibratorMemory(p.file.R);
  RememberFileCalibration(p);
  p.placementState = p.placementState == -1 ? -1 : 0;
  // Scroll Lock follows the file's arrow-key choice (the arrows scroll the view while it is on).
  const bool arrowsScroll = (p.file.view.displayOptions & kDisplayScrollLockArrows) != 0;
  if (((ui::GetKeyState(ui::VK_SCROLL) & 1) != 0) != arrowsScroll) ui::SetKeyToggled(ui::VK_SCROLL, arrowsScroll);
  // Without a layout yet no strip can be selected.
  if (l.H < 2) {
    p.selectedSlot = -1;
    UpdateMenuState(p);
  }
  RememberSettingsInFile(p);
  return 0;
}

void CloseDataFile(PlaybackProgram& p) {
  CloseEuSettingsDialog(p);
  LeaveSpectrum(p, 0);
  p.spectrum.pending.reset();
  p.continuousFill = false;
  FreeColumnBuffers(p.display.columns);
  FreeDisplayRings(p.display.rings);
  p.display.source = nullptr;
  p.source.reset();
  p.stepper.reset();
  p.positions.reset();
  CloseViewedNoteFile(p);
  if (p.fileOpen || p.file.fileHandle.isOpen()) CloseFileLayer(p.file);
  p.fileOpen = false;
  p.mouse = MouseState{};
  FitXyMap(p);
}

}  // namespace kx::pb
