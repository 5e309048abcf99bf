// The recording's .KVE side file on the platform's files, for the recording bookkeeping of the
// serial acquisition server and the TCP scan helper: opened as the acquisition program created
// it (read/write, shared for reading and writing), appended to entry by entry, and deleted only
// when no other process holds it open without sharing deletion.
#pragma once

#include "stream/event_file.h"
#include "platform/file.h"

namespace kx::stream {

class PlatformEventFile : public EventFileIo {
 public:
  bool open(const std::string& path, bool writeThrough) override;
  bool isOpen() const override { return file_.isOpen(); }
  int64_t seekEnd() override;
  bool write32(uint32_t value) override;
  void close() override { file_.close(); }
  bool remove(const std::string& path) override { return plat::DeleteFile(path); }

 private:
  plat::File file_;
};

}  // namespace kx::stream
