// KXSCN6nn: the scan helper of a TCP driver instance. Argument: the driver library's path.
#include "helpers/scan_helper/helper_startup.h"
#include "helpers/tcp_scan_helper/tcp_scan_loop.h"

// Connects the TCP driver library to its scan loop: the exports are bound by name into one table,
// the opener is watched, and RunTcpScanHelper serves wake-ups until the device closes or the
// opener ends. A missing export shows up only there, as exit code 1, and unlike in the serial
// helper kx_sclose is required too.
int main(int argc, char** argv) {
  int exitCode = 0;
  // The fallback's second character, 4, makes DeviceCodeOfInstance choose G.
  auto driver = kx::scanhelper::LoadDriverLibrary(argc, argv, "640", &exitCode);
  if (!driver) return exitCode;
  kx::tcpscan::HelperExports x;
  driver->bind("kx_sopen", x.kx_sopen);
  driver->bind("kx_sclose", x.kx_sclose);
  driver->bind("WaitForKXDevSem1", x.WaitForKXDevSem1);
  driver->bind("ReleaseKXDevSem2", x.ReleaseKXDevSem2);
  driver->bind("WaitForCirchdMutex", x.WaitForCirchdMutex);
  driver->bind("ReleaseCirchdMutex", x.ReleaseCirchdMutex);
  driver->bind("ReadCommBlock", x.ReadCommBlock);
  driver->bind("GetWinRTHandle", x.GetWinRTHandle);
  driver->bind("getscanng", x.getscanng);
  driver->bind("gdbfad", x.gdbfad);
  driver->bind("kxgetinplen", x.kxgetinplen);
  driver->bind("getinlst", x.getinlst);
  driver->bind("GetAcqMethods", x.GetAcqMethods);
  driver->bind("getcalbf", x.getcalbf);
  driver->bind("GetRMSAvgSmp", x.GetRMSAvgSmp);
  driver->bind("GetF2VWinSmp", x.GetF2VWinSmp);
  driver->bind("GetF2VTrig", x.GetF2VTrig);
  driver->bind("GetResolutionMask", x.GetResolutionMask);
  // The high half is the silence limit in seconds: 0x00050000 gives 5000 ms before a quiet link
  // counts as lost.
  driver->bind("getThreshSec", x.getThreshSec);
  driver->bind("KXGetBufferSizes", x.inputBuffer.KXGetBufferSizes);
  driver->bind("getibficx", x.inputBuffer.getibficx);
  driver->bind("putibficx", x.inputBuffer.putibficx);
  driver->bind("incibfwct", x.inputBuffer.incibfwct);
  plat::PartnerWatch opener;
  kx::scanhelper::WatchOpener(*driver, opener);
  // The instance code selects the device code and completes the input buffer's name.
  return kx::tcpscan::RunTcpScanHelper(x, driver->instanceCode, opener);
}
