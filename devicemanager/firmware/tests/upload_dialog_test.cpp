// The firmware upload dialog against a simulated instrument's loader: every line of a generated
// file but the marker arrives once and in order; a corrupted file, one named for the other
// connection, or a pipe, sends nothing; a line the loader does not acknowledge stops the upload,
// and nothing else does.
#include "devicemanager/firmware/upload_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <memory>

#include "devicemanager/firmware/tests/support/generated_hex.h"
#include "testing/devicemanager/desk_fixture.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/controls.h"
#include "ui/window/input_state.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"

namespace kx::dm {
namespace {

using ui::test::Click;
using ui::test::Expect;
using ui::test::Script;
using ui::test::Type;

class FirmwareUploadTest : public test::DeskFixture {
 protected:
  std::string hexFile(const std::string& name, const std::vector<std::string>& lines) {
    const std::string path = folder() + name;
    std::ofstream(path, std::ios::binary) << test::JoinedLines(lines);
    return path;
  }
  TMyGlobals serialEntry() {
    TMyGlobals e;
    e.portType = PORT_SERIAL;
    e.addressText = std::to_string(test::kComPort);
    return e;
  }
  // The entry of an Ethernet instrument on the unit's loopback port, the client left disconnected
  // (the dialog connects itself).
  TMyGlobals tcpEntry(test::TcpUnit& unit) {
    xport_.Disconnect();
    TMyGlobals e;
    e.portType = PORT_TCP;
    e.addressText = std::to_string(0x7F000001);
    e.tcpPortText = std::to_string(unit.port());
    return e;
  }
  void upload(const TMyGlobals& entry, const std::string& path) {
    host_.scriptDialog(Script(kUploadTemplate, {Type(kUploadFileName, path), Click(kUploadNow)}));
    ShowFirmwareUpload(0, *transport_, entry);
  }
  std::string box() const { return host_.boxes().empty() ? "" : host_.boxes().back().request.text; }
  template <typename Unit>
  static std::vector<std::string> loaderLines(Unit& unit) {
    return unit.with([](sim::UnitInstrument& i) { return i.loaderLines(); });
  }
};

TEST_F(FirmwareUploadTest, EveryLineButTheMarkerArrivesOnceInOrder) {
  test::SerialUnit& unit = serialUnit();
  const std::vector<std::string> lines = test::GeneratedHexLines(30);
  transport_->OpenSerialIfClosed(test::kComPort);
  std::string cursorAtEnd;  // the upload runs under the hourglass, up to its closing steps
  host_.answerBoxWith([&](const ui::MessageBoxRequest&) {
    cursorAtEnd = ui::CursorName(ui::GetCursor());
    return 0;
  });
  upload(serialEntry(), hexFile("LOGGERU.hex", lines));
  EXPECT_EQ(loaderLines(unit), std::vector<std::string>(lines.begin() + 1, lines.end()));
  EXPECT_EQ(box().rfind("New firmware loaded successfully in 0:", 0), 0u) << box();
  EXPECT_EQ(cursorAtEnd, "wait");
  EXPECT_NE(ui::CursorName(ui::GetCursor()), "wait");
  EXPECT_FALSE(unit.with([](sim::UnitInstrument& i) { return i.inLoader(); }));
  EXPECT_EQ(host_.dialogs().back().final.at(kUploadProgress).text, "32  100.0% complete");
}

TEST_F(FirmwareUploadTest, OverTcpTheDialogConnectsAndDisconnects) {
  test::TcpUnit& unit = tcpUnit();
  const TMyGlobals e = tcpEntry(unit);
  const std::vector<std::string> lines = test::GeneratedHexLines(5);
  upload(e, hexFile("LOGGERE.hex", lines));
  EXPECT_EQ(loaderLines(unit), std::vector<std::string>(lines.begin() + 1, lines.end()));
  EXPECT_FALSE(xport_.Connected());
}

TEST_F(FirmwareUploadTest, FilesRefusedBeforeAnythingIsSent) {
  struct Case { const char* what; const char* name; std::function<void(std::vector<std::string>&)> change;
                std::string box; bool pipe = false; };
  const std::vector<Case> cases = {
      {"corrupted checksum", "LOGGERU.hex", [](auto& l) { l[3].back() = l[3].back() == '0' ? '1' : '0'; },
       "is not a valid HEX file: line 4, checksum error."},
      {"no marker", "LOGGERU.hex", [](auto& l) { l.erase(l.begin()); }, "is not a valid HEX file."},
      {"cut short", "LOGGERU.hex", [](auto& l) { l.resize(4); }, "is not a valid HEX file: no end-of-file record."},
      {"cut inside a line", "LOGGERU.hex", [](auto& l) { l.resize(4); l[3].resize(20); },
       "is not a valid HEX file: line 4, wrong length."},
      {"no data", "LOGGERU.hex", [](auto& l) { l.erase(l.begin() + 2, l.end() - 1); },
       "is not a valid HEX file: no data records."},
      {"named for Ethernet", "LOGGERE.hex", [](auto&) {}, "is not a valid HEX file for this device."},
      // Refused at once, not waited on for a writer.
      {"a pipe", "LOGGERP.hex", [](auto&) {}, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::SerialUnit& unit = serialUnit();
    std::vector<std::string> lines = test::GeneratedHexLines(5);
    c.change(lines);
    const std::string path = c.pipe ? folder() + c.name : hexFile(c.name, lines);
    if (c.pipe) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }
    transport_->OpenSerialIfClosed(test::kComPort);
    upload(serialEntry(), path);
    EXPECT_EQ(box(), c.pipe ? "Unable to open " + path : path + " " + c.box);
    EXPECT_TRUE(transcript(unit).empty());  // not even the loader start
  }
}

TEST_F(FirmwareUploadTest, UnacknowledgedLineStopsTheUpload) {
  test::SerialUnit& unit = serialUnit();
  unit.with([](sim::UnitInstrument& i) {
    i.faults().add({.kind = sim::FaultKind::LoaderNoAck, .letter = ':', .times = 1, .skip = 3});
  });
  const std::vector<std::string> lines = test::GeneratedHexLines(10);
  transport_->OpenSerialIfClosed(test::kComPort);
  upload(serialEntry(), hexFile("LOGGERUS.hex", lines));
  EXPECT_EQ(loaderLines(unit), std::vector<std::string>(lines.begin() + 1, lines.begin() + 5));
  EXPECT_EQ(box(), "The instrument did not acknowledge line 4 of the firmware file.  The upload was stopped.");
}

// A connection that ends part-way stops the upload with the line it was lost at: the lines after
// it are not sent, and the upload is not called loaded.
TEST_F(FirmwareUploadTest, AConnectionLostPartWayIsReported) {
  test::TcpUnit& unit = tcpUnit();
  const TMyGlobals e = tcpEntry(unit);
  const std::vector<std::string> lines = test::GeneratedHexLines(40);
  const std::string path = hexFile("LOGGERE.hex", lines);
  // The instrument drops the connection once the fifth line was acknowledged (its progress shown).
  host_.scriptDialog(Script(kUploadTemplate, {Type(kUploadFileName, path)}));
  host_.queueAction([&] {
    const ui::HWND d = host_.dialogs().back().hwnd;
    const ui::HWND progress = ui::GetDlgItem(d, kUploadProgress);
    auto previous = std::make_shared<ui::WNDPROC>();
    *previous = ui::SubclassWindow(progress, [&unit, previous](ui::HWND w, ui::UINT msg, ui::WPARAM wp, ui::LPARAM lp) {
      if (msg == ui::WM_SETTEXT && std::string(reinterpret_cast<const char*>(lp)).rfind("5  ", 0) == 0)
        unit.resetConnection();
      return ui::CallWindowProc(*previous, w, msg, wp, lp);
    });
    ui::UserClick(ui::GetDlgItem(d, kUploadNow));
  });
  ShowFirmwareUpload(0, *transport_, e);
  const std::size_t received = loaderLines(unit).size();
  EXPECT_LT(received, lines.size() - 1) << "the lines after the loss are not sent";
  const std::string prefix = "The connection to the instrument was lost at line ";
  ASSERT_EQ(box().rfind(prefix, 0), 0u) << box();
  const int lost = std::stoi(box().substr(prefix.size()));
  EXPECT_GT(lost, 5);
  EXPECT_LE(static_cast<std::size_t>(lost), received + 1);
  EXPECT_FALSE(xport_.Connected());
}

// Once Upload Now was clicked the upload cannot be left: Cancel, Browse and Upload Now are off up
// to its end, a click on Cancel and the dialog's cancel command (Escape) while lines go change
// nothing, and every line arrives.
TEST_F(FirmwareUploadTest, AnUploadThatRunsCannotBeCancelled) {
  test::SerialUnit& unit = serialUnit();
  const std::vector<std::string> lines = test::GeneratedHexLines(12);
  const std::string path = hexFile("LOGGERU.hex", lines);
  transport_->OpenSerialIfClosed(test::kComPort);
  std::map<int, bool> enabledAtTheEnd;
  host_.answerBoxWith([&](const ui::MessageBoxRequest& box) {
    for (int id : {int{kUploadBrowse}, int{kUploadNow}, int{ui::IDCANCEL}})
      enabledAtTheEnd[id] = ui::IsWindowEnabled(ui::GetDlgItem(box.owner, id));
    return 0;
  });
  host_.scriptDialog(Script(kUploadTemplate, {Type(kUploadFileName, path)}));
  host_.queueAction([this] {
    const ui::HWND d = host_.dialogs().back().hwnd;
    // Waiting in the queue when the first line goes: a person's click on Cancel, then Escape.
    ui::PostMessage(ui::GetDlgItem(d, ui::IDCANCEL), ui::BM_CLICK, 0, 0);
    ui::PostMessage(d, ui::WM_COMMAND, ui::IDCANCEL, 0);
    ui::UserClick(ui::GetDlgItem(d, kUploadNow));
  });
  ShowFirmwareUpload(0, *transport_, serialEntry());
  EXPECT_EQ(loaderLines(unit), std::vector<std::string>(lines.begin() + 1, lines.end()));
  EXPECT_EQ(box().rfind("New firmware loaded successfully in 0:", 0), 0u) << box();
  EXPECT_EQ(enabledAtTheEnd, (std::map<int, bool>{{kUploadBrowse, false}, {kUploadNow, false}, {ui::IDCANCEL, false}}));
}

TEST_F(FirmwareUploadTest, ConnectionThatFailsLeavesTheDialogUsable) {
  state_.TimeoutMs = 500;
  TMyGlobals e;
  e.portType = PORT_TCP;
  e.addressText = std::to_string(0x7F000001);
  e.tcpPortText = "1";
  host_.scriptDialog(Script(kUploadTemplate, {Type(kUploadFileName, hexFile("LOGGERE.hex", test::GeneratedHexLines(1))),
                                              Click(kUploadNow), Expect(kUploadNow, "Upload Now"), "Cancel"}));
  ShowFirmwareUpload(0, *transport_, e);
  ASSERT_EQ(host_.boxes().size(), 1u);
  EXPECT_TRUE(host_.dialogs().back().final.at(kUploadNow).enabled);
  EXPECT_TRUE(host_.dialogs().back().final.at(kUploadBrowse).enabled);
}

TEST_F(FirmwareUploadTest, ShortFileNameIsRefused) {
  host_.scriptDialog(Script(kUploadTemplate, {Type(kUploadFileName, "a.he"), Click(kUploadNow), "Cancel"}));
  ShowFirmwareUpload(0, *transport_, serialEntry());
  ASSERT_EQ(host_.boxes().size(), 1u);
  EXPECT_EQ(box(), "Please select a valid hex file.");
}

}  // namespace
}  // namespace kx::dm
