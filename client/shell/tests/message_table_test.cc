// The window's message table against the messages the client defines: every
// message has exactly one row with a name and a handler, and the table holds
// nothing else, so no message can be dropped for want of a row.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "client/shell/main_window.h"
#include "client/shell/window_messages.h"

namespace {

TEST(MessageTableTest, EveryDefinedMessageHasOneRowAndEveryRowIsADefinedMessage) {
  const auto table = CMainWnd::MessageTable();
  std::set<std::string> names;
  for (const platform::UINT message : kWindowMessages) {
    SCOPED_TRACE("message " + std::to_string(message));
    const auto rows = std::count_if(table.begin(), table.end(),
                                    [&](const auto& row) { return row.number == message; });
    EXPECT_EQ(rows, 1);
  }
  for (const CMainWnd::MessageRow& row : table) {
    SCOPED_TRACE("row " + std::to_string(row.number));
    EXPECT_NE(std::find(std::begin(kWindowMessages), std::end(kWindowMessages), row.number),
              std::end(kWindowMessages));
    ASSERT_NE(row.name, nullptr);
    EXPECT_TRUE(names.insert(row.name).second) << row.name << " named twice";
    EXPECT_NE(row.handle, nullptr);
  }
}

}  // namespace
