// The output file of an export: written through a 64 KB buffer, with the first failure remembered
// so that a writer can check once per row. A new output is written into a staged copy beside the
// file and put in its place by Close only when it is whole, so that a failed or stopped export
// leaves the file the user had (or none) and never a half file that looks like a whole one. Only
// where the folder refuses the copy but the file may be written is the file written in place.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "platform/staged_copy.h"

namespace kx::pb {

class ExportOutput {
 public:
  ExportOutput() = default;
  ~ExportOutput() { Discard(); }  // a new file never put in place goes with its output
  ExportOutput(const ExportOutput&) = delete;
  ExportOutput& operator=(const ExportOutput&) = delete;

  // Starts the new file for `path` (byte-exact); false when it cannot be created.
  bool Create(const std::string& path);
  // Starts a new file for the existing file `path` that begins with its contents, so that what
  // is written after is appended (put in place by Close like a new file); false when the file
  // cannot be opened (another open that does not share it refuses) or read.
  bool Append(const std::string& path);
  // The last byte of the contents an Append began with (-1 when there were none).
  int appendedAfter() const { return appendedAfter_; }

  void Write(const void* bytes, std::size_t count) {
    if (count > buffer_.size() - used_) {
      Flush();
      if (count > buffer_.size()) return WriteThrough(bytes, count);
    }
    std::memcpy(buffer_.data() + used_, bytes, count);
    used_ += count;
  }
  void Write(std::string_view text) { Write(text.data(), text.size()); }
  void Put(char c) {
    if (used_ == buffer_.size()) Flush();
    buffer_[used_++] = static_cast<std::uint8_t>(c);
  }
  template <class T>
  void WriteLe(T value) { Write(&value, sizeof value); }  // the host is little-endian
  // Room for `count` bytes in the buffer, to be committed with Commit.
  char* Reserve(std::size_t count) {
    if (count > buffer_.size() - used_) Flush();
    return reinterpret_cast<char*>(buffer_.data() + used_);
  }
  void Commit(std::size_t count) { used_ += count; }

  bool Flush();
  // Writes at `offset` after flushing what is buffered (the position moves there).
  bool WriteAt(std::uint64_t offset, const void* bytes, std::size_t count);
  // Flushes and closes; a new file is then synced and put in place of the file the path named:
  // false when any of that failed (the earlier file then stays as it was).
  bool Close();
  // The first half of Close for outputs put in place together: flushes, syncs and closes a new
  // file without putting it in place yet (false, the new file dropped, when that failed).
  bool Seal();
  // Closes the file, dropping a new file that was not put in place.
  void Discard();

  bool failed() const { return failed_; }
  std::uint64_t written() const { return written_ + used_; }
  plat::File& file() { return file_; }
  const std::string& path() const { return path_; }

 private:
  bool Stage(const std::string& path);  // starts the new file in a staged copy
  bool AppendInPlace(plat::File earlier);  // appends to the open file itself
  void WriteThrough(const void* bytes, std::size_t count);

  plat::File file_;
  std::string path_;
  std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(65536);
  std::size_t used_ = 0;
  std::uint64_t written_ = 0;
  bool failed_ = false;
  int appendedAfter_ = -1;
  std::unique_ptr<plat::StagedCopy> staged_;  // a new file until it is put in place
};

}  // namespace kx::pb
