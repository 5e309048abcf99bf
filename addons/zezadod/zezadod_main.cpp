// ZEZADOD, the remote-control toolbox: buttons that send menu commands to a running acquisition
// program and show its state. The acquisition program starts it with its driver library's file
// name as the whole command line.
#include "addons/framework/program_main.h"
#include "addons/zezadod/toolbox_app.h"

int main(int argc, char** argv) { return addons::RunAddOnProgram(argc, argv, kx::zezadod::RunZezadod); }
