// Test support for the status units: a program state with a disk buffer of its own (the control
// block's flags and gap count) and the program's texts on a scripted host.
#pragma once

#include <vector>

#include "acquisition/program/program_state.h"
#include "acquisition/tests/support/program_rig.h"

namespace kx::acq::test {

// A program state with a disk buffer of its own (the control block's flags and gap count).
class StatusRig {
 public:
  StatusRig() {
    s.device.instanceCode = code;
    s.device.activeComPort = 7;
    s.device.baudRate = 38400;
    s.device.letters = ClassifyDeviceLetter('G');
    s.configuredLetter = 'G';
    s.handshake.emplace(code);
    BufferEnvironment env;
    env.device = &s.device;
    env.handshake = &*s.handshake;
    s.buffers.emplace(env);
    DiskBufferSettings settings;
    settings.screenWidth = 640;
    settings.enabledChannels = 2;
    created = s.buffers->createDiskBuffer(settings) == 0;
    enable({0, 1});
  }
  ~StatusRig() {
    s.buffers.reset();
    s.handshake.reset();
  }
  void enable(std::vector<unsigned> channels) {
    s.enabled.fill(false);
    s.scanOrder = channels;
    for (unsigned c : channels) s.enabled[c] = true;
  }
  AcquisitionControlBlock& cb() { return *s.controlBlock(); }
  // An open file of 10100 bytes (100 of header) with `left` bytes left.
  void openFile(std::uint32_t left) {
    s.recording.state = 1;
    s.recording.headerSize = 100;
    s.recording.fileLimit = 10100;
    s.recording.freeBytes = left;
  }

  MessageRig rig;
  InstanceCode code = ProcessInstanceCode();
  HandshakeObjects objects{code};
  ProgramState s;
  bool created = false;
};

}  // namespace kx::acq::test
