// Command routing along the tables: the first table that lists a command runs it, a disabled
// command is dropped, an update-only entry lets the command pass on to a later table, and the
// state comes from the first table that lists it.
#include <gtest/gtest.h>

#include "addons/framework/command_table.h"

namespace addons {
namespace {

TEST(CommandRoute, FirstListedRunsDisabledIsDroppedUpdateOnlyPassesOn) {
  std::vector<std::string> ran;
  bool enabled = true;
  CommandTable view({{1, [&] { ran.push_back("view 1"); }, {}},
                     {2, {}, [&](CommandState& s) {
                        s.enabled = enabled;
                        s.checked = true;
                      }}});
  CommandTable doc({{1, [&] { ran.push_back("doc 1"); }, {}}, {2, [&] { ran.push_back("doc 2"); }, {}}});
  CommandRoute route;
  route.append(&view);
  route.append(nullptr);
  route.append(&doc);

  EXPECT_TRUE(route.run(1));
  EXPECT_TRUE(route.run(2));
  enabled = false;
  EXPECT_TRUE(route.run(2)) << "taken and dropped";
  EXPECT_FALSE(route.run(3));
  EXPECT_EQ(ran, (std::vector<std::string>{"view 1", "doc 2"}));

  const auto s = route.state(2);
  ASSERT_TRUE(s);
  EXPECT_FALSE(s->enabled);
  EXPECT_TRUE(s->checked);
  EXPECT_FALSE(route.state(3));
}

}  // namespace
}  // namespace addons
