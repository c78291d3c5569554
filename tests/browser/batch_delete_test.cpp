/*
 * Checks the question asked before a batch delete: the wording for each kind, and that a title
 * holding a bracket, a quote or a two-byte character comes through byte for byte.
 */
#include <gtest/gtest.h>

#include "browser/batch_delete.h"
#include "runtime/gbk_text.h"

namespace cdk {
namespace {

TEST(BatchDelete, QuestionKeepsTheTitleUnchanged) {
  const std::string yun = gbk_from_utf8("運");
  EXPECT_EQ(utf8_from_gbk(batch_delete_question(BatchDeleteKind::All, "A")), "是否删除[A]的所有序列号？");
  EXPECT_EQ(batch_delete_question(BatchDeleteKind::Unredeemed, "x]'" + yun),
            gbk_from_utf8("是否删除[x]'") + yun + gbk_from_utf8("]未兑换的序列号？"));
  EXPECT_EQ(utf8_from_gbk(batch_delete_question(BatchDeleteKind::Redeemed, "B")), "是否删除[B]已兑换的序列号？");
}

}  // namespace
}  // namespace cdk
