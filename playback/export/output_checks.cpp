// Output-name checks of Save As and the export's texts.
#include "playback/export/output_checks.h"

#include <map>

#include "platform/file.h"
#include "platform/filenames.h"
#include "playback/export/convert_driver.h"
#include "playback/export/export_rows.h"
#include "playback/file/message_boxes.h"
#include "ui/window/message_box.h"
#include "ui/window/messages.h"
#include "ui/window/string_table.h"

namespace kx::pb {
namespace {

// Decides whether a Save As may write its output, and holds the message texts that go with the
// refusals. Control runs from cheap name tests to the user's consent: the viewed file is ruled out
// first, then an existing file needs a Yes, then come the calibration-name and channel-count
// rules. The one-file-per-channel format postpones the name tests to the end, because its real
// names depend on the channel list. Nothing is written here; a false result means the user has
// already seen a message or declined.
constexpr unsigned kOlderLayoutMaxChannels = 16;

bool SameAsInput(const OpenFileState& file, const std::string& name) {
  return plat::SameFile(name, file.currentName());
}

// A failed attribute query counts as a new name, so no question is asked for it.
bool Exists(const std::string& name) { return plat::GetFileAttributes(name) != plat::INVALID_FILE_ATTRIBUTES; }

// Only Yes agrees; any other result of the box refuses.
bool AgreeToReplace(ui::HWND owner) {
  return AskByIdWithTexts(owner, kTextAlreadyExists, ui::MB_YESNO | ui::MB_ICONEXCLAMATION, {}) == ui::IDYES;
}

}  // namespace

// Keys 48 to 51 must stay equal to the kText constants in the header, which look the texts up by
// number.
void RegisterExportStrings() {
  static const std::map<ui::UINT, std::string> kTexts = {
      {10, "Output file truncated to %s data bytes."},
      {18, "Cannot execute %s, WinExec returned %s."},
      {23, "Cursor is outside of data."},
      {8, "Sample rate too low, times are incorrect in output file."},
      {9, "Compression degraded timing precision in output file."},
      {48, "File same as input! Name must be reentered."},
      {49, "File already exists! Do you want to destroy?"},
      {50, "Must use different base name to avoid .cal file conflict at file swap or exit."},
      {51, "Illegal number of output channels."},
      {52, "Cannot CALC compressed file."},
  };
  ui::RegisterStrings(kTexts);
}

bool HasWildcards(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

std::string MatchFilterExtension(const std::string& name, const std::string& pattern) {
  // Skips leading dots and "./" or "../" parts, so "../run" with "*.KVR" gives "../run.KVR".
  std::size_t start = 0;
  while (true) {
    if (name.compare(start, 3, "../") == 0) start += 3;
    else if (name.compare(start, 2, "./") == 0) start += 2;
    else if (start < name.size() && name[start] == '.') start += 1;
    else break;
  }
  const std::size_t slash = name.find_last_of('/');
  // Searching starts after the last slash, so a dot in a folder name, as in "my.dir/run", is not
  // taken for an extension.
  const std::size_t from = slash == std::string::npos || slash < start ? start : slash + 1;
  if (name.find('.', from) != std::string::npos) return name;
  const std::size_t dot = pattern.find('.');
  if (dot == std::string::npos) return name;
  // Only the first pattern of a list counts: "*.TXT;*.PRN" yields ".TXT". Without a ";" the rest
  // of the pattern is taken.
  const std::string extension = pattern.substr(dot, pattern.find(';', dot) - dot);
  if (extension == ".*" || HasWildcards(extension)) return name;
  return name + extension;
}

bool ValidateOutputName(const OpenFileState& file, const std::string& name, ui::HWND owner) {
  if (SameAsInput(file, name)) {
    MessageById(owner, kTextSameAsInput);
    return false;
  }
  return !Exists(name) || AgreeToReplace(owner);
}

bool ValidateSaveAsOutput(const OpenFileState& file, const ExportJob& job, const OutputCheck& check) {
  const std::string& name = job.outputPath;
  // For the per-channel format this name is not itself tested; the loop below tests the names
  // derived from it.
  if (job.format != kFormatPerChannel && !ValidateOutputName(file, name, job.owner)) return false;
  if (!file.newHeader) {
    const std::string ownCal = plat::ReplaceExtension(file.openRecord.fullPath, ".CAL");
    const std::string outputCal = plat::ReplaceExtension(name, ".CAL");
    // An empty folder part becomes ".", so a bare name and a path into the current folder compare
    // as the same folder.
    const bool sameBase = plat::SameFile(plat::FolderPart(ownCal).empty() ? "." : plat::FolderPart(ownCal),
                                         plat::FolderPart(outputCal).empty() ? "." : plat::FolderPart(outputCal)) &&
                          plat::EqualsNoCase(plat::FileNamePart(ownCal), plat::FileNamePart(outputCal));
    if (sameBase && (job.format == kFormatCalc || (job.visibleChannelsOnly && check.calibrationFromFile))) {
      MessageById(job.owner, kTextCalConflict);
      return false;
    }
  }
  const std::vector<unsigned> channels = ExportChannels(file, job);
  const unsigned most = file.newHeader ? file.R : kOlderLayoutMaxChannels;
  if (channels.empty() || channels.size() > most) {
    MessageById(job.owner, kTextIllegalChannels);
    return false;
  }
  if (job.format == kFormatPerChannel) {
    bool asked = false;
    // Counts down to index 0. One Yes covers all existing channel files, but the comparison with
    // the input still runs for every remaining name.
    for (std::size_t k = channels.size(); k-- > 0;) {
      const std::string channelName = ChannelOutputFileName(file, name, channels, k);
      if (SameAsInput(file, channelName)) {
        MessageById(job.owner, kTextSameAsInput);
        return false;
      }
      if (!asked && Exists(channelName)) {
        if (!AgreeToReplace(job.owner)) return false;
        asked = true;
      }
    }
  }
  return true;
}

}  // namespace kx::pb
