// What an open brings into line with the file: the Scroll Lock state follows the file's
// arrow-key choice, whichever state the key had.
#include <gtest/gtest.h>

#include "common/data_file_header.h"
#include "playback/window/tests/support/window_rig.h"
#include "ui/window/input_state.h"
#include "ui/window/messages.h"

namespace kx::pb::test {
namespace {

class OpenState : public WindowRig {};

TEST_F(OpenState, ScrollLockFollowsTheFilesArrowKeyChoice) {
  WriteParameterFile();
  for (const bool arrows : {false, true}) {
    for (const bool lockBefore : {false, true}) {
      SCOPED_TRACE(std::string("arrows ") + (arrows ? "on" : "off") + ", Scroll Lock " + (lockBefore ? "on" : "off"));
      Fixture f = StepFixture();
      if (arrows) f.displayOptions |= kDisplayScrollLockArrows;
      WriteFixture("STEP.KVR", f);
      ui::SetKeyToggled(ui::VK_SCROLL, lockBefore);
      ASSERT_NE(Start({"STEP.KVR"}), 0u);
      EXPECT_EQ((ui::GetKeyState(ui::VK_SCROLL) & 1) != 0, arrows);
    }
  }
  ui::SetKeyToggled(ui::VK_SCROLL, false);
}

}  // namespace
}  // namespace kx::pb::test
