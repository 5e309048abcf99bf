// The Stand-alone Setup dialog: opening, channel boxes, memory choices, rate display, settings
// sets and the dispatch of its buttons and menu commands.
#include "devicemanager/standalone/config_form.h"

#include "devicemanager/globals/number_text.h"
#include "devicemanager/logger/sample_rate.h"
#include "devicemanager/standalone/setup_dialogs.h"
#include "devicemanager/standalone/small_dialogs.h"
#include "platform/ini_file.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/help.h"
#include "ui/window/menu.h"
#include "ui/window/message_box.h"
#include "ui/window/system_metrics.h"
#include "ui/window/process_messages.h"

namespace kx::dm {

using namespace ui;

namespace {

// Runs the modal setup window and keeps three things in step: the controls, boxes_ as a copy of
// them, and the configuration in setup_. Opening connects a non-serial entry, reads the last
// configured set, fills the controls and then reads the instrument's revision. A click on a
// channel box or mode list passes through readBoxes, a rule applied to boxes_, writeBoxes and
// boxesChanged, which carries the result into the configuration and refits the rate.
// setup_.initialised shuts that last step off while controls are being filled. Commands started by
// runHandler and right clicks on channel boxes go through the transport's gate.
constexpr char kDeviceError[] = "Error communicating with Device.";

}  // namespace

// All five arguments are kept as references, so they must outlive the form. There is no window
// until Run.
ConfigForm::ConfigForm(StandaloneSetup& setup, DeskState& desk, CommandTransport& transport, DeviceQueries& queries,
                       const TMyGlobals& entry)
    : setup_(setup), desk_(desk), transport_(transport), queries_(queries), entry_(entry) {}

void ConfigForm::Run(HWND owner) {
  RegisterConfigFormTemplate();
  DialogBox(kConfigFormTemplate, owner,
            [this](HWND d, UINT msg, WPARAM wParam, LPARAM lParam) { return procedure(d, msg, wParam, lParam); });
  // DialogBox returns only once the window is closed, so the handle is dropped here and window()
  // does not hand out a dead one.
  dialog_ = 0;
}

INT_PTR ConfigForm::procedure(HWND d, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      // Stored first, because subclassChannelBoxes and activate reach the controls through
      // dialog_.
      dialog_ = d;
      SetMenu(d, LoadMenu(kConfigFormTemplate));
      {
        // The menu bar's line is added above the client area, which keeps the template's size.
        RECT outer{};
        GetWindowRect(d, &outer);
        SetWindowPos(d, 0, 0, 0, outer.width(), outer.height() + GetSystemMetrics(SM_CYMENU),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      // The order of the two strings matters: "SE" becomes index 0 and "DIF" index 1, and
      // readBoxes and writeBoxes translate by these indexes. The lists must be filled before
      // activate selects an entry in them.
      for (int k = 0; k < kPairs; ++k)
        for (const char* mode : {"SE", "DIF"})
          SendDlgItemMessage(d, kModeBox + k, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(mode));
      subclassChannelBoxes();
      activate();
      return TRUE;
    case WM_COMMAND:
      command(LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_SYSCOMMAND:
      return FormSystemCommand(d, wParam, desk_.mainWindow) ? TRUE : FALSE;
    case WM_DESTROY:
      // Undoes the Connect made in activate, however the dialog was closed. A serial entry opened
      // no TCP connection here.
      if (entry_.portType != PORT_SERIAL) transport_.xport().Disconnect();
      return FALSE;
    default:
      return FALSE;
  }
}

void ConfigForm::activate() {
  // setup_ outlives the dialog, so a mark from an earlier opening is cleared before ReadSet hands
  // the flag to ReadSettingsSection.
  setup_.incompatible = false;
  if (entry_.portType == PORT_SERIAL) {
    setup_.config.commPort = static_cast<std::int16_t>(entry_.address);
  } else {
    TcpClient& xport = transport_.xport();
    xport.Host = entry_.ipText;
    // Port text that is not a number gives port 0 instead of an exception.
    xport.Port = static_cast<std::uint16_t>(ParseInteger(entry_.tcpPortText).value_or(0));
    xport.BoundIP = entry_.localAddress;
    xport.Connect(desk_.TimeoutMs);
  }

  setup_.currentSetName = kLastConfiguredSet;
  ShowDescription();
  ReadSet(setup_.currentSetName);
  FillFromConfiguration();
  KX_913& config = setup_.config;
  setup_.desiredRate = config.sampleRate;
  // Computed from the stored rate after ReadSet has filled the configuration; the entry's
  // high-rate flag takes part in the result.
  config.burstCounter = static_cast<std::int16_t>(ComputeBurstCounter(config, config.sampleRate, entry_.highRate != 0));
  ShowSampleRate(config.sampleRate);

  // The settings are already on screen at this point. A silent or failed read leaves the dialog
  // open with them, but skips the remote rule and the enabling by model below; only the failed
  // case tells the user.
  switch (ReadRevisionA2(link(), config)) {
    case RevisionRead::silent:
      return;
    case RevisionRead::failed:
      message(kDeviceError, "");
      return;
    case RevisionRead::read:
      break;
  }
  // The rule runs first and the options are copied from the configuration afterwards, so they
  // include whatever the rule changes in it. LoadSet keeps the same order.
  ApplyRemoteAvailability(ApplyFirmwareRemoteRule(config));
  setup_.remoteOptions = RemoteOptionsOf(config);

  // For kModel918 the mode lists and the minus inputs are disabled together with their group
  // boxes; the plus inputs stay usable.
  const bool pairs = modelCode() != kModel918;
  EnableWindow(GetDlgItem(dialog_, kModeGroup), pairs);
  EnableWindow(GetDlgItem(dialog_, kMinusGroup), pairs);
  for (int k = 0; k < kPairs; ++k) {
    EnableWindow(GetDlgItem(dialog_, kModeBox + k), pairs);
    EnableWindow(GetDlgItem(dialog_, kMinusBox + k), pairs);
  }
}

// With initialised false, boxesChanged returns at once, so half-filled controls cannot be written
// back over the configuration they are being filled from. The rate is left to the caller, which
// shows it afterwards.
void ConfigForm::FillFromConfiguration() {
  setup_.initialised = false;
  ShowModeChoices();
  ShowChannelBoxes();
  setup_.initialised = true;
  // Must precede ShowStatus, which builds its text from the configuration the count has just
  // updated.
  CountEnabledChannels(setup_.config, modelCode());
  ShowStatus();
}

// Receives buttons, lists and menu items alike, since all of them arrive as WM_COMMAND. The three
// control rows use consecutive ids, so the distance from the base is the pair index: kPlusBox + 3
// is pair 3, captioned 4. An auto check box has already toggled when its message comes, so
// readBoxes picks up the new state before the rule adjusts it.
void ConfigForm::command(int id, int code) {
  if (id >= kPlusBox && id < kPlusBox + kPairs) {
    readBoxes();
    ClickChannelBox(boxes_, id - kPlusBox, false);
    writeBoxes();
    boxesChanged();
    return;
  }
  if (id >= kMinusBox && id < kMinusBox + kPairs) {
    readBoxes();
    ClickChannelBox(boxes_, id - kMinusBox, true);
    writeBoxes();
    boxesChanged();
    return;
  }
  if (id >= kModeBox && id < kModeBox + kPairs) {
    // A combo box also reports opening, closing and focus changes; only a new selection may alter
    // the boxes.
    if (code != CBN_SELCHANGE) return;
    readBoxes();
    ApplyModeChoice(boxes_, id - kModeBox, setup_.config);
    writeBoxes();
    boxesChanged();
    return;
  }
  KX_913& config = setup_.config;
  // Sets or clears one bit and leaves the others: with flags 5 and bit 4, off gives 1 and on gives
  // 5 again. The cast is needed because the operators widen to int.
  auto setFlag = [&](std::uint16_t bit, bool on) {
    config.startStopFlags = static_cast<std::uint16_t>(on ? config.startStopFlags | bit : config.startStopFlags & ~bit);
  };
  switch (id) {
    // The two radio buttons share one bit: circular memory is the bit cleared, closing at the end
    // is the bit set.
    case kCircular: setFlag(kCloseAtEndOfCard, false); break;
    case kCloseAtEnd: setFlag(kCloseAtEndOfCard, true); break;
    case kNewFileOnPowerLoss: setFlag(kNewFileAfterPowerLoss, IsDlgButtonChecked(dialog_, id) == BST_CHECKED); break;
    case kMultipleFilesBox: setFlag(kMultipleFiles, IsDlgButtonChecked(dialog_, id) == BST_CHECKED); break;
    case kChangeRate: runHandler(&ConfigForm::changeSampleRate); break;
    case kRemoteOptions: RunRemoteOptions(*this); break;
    case kSetClock: runHandler(&ConfigForm::setInstrumentClock); break;
    case kConfigure: runHandler(&ConfigForm::configureInstrument); break;
    case IDCANCEL: EndDialog(dialog_, IDCANCEL); break;
    case kLoadSettings:
      RunLoadSettings(*this);
      ShowDescription();
      CountEnabledChannels(config, modelCode());
      break;
    // The result can be ignored because SaveSet has already told the user of a failure.
    case kSaveSettings: SaveSet(setup_.currentSetName); break;
    case kSaveSettingsAs: RunSaveSettings(*this); break;
    case kAccessHelp: WinHelp(dialog_, setup_.helpFile, HELP_CONTENTS, 0); break;
    case kReadFram: runHandler(&ConfigForm::readFram); break;
    case kWriteFram: runHandler(&ConfigForm::writeFram); break;
    case kSendCommand: runHandler(&ConfigForm::sendServiceCommand); break;
    case kClearList: SendDlgItemMessage(dialog_, kServiceList, LB_RESETCONTENT, 0, 0); break;
    case kOpenCom: openCom(); break;
    case kConfigureDigital:
      for (int k = 0; k < kPairs; ++k) SetDlgItemText(dialog_, kPlusBox + k, std::to_string(k + 1));
      break;
    default: break;  // "Close COM", "Button10": nothing
  }
}

// The member pointer lets one function pass different handlers to the gate. The lambda copies the
// pointer and this, so the form must exist while the gate runs it.
void ConfigForm::runHandler(void (ConfigForm::*handler)()) {
  transport_.gate().Run([this, handler] { (this->*handler)(); });
}

void ConfigForm::message(const std::string& text, const std::string& caption, UINT type) {
  MessageBox(dialog_, text, caption, type);
}

// Captions are not read back; boxes_ keeps those last set by a rule. A mode list without a
// selection answers -1 and therefore counts as SE.
void ConfigForm::readBoxes() {
  for (int k = 0; k < kPairs; ++k) {
    boxes_.plus[k] = IsDlgButtonChecked(dialog_, kPlusBox + k) == BST_CHECKED;
    boxes_.minus[k] = IsDlgButtonChecked(dialog_, kMinusBox + k) == BST_CHECKED;
    boxes_.dif[k] = SendDlgItemMessage(dialog_, kModeBox + k, CB_GETCURSEL, 0, 0) == 1;
  }
  boxes_.closeAtEnd = IsDlgButtonChecked(dialog_, kCloseAtEnd) == BST_CHECKED;
  boxes_.newFileOnPowerLoss = IsDlgButtonChecked(dialog_, kNewFileOnPowerLoss) == BST_CHECKED;
  boxes_.multipleFiles = IsDlgButtonChecked(dialog_, kMultipleFilesBox) == BST_CHECKED;
}

void ConfigForm::writeBoxes() {
  auto check = [&](int id, bool on) { CheckDlgButton(dialog_, id, on ? BST_CHECKED : BST_UNCHECKED); };
  for (int k = 0; k < kPairs; ++k) {
    check(kPlusBox + k, boxes_.plus[k]);
    check(kMinusBox + k, boxes_.minus[k]);
    SendDlgItemMessage(dialog_, kModeBox + k, CB_SETCURSEL, boxes_.dif[k] ? 1 : 0, 0);
    SetDlgItemText(dialog_, kPlusBox + k, boxes_.plusCaption[k]);
    SetDlgItemText(dialog_, kMinusBox + k, boxes_.minusCaption[k]);
  }
  // CheckRadioButton clears the other buttons in the id range it is given, so no unrelated control
  // may have an id between kCircular and kCloseAtEnd.
  CheckRadioButton(dialog_, kCircular, kCloseAtEnd, boxes_.closeAtEnd ? kCloseAtEnd : kCircular);
  check(kNewFileOnPowerLoss, boxes_.newFileOnPowerLoss);
  check(kMultipleFilesBox, boxes_.multipleFiles);
}

// Each step uses the one before: the boxes go into the configuration, the channels are counted
// there, the rate is fitted to it and the status text is taken from it.
void ConfigForm::boxesChanged() {
  if (!setup_.initialised) return;
  setup_.changed = true;
  ApplyChannelBoxes();
  CountEnabledChannels(setup_.config, modelCode());
  // Fits from the rate the user asked for, not from the last fitted one, so rounding does not
  // build up as channels are switched on and off.
  ShowSampleRate(setup_.desiredRate);
  ShowStatus();
}

void ConfigForm::ShowModeChoices() {
  // The controls are read first so that anything the rule leaves alone in boxes_ is written back
  // as it stands on screen, not as an older copy.
  readBoxes();
  // The dm:: prefix is required: the member of the same name hides the free function.
  dm::ShowModeChoices(setup_.config, boxes_);
  writeBoxes();
}

void ConfigForm::ShowChannelBoxes() {
  readBoxes();
  dm::ShowChannelBoxes(setup_.config, modelCode(), boxes_);
  writeBoxes();
}

void ConfigForm::ApplyChannelBoxes() {
  readBoxes();
  dm::ApplyChannelBoxes(boxes_, setup_.config);
}

// FitSampleRate leaves the achievable rate in the configuration, and that is what the labels show.
// setup_.desiredRate is not changed here, so the user's wish survives the fitting.
void ConfigForm::ShowSampleRate(double desired) {
  FitSampleRate(setup_.config, desired);
  ShowRateLabels(setup_.config.sampleRate);
  EnableWindow(GetDlgItem(dialog_, kChangeRate), TRUE);
  EnableWindow(GetDlgItem(dialog_, kConfigure), TRUE);
}

void ConfigForm::ShowRateLabels(double throughput) {
  SetDlgItemText(dialog_, kThroughputLabel, RateText(throughput));
  SetDlgItemText(dialog_, kPerChannelLabel, RateText(PerChannelRate(setup_.config)));
}

void ConfigForm::ShowStatus() { SetDlgItemText(dialog_, kStatusLabel, ChannelStatusText(setup_.config)); }

void ConfigForm::ShowDescription() {
  SetDlgItemText(dialog_, kDescriptionLabel, "Settings Description: " + setup_.currentSetName);
}

void ConfigForm::ApplyRemoteAvailability(const RemoteAvailability& state) {
  EnableWindow(GetDlgItem(dialog_, kRemoteOptions), state.remoteOptionsEnabled);
  EnableWindow(GetDlgItem(dialog_, kCircular), state.circularEnabled);
  // Works in one direction only: true moves the choice to kCloseAtEnd, false leaves the present
  // choice alone.
  if (state.closeAtEndChecked) CheckRadioButton(dialog_, kCircular, kCloseAtEnd, kCloseAtEnd);
}

// Returns false only on a conversion error. An incompatible set is reported to the user but still
// counts as read.
bool ConfigForm::ReadSet(const std::string& name) {
  bool ok = true;
  try {
    if (ReadSettingsSection(setup_.config, name, setup_.settingsFile, modelCode(), setup_.incompatible))
      message(kIncompatibleSettings, "");
  } catch (const ConversionError& e) {
    message(e.what(), "");
    ok = false;
  }
  // Follows the configuration after a failed read too, so the desired rate matches whatever was
  // loaded.
  setup_.desiredRate = setup_.config.sampleRate;
  return ok;
}

void ConfigForm::LoadSet(const std::string& name) {
  setup_.currentSetName = name;
  ShowDescription();
  ReadSet(name);  // a value read wrongly leaves the keys read before it: the form shows them
  setup_.initialised = false;
  ShowModeChoices();
  ShowChannelBoxes();
  // Messages waiting in the queue are handled here, inside the span where initialised is false, so
  // a click arriving now does not reach the configuration through boxesChanged.
  ProcessMessages();
  ShowSampleRate(setup_.config.sampleRate);
  setup_.initialised = true;
  CountEnabledChannels(setup_.config, modelCode());
  ShowStatus();
  // Cleared last, once the controls show the loaded set and nothing has been edited since.
  setup_.changed = false;
  ApplyRemoteAvailability(ApplyFirmwareRemoteRule(setup_.config));
  // The remote flags written by "Configure Instrument" follow the set just loaded.
  setup_.remoteOptions = RemoteOptionsOf(setup_.config);
  SetFocus(GetDlgItem(dialog_, kConfigure));
}

bool ConfigForm::SaveSet(const std::string& name) {
  // The name kDefaultSet takes its own path and is never written through WriteSettingsSection.
  const bool stored = SameSetName(name, kDefaultSet) ? WriteDefaultCommPort(setup_.config, setup_.settingsFile)
                                                     : WriteSettingsSection(setup_.config, name, setup_.settingsFile);
  if (!stored) message(CannotWriteText(setup_.settingsFile), "");
  return stored;
}

void ConfigForm::subclassChannelBoxes() {
  for (int index = 0; index < kLoggerChannels; ++index) {
    // Indexes run through the plus row and then the minus row. With eight pairs, index 2 is
    // kPlusBox + 2 and index 10 is kMinusBox + 2, captioned 11.
    const int id = index < kPairs ? kPlusBox + index : kMinusBox + index - kPairs;
    const HWND box = GetDlgItem(dialog_, id);
    // The old procedure is known only after SubclassWindow returns, when the lambda has already
    // been made. The shared cell is filled then, and lives as long as the lambda does.
    auto previous = std::make_shared<WNDPROC>();
    *previous = SubclassWindow(box, [this, index, previous](HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
      if (msg == WM_RBUTTONDOWN) pressedBox_ = index;
      // Counts as a right click only if press and release hit the same box. A release elsewhere
      // leaves pressedBox_ set until the next press replaces it.
      if (msg == WM_RBUTTONUP && pressedBox_ == index) {
        // Reset before the call below, which opens another dialog.
        pressedBox_ = -1;
        channelBoxReleased(index);
        return LRESULT{0};
      }
      return CallWindowProc(*previous, w, msg, wParam, lParam);
    });
  }
}

void ConfigForm::channelBoxReleased(int index) {
  transport_.gate().Run([this, index] {
    setup_.rightClickedChannel = index;
    try {
      // If the read throws, nothing is assigned: the old range set stays and Channel Settings is
      // not opened.
      setup_.config.gainRangeSet = ReadGainRangeSet(link());
    } catch (const ConversionError& e) {
      message(e.what(), "");
      return;
    }
    RunChannelSettings(*this);
  });
}

}  // namespace kx::dm
