// The program of this process and the header image's typed views.
#include "playback/window/program/program_state.h"

#include <cstring>

namespace kx::pb {

// Copies the header and channel records between the file image's bytes and typed structs, and
// holds the process's one program object. The getters return copies, so an edit reaches the image
// only through the matching store call.
DataFileHeader PlaybackProgram::header() const {
  DataFileHeader h{};
  std::memcpy(&h, file.image.data(), sizeof h);
  return h;
}

void PlaybackProgram::storeHeader(const DataFileHeader& h) { std::memcpy(file.image.data(), &h, sizeof h); }

std::vector<ChannelRecord> PlaybackProgram::records() const {
  std::vector<ChannelRecord> out(file.R);
  // A record the image cuts short stays zeroed, yet the result still has file.R entries.
  for (unsigned i = 0; i < file.R && DATA_FILE_HEADER_BYTES + CHANNEL_RECORD_BYTES * (i + 1) <= file.image.size(); ++i)
    std::memcpy(&out[i], file.image.data() + DATA_FILE_HEADER_BYTES + CHANNEL_RECORD_BYTES * i, sizeof(ChannelRecord));
  return out;
}

void PlaybackProgram::storeRecords(const std::vector<ChannelRecord>& records) {
  // The image never grows here; records that would pass its end are dropped.
  for (std::size_t i = 0; i < records.size() && DATA_FILE_HEADER_BYTES + CHANNEL_RECORD_BYTES * (i + 1) <= file.image.size(); ++i)
    std::memcpy(file.image.data() + DATA_FILE_HEADER_BYTES + CHANNEL_RECORD_BYTES * i, &records[i], sizeof(ChannelRecord));
}

namespace {
std::unique_ptr<PlaybackProgram>& Slot() {
  static std::unique_ptr<PlaybackProgram> program = std::make_unique<PlaybackProgram>();
  return program;
}
}  // namespace

PlaybackProgram& Playback() { return *Slot(); }

PlaybackProgram& NewPlayback(const ProgramEdition& edition) {
  // Destroys the previous program, so references from earlier Playback() calls dangle.
  Slot() = std::make_unique<PlaybackProgram>();
  PlaybackProgram& p = *Slot();
  // Only the address is kept: the edition must outlive the program.
  p.edition = &edition;
  if (edition.makeFileEdition) p.fileEdition = edition.makeFileEdition();
  p.file.edition = p.fileEdition.get();
  return p;
}

}  // namespace kx::pb
