// Whether the program stores to its data file: the one answer the menus, the status line and
// the commands take, in the states where a file, the room left in it and the server's RECORDING
// flag disagree (a file that filled up before its full report cleared the flag, a flag left
// without an open file).
#include "acquisition/program/state_queries.h"

#include <gtest/gtest.h>

#include <optional>

#include "acquisition/tests/support/status_rig.h"

namespace kx::acq {
namespace {

TEST(StateQueries, StoringNeedsAnOpenFileRoomLeftAndTheRecordingFlag) {
  struct Case {
    const char* name;
    std::optional<std::uint32_t> fileBytesLeft;  // no file open when empty
    std::uint8_t flags;
    bool storing;
  };
  const Case cases[] = {
      {"a file with room and RECORDING", 5000, ControlFlag::RECORDING, true},
      {"a file with room, RECORDING clear", 5000, 0, false},
      {"a full file whose report has not cleared RECORDING yet", 0, ControlFlag::RECORDING, false},
      {"RECORDING left set without an open file", std::nullopt, ControlFlag::RECORDING, false},
      {"after Stop", kStoppedFreeBytes, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::StatusRig p;
    ASSERT_TRUE(p.created);
    if (c.fileBytesLeft) p.openFile(*c.fileBytesLeft);
    p.cb().controlFlags = c.flags;
    EXPECT_EQ(Storing(p.s), c.storing);
  }
}

TEST(StateQueries, StoringWithoutBuffersIsFalse) {
  ProgramState s;
  s.recording.state = 1;
  s.recording.freeBytes = 5000;
  EXPECT_FALSE(Storing(s));
}

}  // namespace
}  // namespace kx::acq
