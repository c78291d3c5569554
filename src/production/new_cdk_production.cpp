/*
 * Turns the fields of the new-code window into one pack, has insert_random_pack store the
 * requested number of codes for it, and words the outcome for the user. The outcome messages are
 * converted to GBK, each constant part once.
 */
#include "production/new_cdk_production.h"

#include "production/cdk_generators.h"
#include "runtime/gbk_text.h"
#include "runtime/numbers.h"

namespace cdk {

// Takes off a single comma: "1,2," gives "1,2" and "1,2,," gives "1,2,". An empty list stays
// empty.
std::string without_one_trailing_comma(std::string_view list) {
  // ',' is never a GBK trail byte, so a last ',' is always a comma of its own.
  if (!list.empty() && list.back() == ',') list.remove_suffix(1);
  return std::string(list);
}

// Only the seven item lists are trimmed; the title and the amounts pass through unchanged.
PackValues new_cdk_pack_values(const NewCdkFields& fields, std::string batch_id) {
  PackValues pack;
  pack.batch_id = std::move(batch_id);
  pack.cdk_type = fields.cdk_type;
  pack.title = fields.title;
  pack.codes = without_one_trailing_comma(fields.codes);
  pack.counts = without_one_trailing_comma(fields.counts);
  pack.streng = without_one_trailing_comma(fields.streng);
  pack.forging = without_one_trailing_comma(fields.forging);
  pack.redtype = without_one_trailing_comma(fields.redtype);
  pack.rednum = without_one_trailing_comma(fields.rednum);
  pack.lock = without_one_trailing_comma(fields.lock);
  pack.gold = fields.gold;
  pack.ddian = fields.ddian;
  pack.dbi = fields.dbi;
  return pack;
}

int32_t new_cdk_code_count(const NewCdkFields& fields) { return count_from_text(fields.count_text); }

NewCdkOutcome produce_new_cdk_batch(DbConnection& db, const NewCdkFields& fields) {
  // Must come before make_date_batch_id, which draws its last digit from this thread's generator.
  seed_thread_random();
  const PackValues pack = new_cdk_pack_values(fields, make_date_batch_id());
  const int32_t count = new_cdk_code_count(fields);
  // Checked before the database is used; a count of exactly kNewCdkMaxCodes is still accepted.
  if (count > kNewCdkMaxCodes) return NewCdkOutcome::TooMany;
  return insert_random_pack(db, pack, count) ? NewCdkOutcome::Produced : NewCdkOutcome::Failed;
}

std::string new_cdk_outcome_text(NewCdkOutcome outcome, std::string_view count_text) {
  switch (outcome) {
    case NewCdkOutcome::Produced: {
      static const std::string before = gbk_from_utf8("成功生成");
      static const std::string after = gbk_from_utf8("条CdKey");
      std::string text = before;
      // Shows the text the caller passed, not the number parsed from it.
      text += count_text;
      text += after;
      return text;
    }
    case NewCdkOutcome::TooMany: {
      static const std::string text = gbk_from_utf8("一次性不能超过7000");
      return text;
    }
    // Leaves the switch for the shared return below, which also answers any value outside the
    // enumerators.
    case NewCdkOutcome::Failed: break;
  }
  static const std::string failed = gbk_from_utf8("制作失败！");
  return failed;
}

}  // namespace cdk
