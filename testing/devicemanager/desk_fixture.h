// For tests: the device manager's road to an instrument on the scripted host, with simulated
// instruments on a pty linked as COMn (in a private port folder) or on a loopback TCP port.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "devicemanager/globals/desk_state.h"
#include "devicemanager/transport/command_transport.h"
#include "sim/port_runner.h"
#include "sim/tcp_link.h"
#include "sim/testing/port_folder.h"
#include "sim/unit_instrument.h"
#include "ui/host/scripted_host.h"

namespace kx::dm::test {

using SerialUnit = sim::EngineRunner<sim::UnitInstrument>;
using TcpUnit = sim::TcpEngineRunner<sim::UnitInstrument>;

inline constexpr int kComPort = 5;

class DeskFixture : public ::testing::Test {
 protected:
  DeskFixture();
  ~DeskFixture() override;

  // A simulated instrument on COM5 (CurrentComPort is set to it).
  SerialUnit& serialUnit(const sim::UnitConfig& config = {});
  // A simulated instrument on a loopback port, the TCP client connected to it.
  TcpUnit& tcpUnit(const sim::UnitConfig& config = {});

  // The bytes the instrument received, NULs shown as "~".
  template <typename Runner>
  static std::string transcript(Runner& unit) {
    return unit.with([](sim::UnitInstrument& i) {
      std::string text(i.transcript().begin(), i.transcript().end());
      for (char& c : text)
        if (c == '\0') c = '~';
      return text;
    });
  }
  // A private folder for files (ends in "/"), removed at the end.
  const std::string& folder() const { return folder_; }

  ui::ScriptedHost host_;
  sim::PortFolder ports_;
  DeskState state_;
  std::unique_ptr<MSComm> comm_;
  TcpClient xport_;
  DebugLog log_;
  std::unique_ptr<CommandTransport> transport_;
  std::unique_ptr<SerialUnit> serial_;
  std::unique_ptr<TcpUnit> tcp_;

 private:
  std::string folder_;
};

}  // namespace kx::dm::test
