// The password lock: no dialog without a password, case-insensitive acceptance, New Password
// that keeps the old one on a mismatch, the empty password that removes the lock for the next
// start, and the password text kept nowhere (file, memory record, dialog record).
#include "acquisition/dialogs/password_lock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "acquisition/tests/support/program_rig.h"
#include "common/parameter_file/parameter_patch.h"
#include "common/parameter_file/tests/support/parameter_file_image.h"
#include "platform/tests/support/child_process.h"
#include "ui/tests/support/dialog_script.h"

namespace kx::acq {
namespace {

using ui::test::Script;
using ui::test::Type;

// New Password with both entries typed, then `buttons` ("OK", or "OK, Cancel" for a second round).
std::string NewPassword(const std::string& entry, const std::string& verify, const std::string& buttons) {
  // Plays the password dialogs against a temporary parameter file and compares what is kept in two
  // places, the block in memory and the eight bytes in the file. AskPassword goes by the program
  // state, while the helpers of the fixture read the file again to see what a later start would
  // find. From AskPassword 0 means go on and 1 means refused; from the New Password dialog 1 means
  // the entry was taken and 0 that it was not. Each script must be queued before the call that
  // opens its dialog.
  return Script("NEWPASSWDBOX", {Type(kNewPasswordEdit, entry), Type(kVerifyPasswordEdit, verify), buttons});
}

class PasswordLock : public ::testing::Test {
 protected:
  void SetUp() override {
    path = folder / "DIZERARO.BIN";
    auto image = kx::test::parameterFileImage(2734, 2048, kx::test::headerSizeOf(16), 50000);
    // The eight bytes from 964 hold the stored password; clearing them starts each test without
    // one.
    std::fill(image.begin() + 964, image.begin() + 972, 0);
    kx::test::writeBytes(path, image);
    state.parameterFile.path = path;
    // Memory and file start from the same image, so a later difference comes from the code under
    // test.
    std::memcpy(&state.parameterFile.block, image.data(), sizeof state.parameterFile.block);
  }
  // The lock as the next start reads it from the file.
  StoredPassword storedInFile() const {
    // Read afresh on each call and never taken from `state`, so a password kept only in memory
    // does not pass for a saved one.
    auto bytes = kx::test::readBytes(path);
    std::array<std::uint8_t, 8> field;
    std::copy(bytes.begin() + 964, bytes.begin() + 972, field.begin());
    return StoredPassword::fromBytes(field);
  }
  bool fileContains(const std::string& text) const {
    auto bytes = kx::test::readBytes(path);
    // Compares exact bytes, so each spelling has to be searched for separately.
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
  }
  test::MessageRig rig;
  // Bound to a member of `rig`, so it must be declared after it.
  ui::ScriptedHost& host = rig.host;
  kxtest::TempFolder folder;
  std::string path;
  ProgramState state;
};

TEST_F(PasswordLock, NoPasswordShowsNoDialog) {
  EXPECT_EQ(AskPassword(state, 0), 0);
  EXPECT_TRUE(host.dialogs().empty());
}

TEST_F(PasswordLock, SetAskInAnyCaseAndRemove) {
  // The entries differ in case only and still count as equal.
  host.scriptDialog(NewPassword("Secret7", "SECRET7", "OK"));
  EXPECT_EQ(RunNewPasswordDialog(state, 0), 1);
  EXPECT_TRUE(storedInFile().isSet());
  EXPECT_TRUE(storedInFile().matches("secret7"));
  EXPECT_FALSE(fileContains("Secret7") || fileContains("SECRET7")) << "only the stored form is written";
  // The block in memory must change along with the file, because AskPassword works from the state
  // during the same run.
  EXPECT_EQ(std::memcmp(state.parameterFile.block.accessPassword, storedInFile().bytes().data(), 8), 0);

  struct Ask {
    const char* typed;
    const char* button;
    int result;
  };
  // The last row types the right password but presses Cancel, which is refused just as a wrong one
  // is.
  const Ask asks[] = {{"sEcReT7", "OK", 0}, {"secret", "OK", 1}, {"", "OK", 1}, {"secret7", "Cancel", 1}};
  for (const auto& a : asks) {
    host.scriptDialog(Script("PASSWORDBOX", {Type(kPasswordEdit, a.typed), a.button}));
    EXPECT_EQ(AskPassword(state, 0), a.result) << a.typed << " " << a.button;
    ASSERT_FALSE(host.dialogs().empty());
    EXPECT_EQ(host.dialogs().back().final.at(kPasswordEdit).text, "") << "the typed text is not kept";
  }
  EXPECT_TRUE(host.boxes().empty()) << "a wrong password closes the dialog without a message";

  host.scriptDialog(Script("PASSWORDBOX", {Type(kPasswordEdit, "SECRET7"), "OK"}));
  ASSERT_EQ(AskPassword(state, 0), 0);
  // Both entries are left empty, so they agree and OK is accepted.
  host.scriptDialog(Script("NEWPASSWDBOX", {"OK"}));
  EXPECT_EQ(RunNewPasswordDialog(state, 0), 1);
  EXPECT_FALSE(storedInFile().isSet()) << "nothing twice removes the lock for the next start";
  // The dialog count is taken first to show that the next AskPassword returns 0 without opening
  // one.
  const auto before = host.dialogs().size();
  EXPECT_EQ(AskPassword(state, 0), 0);
  EXPECT_EQ(host.dialogs().size(), before);
}

TEST_F(PasswordLock, DifferentEntriesKeepTheOldPassword) {
  host.scriptDialog(NewPassword("first", "first", "OK"));
  ASSERT_EQ(RunNewPasswordDialog(state, 0), 1);
  // The last letter differs, so OK does not close the dialog and the script needs Cancel to end
  // it; that gives the 0 below.
  host.scriptDialog(NewPassword("second", "secont", "OK, Cancel"));
  EXPECT_EQ(RunNewPasswordDialog(state, 0), 0);
  EXPECT_TRUE(storedInFile().matches("FIRST"));
  host.scriptDialog(Script("PASSWORDBOX", {Type(kPasswordEdit, "first"), "OK"}));
  EXPECT_EQ(AskPassword(state, 0), 0);
}

TEST_F(PasswordLock, AMissingParameterFileIsReported) {
  // Only the path is changed, so the block in memory is still intact when opening the file fails.
  state.parameterFile.path = folder / "GONE.BIN";
  host.scriptDialog(NewPassword("abc", "abc", "OK"));
  // Still 1, although nothing reached a file: the new password is in force in memory, and the box
  // reports the failed open.
  EXPECT_EQ(RunNewPasswordDialog(state, 0), 1);
  EXPECT_EQ(rig.texts(), std::vector<std::string>{"Cannot open " + folder / "GONE.BIN" + "."});
  EXPECT_TRUE(storedPasswordOf(state.parameterFile.block).matches("ABC")) << "kept for this run";
}

}  // namespace
}  // namespace kx::acq
