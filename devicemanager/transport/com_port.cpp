// MSComm: port naming, the terminator, open and close, and the receive path.
#include "devicemanager/transport/com_port.h"

#include <cctype>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "devicemanager/transport/comm_thread.h"
#include "platform/error_text.h"
#include "platform/last_error.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::dm {
namespace {

// Carries serial data from the event thread to callbacks on the owning thread. The constructor
// makes an unseen window; a kArrived message to it runs deliverArrived, which empties the thread's
// inbox and passes the chunks one by one to DoReceive. That fills the buffers behind Input and
// InputBytes and may run ReceiveCallBack. Open hands port_ to a new event thread, and Close must
// end that thread before it closes port_, since the thread reads through a reference to it.
constexpr ui::UINT kArrived = ui::WM_USER + 0x4D;  // the event thread's notice
constexpr const char* kNotifyClass = "TMSCommNotify";
constexpr plat::DWORD EV_RXCHAR = 0x0001, EV_ERR = 0x0080;

void registerNotifyClass() {
  // The local static makes the registration run once in the process, however many MSComm objects
  // are made.
  static const bool registered = [] {
    ui::WNDCLASS wc;
    wc.lpszClassName = kNotifyClass;
    wc.lpfnWndProc = [](ui::HWND h, ui::UINT m, ui::WPARAM w, ui::LPARAM l) { return ui::DefWindowProc(h, m, w, l); };
    return ui::RegisterClass(wc) != 0;
  }();
  (void)registered;
}

}  // namespace

MSComm::MSComm() {
  registerNotifyClass();
  notifyWindow_ = ui::CreateWindowEx(0, kNotifyClass, "", ui::WS_POPUP, 0, 0, 0, 0, 0, 0);
  // The handler captures this, so the window must not outlive the object; the destructor destroys
  // it after Close has stopped the thread that posts to it.
  ui::SubclassWindow(notifyWindow_, [this](ui::HWND h, ui::UINT m, ui::WPARAM w, ui::LPARAM l) -> ui::LRESULT {
    if (m == kArrived) {
      deliverArrived();
      return 0;
    }
    return ui::DefWindowProc(h, m, w, l);
  });
}

MSComm::~MSComm() {
  Close();
  ui::DestroyWindow(notifyWindow_);
}

std::string MSComm::PortName(int16_t n) {
  // Win32 opens ports from 10 up only through the device prefix, so 3 gives COM3 but 12 gives
  // \\.\COM12.
  if (n > 0 && n < 256) return (n < 10 ? "COM" : "\\\\.\\COM") + std::to_string(n);
  return "";
}

void MSComm::SetCommPort(int16_t n) { Port = PortName(n); }

int16_t MSComm::CommPort() {
  const size_t at = Port.find("COM");
  if (at != std::string::npos) {
    std::string digits;
    for (size_t i = at + 3; i < Port.size() && std::isdigit(static_cast<unsigned char>(Port[i])); ++i)
      digits.push_back(Port[i]);
    // At most four digits keep the value (9999) within int16_t. With no usable number in Port, the
    // last one read is returned, at first 1.
    if (!digits.empty() && digits.size() <= 4) cachedPort_ = static_cast<int16_t>(std::atoi(digits.c_str()));
  }
  return cachedPort_;
}

void MSComm::SetTerminator(const std::string& text) {
  std::string result;
  std::string rest = text.empty() ? text : text.substr(1);  // the leading "#"
  while (!rest.empty()) {
    // "#13#10" arrives here as "13#10": the first round takes 13, the second 10, and the result is
    // CR LF.
    const size_t hash = rest.find('#');
    const std::string part = rest.substr(0, hash);
    rest = hash == std::string::npos ? std::string() : rest.substr(hash + 1);
    char* end = nullptr;
    const long code = std::strtol(part.c_str(), &end, 10);
    // strtol alone would accept a sign or leading spaces, so the first character must be a digit;
    // the test of *end refuses trailing text, as in "1x".
    if (part.empty() || *end != '\0' || code < 0 || code > 255 || !std::isdigit(static_cast<unsigned char>(part[0]))) {
      terminator_ = "\r";
      throw EComError("Illegal terminator string.\rformat : #<asciicode>#<asciicode>#<...>\rexample: #13#10");
    }
    result.push_back(static_cast<char>(code));
  }
  if (result.empty()) throw EComError("Terminator string cannot be empty!");
  terminator_ = result;
}

std::string MSComm::Terminator() const {
  std::string text;
  // Taken as unsigned, a byte such as 200 is written "#200", which SetTerminator reads back; a
  // signed char could give a negative number.
  for (unsigned char c : terminator_) text += "#" + std::to_string(c);
  return text;
}

