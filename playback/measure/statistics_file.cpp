// Heading and rows of the statistics file.
#include "playback/measure/statistics_file.h"

#include "playback/measure/statistics_text.h"
#include "playback/text/line_start.h"
#include "platform/file.h"
#include "platform/staged_copy.h"

namespace kx::pb {
namespace {

// Writes `text` at `at` of an open file and closes it: 0 or the message id. A write that stops
// part-way (a full disk) is cut off again, so that the file ends after its last whole row and a
// later row, in this run or after the file is opened for appending, does not follow a broken one.
int WriteAt(plat::File& f, std::uint64_t at, const std::string& text) {
  plat::DWORD done = 0;
  const std::int64_t start = static_cast<std::int64_t>(at);
  const bool written = f.seek(start) == start &&
                       f.write(text.data(), static_cast<plat::DWORD>(text.size()), &done) && done == text.size();
  if (!written && f.seek(start) == start) f.setEnd();
  const bool closed = f.close();
  if (!written) return kStatsCannotWrite;
  return closed ? 0 : kStatsCannotClose;
}

}  // namespace

int StartStatisticsFile(StatisticsFile& file, const std::string& path, bool delimited, char delimiter,
                        bool overwrite) {
  file = StatisticsFile{path, false, delimited, delimiter, 0};
  plat::File existing = plat::File::Open(path, plat::FileAccess::ReadWrite, plat::FileShare::Read,
                                         plat::FileDisposition::OpenExisting);
  if (existing.isOpen() && !overwrite) {
    const std::int64_t size = existing.size();
    if (size < 0) return kStatsCannotReopen;
    file.nextRow = static_cast<std::uint64_t>(size);
    file.open = existing.close();
    return file.open ? 0 : kStatsCannotClose;
  }
  existing = plat::File{};
  // A new file replaces the earlier one whole, its heading put in place in one step: a full disk
  // or a kill part-way leaves the earlier rows as they were.
  const std::string heading = StatisticsHeading(delimited, delimiter);
  if (!plat::StagedCopy::WriteWhole(path, heading.data(), heading.size())) return kStatsCannotWrite;
  file.nextRow = heading.size();
  file.open = true;
  return 0;
}

int AppendStatisticsRow(StatisticsFile& file, const std::string& row) {
  if (!file.open) return kStatsCannotReopen;
  plat::File f = plat::File::Open(file.path, plat::FileAccess::ReadWrite, plat::FileShare::Read,
                                  plat::FileDisposition::OpenExisting);
  const std::int64_t end = f.isOpen() ? f.size() : -1;
  if (end < 0) {
    file.open = false;
    return kStatsCannotReopen;
  }
  // The row goes at the file's end as it is now, which is where this window's last row ended
  // unless another window or program added to the file meanwhile: their rows are kept, not
  // written over. A last row left without its line end keeps its text, and this row starts a
  // line of its own.
  const std::string text = std::string(LineBreakBeforeAppend(FileByteAt(f, end - 1))) + row;
  const int failure = WriteAt(f, static_cast<std::uint64_t>(end), text);
  if (failure) {
    file.open = false;
    return failure;
  }
  file.nextRow = static_cast<std::uint64_t>(end) + text.size();
  return 0;
}

}  // namespace kx::pb
