// kxsim: runs a simulated instrument of a chosen family on a COMn port until stopped.
//   kxsim <family> <COMn> [--rate <scans per second>] [--channels <n>]
//   kxsim d <COMn> [--modules <n>] [--first <address>]
//   kxsim unit [<TCP port>]
// family: - 1 0 : 2 G I F Z 4 5 (the device code letter; 4 and 5 are the raw codes); d is a
// chain of Modbus ASCII modules. A wrong argument (an unknown option, an option without its
// value, a value that is not a positive number) prints the usage and exits with 2. "unit" is the
// stand-alone logger the device manager finds on the network (sim/demo_logger.h), listening on
// 127.0.0.1 at the given port, or at one the system picks; it prints the address it took.
#include <atomic>
#include <chrono>
#include <ctime>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/last_error.h"
#include "platform/serial_port.h"
#include "sim/demo_logger.h"
#include "sim/modbus_chain.h"
#include "sim/port_runner.h"
#include "sim/tcp_link.h"

namespace {

std::atomic<bool> g_stop{false};

void onSignal(int) { g_stop = true; }

int usage() {
  std::fprintf(stderr, "usage: kxsim <family: - 1 0 : 2 G I F Z 4 5> <COMn> [--rate <scans/s>] [--channels <n>]\n"
                       "       kxsim d <COMn> [--modules <n>] [--first <address>]\n"
                       "       kxsim unit [<TCP port>]\n");
  return 2;
}

int cannotCreate(int port) {
  std::fprintf(stderr, "kxsim: cannot create COM%d (error %u)\n", port, plat::GetLastError());
  return 1;
}

// The value of option i as a positive number; false when it is missing or not one.
bool positiveValue(int argc, char** argv, int i, double* value) {
  if (i + 1 >= argc) return false;
  char* end = nullptr;
  *value = std::strtod(argv[i + 1], &end);
  return end != argv[i + 1] && *end == '\0' && *value > 0;
}

bool positiveCount(int argc, char** argv, int i, int* count) {
  double value = 0;
  if (!positiveValue(argc, argv, i, &value) || value != static_cast<int>(value)) return false;
  *count = static_cast<int>(value);
  return true;
}

void runUntilSignal() {
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  std::fflush(stdout);
  while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

int runModbusChain(int port, int argc, char** argv) {
  int modules = 1;
  int first = 1;
  for (int i = 3; i < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--modules") {
      if (!positiveCount(argc, argv, i, &modules)) return usage();
    } else if (option == "--first") {
      if (!positiveCount(argc, argv, i, &first)) return usage();
    } else {
      return usage();
    }
  }
  if (modules < 1 || first < 1 || first + modules - 1 > 0xFF) return usage();
  kx::sim::ModbusChainRunner runner(port, static_cast<uint32_t>(modules), static_cast<uint8_t>(first));
  if (!runner.ok()) return cannotCreate(port);
  std::printf("kxsim: %d Modbus ASCII modules from address %d on %s\n", modules, first,
              runner.portName().c_str());
  runUntilSignal();
  runner.stop();
  return 0;
}

int runLogger(int argc, char** argv) {
  int port = 0;
  if (argc > 3 || (argc == 3 && (!positiveCount(argc, argv, 1, &port) || port > 0xFFFF))) return usage();
  kx::sim::TcpEngineRunner<kx::sim::UnitInstrument> runner(static_cast<uint16_t>(port), kx::sim::DemoLoggerConfig());
  if (!runner.ok()) {
    std::fprintf(stderr, "kxsim: cannot listen on 127.0.0.1:%d (error %u)\n", port, plat::GetLastError());
    return 1;
  }
  const std::string description = runner.with([](kx::sim::UnitInstrument& logger) {
    kx::sim::LoadDemoLogger(logger, static_cast<int64_t>(std::time(nullptr)));
    return logger.config().description;
  });
  std::printf("kxsim: KX-913 stand-alone logger \"%s\" with a memory card on %s\n", description.c_str(),
              runner.address().c_str());
  runUntilSignal();
  runner.stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "unit") return runLogger(argc, argv);
  if (argc < 3) return usage();
  if (std::string(argv[1]) == "d") {
    const int port = plat::PortNumber(argv[2]);
    return port == 0 ? usage() : runModbusChain(port, argc, argv);
  }
  std::optional<uint8_t> code = kx::sim::codeFromName(argv[1]);
  int port = plat::PortNumber(argv[2]);
  if (!code || port == 0) return usage();
  double rate = 0;
  int channels = 0;
  for (int i = 3; i < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--rate") {
      if (!positiveValue(argc, argv, i, &rate)) return usage();
    } else if (option == "--channels") {
      if (!positiveCount(argc, argv, i, &channels)) return usage();
    } else {
      return usage();
    }
  }
  kx::sim::PortRunner runner(port, *kx::sim::profileFor(*code));
  if (!runner.ok()) return cannotCreate(port);
  runner.with([&](kx::sim::Instrument& inst) {
    if (rate > 0) inst.setScanRate(rate);
    if (channels > 0) inst.setChannelCount(channels);
    return 0;
  });
  std::printf("kxsim: %s (%s) on %s\n", kx::sim::profileFor(*code)->model, argv[1], runner.portName().c_str());
  runUntilSignal();
  runner.stop();
  return 0;
}
