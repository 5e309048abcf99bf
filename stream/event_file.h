// The file side of the recording's event side file (.KVE), as the bookkeeping needs it. The
// server implements it with the platform's files; tests keep the entries in memory.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kx::stream {

class EventFileIo {
 public:
  virtual ~EventFileIo() = default;
  // Opens an existing file for appending, shared for reading, writing and deletion (the
  // acquisition program deletes it at Close without waiting for this process to let go), for
  // sequential access, with write-through when asked.
  virtual bool open(const std::string& path, bool writeThrough) = 0;
  virtual bool isOpen() const = 0;
  // Moves to the end; the position, or -1.
  virtual int64_t seekEnd() = 0;
  // Appends little-endian 32-bit entries in one write at the end of the file as it is then:
  // every writer of the file appends so, and none lands inside another's group of entries.
  // True when all were written.
  virtual bool append(std::span<const uint32_t> values) = 0;
  virtual void close() = 0;
  // Deletes a file; fails while another process holds it open without sharing deletion.
  virtual bool remove(const std::string& path) = 0;
};

}  // namespace kx::stream
