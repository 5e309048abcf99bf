// Windows command-line splitting rules.
#include <gtest/gtest.h>

#include "platform/process.h"

using plat::SplitCommandLine;
using Args = std::vector<std::string>;

// Every row is compared as a whole list, so a lost empty argument fails as surely as a wrong one.
// Backslashes are literal unless a quote follows: a\\b keeps both, while in a\\"b c" the pair
// halves and the quote opens, giving a\b c.
TEST(SplitCommandLine, WindowsRules) {
  const std::pair<const char*, Args> cases[] = {
      {"", {}},
      {"   ", {}},
      {"KXCOM105.EXE /tmp/KX105NT.DLL", {"KXCOM105.EXE", "/tmp/KX105NT.DLL"}},
      {"  a\t b  ", {"a", "b"}},
      {"\"a b\" c", {"a b", "c"}},
      {"a\"b c\"d", {"ab cd"}},
      {"\"\"", {""}},
      {R"(a\\b)", {R"(a\\b)"}},
      {R"(a\"b)", {"a\"b"}},
      {R"(a\\"b c")", {R"(a\b c)"}},
      {R"(a\\\"b)", {R"(a\"b)"}},
      {R"("a ""b"" c")", {R"(a "b" c)"}},
      {"-D KX105NT.DLL -N 5 *", {"-D", "KX105NT.DLL", "-N", "5", "*"}},
  };
  for (const auto& [line, expected] : cases) EXPECT_EQ(SplitCommandLine(line), expected) << line;
}
