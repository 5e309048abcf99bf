// The playback program's dialog gallery under the Qt host (offscreen): the program's window on a
// recording, and every dialog template of the playback program and its card edition shown over
// it, saved as a PNG (kept where KX_KEEP_PICTURES names a folder) and checked: no cut text, no
// control cut by the window's edge, no blank owner-drawn control, no controls over each other.
// The dialogs a command or a dialog routine opens are shown by it, with their own procedure and
// the texts it fills in; the templates no routine here can open alone (a progress box, a comment
// asked during a print job, the extra controls of the file dialogs) are shown as laid out, with a
// procedure that only ends them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/palette_dialog/palette_dialog.h"
#include "platform/folders.h"
#include "playback/card/card_dialogs.h"
#include "playback/export/export_dialogs.h"
#include "playback/export/file_name_dialog.h"
#include "playback/measure/go_time_dialog.h"
#include "playback/measure/range_dialog.h"
#include "playback/window/help/about_dialog.h"
#include "playback/window/calibration/calibration_dialogs.h"
#include "common/password_prompt/password_prompt.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/commands.h"
#include "playback/window/calibration/eu_settings_dialog.h"
#include "playback/window/program/view_calls.h"
#include "playback/window/file/print_commands.h"
#include "playback/window/file/save_prompts.h"
#include "playback/window/scaling/setting_dialogs.h"
#include "playback/window/spectrum/spectrum_dialogs.h"
#include "playback/window/tests/support/window_rig.h"
#include "ui/qt/qt_host.h"
#include "ui/qt/testing/dialog_gallery.h"
#include "ui/window/dialog.h"
#include "ui/window/message_queue.h"
#include "ui/window/window.h"

