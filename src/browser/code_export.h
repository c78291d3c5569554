#pragma once
// The code export files: one line per code, the title, one blank and the code,
// CR LF after every line, GBK bytes exactly as stored. The exports of a list
// write the rows it shows; the export of all codes reads the whole table.
#include <string>
#include <string_view>

namespace cdk {

class DbConnection;

// Appends the line "title code" CR LF.
void append_code_export_line(std::string& text, std::string_view title, std::string_view code);

// The export of all codes writes under the chosen name with ".txt" appended
// unless its last four bytes are exactly ".txt" (case counts).
std::string export_all_file_name(std::string chosen);

// Every row of the table, every column, newest CID first.
std::string_view export_all_statement();

// True when the seven item lists of a row have the same number of entries.
bool item_lists_consistent(const std::string (&lists)[7]);

// The bar of the loading window is this many pixels wide: a finer position would not show.
inline constexpr int kLoadingBarSteps = 296;

// Tells when a bar of `maximum` positions, `steps` wide, shows a new position:
// at most `steps` times, the last time at the maximum.
class BarThrottle {
 public:
  BarThrottle(int maximum, int steps) : maximum_(maximum), steps_(steps) {}
  bool shows_new(int position) {
    if (maximum_ <= 0) return false;
    const long long step = static_cast<long long>(position) * steps_ / maximum_;
    if (step == shown_) return false;
    shown_ = step;
    return true;
  }

 private:
  int maximum_;
  int steps_;
  long long shown_ = 0;
};

// What the export of all codes tells its windows, from its own thread.
class ExportAllSink {
 public:
  virtual ~ExportAllSink() = default;
  // The number of rows, before the first is read: the bar's maximum.
  virtual void rows_found(int rows) = 0;
  // Row `row` (1-based) is being read; told only when the bar shows a new position.
  virtual void row_reached(int row) = 0;
  // A row whose item lists disagree: "CdKey错误！", returning once it is answered.
  virtual void inconsistent_row() = 0;
  // Every row has been read (or the statement failed): the loading window closes.
  virtual void rows_read() = 0;
};

enum class ExportOutcome { Written, ReadFailed, WriteFailed };

// Reads every row of the table, builds the file text in memory and writes it
// once at the end, through a temporary file renamed over the target. When the
// table cannot be read nothing is written, so an earlier file of that name
// stays whole.
ExportOutcome export_all_codes_to(DbConnection& db, const std::string& path, ExportAllSink& sink);

}  // namespace cdk
