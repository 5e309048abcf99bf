// KXCOM100 <driver library path>: the serial acquisition server of one driver instance.
// Exit codes: 1 wrong argument count, 2 the library cannot be loaded, 0 otherwise.
#include <string>

#include "commserver/driver_binding.h"
#include "commserver/server.h"
#include "common/object_names.h"
#include "platform/filenames.h"

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  const std::string path = argv[1];
  kx::server::DriverBinding driver;
  if (!driver.load(path)) return 2;
  const auto code = kx::InstanceCode::fromModuleFileName(plat::FileNamePart(path));
  if (!code) {
    driver.leaveProcessTable();
    return 2;
  }
  kx::server::Server server(driver, *code);
  return server.run();
}
