/*
 * Turns a template text into packs of codes in the database, one line at a time.
 * produce_from_template cuts the text into lines, classifies each with parse_template_line and
 * hands the good ones to insert_random_pack, reporting every outcome but an empty line to the
 * sink. Bad lines and failed packs are reported and passed over; only a pack above the limit ends
 * the run early. The texts are written as UTF-8 literals and converted to GBK before they reach
 * the sink.
 */
#include "production/template_production.h"

#include "connection/db_connection.h"
#include "production/cdk_generators.h"
#include "production/pack_insert.h"
#include "runtime/exception_barrier.h"
#include "runtime/gbk_text.h"
#include "runtime/numbers.h"
#include "runtime/text_split.h"

namespace cdk {

ProductionTemplate parse_production_template(std::string_view gbk_text) {
  return ProductionTemplate{split_text(gbk_text, "\r\n")};
}

TemplateLine parse_template_line(std::string_view gbk_line) {
  TemplateLine line;
  // The default kind is Empty, so an empty line returns without being split.
  if (gbk_line.empty()) return line;
  std::vector<std::string> fields = split_text(gbk_line, "/");
  // A "/" inside a name adds a field, so such a line is BadFormat and its fields stay empty.
  if (fields.size() != 8) {
    line.kind = TemplateLineKind::BadFormat;
    return line;
  }
  line.name = std::move(fields[0]);
  line.codes = std::move(fields[1]);
  line.counts = std::move(fields[2]);
  line.dbi = std::move(fields[3]);
  line.ddian = std::move(fields[4]);
  line.gold = std::move(fields[5]);
  line.cdk_type = std::move(fields[6]);
  line.count_text = std::move(fields[7]);
  // Codes "101,102" with counts "5,1" give 2 and 2 entries, a Pack; with counts "5" they give 2
  // and 1, a mismatch.
  line.code_entries = split_text(line.codes, ",").size();
  line.kind = line.code_entries == split_text(line.counts, ",").size() ? TemplateLineKind::Pack
                                                                       : TemplateLineKind::CodesCountsMismatch;
  return line;
}

std::string zero_list(std::size_t entries) {
  std::string list;
  // Returning here keeps the size below from wrapping round at zero entries. Three entries give
  // "0,0,0", which is 3 * 2 - 1 = 5 bytes.
  if (entries == 0) return list;
  list.reserve(entries * 2 - 1);
  list += '0';
  for (std::size_t i = 1; i < entries; ++i) list += ",0";
  return list;
}

int32_t template_pack_size(std::string_view count_text) { return count_from_text(count_text); }

std::string completion_date_time_text(const LocalDateTime& t) {
  std::string s = std::to_string(t.year) + "年" + std::to_string(t.month) + "月" + std::to_string(t.day) + "日";
  // The smallest part is tested first, so zero parts above a non-zero one are still written:
  // 14:00:05 gives "14时0分5秒", 14:00:00 only "14时".
  if (t.second != 0) {
    s += std::to_string(t.hour) + "时" + std::to_string(t.minute) + "分" + std::to_string(t.second) + "秒";
  } else if (t.minute != 0) {
    s += std::to_string(t.hour) + "时" + std::to_string(t.minute) + "分";
  } else if (t.hour != 0) {
    s += std::to_string(t.hour) + "时";
  }
  return gbk_from_utf8(s);
}

const std::string& template_start_text() {
  // Converted once, on the first call; the returned reference stays valid until the program ends.
  static const std::string t = gbk_from_utf8("正在生产CDK，请不要做其他操作...（以免出现错误）");
  return t;
}

std::string template_success_line(std::string_view name, std::string_view count_text) {
  static const std::string head = gbk_from_utf8("正在生产[");
  static const std::string middle = gbk_from_utf8("] CdK生产，已成功");
  static const std::string tail = gbk_from_utf8("个");
  std::string line = head;
  line += name;
  line += middle;
  line += count_text;
  line += tail;
  return line;
}

std::string template_mismatch_line(std::string_view name) {
  static const std::string head = gbk_from_utf8("礼包[");
  static const std::string tail = gbk_from_utf8("]的代码与数量格式不正确！");
  std::string line = head;
  line += name;
  line += tail;
  return line;
}

const std::string& template_bad_format_line() {
  static const std::string t = gbk_from_utf8("制作失败！礼包格式错误");
  return t;
}

const std::string& template_pack_failed_line() {
  static const std::string t = gbk_from_utf8("制作失败！");
  return t;
}

const std::string& template_over_limit_box_text() {
  static const std::string t = gbk_from_utf8("一次不能大于7000");
  return t;
}

const std::string& template_over_limit_line() {
  static const std::string t = gbk_from_utf8("制作失败！超出规定最大数值");
  return t;
}

std::string template_completion_text(const LocalDateTime& t) {
  static const std::string head = gbk_from_utf8("已经完成批量CDK生产任务");
  return head + completion_date_time_text(t);
}

TemplateRunEnd produce_from_template(DbConnection& db, std::string_view gbk_template, TemplateRunSink& sink) {
  const ProductionTemplate production = parse_production_template(gbk_template);
  // The bar's maximum is an int; a template cannot have more lines than that in practice.
  sink.progress_maximum(static_cast<int>(production.lines.size()));
  seed_thread_random();
  // Made once before the loop, so all packs of the run share it.
  const std::string batch_id = make_date_batch_id();
  // Counts packs made, not lines read, so the bar reaches its maximum only when every line gave a
  // pack.
  int done = 0;
  for (const std::string& text : production.lines) {
    const TemplateLine line = parse_template_line(text);
    if (line.kind == TemplateLineKind::Empty) continue;
    if (line.kind == TemplateLineKind::BadFormat) {
      sink.board_line(template_bad_format_line());
      continue;
    }
    if (line.kind == TemplateLineKind::CodesCountsMismatch) {
      sink.board_line(template_mismatch_line(line.name));
      continue;
    }
    // The kind is Pack here, so the zero list has as many entries as both the codes and the
    // counts.
    const std::string zeros = zero_list(line.code_entries);
    seed_thread_random();
    const int32_t n = template_pack_size(line.count_text);
    // Checked before anything of this pack is inserted. Nothing here undoes the packs of earlier
    // lines, and the early return leaves the completion text unset.
    if (n > kTemplatePackLimit) {
      sink.refuse_over_limit(template_over_limit_box_text());
      sink.board_line(template_over_limit_line());
      return TemplateRunEnd::OverLimit;
    }
    // Gold, D-points and D-coins go in here in the reverse of their order in the template line.
    const PackValues pack{batch_id,   line.cdk_type, line.name, line.codes, line.counts, zeros,    zeros,
                          zeros,      zeros,         zeros,     line.gold,  line.ddian,  line.dbi};
    // Set by the lambda through its reference. It is read only after the barrier has returned
    // true, so a throw counts as a failure too.
    bool inserted = false;
    // A pack whose making throws (no memory, no random bytes) is a failed pack like any other.
    if (ran_without_throwing([&] { inserted = insert_random_pack(db, pack, n); }) && inserted) {
      ++done;
      sink.progress_position(done);
      sink.board_line(template_success_line(line.name, line.count_text));
    } else {
      sink.board_line(template_pack_failed_line());
    }
  }
  sink.status_line(template_completion_text(current_local_date_time()));
  return TemplateRunEnd::Normal;
}

}  // namespace cdk
