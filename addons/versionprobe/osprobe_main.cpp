// OSPROBE: records the system's version numbers in "nt_ver.ini" for an installer and ends at
// once, without a window. Exit code 0 when the file was written, 1 otherwise.
#include "addons/versionprobe/version_probe.h"

int main() { return kx::probe::WriteVersionFile(plat::GetVersionEx) ? 0 : 1; }
