// TConfigForm, the "Stand-alone Setup" dialog: which inputs a stand-alone logger records and
// how, its rate, memory mode and remote inputs, named settings sets, its clock, and
// "Configure Instrument", which writes all of it into the instrument. Its sub-dialogs (Channel
// Settings, Remote Options, Load and Save Settings) act on it through the operations below.
#pragma once

#include <string>

#include "devicemanager/devices/device_table.h"
#include "devicemanager/globals/desk_state.h"
#include "devicemanager/logger/channel_boxes.h"
#include "devicemanager/standalone/logger_instrument.h"
#include "devicemanager/standalone/standalone_setup.h"
#include "ui/base/win_types.h"

namespace kx::dm {

void RegisterConfigFormTemplate();

class ConfigForm {
 public:
  ConfigForm(StandaloneSetup& setup, DeskState& desk, CommandTransport& transport, DeviceQueries& queries,
             const TMyGlobals& entry);

  // Shows the dialog modally over `owner`.
  void Run(ui::HWND owner);

  StandaloneSetup& setup() { return setup_; }
  KX_913& config() { return setup_.config; }
  DeskState& desk() { return desk_; }
  const TMyGlobals& entry() const { return entry_; }
  int modelCode() const { return entry_.modelCode; }
  LoggerLink link() { return {transport_, queries_, entry_.portType}; }
  CommandTransport& transport() { return transport_; }
  ui::HWND window() const { return dialog_; }

  // The form's operations.
  void ShowModeChoices();
  void ShowChannelBoxes();
  void ApplyChannelBoxes();
  void ShowSampleRate(double desired);  // fits and shows the rate, enables rate and configure
  void ShowRateLabels(double throughput);
  void ShowStatus();                    // "Channels: .. SR_Divider: .."
  void ShowCount();                     // the channel count alone, as at the opening
  void ShowDescription();
  void ApplyRemoteAvailability(const RemoteAvailability& state);
  void FillFromConfiguration();         // mode choices, boxes, rate (initialised flag around it)
  // Reads a settings set into the configuration (the KX-918 message and conversion errors shown).
  bool ReadSet(const std::string& name);
  // A set chosen in Load Settings: read, shown, the remote rule applied.
  void LoadSet(const std::string& name);
  // Writes the configuration as set `name`; false (and the user told) when the file could not
  // take it.
  bool SaveSet(const std::string& name);

 private:
  ui::INT_PTR procedure(ui::HWND dialog, ui::UINT msg, ui::WPARAM wParam, ui::LPARAM lParam);
  void activate();
  void command(int id, int code);
  void readBoxes();
  void writeBoxes();
  void boxesChanged();
  void subclassChannelBoxes();
  void channelBoxReleased(int index);
  void runHandler(void (ConfigForm::*handler)());
  void message(const std::string& text, const std::string& caption, ui::UINT type = 0);

  // config_run.cpp
  void changeSampleRate();
  void selectSampleRate();
  void configureInstrument();
  void setInstrumentClock();
  bool scanStateAllowsAccess(const std::string& caption);
  void warnOnce(const std::string& text);

  // service_controls.cpp
  void readFram();
  void writeFram();
  void sendServiceCommand();
  void openCom();

  StandaloneSetup& setup_;
  DeskState& desk_;
  CommandTransport& transport_;
  DeviceQueries& queries_;
  const TMyGlobals& entry_;
  ui::HWND dialog_ = 0;
  ChannelBoxes boxes_;
  int pressedBox_ = -1;
};

}  // namespace kx::dm
