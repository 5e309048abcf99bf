// The Ethernet module manager dialog.
#include "devicemanager/network/module_manager.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "devicemanager/network/address_entry.h"
#include "devicemanager/network/module_list.h"
#include "platform/error_text.h"
#include "platform/icmp.h"
#include "platform/last_error.h"
#include "platform/socket.h"
#include "platform/ticks.h"
#include "devicemanager/standalone/small_dialogs.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/input_state.h"
#include "ui/window/message_box.h"
#include "ui/window/messages.h"
#include "ui/window/process_messages.h"

namespace kx::dm {
namespace {

using namespace ui;

// Runs the modal dialog that gives a discovered Ethernet module a static address or DHCP. The
// template is registered once, then a ModuleManager fills the list from the locate replies and
// keeps a row map that leads from the selection back to them. Selecting a row prefills three
// octets from the adapter, and typing the fourth enables the static button. Both settings end in
// an IP-SETUP datagram sent through the context's callback; if one went out, the dialog waits for
// the module to settle and closes. The two free functions at the end do the real socket and ping
// work.
void registerTemplate() {
  if (FindDialogTemplate(kModuleManagerTemplate)) return;
  const DWORD tab = kTabStop;
  std::vector<DialogItemTemplate> items = {
      {-1, "Static", "Please left click on a device from the list to select it", RECT{8, 6, 232, 16}, WS_VISIBLE, 0},
      {kModuleList, "ListBox", "", RECT{8, 18, 232, 100}, tab | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_USETABSTOPS, 0},
      {-1, "Static", "New IP Address:", RECT{8, 108, 70, 118}, WS_VISIBLE, 0}};
  for (int i = 0; i < 4; ++i) {
    const int left = 72 + 30 * i;
    items.push_back({kNewOctet1 + i, "Edit", "", RECT{left, 106, left + 22, 118}, tab | WS_BORDER | ES_NUMBER, 3});
    if (i < 3) items.push_back({-1, "Static", ".", RECT{left + 23, 106, left + 29, 118}, WS_VISIBLE, 0});
  }
  items.push_back({kMacNote, "Static", kMacAddressingNote, RECT{8, 122, 232, 150}, WS_VISIBLE, 0});
  struct ButtonPlace { int id; const char* text; int left; };
  for (const ButtonPlace& b : {ButtonPlace{kSetStatic, "Set Static", 8}, ButtonPlace{kSetDhcp, "Set DHCP", 66},
                               ButtonPlace{kAddRemote, "Add Remote", 124}, ButtonPlace{IDCANCEL, "Cancel", 182}})
    items.push_back({b.id, "Button", b.text, RECT{b.left, 156, b.left + 52, 170}, tab, 0});
  RegisterDialogTemplate({kModuleManagerTemplate, "Manage IP Addresses", RECT{0, 0, 240, 178},
                          kFormStyle, items});
}

class ModuleManager {
 public:
  explicit ModuleManager(const ModuleManagerContext& c) : c_(c) {}
  INT_PTR handle(HWND d, UINT msg, WPARAM wParam);

 private:
  void activate(HWND d);
  void listClick(HWND d);
  void fourthOctetChanged(HWND d);
  // The row map entry of the selected row; nothing without a selection.
  std::optional<std::size_t> selectedModule(HWND d) const;
  std::array<std::string, 4> octets(HWND d) const {
    std::array<std::string, 4> texts;
    for (int i = 0; i < 4; ++i) texts[static_cast<size_t>(i)] = GetDlgItemText(d, kNewOctet1 + i);
    return texts;
  }
  void setStatic(HWND d);
  void setDhcp(HWND d);
  // 0 when the datagram went out (its log line is written), else the socket's error number.
  plat::DWORD send(std::uint32_t to, const IpSetupMessage& m, const std::string& logLine);
  // Settles when a datagram went out; otherwise says why none did and keeps the dialog open.
  void settleIfSent(HWND d, plat::DWORD error);
  void settle(HWND d);

