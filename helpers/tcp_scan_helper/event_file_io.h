// The recording's .KVE side file on the platform's files, for the recording bookkeeping.
#pragma once

#include "commserver/stream/event_file.h"
#include "platform/file.h"

namespace kx::tcpscan {

class PlatformEventFile : public stream::EventFileIo {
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

}  // namespace kx::tcpscan
