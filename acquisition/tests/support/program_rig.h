// Test support for the program's units: the instance code of this test process, the instance's
// hand-shake semaphores as the driver creates them when it starts the helpers, and the program's
// texts and a scripted host for the messages.
#pragma once

#include <string>

#include "acquisition/buffers/acquisition_buffers.h"
#include "acquisition/messages/program_strings.h"
#include "common/object_names.h"
#include "common/tests/support/process_instance_code.h"
#include "platform/process.h"
#include "platform/sync_objects.h"
#include "ui/host/scripted_host.h"
#include "ui/window/string_table.h"

namespace kx::acq::test {

using ::kx::test::ProcessInstanceCode;

// KXCommSem1/2 and KXCmprSem1/2 of the instance (count 0, maximum 1), held for a test.
class HandshakeObjects {
 public:
  explicit HandshakeObjects(const InstanceCode& code) {
    for (std::string_view base : {kCommSem1Name, kCommSem2Name, kCmprSem1Name, kCmprSem2Name}) {
      handles_.push_back(plat::CreateSemaphore(objectName(base, code).c_str(), 0, 1));
    }
  }
  ~HandshakeObjects() {
    for (plat::HANDLE32 h : handles_) plat::CloseHandle(h);
  }
  plat::HANDLE32 commSem1() const { return handles_[0]; }
  plat::HANDLE32 commSem2() const { return handles_[1]; }
  plat::HANDLE32 cmprSem1() const { return handles_[2]; }
  plat::HANDLE32 cmprSem2() const { return handles_[3]; }

 private:
  std::vector<plat::HANDLE32> handles_;
};

// The scripted host with the program's texts, for a test's lifetime.
class MessageRig {
 public:
  MessageRig() {
    ui::SetHost(&host);
    RegisterProgramStrings();
  }
  ~MessageRig() {
    ui::ClearStrings();
    ui::SetHost(nullptr);
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> t;
    for (const auto& b : host.boxes()) t.push_back(b.request.text);
    return t;
  }
  // The texts of the boxes shown since the last call.
  std::vector<std::string> newTexts() {
    std::vector<std::string> t;
    for (; seen < host.boxes().size(); ++seen) t.push_back(host.boxes()[seen].request.text);
    return t;
  }
  ui::ScriptedHost host;
  std::size_t seen = 0;
};

}  // namespace kx::acq::test
