#include "browser/code_export.h"

#include "connection/cdk_record.h"
#include "connection/db_connection.h"
#include "runtime/file_io.h"
#include "runtime/text_split.h"

namespace cdk {

void append_code_export_line(std::string& text, std::string_view title, std::string_view code) {
  text.append(title);
  text += ' ';
  text.append(code);
  text += "\r\n";
}

std::string export_all_file_name(std::string chosen) { return with_txt_suffix(chosen); }

std::string_view export_all_statement() { return "select * from `taiwan_dozizu`.`new_cdk` order by `CID` desc"; }

// Compares the piece count of each list with that of the first; the entries themselves are not
// looked at.
bool item_lists_consistent(const std::string (&lists)[7]) {
  const size_t n = split_piece_count(lists[0], ",");
  for (int i = 1; i < 7; ++i)
    if (split_piece_count(lists[i], ",") != n) return false;
  return true;
}

ExportOutcome export_all_codes_to(DbConnection& db, const std::string& path, ExportAllSink& sink) {
  std::unique_ptr<QueryResult> result;
  // An accepted statement that leaves no result has not read the table either.
  if (!db.db_execute(export_all_statement()) || !(result = db.db_store_result())) {
    sink.rows_read();
    return ExportOutcome::ReadFailed;
  }
  const int k = db_row_count(result.get());
  sink.rows_found(k);
  // Looked up once: by name on every row they cost a tenth of the export.
  const int title_column = result->column_index(cdk_record::CTitle);
  const int code_column = result->column_index(cdk_record::CCdk);
  static constexpr std::string_view item_columns[7] = {cdk_record::CCode,    cdk_record::CNumber, cdk_record::CStreng,
                                                       cdk_record::CForging, cdk_record::CRedtype, cdk_record::CRednum,
                                                       cdk_record::CLock};
  int item_column[7];
  for (int i = 0; i < 7; ++i) item_column[i] = result->column_index(item_columns[i]);
  std::string text;
  std::string title, code;
  std::string lists[7];
  BarThrottle bar(k, kLoadingBarSteps);
  for (int j = 1; j <= k; ++j) {
    if (bar.shows_new(j)) sink.row_reached(j);
    db_read_field(result.get(), title_column, title);
    db_read_field(result.get(), code_column, code);
    for (int i = 0; i < 7; ++i) db_read_field(result.get(), item_column[i], lists[i]);
    // The row is reported and still written.
    if (!item_lists_consistent(lists)) sink.inconsistent_row();
    append_code_export_line(text, title, code);
    result->next_row();
  }
  sink.rows_read();
  db_free_result(result);
  return write_whole_file(path, text) ? ExportOutcome::Written : ExportOutcome::WriteFailed;
}

}  // namespace cdk
