/*
 * Checks the parts of the code export that need neither a window nor a database: the text of a
 * line, the name of the file, the agreement of the item lists and the rule for moving the progress
 * bar.
 */
#include <gtest/gtest.h>

#include "browser/code_export.h"

namespace cdk {
namespace {

// Each call appends to the text already there. The blank stays even when the title or the code is
// empty, and GBK bytes pass through unchanged.
TEST(CodeExport, LineIsTitleBlankCodeCrLf) {
  std::string text;
  append_code_export_line(text, "two words", "CODE1");
  append_code_export_line(text, "", "CODE2");
  append_code_export_line(text, "\xD4\xCB", "");  // 运
  EXPECT_EQ(text, "two words CODE1\r\n CODE2\r\n\xD4\xCB \r\n");
}

// The ending is compared with its dot and in exact case, so "x.TXT" and "txt" both get another
// ".txt", while the bare name ".txt" is kept.
TEST(CodeExport, AllCodesFileNameGetsTxtUnlessItEndsInIt) {
  struct Case {
    const char* chosen;
    const char* written;
  };
  for (Case c : {Case{"x", "x.txt"}, Case{"x.txt", "x.txt"}, Case{"x.TXT", "x.TXT.txt"}, Case{"x.Txt", "x.Txt.txt"},
                 Case{"/d/x.txt.bak", "/d/x.txt.bak.txt"}, Case{"txt", "txt.txt"}, Case{".txt", ".txt"},
                 Case{"a.", "a..txt"}})
    EXPECT_EQ(export_all_file_name(c.chosen), c.written) << c.chosen;
}

TEST(CodeExport, ItemListsAgreeWhenTheirEntriesCountTheSame) {
  struct Case {
    std::string code, number;
    bool consistent;
  };
  const std::vector<Case> cases = {
      {"", "", true},
      {"3037", "1", true},
      {"3037,3038", "1", false},
      {"3037,3038,", "1,2", true},    // a trailing comma ends the last entry
      {"3037,,3038", "1,2", false},   // the empty middle entry counts
      {",3037", "1,2", true},
      {"3037", "", false},
  };
  for (const auto& c : cases) {
    // The five other lists follow the counts.
    const std::string lists[7] = {c.code, c.number, c.number, c.number, c.number, c.number, c.number};
    EXPECT_EQ(item_lists_consistent(lists), c.consistent) << c.code << " / " << c.number;
  }
  // Only the last of the seven lists is short, so a check that stopped before it would fail here.
  const std::string one_differs[7] = {"1,2", "1,2", "1,2", "1,2", "1,2", "1,2", "1"};
  EXPECT_FALSE(item_lists_consistent(one_differs));
}

TEST(CodeExport, BarMovesOnlyWhenItsShownPositionChanges) {
  for (int maximum : {1, 5, 296, 297, 1000, 100000, 1000000}) {
    BarThrottle bar(maximum, kLoadingBarSteps);
    std::vector<int> moves;
    // Rows are reported in rising order, as an export does while it writes, and the ones that move
    // the bar are kept.
    for (int j = 1; j <= maximum; ++j)
      if (bar.shows_new(j)) moves.push_back(j);
    ASSERT_FALSE(moves.empty()) << maximum;
    EXPECT_LE(moves.size(), static_cast<size_t>(kLoadingBarSteps)) << maximum;
    EXPECT_EQ(moves.back(), maximum) << "the bar ends full";
    if (maximum <= kLoadingBarSteps) {
      EXPECT_EQ(moves.size(), static_cast<size_t>(maximum));
    }
    // Every move is a step of the bar: the gaps never exceed one step's rows, rounded up.
    int previous = 0;
    for (int m : moves) {
      // The integer division drops the remainder, so one is added to allow for a step that covers
      // one row more.
      EXPECT_LE(m - previous, maximum / kLoadingBarSteps + 1) << maximum;
      previous = m;
    }
  }
  // With no rows there is no position to show, and a maximum of zero must not lead to a division
  // by it.
  BarThrottle empty(0, kLoadingBarSteps);
  EXPECT_FALSE(empty.shows_new(0));
}

}  // namespace
}  // namespace cdk
