#pragma once
// Gift-pack templates and the template production: one pack per template
// line, every pack's codes in one INSERT, all packs of a run under one batch
// id. The run reports through a sink, so the batch window and the tests see
// the same board lines, progress and status texts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/local_clock.h"

namespace cdk {

class DbConnection;

// The most codes one pack may ask for.
inline constexpr int32_t kTemplatePackLimit = 7000;

// A template text (GBK) cut into its lines: at every CR LF, empty lines kept;
// a lone LF is no line end.
struct ProductionTemplate {
  std::vector<std::string> lines;
};
ProductionTemplate parse_production_template(std::string_view gbk_text);

enum class TemplateLineKind {
  Empty,                // no pack
  BadFormat,            // not exactly eight fields
  CodesCountsMismatch,  // field 2 and field 3 differ in their number of entries
  Pack,
};

// One line of a template: eight fields at "/", kept as written (nothing is trimmed).
struct TemplateLine {
  TemplateLineKind kind = TemplateLineKind::Empty;
  std::string name;        // 1: CTitle
  std::string codes;       // 2: CCode, comma-separated
  std::string counts;      // 3: CNumber, as many entries as codes
  std::string dbi;         // 4: CDbi (D-coins)
  std::string ddian;       // 5: CDdian (D-points)
  std::string gold;        // 6: CGold
  std::string cdk_type;    // 7: CRenum
  std::string count_text;  // 8: how many codes, as written
  std::size_t code_entries = 0;
};
// The fields are filled for Pack and CodesCountsMismatch lines.
TemplateLine parse_template_line(std::string_view gbk_line);

// One "0" per entry joined by ","; empty for no entries.
std::string zero_list(std::size_t entries);

// Field 8 as a number: full-width forms as half-width, blanks skipped, the
// leading signed decimal number (0 when none), saturating beyond 32 bits.
int32_t template_pack_size(std::string_view count_text);

// "2026年12月9日" then the time down to its last non-zero part: "8时5分3秒",
// "14时30分", "8时" or nothing at midnight. GBK.
std::string completion_date_time_text(const LocalDateTime& t);

// GBK texts of a run.
const std::string& template_start_text();  // status line and first board line of a run
std::string template_success_line(std::string_view name, std::string_view count_text);
std::string template_mismatch_line(std::string_view name);
const std::string& template_bad_format_line();
const std::string& template_pack_failed_line();
const std::string& template_over_limit_box_text();
const std::string& template_over_limit_line();
std::string template_completion_text(const LocalDateTime& t);

// Where a run reports. Each call returns once the report is shown.
class TemplateRunSink {
 public:
  virtual ~TemplateRunSink() = default;
  virtual void board_line(const std::string& gbk) = 0;
  virtual void progress_maximum(int maximum) = 0;
  virtual void progress_position(int position) = 0;
  virtual void status_line(const std::string& gbk) = 0;
  // The refusal of more than the limit (error icon); returns when answered.
  virtual void refuse_over_limit(const std::string& gbk) = 0;
};

enum class TemplateRunEnd {
  Normal,     // every line looked at; the completion text is on the status line
  OverLimit,  // a pack asked for more than the limit; the lines after it were not looked at
};

// Produces every pack of the template on the calling thread. Never calls the
// sink while a statement is in progress. A pack that cannot be made (too
// large a statement for the server, an exception while making it) is a failed
// pack and the run goes on.
TemplateRunEnd produce_from_template(DbConnection& db, std::string_view gbk_template, TemplateRunSink& sink);

}  // namespace cdk