void MSComm::Open() {
  if (portOpen_ && openedPort_ == Port) return;
  Close();
  plat::SerialPort port = plat::SerialPort::Open(Port);
  if (!port) throw EComError("MSComm : cannot open " + Port + "\r" + plat::SystemErrorText(plat::GetLastError()));
  // The port's start state: 38400 baud, 8 data bits, no parity, one stop bit, binary; empty
  // queues; both modem lines low.
  plat::DCB dcb;
  // The state is read first so that the DCB fields not assigned below keep their present values.
  port.GetState(dcb);
  dcb.BaudRate = 38400;
  dcb.ByteSize = 8;
  dcb.Parity = plat::NOPARITY;
  dcb.StopBits = plat::ONESTOPBIT;
  dcb.fBinary = 1;
  port.SetState(dcb);
  port.SetupComm(512, 512);
  port.SetCommMask(EV_RXCHAR | EV_ERR);
  port.Purge(plat::PURGE_TXABORT | plat::PURGE_RXABORT | plat::PURGE_TXCLEAR | plat::PURGE_RXCLEAR);
  port.EscapeFunction(plat::CLRDTR);
  port.EscapeFunction(plat::CLRRTS);
  inBufferCount_ = 0;
  // The line settings of the properties.
  port.GetState(dcb);
  dcb.BaudRate = Baud;
  dcb.ByteSize = DataBits;
  dcb.Parity = Parity;
  dcb.StopBits = StopBits;
  dcb.fBinary = 1;
  port.SetState(dcb);
  port.SetupComm(WinQSizeIn, WinQSizeOut);
  // The thread keeps a reference to port_, so the port must be in the member before the thread is
  // made.
  port_ = std::move(port);
  try {
    thread_ = std::make_unique<CommEventThread>(port_, notifyWindow_, kArrived, WinQSizeIn);
  } catch (const std::system_error&) {
    port_.Close();  // no event thread: the port stays closed, and nothing is said
    return;
  }
  portOpen_ = true;
  openedPort_ = Port;
  if (OnPortOpen) OnPortOpen();
}

void MSComm::Close() {
  if (!portOpen_) return;
  // Cleared first, so that a further Close, even one made from OnPortClose, returns at once.
  portOpen_ = false;
  thread_->stop();
  thread_.reset();
  port_.Close();
  // An unfinished line must not be joined to the first bytes of the next session.
  lineBuffer_.clear();
  if (OnPortClose) OnPortClose();
}

void MSComm::SetDTR(uint8_t state) {
  if (portOpen_ && state <= 1) port_.EscapeFunction(state ? plat::SETDTR : plat::CLRDTR);
}

void MSComm::SetRTS(uint8_t state) {
  if (portOpen_ && state <= 1) port_.EscapeFunction(state ? plat::SETRTS : plat::CLRRTS);
}

void MSComm::Output(const std::string& bytes) {
  if (!portOpen_ || bytes.empty()) return;
  plat::DWORD written = 0;
  port_.Write(bytes.data(), static_cast<plat::DWORD>(bytes.size()), &written);
}

std::string MSComm::Input() {
  inBufferCount_ = 0;
  return std::exchange(inputText_, {});
}

std::vector<uint8_t> MSComm::InputBytes() {
  inBufferCount_ = 0;
  return std::exchange(rawInput_, {});
}

void MSComm::deliverArrived() {
  // A notice posted before Close can still be in the message queue afterwards, when there is no
  // thread to ask.
  if (!thread_) return;
  for (const std::vector<uint8_t>& chunk : thread_->take()) {
    if (!portOpen_) return;  // a callback closed the port: the rest is dropped with it
    DoReceive(chunk);
  }
}

void MSComm::DoReceive(std::span<const uint8_t> bytes) {
  const std::string text(bytes.begin(), bytes.end());
  inBufferCount_ += static_cast<int64_t>(bytes.size());
  if (ReceiveMode == rmRAW)
    rawInput_.insert(rawInput_.end(), bytes.begin(), bytes.end());
  else
    inputText_ += text;
  if (!portOpen_ || !ReceiveCallBack) return;
  if (ReceiveMode == rmRAW) {
    ReceiveCallBack(text);
    return;
  }
  lineBuffer_ += text;
  inputText_ = lineBuffer_;
  const size_t end = lineBuffer_.find(terminator_);
  if (end == std::string::npos) return;
  // The terminator stays on the line: with CR as terminator, "AB\rCD" delivers "AB\r" and keeps
  // "CD" for a later event.
  const std::string line = lineBuffer_.substr(0, end + terminator_.size());
  // Removed before the callback runs, so a callback that closes the port or receives more finds
  // the buffer already past this line.
  lineBuffer_.erase(0, end + terminator_.size());
  ReceiveCallBack(line);
}

}  // namespace kx::dm
