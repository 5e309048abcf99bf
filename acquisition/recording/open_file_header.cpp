// The open recording's header kept on disk (see open_file_header.h).
#include "acquisition/recording/open_file_header.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "acquisition/data_file/header_patches.h"
#include "acquisition/recording/recording_session.h"
#include "common/control_block.h"
#include "platform/ticks.h"
#include "ui/window/process_messages.h"

namespace kx::acq {
namespace {

static_assert(sizeof(DataFileHeader) - 4 <= kHeaderPatchMaxBytes, "the fixed part goes in one piece");
static_assert(sizeof(ChannelRecord) <= kHeaderPatchMaxBytes);

enum class PieceSent { written, refused, notHeld };

// Hands one piece to the disk writer and waits for its answer, bounded; the program's windows
// paint meanwhile and nothing else runs. notHeld when the writer let go of the file (or ended)
// before it answered: the post is taken back.
PieceSent SendPiece(ProgramState& s, const HeaderPiece& piece) {
  AcquisitionControlBlock& cb = *s.controlBlock();
  std::atomic_ref<std::uint16_t> state = atomicHeaderPatchState(cb);
  cb.headerPatchOffset = static_cast<std::uint16_t>(piece.offset);
  cb.headerPatchBytes = static_cast<std::uint16_t>(piece.bytes.size());
  std::memcpy(cb.headerPatchData, piece.bytes.data(), piece.bytes.size());
  state.store(HeaderPatch::posted);
  const std::uint64_t end = plat::GetTickCount64() + RecordingWaits().writerAnswerMs;
  while (state.load() == HeaderPatch::posted && WriterHoldsFile(s) && plat::GetTickCount64() < end) {
    ui::PaintWindows();
    plat::Sleep(2);
  }
  std::uint16_t answer = HeaderPatch::posted;
  if (state.compare_exchange_strong(answer, HeaderPatch::none)) return PieceSent::notHeld;
  state.store(HeaderPatch::none);
  return answer == HeaderPatch::written ? PieceSent::written : PieceSent::refused;
}

}  // namespace

void KeepOpenFileHeader(ProgramState& s) {
  RecordingState& r = s.recording;
  if (r.state != 1 || !r.file || r.closing || r.handingFile || !s.controlBlock()) return;
  const std::optional<DataFileImage> wanted = r.file->headerFor(BuildFileHeader(s));
  if (!wanted || !r.file->headerOnDisk()) return;
  const std::vector<HeaderPiece> pieces = HeaderPieces(*r.file->headerOnDisk(), *wanted);
  if (pieces.empty()) return;
  if (!WriterHoldsFile(s)) {
    r.file->rewriteHeader(*wanted);
    return;
  }
  for (const HeaderPiece& piece : pieces) {
    switch (SendPiece(s, piece)) {
      case PieceSent::written:
        break;
      case PieceSent::refused:
        return;
      case PieceSent::notHeld:
        r.file->rewriteHeader(*wanted);
        return;
    }
  }
  r.file->headerWritten(*wanted);
}

}  // namespace kx::acq
