// KXSCN1nn: the scan helper of a serial driver instance. Argument: the driver library's file name.
#include "helpers/scan_helper/helper_startup.h"
#include "helpers/scan_helper/scan_helper_loop.h"

// Connects the serial driver library to the scan loop: loads it, looks up its exports by name,
// sets the watch on the opener and hands all three to RunScanHelper, whose result is the exit
// code. Lookups are not checked here, because RunScanHelper returns 1 when an export it requires
// is null. The driver object must outlive the loop, as the pointers lead into its library.
int main(int argc, char** argv) {
  int exitCode = 0;
  auto driver = kx::scanhelper::LoadDriverLibrary(argc, argv, "000", &exitCode);
  if (!driver) return exitCode;
  kx::scanhelper::HelperExports x;
  driver->bind("kx_sopen", x.kx_sopen);
  driver->bind("kx_sclose", x.kx_sclose);
  // The @0 suffix belongs to the exported name of these four; the lookup is by the exact string.
  driver->bind("WaitForKXDevSem1@0", x.WaitForKXDevSem1);
  driver->bind("ReleaseKXDevSem2@0", x.ReleaseKXDevSem2);
  driver->bind("WaitForCirchdMutex@0", x.WaitForCirchdMutex);
  driver->bind("ReleaseCirchdMutex@0", x.ReleaseCirchdMutex);
  driver->bind("ReadCommBlock", x.ReadCommBlock);
  driver->bind("getscanng", x.getscanng);
  driver->bind("KXGetBufferSizes", x.inputBuffer.KXGetBufferSizes);
  driver->bind("kxgetinplen", x.kxgetinplen);
  driver->bind("getibficx", x.inputBuffer.getibficx);
  driver->bind("putibficx", x.inputBuffer.putibficx);
  driver->bind("incibfwct", x.inputBuffer.incibfwct);
  driver->bind("kx_get_data_mode", x.kx_get_data_mode);
  driver->bind("GetResolutionMask", x.GetResolutionMask);
  plat::PartnerWatch opener;
  kx::scanhelper::WatchOpener(*driver, opener);
  return kx::scanhelper::RunScanHelper(x, "kxInpBuf" + driver->instanceCode, opener);
}
