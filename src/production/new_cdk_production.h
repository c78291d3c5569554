#pragma once
// The new-CDK window's production, without the window: the fields as read,
// the rules applied to them, one pack of random codes in one INSERT.
#include <cstdint>
#include <string>
#include <string_view>

#include "production/pack_insert.h"

namespace cdk {

class DbConnection;

// The window's fields as the worker reads them: GBK texts, as they stand.
struct NewCdkFields {
  std::string cdk_type;  // the selected type's value in decimal: "0" or "1"
  std::string title;
  std::string gold;
  std::string codes;    // the seven item lists
  std::string counts;
  std::string streng;
  std::string forging;
  std::string redtype;
  std::string rednum;
  std::string lock;
  std::string dbi;         // D-coins
  std::string ddian;       // D-points
  std::string count_text;  // the number of codes
};

// The most codes one action makes.
inline constexpr int32_t kNewCdkMaxCodes = 7000;

enum class NewCdkOutcome { Produced, TooMany, Failed };

// The list less one trailing comma (a second one stays).
std::string without_one_trailing_comma(std::string_view list);

// The pack's shared values: the item lists less one trailing comma each,
// everything else as it stands.
PackValues new_cdk_pack_values(const NewCdkFields& fields, std::string batch_id);

// The number of codes asked for: full-width digits as half-width, the leading
// integer, saturating beyond 32 bits.
int32_t new_cdk_code_count(const NewCdkFields& fields);

// Seeds the calling thread's generator, draws the BatchId, then refuses more
// than kNewCdkMaxCodes or inserts the codes in one statement. A count of 0 or
// less, a refused statement or a lost connection fail with nothing inserted.
NewCdkOutcome produce_new_cdk_batch(DbConnection& db, const NewCdkFields& fields);

// The message the operator sees for the outcome (GBK); a success names the
// count as it was typed.
std::string new_cdk_outcome_text(NewCdkOutcome outcome, std::string_view count_text);

}  // namespace cdk
