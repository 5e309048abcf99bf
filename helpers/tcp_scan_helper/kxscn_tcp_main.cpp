// KXSCN6nn: the scan helper of a TCP driver instance. Argument: the driver library's path.
#include <string>

#include "helpers/tcp_scan_helper/tcp_scan_loop.h"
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
  kx::tcpscan::HelperExports x;
  Bind(library, "kx_sopen", x.kx_sopen);
  Bind(library, "kx_sclose", x.kx_sclose);
  Bind(library, "WaitForKXDevSem1", x.WaitForKXDevSem1);
  Bind(library, "ReleaseKXDevSem2", x.ReleaseKXDevSem2);
  Bind(library, "WaitForCirchdMutex", x.WaitForCirchdMutex);
  Bind(library, "ReleaseCirchdMutex", x.ReleaseCirchdMutex);
  Bind(library, "ReadCommBlock", x.ReadCommBlock);
  Bind(library, "PurgeSocket", x.PurgeSocket);
  Bind(library, "GetWinRTHandle", x.GetWinRTHandle);
  Bind(library, "getscanng", x.getscanng);
  Bind(library, "gdbfad", x.gdbfad);
  Bind(library, "kxgetinplen", x.kxgetinplen);
  Bind(library, "getinlst", x.getinlst);
  Bind(library, "GetAcqMethods", x.GetAcqMethods);
  Bind(library, "getcalbf", x.getcalbf);
  Bind(library, "GetRMSAvgSmp", x.GetRMSAvgSmp);
  Bind(library, "GetF2VWinSmp", x.GetF2VWinSmp);
  Bind(library, "GetF2VTrig", x.GetF2VTrig);
  Bind(library, "kx_info", x.kx_info);
  // The instance code is the three characters after "KX" in the library's file name.
  std::string file = plat::FileNamePart(argv[1]);
  return kx::tcpscan::RunTcpScanHelper(x, file.size() >= 5 ? file.substr(2, 3) : "640");
}
