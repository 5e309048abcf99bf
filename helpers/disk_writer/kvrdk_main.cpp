// KVRDK1nn <driver library path>: the disk writer of one driver instance. It copies the stored
// scans of the disk buffer kxDskBuf + code into the recording's data file while the acquisition
// program lets it (hand-shake and the choices it makes: writer_loop.h). The argument is used only
// for the instance code in its file name; the library is not loaded. A wrong command line is
// answered with a usage line on standard error and a non-zero exit (writer_loop.h).
#include <cstdio>

#include "common/object_names.h"
#include "helpers/disk_writer/writer_loop.h"
#include "platform/file.h"
#include "platform/filenames.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: KVRDK1nn <driver library path, KXnnnNT>\n");
    return kx::dsk::kExitCommandLine;
  }
  const auto code = kx::InstanceCode::fromModuleFileName(plat::FileNamePart(argv[1]));
  if (!code) {
    std::fprintf(stderr, "KVRDK: %s names no driver instance (KXnnnNT)\n", argv[1]);
    return kx::dsk::kExitNoInstance;
  }
  plat::TreatFileSizeLimitAsDiskFull();
  const auto owner = plat::ParentProcess();
  return kx::dsk::RunDiskWriter(*code, [owner] { return owner && plat::IsProcessAlive(*owner); });
}
