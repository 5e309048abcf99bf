// The recording's .KVE side file on the platform's files, for the recording bookkeeping of the
// serial acquisition server and the TCP scan helper: opened for appending, as every writer of the
// file does (shared for reading, writing and deletion), appended to a group of entries at a
// time, and deleted only when no other process holds it open without sharing deletion.
#pragma once

#include "stream/event_file.h"
#include "platform/file.h"

namespace kx::stream {

class PlatformEventFile : public EventFileIo {
 public:
  bool open(const std::string& path, bool writeThrough) override;
  bool isOpen() const override { return file_.isOpen(); }
  int64_t seekEnd() override;
  bool append(std::span<const uint32_t> values) override;
  void close() override { file_.close(); }
  bool remove(const std::string& path) override { return plat::DeleteFile(path); }

 private:
  plat::File file_;
};

}  // namespace kx::stream