  // Held by reference, so the context must outlive the manager; ShowModuleManager ensures this by
  // staying in its modal call.
  const ModuleManagerContext& c_;
  // Row map in list-box order: entry r is the index into the locate lists for row r. It must be
  // rebuilt whenever the list box is refilled.
  std::vector<std::size_t> rows_;
  std::uint32_t calc_ = 0;  // the address component: the adapter's address, its fourth octet typed
};

// Sets the buttons to their state without a selection, then fills the list and selects the first
// row. Selecting by message sends no LBN_SELCHANGE, so listClick is called directly to bring the
// fields and buttons into line.
void ModuleManager::activate(HWND d) {
  rows_.clear();
  EnableWindow(GetDlgItem(d, kAddRemote), TRUE);
  EnableWindow(GetDlgItem(d, kSetDhcp), FALSE);
  EnableWindow(GetDlgItem(d, kSetStatic), FALSE);
  std::vector<std::string> known;
  // Both limits are needed: the loop reads no more than kKnownAddressEntries entries and never
  // runs past the device table.
  for (int i = 0; i < static_cast<int>(kKnownAddressEntries) && i < kDeviceTableSize; ++i)
    known.push_back(c_.table[i].ipText);
  SendDlgItemMessage(d, kModuleList, LB_RESETCONTENT, 0, 0);
  rows_ = ModuleRows(c_.lists, known, c_.installMode);
  for (std::size_t j : rows_) {
    // The tab moves the IP address to the second column, whose stop is set in WM_INITDIALOG.
    const std::string row = c_.lists.macOf[j] + "\t" + c_.lists.responders[j];
    SendDlgItemMessage(d, kModuleList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
  }
  if (!rows_.empty()) {
    SendDlgItemMessage(d, kModuleList, LB_SETCURSEL, 0, 0);
    listClick(d);
  }
}

// The range check also covers the time when the list box shows text that has no entry in the row
// map.
std::optional<std::size_t> ModuleManager::selectedModule(HWND d) const {
  const LRESULT row = SendDlgItemMessage(d, kModuleList, LB_GETCURSEL, 0, 0);
  if (row == LB_ERR || static_cast<std::size_t>(row) >= rows_.size()) return std::nullopt;
  return rows_[static_cast<std::size_t>(row)];
}

void ModuleManager::listClick(HWND d) {
  const auto module = selectedModule(d);
  if (module) {
    // With no adapter for the MAC, or an adapter text that does not parse, calc_ keeps its
    // previous value and the fields show that.
    if (const auto adapter = AdapterForMac(c_.lists, c_.lists.macOf[*module]))
      calc_ = ParseIpv4(*adapter).value_or(calc_);
  }
  EnableWindow(GetDlgItem(d, kSetDhcp), module ? TRUE : FALSE);
  const std::array<std::string, 4> texts = OctetTexts(calc_);
  for (int i = 0; i < 3; ++i) SetDlgItemText(d, kNewOctet1 + i, texts[static_cast<size_t>(i)]);
  // The fourth octet is left for the user, so the adapter's own last octet is never offered as the
  // module's address.
  SetDlgItemText(d, kNewOctet4, "");
}

void ModuleManager::fourthOctetChanged(HWND d) {
  const std::string text = GetDlgItemText(d, kNewOctet4);
  if (text.empty() || !selectedModule(d)) return;
  const bool usable = FourthOctetUsable(text);
  if (usable) calc_ = (calc_ & 0xFFFFFF00u) | static_cast<std::uint32_t>(std::stoi(text));
  EnableWindow(GetDlgItem(d, kSetStatic), usable ? TRUE : FALSE);
}

plat::DWORD ModuleManager::send(std::uint32_t to, const IpSetupMessage& m, const std::string& logLine) {
  // Without a send callback the datagram counts as sent, so the log line is still written and the
  // dialog still settles.
  const plat::DWORD error = c_.send ? c_.send(to, c_.port, m) : 0;
  if (error == 0 && c_.log) c_.log->Install(logLine);
  return error;
}

void ModuleManager::settleIfSent(HWND d, plat::DWORD error) {
  if (error == 0) {
    settle(d);
    return;
  }
  MessageBox(d, std::string(kIpSetupNotSent) + plat::SystemErrorText(error), "", MB_OK);
}

// Starts the discovery timer before the wait, then blocks for settleMs and closes the dialog with
// IDOK.
void ModuleManager::settle(HWND d) {
  if (c_.startDiscoveryTimer) c_.startDiscoveryTimer();
  SendDlgItemMessage(d, kModuleList, LB_RESETCONTENT, 0, 0);
  SendDlgItemMessage(d, kModuleList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kSettleText));
  // Sleep below stops message handling on this thread, so pending messages are handled first to
  // let the settling text be painted.
  ProcessMessages();
  const HCURSOR previous = SetCursor(LoadCursor(IDC_WAIT));
  plat::Sleep(c_.settleMs);
  SendDlgItemMessage(d, kModuleList, LB_RESETCONTENT, 0, 0);
  SetCursor(previous);
  EndDialog(d, IDOK);
}

void ModuleManager::setStatic(HWND d) {
  const auto module = selectedModule(d);
  if (!module) return;  // nothing is sent without a selected module
  // The address is read from the four fields and not from calc_, so edits to the first three
  // octets count. A bad MAC text is reported ahead of a bad address.
  const auto mac = MacTailBytes(c_.lists.macOf[*module]);
  const auto address = ParseIpv4(AddressText(octets(d)));
  if (!mac || !address) {
    MessageBox(d, !mac ? "\"" + c_.lists.macOf[*module] + "\" is not a valid MAC address." : kInvalidAddress, "",
               MB_OK);
    return;
  }
  // The address the module is given is the one tested: the first three fields may have been
  // edited away from the adapter's network.
  // An address that could not be tested is not known to be free: giving it could take the
  // address of another host on the network.
  if (c_.ping) {
    // Two outcomes stop the setting: a test that could not be made, and a reply, which means a
    // host already uses the address.
    const PingResult ping = c_.ping(*address);
    if (ping.notSent != 0) {
      MessageBox(d, std::string(kAddressNotTested) + plat::SystemErrorText(ping.notSent), "", MB_OK);
      return;
    }
    if (ping.replied) {
      MessageBox(d, kAddressInUse, "", MB_OK);
      return;
    }
  }
  const IpSetupMessage m = BuildIpSetupMessage(mac->first, mac->second, *address);
  const std::uint32_t subnet = AdapterBroadcast(ParseIpv4(c_.lists.adapterOf[*module]).value_or(0));
  const plat::DWORD toNetwork = send(subnet, m, "UDP sent: " + NormalisedIpv4(subnet) + ":" + MessageBytesText(m));
  const plat::DWORD toAll = send(c_.limitedBroadcast, m, "UDP broadcast: " + MessageBytesText(m));
  // Either datagram reaches the module: only when both failed was nothing sent.
  settleIfSent(d, toNetwork != 0 && toAll != 0 ? toAll : 0);
}

void ModuleManager::setDhcp(HWND d) {
  const auto module = selectedModule(d);
  if (!module) return;
  const auto mac = MacTailBytes(c_.lists.macOf[*module]);
  if (!mac) {
    MessageBox(d, "\"" + c_.lists.macOf[*module] + "\" is not a valid MAC address.", "", MB_OK);
    return;
  }
  // Address 0 is the request for DHCP. There is no address to test, so no ping comes first.
  const IpSetupMessage m = BuildIpSetupMessage(mac->first, mac->second, 0);
  const std::uint32_t subnet = AdapterBroadcast(ParseIpv4(c_.lists.adapterOf[*module]).value_or(0));
  settleIfSent(d, send(c_.limitedBroadcast, m, "UDP sent: " + NormalisedIpv4(subnet) + ":" + MessageBytesText(m)));
}

// Returns TRUE for messages it has dealt with and FALSE for the rest, which are left to the
// dialog's default handling.
INT_PTR ModuleManager::handle(HWND d, UINT msg, WPARAM wParam) {
  if (msg == WM_INITDIALOG) {
    // Two columns: a MAC address ("00:20:4A:12:34:56") and the module's IP address.
    int macColumn = 84;
    SendDlgItemMessage(d, kModuleList, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&macColumn));
    SetListColumnCaptions(GetDlgItem(d, kModuleList), {"MAC Address", "IP Address"});
    activate(d);
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  if (id == kModuleList && HIWORD(wParam) == LBN_SELCHANGE) {
    listClick(d);
    return TRUE;
  }
  if (id == kNewOctet4 && HIWORD(wParam) == EN_CHANGE) {
    fourthOctetChanged(d);
    return TRUE;
  }
  switch (id) {
    case kSetStatic: setStatic(d); return TRUE;
    case kSetDhcp: setDhcp(d); return TRUE;
    // The callback finishes before this dialog ends, and the result is IDCANCEL because no module
    // was changed here.
    case kAddRemote:
      if (c_.showAddRemote) c_.showAddRemote();
      EndDialog(d, IDCANCEL);
      return TRUE;
    case IDCANCEL: EndDialog(d, IDCANCEL); return TRUE;
    default: return FALSE;
  }
}

}  // namespace

void ShowModuleManager(HWND owner, const ModuleManagerContext& context) {
  registerTemplate();
  ModuleManager manager(context);
  DialogBox(kModuleManagerTemplate, owner,
            [&manager](HWND d, UINT msg, WPARAM wParam, LPARAM) { return manager.handle(d, msg, wParam); });
}

// Sends one datagram from a fresh UDP socket and returns 0 or an error number, the form that
// ModuleManager::send expects.
plat::DWORD SendBroadcastDatagram(std::uint32_t address, std::uint16_t port, const IpSetupMessage& message) {
  plat::WSAStartup();
  plat::Socket socket = plat::Socket::Udp();
  const int size = static_cast<int>(message.size());
  // The steps run left to right and stop at the first failure. Broadcasting must be enabled before
  // sendTo, since sockets refuse broadcast addresses without it, and a short send counts as a
  // failure.
  const bool sent = socket.valid() && socket.setBroadcast(true) &&
                    socket.sendTo(message.data(), size, plat::SocketAddress{address, port}) == size;
  // The error is read before WSACleanup can change it. Raising it to at least 1 keeps a failure
  // with no recorded error from looking like success.
  const plat::DWORD error = sent ? 0 : std::max<plat::DWORD>(plat::WSAGetLastError(), 1);
  plat::WSACleanup();
  return error;
}

// Separates three results: a reply, no reply, and a request that never went out, which is reported
// in notSent.
PingResult PingAddress(std::uint32_t address) {
  const char data[32] = {};
  plat::ICMP_ECHO_REPLY reply;
  // A count above 0 means some reply arrived, but only IP_SUCCESS marks the address as in use.
  if (plat::IcmpSendEcho(address, data, sizeof data, &reply, kPingTimeoutMs) > 0)
    return {reply.Status == plat::IP_SUCCESS, 0};
  // No reply within the time, or none possible because the host or its network is unreachable:
  // the address is free. Any other failure means no request went out.
  const plat::DWORD error = plat::GetLastError();
  // An error of 0 is replaced by IP_GENERAL_FAILURE, because notSent = 0 would tell the caller
  // that the address had been tested.
  switch (error) {
    case plat::IP_REQ_TIMED_OUT: case plat::IP_DEST_NET_UNREACHABLE: case plat::IP_DEST_HOST_UNREACHABLE:
      return {false, 0};
    default: return {false, error == 0 ? plat::IP_GENERAL_FAILURE : error};
  }
}

}  // namespace kx::dm
