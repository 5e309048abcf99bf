// The recording's .KVE side file on the platform's files: opened as the acquisition program
// created it (read/write, shared for reading and writing), appended to, and deleted only when
// no other process holds it open without sharing deletion.
#pragma once

#include "commserver/stream/event_file.h"
#include "platform/file.h"

namespace kx::server {

class EventFileIo : public stream::EventFileIo {
 public:
  bool open(const std::string& path, bool writeThrough) override;
  bool isOpen() const override { return file_.isOpen(); }
  int64_t seekEnd() override;
  bool write32(uint32_t value) override;
  void close() override;
  bool remove(const std::string& path) override;

 private:
  plat::File file_;
};

}  // namespace kx::server
