// Card recording and formatting on the selected entry, with its connection.
#include "devicemanager/card/card_functions.h"

#include "devicemanager/card/card_control.h"
#include "devicemanager/devices/entry_link.h"
#include "devicemanager/globals/number_text.h"
#include "platform/ticks.h"
#include "ui/window/message_box.h"
#include "ui/window/messages.h"

namespace kx::dm {
namespace {

// Connects to the entry's instrument; false (after the message) for a port type of neither kind.
bool connect(CommandTransport& t, const TMyGlobals& entry, int row) {
  if (entry.portType == PORT_SERIAL) {
    // An address text that does not parse as an integer is passed on as port 0.
    OpenEntryPort(t, ParseInteger(entry.addressText).value_or(0));
    return true;
  }
  if (entry.portType == PORT_TCP) {
    const std::string host = IntToIP(entry.address);
    // A non-empty result means failure. It is logged and true is still returned, so the card
    // function runs and its own exchanges have to show that the instrument is out of reach.
    if (!ConnectEntryTcp(t, entry, host).empty())
      t.log().Debug("Error Connecting to :" + host + " using: " + entry.localAddress + ".");
    return true;
  }
  ui::MessageBox(t.state().mainWindow, "Invalid port type on Device " + std::to_string(row), "", ui::MB_OK);
  return false;
}

CardControlIo boxes(CommandTransport& t, int16_t portType) {
  const ui::HWND owner = t.state().mainWindow;
  return {ExchangeOf(t, portType),
          [owner](const std::string& text, const std::string& caption) { ui::MessageBox(owner, text, caption, ui::MB_OK); },
          [owner](const std::string& text, const std::string& caption) {
            return ui::MessageBox(owner, text, caption, ui::MB_YESNO) == ui::IDYES;
          }};
}

// Runs one card function between connecting and releasing.
void run(CommandTransport& t, const TMyGlobals& entry, int row,
         const std::function<CardControlEnd(const CardControlIo&)>& function, const std::function<void()>& refresh) {
  try {
    // The try covers connecting alone, and both early returns leave without ReleaseEntry.
    if (!connect(t, entry, row)) return;
  } catch (const EComError& e) {
    ui::MessageBox(t.state().mainWindow, e.what(), "", ui::MB_OK);
    return;
  }
  // One value serves both the exchange and the release, so the link released is of the kind the
  // commands went over.
  const int16_t portType = EntryPortType(entry);
  const CardControlEnd end = function(boxes(t, portType));
  if (end == CardControlEnd::CommunicationError) return;
  // The link is given up before the pause, so the discovery starts after this function has let go
  // of it.
  ReleaseEntry(t, portType);
  if (end == CardControlEnd::ReleaseAndRefresh) {
    plat::Sleep(kCardRefreshPauseMs);
    // FormatCardFunction passes no refresh, and calling an empty std::function would throw.
    if (refresh) refresh();
  }
}

}  // namespace

void CardRecordingFunction(CommandTransport& transport, const TMyGlobals& entry, int row, bool stop,
                           const std::function<void()>& runDiscovery) {
  // Capturing by reference holds because run calls the lambda before it returns and does not keep
  // it.
  run(transport, entry, row,
      [&](const CardControlIo& io) { return ToggleCardRecording(io, stop, entry.firmwareRevision); }, runDiscovery);
}

void FormatCardFunction(CommandTransport& transport, const TMyGlobals& entry, int row) {
  run(transport, entry, row, [](const CardControlIo& io) { return FormatCard(io); }, nullptr);
}

}  // namespace kx::dm
