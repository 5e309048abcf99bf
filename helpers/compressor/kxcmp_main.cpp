// KXCMP1nn <driver library path>: the compressor of one driver instance. It reduces the samples
// of the disk buffer kxDskBuf + code into display columns of the screen buffer kxScrnBuf + code
// (layout: common/screen_buffer.h) while the acquisition program lets it have that buffer.
//
// Contract with the program:
//   - KXCmprSem1 wakes it: the program has written screenBufferHandle and hands the buffer over.
//   - It fills ring column (column count mod screenRingColumns) with one cell per scanned
//     channel and advances columnsProduced after each complete column; triggerColumn takes the
//     column count of each trigger found.
//   - When screenBufferHandle is 0 it stops touching the screen buffer, closes it and answers on
//     KXCmprSem2; then it waits on KXCmprSem1 again.
//   - It ends when it is woken or looks while idle and the disk buffer is gone.
//
// How it fills the gaps the contract leaves open:
//   - Argument: the driver library path, used only for the instance code in its file name. The
//     instance's semaphores and ring mutex are opened by name; the library is not loaded, so the
//     compressor never counts as a process attached to the instance.
//   - Samples per column: compressionCode + 1 scans; after each scan taken, skipSamples samples
//     are passed over (the skip factor). Both words of a cell carry the OR of the flag bits
//     (sampleFlagMask, bits 0-1 at most) of the column's samples of that channel.
//   - Channels per column: scanChannels; columns per channel: screenRingColumns. Values whose
//     screen ring does not fit the mapping stop the output until they fit.
//   - Start point: at every hand-over, at the end of displaySuspended and at a displayRestart
//     request, the compressor starts at the producer's current position (the live display
//     wants the newest samples); the samples of a pause are passed over. A displayRestart
//     request is cleared once taken (the program waits for that). It takes the column
//     count as it finds it in columnsProduced, so counts continue unless the program reset them.
//   - A reset of columnsProduced by the program or the server (a value other than the one it
//     last wrote) restarts the columns at 0 from the producer's position. The producer running
//     a whole ring ahead drops the column being built and goes on from the producer.
//   - Trigger: with triggerSlope 1 (-1) and triggerSlot inside the scan, a sample of that slot
//     at or above (at or below) the level in displayMode bits 2-15 after one below (above) it;
//     triggerColumn = the count of columns up to and including the trigger's column, written
//     with columnsProduced under the ring mutex CirchdMutex. After a trigger the next one is
//     looked for only once triggerWindow more columns were produced (a whole sweep).
//   - The screen buffer is opened by name and taken only when its handle's low 16 bits equal
//     screenBufferHandle.
//   - It also ends when the process that started it (the acquisition program) has ended, so a
//     program that died never leaves a compressor holding the disk buffer.
// Exit codes: handover_loop.h; a wrong command line is also answered with a line on standard
// error.
#include <cstdio>

#include "common/object_names.h"
#include "helpers/compressor/handover_loop.h"
#include "platform/filenames.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: KXCMP1nn <driver library path, KXnnnNT>\n");
    return kx::cmpr::kExitCommandLine;
  }
  const auto code = kx::InstanceCode::fromModuleFileName(plat::FileNamePart(argv[1]));
  if (!code) {
    std::fprintf(stderr, "KXCMP: %s names no driver instance (KXnnnNT)\n", argv[1]);
    return kx::cmpr::kExitNoInstance;
  }
  const auto owner = plat::ParentProcess();
  return kx::cmpr::RunCompressor(*code, [owner] { return owner && plat::IsProcessAlive(*owner); });
}
