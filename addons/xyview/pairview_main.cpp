// PAIRVIEW, the XY viewer: plots channel pairs of a running acquisition against each other.
#include "addons/framework/program_main.h"
#include "addons/xyview/xy_app.h"

int main(int argc, char** argv) { return addons::RunAddOnProgram(argc, argv, kx::xy::RunPairview); }
