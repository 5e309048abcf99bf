// The test fixture of the device manager's transport.
#include "testing/devicemanager/desk_fixture.h"

#include <unistd.h>

#include <filesystem>

#include "ui/window/message_queue.h"

namespace kx::dm::test {

DeskFixture::DeskFixture() {
  comm_ = std::make_unique<MSComm>();
  transport_ = std::make_unique<CommandTransport>(state_, *comm_, xport_, log_);
  const auto path = ports_.path() / "files";
  std::filesystem::create_directories(path);
  folder_ = path.string() + "/";
}

DeskFixture::~DeskFixture() {
  // What the test's windows left queued is the test's: a form that ended posted a quit, which
  // would end the next test's first dialog on this thread at once.
  ui::MSG left;
  while (ui::PeekMessage(&left, 0, 0, 0, ui::PM_REMOVE)) ui::DispatchMessage(&left);
  xport_.Disconnect();
  log_.Close();
  transport_.reset();
  comm_.reset();  // closes the port before the instrument goes
  serial_.reset();
  tcp_.reset();
}

SerialUnit& DeskFixture::serialUnit(const sim::UnitConfig& config) {
  comm_->Close();
  serial_.reset();  // the earlier instrument gives COM5 up first
  serial_ = std::make_unique<SerialUnit>(kComPort, config);
  EXPECT_TRUE(serial_->ok());
  state_.CurrentComPort = kComPort;
  return *serial_;
}

TcpUnit& DeskFixture::tcpUnit(const sim::UnitConfig& config) {
  xport_.Disconnect();
  tcp_.reset();
  tcp_ = std::make_unique<TcpUnit>(0, config);
  EXPECT_TRUE(tcp_->ok());
  xport_.Host = "127.0.0.1";
  xport_.Port = tcp_->port();
  xport_.ReadTimeout = 1000;
  EXPECT_TRUE(xport_.Connect(3000));
  return *tcp_;
}

}  // namespace kx::dm::test
