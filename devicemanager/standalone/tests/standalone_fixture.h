// For the stand-alone setup tests: the device manager's road to a simulated instrument, a
// settings file in the test's folder, a device entry for the instrument and helpers that drive
// the Stand-alone Setup dialog through the scripted host.
#pragma once

#include <string>
#include <vector>

#include "devicemanager/devices/device_queries.h"
#include "devicemanager/logger/tests/support/config_scenarios.h"
#include "devicemanager/standalone/config_form.h"
#include "testing/devicemanager/desk_fixture.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/message_queue.h"

namespace kx::dm::test {

class StandaloneFixture : public DeskFixture {
 protected:
  StandaloneFixture() {
    setup_.settingsFile = folder() + "KX913.ini";
    state_.windowsFolder = folder().substr(0, folder().size() - 1);  // the suite INI file's folder
  }

  // A serial instrument of the model on COM5 and its device entry.
  SerialUnit& serialLogger(int model, const std::string& firmware = "0207") {
    sim::UnitConfig unit;
    unit.modelCode = model;
    unit.firmware = firmware;
    SerialUnit& u = serialUnit(unit);
    entry_ = TMyGlobals{};
    entry_.address = kComPort;
    entry_.modelCode = static_cast<std::int16_t>(model);
    entry_.modelName = "KX-" + std::to_string(model);
    entry_.portType = PORT_SERIAL;
    state_.SelectedAddress = kComPort;
    return u;
  }

  // An Ethernet instrument of the model on a loopback port and its device entry; the client is
  // left disconnected, as the dialogs connect themselves.
  TcpUnit& tcpLogger(int model) {
    sim::UnitConfig unit;
    unit.modelCode = model;
    TcpUnit& u = tcpUnit(unit);
    xport_.Disconnect();
    entry_ = TMyGlobals{};
    entry_.modelCode = static_cast<std::int16_t>(model);
    entry_.modelName = "KX-" + std::to_string(model);
    entry_.portType = PORT_TCP;
    entry_.ipText = "127.0.0.1";
    entry_.tcpPortText = std::to_string(u.port());
    state_.SelectedAddress = 0x7F000001;
    return u;
  }

  // The bytes of the instrument's memory from 0 to `size`.
  template <typename Runner>
  static std::vector<std::uint8_t> memory(Runner& unit, std::size_t size = 0x0800) {
    return unit.with([size](sim::UnitInstrument& i) { return std::vector<std::uint8_t>(i.memory(), i.memory() + size); });
  }

  // Presets the instrument's calibration words and start/stop byte; returns its memory then.
  template <typename Runner>
  std::vector<std::uint8_t> prepare(Runner& unit, const testing::ConfigScenario& s) {
    unit.with([&](sim::UnitInstrument& i) {
      for (int k = 0; k < 4; ++k) {
        i.memory()[0x06A4 + 2 * k] = testing::kGainWords[k] & 0xFF;
        i.memory()[0x06A5 + 2 * k] = testing::kGainWords[k] >> 8;
      }
      i.memory()[0x0617] = s.instrumentStartStop;
      i.memory()[0x060D] = static_cast<std::uint8_t>(s.config.gainRangeSet);
      return 0;
    });
    // The set the dialog opens with, and the input range set the instrument reported before.
    WriteSettingsSection(s.config, kLastConfiguredSet, setup_.settingsFile);
    setup_.config.gainRangeSet = s.config.gainRangeSet;
    return memory(unit);
  }

  // Posts a command of the dialog to it, as a click or a menu choice would.
  void post(ConfigForm& form, int id) {
    host_.queueAction([&form, id] { ui::PostMessage(form.window(), ui::WM_COMMAND, static_cast<ui::WPARAM>(id), 0); });
  }
  // Opens the dialog: its script checks the description it opened with; queued actions follow.
  void expectOpening() {
    host_.scriptDialog(ui::test::Script(
        kConfigFormTemplate, {ui::test::Expect(kDescriptionLabel, "Settings Description: Last Configured")}));
  }

  StandaloneSetup setup_;
  TMyGlobals entry_;
  DeviceTable table_;
  DeviceQueries queries_{*transport_, table_};
};

}  // namespace kx::dm::test
