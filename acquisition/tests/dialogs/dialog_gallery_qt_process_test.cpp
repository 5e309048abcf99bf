// The acquisition program's dialog gallery: every dialog template the program registers, shown
// under the Qt host with its own procedure and a plausible state, saved as a PNG (kept where
// KX_KEEP_PICTURES names a folder) and checked: no cut text, aligned tab-stop columns, no blank
// owner-drawn control. The User Palette shows its 64 colours with one chosen per row, and the
// About box shows the logo shipped beside the program.
#include <gtest/gtest.h>

#include <QImage>
#include <QSet>
#include <cstring>
#include <filesystem>

#include "acquisition/dialogs/calibration_dialogs.h"
#include "acquisition/dialogs/channel_select_dialog.h"
#include "acquisition/dialogs/channel_settings_dialog.h"
#include "acquisition/dialogs/eu_dialog.h"
#include "acquisition/dialogs/file_size_dialog.h"
#include "acquisition/dialogs/info_dialogs.h"
#include "acquisition/dialogs/logo_bitmap.h"
#include "acquisition/dialogs/password_lock.h"
#include "acquisition/display_dialogs/rate_dialogs.h"
#include "acquisition/dialogs/recording_dialogs.h"
#include "common/display_colours/drawing_colours.h"
#include "acquisition/display_dialogs/digital_inversion_dialog.h"
#include "acquisition/display_dialogs/palette_dialog.h"
#include "acquisition/display_dialogs/preference_dialogs.h"
#include "acquisition/display_dialogs/scale_dialogs.h"
#include "acquisition/display_dialogs/trigger_dialog.h"
#include "acquisition/messages/program_strings.h"
#include "acquisition/tests/support/calibration_rig.h"
#include "acquisition/tests/support/rate_context.h"
#include "ui/qt/qt_host.h"
#include "ui/qt/testing/dialog_gallery.h"
#include "ui/window/dialog.h"
#include "ui/window/string_table.h"

