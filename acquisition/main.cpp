// KX361ANT, the acquisition program: for now it registers its texts and loads the parameter file
// it starts from; a file that cannot be found or read is reported and ends the program.
#include <cstdio>

#include "acquisition/messages/program_exception.h"
#include "acquisition/messages/program_strings.h"
#include "acquisition/startup/acquisition_settings.h"
#include "acquisition/startup/parameter_settings.h"
#include "platform/folders.h"

#ifdef KX_HAVE_QT
#include "ui/qt/qt_host.h"
#endif

int main() {
#ifdef KX_HAVE_QT
  ui::QtHost host;
#endif
  using namespace kx::acq;
  RegisterProgramStrings();
  try {
    ParameterFileState parameterFile;
    if (LoadParameterFile(parameterFile, plat::ProgramFolder(), 0) != 0) return 0;
    parameterFile.file->close();
  } catch (const ProgramException& e) {
    return static_cast<int>(e.code());
  }
  return 0;
}
