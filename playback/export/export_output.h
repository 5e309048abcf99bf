// The output file of an export: created new (replacing an old one), written through a 64 KB
// buffer, with the first failure remembered so that a writer can check once per row. A failed
// export removes what it wrote, so that no half file looks like a whole one.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace kx::pb {

class ExportOutput {
 public:
  // Creates the file at `path` (byte-exact); false when it cannot be created.
  bool Create(const std::string& path);
  // Opens an existing file to append (readable, so that its last byte can be looked at); false
  // when it cannot be opened.
  bool Append(const std::string& path);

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
  // Flushes and closes: false when a write or the close failed.
  bool Close();
  // Closes and deletes the file when it is a plain file this output created.
  void Discard();

  bool failed() const { return failed_; }
  std::uint64_t written() const { return written_ + used_; }
  plat::File& file() { return file_; }
  const std::string& path() const { return path_; }

 private:
  void WriteThrough(const void* bytes, std::size_t count);

  plat::File file_;
  std::string path_;
  std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(65536);
  std::size_t used_ = 0;
  std::uint64_t written_ = 0;
  bool failed_ = false;
  bool created_ = false;
};

}  // namespace kx::pb