namespace kx::pb::test {
namespace {

// The rig's window under the Qt host instead of the scripted one.
class PlaybackGalleryQt : public WindowRig {
 protected:
  void SetUp() override {
    WindowRig::SetUp();
    ui::SetHost(&qt);
  }
  ui::QtHost qt;
};

// A template as it is laid out: shown modally, or (a template of a child dialog) inside a
// window of its own size.
void ShowLaidOut(ui::gallery::Gallery& gallery, ui::HWND owner, const std::string& name) {
  const ui::DialogTemplate* t = ui::FindDialogTemplate(name);
  ASSERT_NE(t, nullptr) << name;
  const auto endsOnly = [](ui::HWND, ui::UINT msg, ui::WPARAM, ui::LPARAM) -> ui::INT_PTR {
    return msg == ui::WM_INITDIALOG ? ui::TRUE : ui::FALSE;
  };
  if (!(t->style & ui::WS_CHILD)) {
    gallery.showDialog([&] { ui::DialogBox(name, owner, endsOnly); });
    return;
  }
  const ui::RECT size = ui::DialogUnitsToPixels(t->rect);
  const ui::HWND frame = ui::CreateWindow("Static", "", ui::WS_POPUP | ui::WS_VISIBLE, 0, 0, size.right - size.left,
                                          size.bottom - size.top, owner, 0);
  const ui::HWND child = ui::CreateChildDialog(*t, frame, endsOnly, 0);
  ASSERT_NE(child, 0u) << name;
  gallery.showWindow(child, name);
  ui::DestroyWindow(frame);
}

TEST_F(PlaybackGalleryQt, EveryDialogShowsAsLaidOut) {
  ui::gallery::Gallery gallery(qt, "KIVREL32");
  WriteParameterFile();
  // Event marks for the Event Markers list (one with a comment), annotations for its strips.
  Fixture f = StepFixture(400, 4000);
  f.annotations = {"Furnace inlet", "Furnace outlet"};
  // A comment reference counts from the start of the annotation block: the pool follows the two
  // annotations and their NULs.
  const auto poolStart = static_cast<std::uint32_t>(f.annotations[0].size() + f.annotations[1].size() + 2);
  f.entries = {100, 10, static_cast<std::int32_t>(0x80000000u + poolStart), -200};
  f.pool = std::string("Door opened", 12);
  WriteFixture("RAMP.KVR", f);
  // With the stand-in analog-output library, for DAC Playback.
  ASSERT_NE(Start({"-D" + plat::ProgramFolder() + "KX853DAC.DLL", "RAMP.KVR"}), 0u);
  PlaybackProgram& program = p();
  const ui::HWND w = window;
  // Statistics between the data cursor and the time marker.
  GoToSyncPosition(program, w, 300);
  DoMenuCommand(program, w, kCmdTimeMarker);
  ASSERT_TRUE(program.timeMarkerOn);
  GoToSyncPosition(program, w, 100);
  program.selectedSlot = 1;

  // Through the program's commands.
  for (ui::UINT command : {303u, 304u, 320u, 501u, 513u, 210u, 319u, 407u, 408u})
    gallery.showDialog([&] { DoMenuCommand(program, w, command); });
  // Through the dialog routines.
  gallery.showDialog([&] { RunAboutDialog(w); });
  gallery.showDialog([&] { RunPrintOptionsDialog(program, w); });
  gallery.showDialog([&] { RunTwoPointDialog(program, w, 0, false, 100); });
  gallery.showDialog([&] { RunTwoPointDialog(program, w, 0, true, 100); });
  gallery.showDialog([&] { RunFixedDialog(program, w, 0); });
  // With both calibrator points taken, each two-point dialog shows the other point too.
  if (program.calibration.points.empty()) program.calibration.points.resize(1);
  program.calibration.points[0].lowCount = 0;
  program.calibration.points[0].highCount = 4096;
  program.calibration.points[0].highValue = 2.5;
  gallery.showDialog([&] { RunTwoPointDialog(program, w, 0, false, 100); });
  gallery.showDialog([&] { RunTwoPointDialog(program, w, 0, true, 100); });
  gallery.showDialog([&] { AskToSaveChanges(program, w, SavePrompt::switchFile, 0); });
  gallery.showDialog([&] { AskToSaveChanges(program, w, SavePrompt::exit, 0); });
  std::string comment = "Furnace run";
  gallery.showDialog([&] { ShowCommentDialog(w, comment, 80, "Comment", "Comment:"); });
  gallery.showDialog([&] { ShowDadispCommentDialog(program, w, comment); });
  FftSizeAnswer fft;
  gallery.showDialog([&] { RunFftSizeDialog(program, w, fft); });
  int compression = 1, zoom = 1, smoothing = 0, type = 0;
  gallery.showDialog([&] { RunFrequencyCompressDialog(program, w, compression, zoom); });
  gallery.showDialog([&] { RunAveragePowerDialog(program, w, smoothing); });
  gallery.showDialog([&] { RunFrequencyTypeDialog(w, type); });
  CompressionChoice choice;
  gallery.showDialog([&] { CompressionDialog(w, choice, CompressionLimits{400, -10}, 0.1, "sec"); });
  int format = 2;
  gallery.showDialog([&] { ScreenFormatDialog(w, 2, false, format); });
  std::uint8_t bits = 0x03;
  gallery.showDialog([&] { DigitalInversionDialog(w, 9, bits); });
  int spacing = 5;
  gallery.showDialog([&] { GridSpacingDialog(w, spacing); });
  PaletteTable palettes{};
  PaletteDialogState palette;
  palette.table = &palettes;
  palette.number = 3;
  palette.chosen = PaletteChoice{15, 0, 4, 1};
  gallery.showDialog([&] { RunUserPaletteDialog(w, palette); });

  RegisterExportDialogs();
  ExportJob job;
  job.eventMarksShown = true;
  const std::string rate = "Sample rate = 10 Hz";
  const CursorTimeText cursorTime = [] { return std::string("09-13-20 12:26:50"); };
  gallery.showDialog([&] { AsystDialog(w, job, rate, cursorTime); });
  SpreadsheetMemory sheet;
  gallery.showDialog([&] { SpreadsheetDialog(w, job, rate, 2, sheet, cursorTime); });
  gallery.showDialog([&] { AskStoredPassword(StoredPassword::fromEntry("SECRET"), w); });
  // The modeless windows: the Engineering Unit Settings and the card edition's search box.
  OpenEuSettingsDialog(program, w, 0);
  ASSERT_NE(program.engineeringDialog, 0u);
  gallery.showWindow(program.engineeringDialog, "EUCALBOX");
  gallery.showDialog([&] {
    ui::SendMessage(program.engineeringDialog, ui::WM_COMMAND, ui::MAKEWPARAM(kEuSetOffset, ui::BN_CLICKED),
                    static_cast<ui::LPARAM>(ui::GetDlgItem(program.engineeringDialog, kEuSetOffset)));
  });
  ui::DestroyWindow(program.engineeringDialog);
  card::RegisterCardDialogs();
  {
    card::SearchingBox searching(w);
    ASSERT_NE(searching.window(), 0u);
    gallery.showWindow(searching.window(), "SEARCHINGBOX");
  }
  // The rest as laid out.
  RegisterFileDialogResources();
  RegisterGoTimeDialog();
  RegisterRangeDialog();
  for (const std::string& name : ui::RegisteredDialogTemplateNames())
    if (!gallery.shown().count(name)) ShowLaidOut(gallery, w, name);

  for (const auto& finding : gallery.findings()) ADD_FAILURE() << finding.window << ": " << finding.what;
  EXPECT_EQ(gallery.unshown(), std::vector<std::string>{});
  // Every template of the two programs is in the gallery.
  for (const char* name : {"ABOUTBOX", "ASYSTBOX", "AVGPWRBOX", "COMMENTBOX", "COMPRESSBOX", "DACOUTBOX", "DADISPBOX",
                           "DIGINVBOX", "EUCALBOX", "EVENTBOX", "EXITSVBOX", "FFTSIZEBOX", "FIXEDCALBOX", "FORMATBOX",
                           "FRQCMPBOX", "FRQTYPBOX", "GORANGEBOX", "GOTIMEBOX", "GRIDSPACINGBOX",
                           "HIGHCALBOX", "LOTUSBOX", "LOWCALBOX", "OFFSETBOX", "PALETTEBOX", "PASSWORDBOX", "PRINTBOX",
                           "PRINTING", "SCLDIVBOX", "SCLLIMBOX", "SEARCHINGBOX", "SETTINGSBOX", "STATSBOX",
                           "SWFILEBOX", "USERANNOBOX"})
    EXPECT_TRUE(gallery.shown().count(name)) << name;
}

}  // namespace
}  // namespace kx::pb::test
