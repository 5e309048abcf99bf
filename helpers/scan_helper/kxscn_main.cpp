// KXSCN1nn: the scan helper of a serial driver instance. Argument: the driver library's path.
#include <cstdio>
#include <string>

#include "helpers/scan_helper/scan_helper_loop.h"
#include "platform/dynamic_library.h"
#include "platform/filenames.h"

namespace {

template <typename Fn>
void Bind(plat::Library& library, const char* name, Fn*& into) {
  into = reinterpret_cast<Fn*>(library.GetProcAddress(name));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  plat::Library library = plat::Library::Load(argv[1]);
  if (!library) return 2;
  kx::scanhelper::HelperExports x;
  Bind(library, "kx_sopen", x.kx_sopen);
  Bind(library, "kx_sclose", x.kx_sclose);
  Bind(library, "WaitForKXDevSem1@0", x.WaitForKXDevSem1);
  Bind(library, "ReleaseKXDevSem2@0", x.ReleaseKXDevSem2);
  Bind(library, "WaitForCirchdMutex@0", x.WaitForCirchdMutex);
  Bind(library, "ReleaseCirchdMutex@0", x.ReleaseCirchdMutex);
  Bind(library, "ReadCommBlock", x.ReadCommBlock);
  Bind(library, "getscanng", x.getscanng);
  Bind(library, "KXGetBufferSizes", x.KXGetBufferSizes);
  Bind(library, "kxgetinplen", x.kxgetinplen);
  Bind(library, "getibficx", x.getibficx);
  Bind(library, "putibficx", x.putibficx);
  Bind(library, "incibfwct", x.incibfwct);
  Bind(library, "kx_info", x.kx_info);
  // The instance code is the three characters after "KX" in the library's file name.
  std::string file = plat::FileNamePart(argv[1]);
  std::string code = file.size() >= 5 ? file.substr(2, 3) : "000";
  return kx::scanhelper::RunScanHelper(x, "kxInpBuf" + code);
}
