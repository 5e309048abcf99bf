// The device manager's serial port component MSComm: published properties in the manner of a
// classic communications control, Open and Close, modem lines, raw writes, and received data
// delivered on the thread that created the component (the user-interface thread).
//
// While the port is open an event thread (comm_thread.h) reads what arrives and hands it over
// through a posted message; it never waits for the user-interface thread, so Close (which stops
// and joins it) cannot deadlock against it, and only bytes that have arrived are delivered.
// Everything here (callbacks, buffers, InBufferCount) is touched on the owning thread only: a
// caller polling InBufferCount sees new data only while it lets that thread process messages.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/serial_port.h"
#include "ui/base/win_types.h"

namespace kx::dm {

class CommEventThread;

class EComError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum TParity : uint8_t { ptNONE, ptODD, ptEVEN, ptMARK, ptSPACE };
enum TStopBit : uint8_t { sbONE, sbONE5, snTWO };
enum TReceiveMode : uint8_t { rmRAW, rmTERM };

class MSComm {
 public:
  MSComm();
  ~MSComm();  // closes the port
  MSComm(const MSComm&) = delete;
  MSComm& operator=(const MSComm&) = delete;

  // Published properties that are only stored.
  int16_t RThreshold = 1;
  int16_t SThreshold = 0;
  std::string Settings = "38400,n,8,1";  // text only: the port is set from the four below
  std::string Port = "COM1";
  uint32_t Baud = 38400;
  uint8_t DataBits = 8;
  TParity Parity = ptNONE;
  TStopBit StopBits = sbONE;
  uint32_t WinQSizeIn = 8192;
  uint32_t WinQSizeOut = 8192;
  TReceiveMode ReceiveMode = rmRAW;

  // Events.
  std::function<void()> OnPortOpen;
  std::function<void()> OnPortClose;
  std::function<void()> OnError;
  std::function<void(const std::string&)> ReceiveCallBack;
  std::function<void(bool)> OnCTSChanged, OnDSRChanged, OnRingChanged, OnRLSDChanged;

  // CommPort: writing n (0 < n < 256) makes Port "COMn" (n < 10) or "\\.\COMn"; any other n
  // makes it empty. Reading gives the number after "COM" in Port.
  void SetCommPort(int16_t n);
  int16_t CommPort();
  // The Port text of a port number.
  static std::string PortName(int16_t n);
  // Whether the port is open on COMn: the device it opened, whatever Port was set to since.
  bool PortOpenOn(int16_t n) const { return portOpen_ && openedPort_ == PortName(n); }
  // A second name for ReceiveMode.
  TReceiveMode InputMode() const { return ReceiveMode; }
  void SetInputMode(TReceiveMode mode) { ReceiveMode = mode; }
  // Terminator in text form ("#13#10"); writing raises EComError for a bad or empty text (the
  // terminator then stays, or becomes, one carriage return).
  void SetTerminator(const std::string& text);
  std::string Terminator() const;

  // Bytes received since the last Input, InputBytes or Open (it does not wrap).
  int64_t InBufferCount() const { return inBufferCount_; }
  bool PortOpen() const { return portOpen_; }

  // Opens Port (EComError "MSComm : cannot open " + Port + CR + the system's text when it
  // cannot be opened) and sets it from Baud, DataBits, Parity and StopBits. Open on Port already,
  // it does nothing; open on another device (Port was set since), it closes that one first, so
  // that what is written after Open goes to the port named.
  void Open();
  void Close();
  // 1 raises the line, 0 drops it, other values and a closed port do nothing.
  void SetDTR(uint8_t state);
  void SetRTS(uint8_t state);
  // Writes the bytes while the port is open.
  void Output(const std::string& bytes);
  // The input text (terminal mode) or the raw input (raw mode), emptied; InBufferCount is 0 after.
  std::string Input();
  std::vector<uint8_t> InputBytes();

  // One receive event: the bytes that arrived, added to the buffers and delivered to
  // ReceiveCallBack (in terminal mode at most one line per event). The event thread's data
  // reaches it through the owning thread's queue.
  void DoReceive(std::span<const uint8_t> bytes);

 private:
  void deliverArrived();

  plat::SerialPort port_;
  std::unique_ptr<CommEventThread> thread_;
  ui::HWND notifyWindow_ = 0;
  bool portOpen_ = false;
  std::string openedPort_;  // the Port the open port was opened as
  int16_t cachedPort_ = 1;
  std::string terminator_ = "\r";
  int64_t inBufferCount_ = 0;
  std::string inputText_;
  std::vector<uint8_t> rawInput_;
  std::string lineBuffer_;
};

}  // namespace kx::dm
