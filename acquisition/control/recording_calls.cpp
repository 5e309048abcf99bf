// The recording road's entry points as the start-up has them until the recording unit fills
// them: an existing data file is appended to without a question and set up from as it is.
#include "acquisition/control/recording_calls.h"

namespace kx::acq {

int ConfirmAppend(ProgramState&, ui::HWND, const std::string&, bool) { return 0; }

int OpenRecordFile(ProgramState&, ui::HWND) { return 0; }

}  // namespace kx::acq