namespace kx::acq {
namespace {

// Four enabled 5 V bipolar channels in Volt, channel 3 current.
struct GalleryState {
  // The parts have to agree with each other: currentChannel 2 is the channel named 3 in env.
  // Annotations are sized for 16 channels so that dialogs reading one by channel index find an
  // entry.
  GalleryState() {
    test::FourVoltChannels(s);
    for (unsigned c = 0; c < 4; ++c) std::memcpy(s.channels[c].unitTag, "Volt\0\0", 6);
    s.header.sampleInterval = 0.01;
    s.parameterFile.annotations.assign(16, ChannelAnnotation{});
    cal.currentChannel = 2;
    env.channelName = "3";
    env.context = CalibrationContext{UnitContext{false, 1000, 4}, false};
  }
  ProgramState s;
  CalibrationState cal;
  CalibrationEnvironment env;
};

// Builds a fresh input for the Limits and Division dialogs on each call, so neither sees anything
// the other did to it.
ScaleDialogInput Volts() {
  ScaleDialogInput in;
  in.channel = ChannelScaleView{10.0 / 8192, 0, 1, 0, 3};
  in.channelIndex = 2;
  in.channelName = "3";
  in.stripHeight = 100;
  in.enabled[2] = true;
  return in;
}

// Every template, each opened the way the program opens it.
void ShowEveryDialog(ui::gallery::Gallery& g, GalleryState& gs, const std::string& logoPath) {
  // The dialogs share this state and run in sequence, so a change made for one dialog stays in
  // force for those after it. What the dialogs answer is ignored; only their pictures and the
  // gallery's findings count.
  ProgramState& s = gs.s;
  const ChannelFieldRules rules{1, 0, 16, {}};
  ChannelStep step;
  g.showDialog([&] { RunLowCalibrationDialog(s, gs.cal, 0, gs.env); });
  g.showDialog([&] { RunHighCalibrationDialog(s, gs.cal, 0, gs.env); });
  // The low and high dialogs were shown above without stored points. Storing both points here
  // makes the second round open with the other point known, which for the low dialog means the
  // LOWCAL2BOX template. Moving these lines up would leave the plain variant unshown.
  gs.cal.current().lowCount = 0;
  gs.cal.current().highCount = 4096;
  gs.cal.current().highValue = 2.5;
  g.showDialog([&] { RunLowCalibrationDialog(s, gs.cal, 0, gs.env); });
  g.showDialog([&] { RunHighCalibrationDialog(s, gs.cal, 0, gs.env); });
  g.showDialog([&] { RunFixedCalibrationDialog(s, gs.cal, 0, gs.env, step); });
  g.showDialog([&] { RunEuDialog(s, gs.cal, 0, gs.env, step); }, {kEuSetOffset});
  // The engineering units dialog is shown a second time with relative entry allowed, so both of
  // its states are checked.
  gs.env.context.relativeAllowed = true;
  g.showDialog([&] { RunEuDialog(s, gs.cal, 0, gs.env, step); });
  ChannelSets sets;
  sets.enabled = s.enabled;
  ChannelGridRules grid;
  grid.groups = ClassifyDeviceLetter('F').groups;
  grid.analogInputs = 16;
  g.showDialog([&] { RunChannelSelectDialog(0, grid, false, sets); });
  ChannelSettingsEnv settingsEnv;
  settingsEnv.letters = ClassifyDeviceLetter('F');
  settingsEnv.channelName = "3";
  ChannelSettingsWork work;
  work.settingsChannel = 2;
  g.showDialog([&] { RunChannelSettingsDialog(s, 0, settingsEnv, work, step); });
  FileSizeSetup size;
  size.totalRate = 400;
  size.dataPath = std::filesystem::temp_directory_path() / "RUN1.KVR";
  g.showDialog([&] { RunFileSizeDialog(s, 0, size); });
  AboutInfo about;
  about.firmware = "2.07";
  g.showDialog([&] { RunAboutDialog(0, about, logoPath); });
  const PropertiesInput properties = PropertiesInputFor(s, 2, "/data/RUN1.KVR");
  g.showDialog([&] { RunPropertiesDialog(0, properties, s.enabled, step); });
  // A non-zero first byte means that the password prompt opens on a block whose password field is
  // not blank.
  s.parameterFile.block.accessPassword[0] = 1;
  g.showDialog([&] { AskPassword(s, 0); });
  g.showDialog([&] { RunNewPasswordDialog(s, 0); });
  // The rate dialogs are shown for two device families because their rules differ: letter F
  // samples at up to 2400 Hz, letter 1 at up to 7500 Hz. The context and the rate are made anew
  // for each letter, so an edit in one round cannot reach the next.
  for (std::uint8_t letter : {std::uint8_t{'F'}, std::uint8_t{'1'}}) {
    RateContext ctx = test::RateContextOf(letter);
    double rate = 100;
    g.showDialog([&] { RunSampleRateDialog(0, ctx, rate, 64); });
    g.showDialog([&] { RunMaximumRateDialog(0, ctx, 1000); });
  }
  RateContext usb = test::RateContextOf('F');
  g.showDialog([&] { RunBurstRateDialog(0, usb); });
  std::uint16_t window = 10;
  g.showDialog([&] { RunRmsWindowDialog(0, window, 0.01, 1); });
  FrequencySettings frequency;
  frequency.channel = 2;
  g.showDialog([&] { RunFrequencyDialog(0, s, rules, frequency, 0.01, 1); });
  g.showDialog([&] { RunAnnotationDialog(s, 0, rules, 2, step); });
  std::string comment;
  g.showDialog([&] { RunEventCommentDialog(0, comment, false); });
  g.showDialog([&] { RunExitDialog(0, ExitSetup{}); });
  // Bits 8 and 9 are set, so the dialog opens with some inputs inverted and others not.
  std::uint16_t inversions = 0x0300;
  g.showDialog([&] { RunDigitalInversionDialog(0, "9", inversions); });
  PaletteTable palettes{};
  PaletteDialogState palette;
  // The state keeps a pointer to the table, so palettes must live until the dialog has closed.
  palette.table = &palettes;
  palette.number = 3;
  // One colour for each of the four rows. EveryDialogShowsAsLaidOut looks for frames at exactly
  // these places, so its chosen array has to change together with this line.
  palette.chosen = PaletteChoice{15, 0, 4, 1};
  g.showDialog([&] { RunPaletteDialog(0, palette); });
  FormatEntry format;
  g.showDialog([&] { RunScreenFormatDialog(0, 1, 4, format); });
  std::uint32_t compression = 8;
  g.showDialog([&] { RunCompressionDialog(0, compression, 2); });
  // One dialog procedure serves these four settings, and the value starts again at 5 for each.
  for (IntegerPreference which : {IntegerPreference::updateInterval, IntegerPreference::scrollLimit,
                                  IntegerPreference::skipFactor, IntegerPreference::gridSpacing}) {
    long value = 5;
    g.showDialog([&] { RunIntegerDialog(0, which, value); });
  }
  ScaleDialogResult scaled;
  g.showDialog([&] { RunLimitsDialog(0, Volts(), scaled); });
  g.showDialog([&] { RunDivisionDialog(0, Volts(), scaled); });
  DataFileHeader header{};
  bool setLevel = false;
  TriggerDialogInput trigger;
  trigger.state = &s;
  // Channels 0 to 3 are their own waveforms; -1 tells the dialog that a channel has none.
  trigger.waveformOf = [](unsigned c) { return c < 4 ? static_cast<int>(c) : -1; };
  trigger.secondsPerScan = 0.01;
  for (int mode : {kOscilloscopeMode, kTriggeredStorageMode}) {
    trigger.mode = mode;
    g.showDialog([&] { RunTriggerDialog(0, trigger, header, setLevel); });
  }
}

// The strings are registered before the first dialog opens and cleared at the end, because the
// table is shared by the whole process. The gallery saves each picture in its folder under the
// program and template name, and the pixel checks read two of those files back, so they can only
// run after ShowEveryDialog.
TEST(AcquisitionGalleryQt, EveryDialogShowsAsLaidOut) {
  ui::QtHost host;
  RegisterProgramStrings();
  GalleryState state;
  ui::gallery::Gallery gallery(host, "KX361ANT");
  ShowEveryDialog(gallery, state, std::string(KX_SOURCE_DIR) + "/acquisition/resources/" + kLogoFileName);
  for (const auto& f : gallery.findings()) ADD_FAILURE() << f.window << ": " << f.what;
  // Fails when a template is registered but never opened, so a new dialog also needs a call in
  // ShowEveryDialog.
  EXPECT_EQ(gallery.unshown(), std::vector<std::string>{}) << "templates the gallery does not show";

  // The User Palette: in each row the 16 colours of the display, the chosen one framed.
  const QImage palette = QImage(QString::fromStdString(gallery.folder() + "/KX361ANT_PALETTEBOX.png"))
                            .convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(palette.isNull());
  const int chosen[4] = {15, 0, 4, 1};
  for (int row = 0; row < 4; ++row) {
    for (int colour = 0; colour < 16; ++colour) {
      const int y = 30 + 24 * row;
      // In dialog units a cell is 12 wide and 12 high, with 14 from one cell to the next and 24
      // from row to row. Row 1, colour 4 therefore covers x 64 to 76 and y 64 to 76. These numbers
      // repeat the template's layout and must follow it if it moves.
      const ui::RECT r = ui::DialogUnitsToPixels(ui::RECT{8 + 14 * colour, y + 10, 20 + 14 * colour, y + 22});
      const ui::ColorRef want = DisplayColourTable()[static_cast<std::size_t>(colour)];
      // The centre is sampled to stay clear of the frame, and the mask drops the alpha byte so
      // that only the colour is compared.
      const QRgb centre = palette.pixel((r.left + r.right) / 2, (r.top + r.bottom) / 2) & 0xFFFFFF;
      // The colour is put together again with red in the highest byte, the order Qt uses for a
      // pixel.
      EXPECT_EQ(centre, static_cast<QRgb>(ui::GetRValue(want) << 16 | ui::GetGValue(want) << 8 | ui::GetBValue(want)))
          << "row " << row << " colour " << colour;
      // The chosen colour of a row is framed in black, the others are not.
      const QRgb frame = palette.pixel(r.left + 1, (r.top + r.bottom) / 2) & 0xFFFFFF;
      // Comparing the two conditions catches a missing frame on the chosen colour as well as a
      // stray one on any other.
      EXPECT_EQ(frame == 0, colour == chosen[row]) << "row " << row << " colour " << colour;
    }
  }
  // The About box shows the logo shipped with the program, not an empty frame.
  const QImage about(QString::fromStdString(gallery.folder() + "/KX361ANT_ABOUTBOX.png"));
  // The area of the logo in dialog units, converted the same way as the palette cells.
  const ui::RECT logo = ui::DialogUnitsToPixels(ui::RECT{8, 8, 96, 60});
  QSet<QRgb> colours;
  for (int y = logo.top; y < logo.bottom; ++y)
    for (int x = logo.left; x < logo.right; ++x) colours.insert(about.pixel(x, y) & 0xFFFFFF);
  // An empty area would show its background and perhaps a border, two colours or so; a real
  // picture brings at least four.
  EXPECT_GE(colours.size(), 4);
  ui::ClearStrings();
}

}  // namespace
}  // namespace kx::acq
