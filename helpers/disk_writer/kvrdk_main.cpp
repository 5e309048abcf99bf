// KVRDK1nn <driver library path>: the disk writer of one driver instance. It copies the stored
// scans of the disk buffer kxDskBuf + code into the recording's data file while the acquisition
// program lets it (hand-shake and the choices it makes: writer_loop.h). The argument is used only
// for the instance code in its file name; the library is not loaded.
#include "common/object_names.h"
#include "helpers/disk_writer/writer_loop.h"
#include "platform/filenames.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  if (argc != 2) return kx::dsk::kExitCommandLine;
  const auto code = kx::InstanceCode::fromModuleFileName(plat::FileNamePart(argv[1]));
  if (!code) return kx::dsk::kExitNoInstance;
  const auto owner = plat::ParentProcess();
  return kx::dsk::RunDiskWriter(*code, [owner] { return owner && plat::IsProcessAlive(*owner); });
}
