// KXCOM100 <driver library path>: the serial acquisition server of one driver instance.
// Every exit writes one line on standard error that says why; the exit codes are those of
// server_exit.h (0 only after a quit by the acquisition program).
#include <cstdio>
#include <string>

#include "commserver/driver_binding.h"
#include "commserver/server.h"
#include "common/object_names.h"
#include "platform/file.h"
#include "platform/filenames.h"

namespace {

int End(const std::string& program, const kx::server::ServerEnd& end) {
  std::fprintf(stderr, "%s: %s\n", program.c_str(), end.why.c_str());
  std::fflush(stderr);
  return end.code;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kx::server;
  plat::TreatFileSizeLimitAsDiskFull();
  const std::string program = plat::FileNamePart(argc > 0 && argv[0] ? argv[0] : "KXCOM100");
  if (argc != 2) return End(program, {kExitUsage, "expected one argument, the driver library's path"});
  const std::string path = argv[1];
  DriverBinding driver;
  if (std::string why = driver.load(path); !why.empty()) {
    driver.leaveProcessTable();
    return End(program, {kExitLibrary, why});
  }
  const auto code = kx::InstanceCode::fromModuleFileName(plat::FileNamePart(path));
  if (!code) {
    driver.leaveProcessTable();
    return End(program, {kExitLibrary, "the file name of " + path + " carries no instance code"});
  }
  Server server(driver, *code);
  return End(program, server.run());
}
