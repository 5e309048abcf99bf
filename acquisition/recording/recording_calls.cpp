// The recording road's entry points at start-up: whether the named existing data file is
// appended to (its header checked first), and its reopening before the acquisition is set up
// from it.
#include "acquisition/recording/recording_calls.h"

#include "acquisition/data_file/recording_file.h"
#include "acquisition/messages/message_boxes.h"
#include "acquisition/recording/recording_session.h"
#include "common/data_file_header.h"
#include "platform/file.h"
#include "ui/window/message_box.h"
#include "ui/window/messages.h"

namespace kx::acq {
namespace {

constexpr char kAppendQuestion[] = "File already exists. Do you want to append to it?";
constexpr StringId kPackedFile = static_cast<StringId>(128);
constexpr StringId kSixteenBitData = static_cast<StringId>(130);

enum class AppendHeader { usable, invalid, packed, sixteenBit };

// The header of an existing data file: its geometry (table offset, record size, header size and
// end mark), at least one channel, and the data flags.
AppendHeader CheckAppendHeader(const std::string& path) {
  plat::File file = plat::File::Open(path, plat::FileAccess::Read, plat::FileShare::ReadWrite,
                                     plat::FileDisposition::OpenExisting);
  const std::optional<DataFileImage> image = file ? ReadHeaderImage(file) : std::nullopt;
  if (!image || image->channels() == 0) return AppendHeader::invalid;
  if (image->header.fileFlags & kFilePacked) return AppendHeader::packed;
  if (image->header.fileFlags & kFile16BitData) return AppendHeader::sixteenBit;
  return AppendHeader::usable;
}

}  // namespace

int ConfirmAppend(ProgramState& s, ui::HWND window, const std::string& path, bool) {
  RecordingState& r = s.recording;
  const bool unattendedSlave = s.data.recordAtStart && s.data.slaveMode;
  // Not appended: the acquisition is set up as without the file, and Record writes it anew;
  // a program run by another one ("-A -S") ends instead.
  const auto notAppended = [&] {
    r.appendMode = false;
    s.dataFileGiven = false;
    return unattendedSlave ? -1 : 0;
  };
  r.appendMode = true;
  if (!s.data.recordAtStart &&
      ui::MessageBox(window, kAppendQuestion, kBoxCaption, ui::MB_YESNO | ui::MB_ICONEXCLAMATION) != ui::IDYES) {
    return notAppended();
  }
  switch (CheckAppendHeader(path)) {
    case AppendHeader::usable:
      return 0;
    case AppendHeader::invalid:
      WarnBoxS(window, RecordingText::invalidHeader, path);
      // The file keeps what it holds: its name is no longer the data file, and Record asks for
      // one instead of writing it anew.
      s.data.dataFile.clear();
      return notAppended();
    case AppendHeader::packed:
      ErrorBox(window, kPackedFile);
      r.appendMode = false;
      return -1;
    case AppendHeader::sixteenBit:
      WarnBoxS(window, kSixteenBitData, path);
      r.appendMode = false;
      return -1;
  }
  return -1;
}

int OpenRecordFile(ProgramState& s, ui::HWND) {
  if (!s.recording.appendMode) return 0;
  return ReopenAtStartup(s, s.data.dataFile);
}

}  // namespace kx::acq
