// The file side of the recording's event side file (.KVE), as the bookkeeping needs it. The
// server implements it with the platform's files; tests keep the entries in memory.
#pragma once

#include <cstdint>
#include <string>

namespace kx::stream {

class EventFileIo {
 public:
  virtual ~EventFileIo() = default;
  // Opens an existing file for reading and writing, shared for reading and writing, for
  // sequential access, with write-through when asked.
  virtual bool open(const std::string& path, bool writeThrough) = 0;
  virtual bool isOpen() const = 0;
  // Moves to the end; the position, or -1.
  virtual int64_t seekEnd() = 0;
  // Appends one little-endian 32-bit entry; true when 4 bytes were written.
  virtual bool write32(uint32_t value) = 0;
  virtual void close() = 0;
  // Deletes a file; fails while another process holds it open without sharing deletion.
  virtual bool remove(const std::string& path) = 0;
};

}  // namespace kx::stream
