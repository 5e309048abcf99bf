// Instance codes taken from library file names, and the object names built from them.
#include "common/object_names.h"

#include <gtest/gtest.h>

#include <string>

namespace kx {
namespace {

// Checks how a three-character instance code is cut out of a library file name, or taken from a
// given text, and then added to base names to form the names of kernel objects. A refused code
// comes back as an empty optional, so the tests assert a value before they read it.
TEST(InstanceCode, TakenFromCharactersTwoToFourOfTheFileName) {
  struct Case { const char* fileName; const char* code; };
  // The case of the prefix and the file ending play no part, and "KX1ab" shows that a name may
  // stop right after its code.
  for (const Case& c : {Case{"KX107NT.DLL", "107"}, Case{"KX100NT.so", "100"},
                        Case{"KX640NT.DLL", "640"}, Case{"kx699nt.so", "699"},
                        Case{"KX1ab", "1ab"}}) {
    SCOPED_TRACE(c.fileName);
    const auto code = InstanceCode::fromModuleFileName(c.fileName);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(code->text(), c.code);
  }
}

TEST(InstanceCode, RefusesCodesThatCouldChangeAnObjectName) {
  // "KX10" leaves only two characters for the code; the longer names put a dot, slash, space or
  // backslash into it.
  for (const char* fileName : {"", "KX10", "KX../NT.DLL", "KX1/2NT.so", "KX1 2NT.so",
                               "KX1\\2NT.DLL"}) {
    SCOPED_TRACE(fileName);
    EXPECT_FALSE(InstanceCode::fromModuleFileName(fileName).has_value());
  }
  EXPECT_FALSE(InstanceCode::fromText("10").has_value());
  EXPECT_FALSE(InstanceCode::fromText("1000").has_value());
  // The explicit length keeps the inner NUL, so the text has the right size and is refused for its
  // content. The split literal stops "\0" and the following 0 from being read as one escape.
  EXPECT_FALSE(InstanceCode::fromText(std::string("1\0" "0", 3)).has_value());
}

TEST(ObjectNames, EveryObjectOfAnInstanceEndsInItsCode) {
  const auto code = InstanceCode::fromText("107");
  ASSERT_TRUE(code.has_value());
  struct Case { std::string_view base; const char* name; };
  for (const Case& c : {Case{kDiskBufferName, "kxDskBuf107"}, Case{kScreenBufferName, "kxScrnBuf107"},
                        Case{kInputBufferName, "kxInpBuf107"}, Case{kOutputBufferName, "kxOutBuf107"},
                        Case{kKivrelSemName, "KivrelSem107"}, Case{kCmprSem1Name, "KXCmprSem1107"},
                        Case{kCmprSem2Name, "KXCmprSem2107"}, Case{kCommSem1Name, "KXCommSem1107"},
                        Case{kCommSem2Name, "KXCommSem2107"}, Case{kDevSem1Name, "KXDevSem1107"},
                        Case{kDevSem2Name, "KXDevSem2107"}, Case{kKivrelMutexName, "KivrelMutex107"},
                        Case{kCirchdMutexName, "CirchdMutex107"}}) {
    // The code follows without a separator, so KXCmprSem1 and 107 give KXCmprSem1107.
    EXPECT_EQ(objectName(c.base, *code), c.name);
  }
}

}  // namespace
}  // namespace kx
