// Test support for the recording commands without processes: a recording of the status rig's two
// channels storing into a folder of its own, with a number of scans written; no disk writer (the
// program holds its mutex) and the waits for the server bounded short.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "acquisition/recording/recording_session.h"
#include "acquisition/tests/support/status_rig.h"
#include "common/control_block.h"

namespace kx::acq::test {

inline std::filesystem::path WorkFolder(const char* name) {
  return std::filesystem::temp_directory_path() / (name + std::to_string(::getpid()));
}

// `dir`/RUN1.KVR, created with its side files, `scans` scans of 2 channels appended, storing.
class StoringFile {
 public:
  StoringFile(StatusRig& rig, const std::filesystem::path& dir, unsigned scans) : rig_(rig), dir_(dir) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    ProgramState& s = rig.s;
    for (unsigned c : s.scanOrder) s.channels[c].physicalChannel = static_cast<std::uint8_t>(c + 1);
    RecordingWaits().serverArmMs = 100;
    RecordingEnvironment env;
    env.warn = [](StringId, const std::string&) {};
    env.askYesNo = [](StringId, const std::string&) { return true; };
    env.now = [] { return 1u; };
    s.recording.file = std::make_unique<RecordingFile>();
    created = s.recording.file->create(path("KVR"), BuildFileHeader(s), RecordedAnnotations(s), env) == 0 &&
              ChooseDataFile(s, path("KVR"));
    std::ofstream(path("KVR"), std::ios::binary | std::ios::app) << std::string(scans * 4, '\x10');
    rig.openFile(400);
    rig.cb().fileBytesLeft = 400;
    s.writerMutexHeld = true;
    s.scanStarted = true;
    atomicControlFlags(rig.cb()).store(ControlFlag::RECORDING);
  }
  ~StoringFile() {
    rig_.s.recording.file.reset();
    RecordingWaits() = RecordingTimeouts{};
    std::filesystem::remove_all(dir_);
  }
  std::string path(const char* extension) const { return (dir_ / "RUN1.").string() + extension; }
  std::string sideFile(const char* extension) const {
    std::ifstream in(path(extension), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  const std::filesystem::path& folder() const { return dir_; }
  bool created = false;

 private:
  StatusRig& rig_;
  std::filesystem::path dir_;
};

}  // namespace kx::acq::test
