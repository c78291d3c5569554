// A gift-pack template as the template production reads it: cut into lines,
// each line into its fields, and for every pack the multi-row INSERT built on
// a connection that is not connected (its quoting is the client library's for
// GBK). The statement is read back as a GBK server reads it: every row must
// give back exactly the pack's values in the column order, whatever bytes the
// template holds. The input is the template text.
#include <mysql.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "connection/db_connection.h"
#include "fuzz_check.h"
#include "production/pack_insert.h"
#include "production/template_production.h"
#include "runtime/text_split.h"

namespace {

bool is_lead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
bool is_trail(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE); }

// The client library's own escaping for a GBK connection, from a handle that
// never connects.
std::string client_escape(std::string_view value) {
  static MYSQL* const handle = [] {
    MYSQL* h = mysql_init(nullptr);
    FUZZ_CHECK(h != nullptr);
    h->charset = mariadb_get_charset_by_name("gbk");
    FUZZ_CHECK(h->charset != nullptr);
    return h;
  }();
  std::string out(value.size() * 2 + 1, '\0');
  const unsigned long n =
      mysql_real_escape_string(handle, out.data(), value.data(), static_cast<unsigned long>(value.size()));
  out.resize(n);
  return out;
}

std::string client_literal(std::string_view value) {
  std::string literal = "'";
  literal += client_escape(value);
  literal += '\'';
  return literal;
}

// Reads a quoted literal at `at` as the server's lexer does with a GBK client:
// a lead byte and a valid trail byte are one character, a backslash takes the
// one byte after it, two quotes stand for one. Nothing when it is no literal.
std::optional<std::string> read_literal(std::string_view sql, size_t& at) {
  if (at >= sql.size() || sql[at] != '\'') return std::nullopt;
  ++at;
  std::string value;
  while (at < sql.size()) {
    const auto c = static_cast<unsigned char>(sql[at]);
    if (is_lead(c) && at + 1 < sql.size() && is_trail(static_cast<unsigned char>(sql[at + 1]))) {
      value.append(sql.substr(at, 2));
      at += 2;
    } else if (c == '\\') {
      if (at + 1 >= sql.size()) return std::nullopt;
      const char e = sql[at + 1];
      switch (e) {
        case '0': value += '\0'; break;
        case 'n': value += '\n'; break;
        case 'r': value += '\r'; break;
        case 't': value += '\t'; break;
        case 'b': value += '\b'; break;
        case 'Z': value += '\032'; break;
        case '%': case '_': value += '\\'; value += e; break;
        default: value += e; break;
      }
      at += 2;
    } else if (c == '\'') {
      if (at + 1 < sql.size() && sql[at + 1] == '\'') {
        value += '\'';
        at += 2;
      } else {
        ++at;
        return value;
      }
    } else {
      value += static_cast<char>(c);
      ++at;
    }
  }
  return std::nullopt;
}

bool expect_text(std::string_view sql, size_t& at, std::string_view text) {
  if (sql.compare(at, text.size(), text) != 0) return false;
  at += text.size();
  return true;
}

constexpr std::string_view kHead =
    "insert into `taiwan_dozizu`.`new_cdk` (`CIMEI`,`CRenum`,`CTitle`,`CCdk`,`CCode`,`CNumber`,`CStreng`,"
    "`CForging`,`CRedtype`,`CRednum`,`CLock`,`CGold`,`CDdian`,`CDbi`) values ";

void check_pack_statement(const cdk::DbConnection& db, const cdk::PackValues& pack,
                          const std::vector<std::string>& codes) {
  const std::string sql = cdk::build_pack_insert(db, pack, codes);
  size_t at = 0;
  FUZZ_CHECK(expect_text(sql, at, kHead));
  for (size_t row = 0; row < codes.size(); ++row) {
    if (row) FUZZ_CHECK(expect_text(sql, at, ","));
    FUZZ_CHECK(expect_text(sql, at, "("));
    const std::string* expected[] = {&pack.batch_id, &pack.cdk_type, &pack.title,   &codes[row], &pack.codes,
                                     &pack.counts,   &pack.streng,   &pack.forging, &pack.redtype,
                                     &pack.rednum,   &pack.lock,     &pack.gold,    &pack.ddian, &pack.dbi};
    for (size_t column = 0; column < std::size(expected); ++column) {
      if (column) FUZZ_CHECK(expect_text(sql, at, ","));
      const std::optional<std::string> value = read_literal(sql, at);
      FUZZ_CHECK(value.has_value());
      FUZZ_CHECK(*value == *expected[column]);
    }
    FUZZ_CHECK(expect_text(sql, at, ")"));
  }
  FUZZ_CHECK(at == sql.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static const cdk::DbConnection db;  // never connected

  const cdk::ProductionTemplate production = cdk::parse_production_template(text);
  FUZZ_CHECK(production.lines == cdk::split_text(text, "\r\n"));
  for (const std::string& line_text : production.lines) {
    const cdk::TemplateLine line = cdk::parse_template_line(line_text);
    const std::vector<std::string> fields = cdk::split_text(line_text, "/");
    if (line_text.empty()) {
      FUZZ_CHECK(line.kind == cdk::TemplateLineKind::Empty);
      continue;
    }
    if (fields.size() != 8) {
      FUZZ_CHECK(line.kind == cdk::TemplateLineKind::BadFormat);
      continue;
    }
    const std::vector<std::string> kept = {line.name, line.codes,    line.counts,  line.dbi,
                                           line.ddian, line.gold, line.cdk_type, line.count_text};
    FUZZ_CHECK(kept == fields);
    const size_t entries = cdk::split_text(line.codes, ",").size();
    FUZZ_CHECK(line.code_entries == entries);
    if (entries != cdk::split_text(line.counts, ",").size()) {
      FUZZ_CHECK(line.kind == cdk::TemplateLineKind::CodesCountsMismatch);
      continue;
    }
    FUZZ_CHECK(line.kind == cdk::TemplateLineKind::Pack);

    // The pack as the production makes it, with a few rows: fixed codes and one of the template's bytes.
    const std::string zeros = cdk::zero_list(line.code_entries);
    FUZZ_CHECK(zeros.size() == (entries ? 2 * entries - 1 : 0));
    FUZZ_CHECK(cdk::split_text(zeros, ",").size() == entries);
    const int32_t asked = cdk::template_pack_size(line.count_text);
    const cdk::PackValues pack{"12312359590", line.cdk_type, line.name, line.codes, line.counts, zeros, zeros,
                               zeros,         zeros,         zeros,     line.gold,  line.ddian,  line.dbi};
    std::vector<std::string> codes = {"ABCDEFGHIJKLMNOPQRSTUVWXYZ12", line.count_text};
    if (asked > 0 && asked <= cdk::kTemplatePackLimit) codes.push_back(line.name);
    check_pack_statement(db, pack, codes);
    for (const std::string* value : {&line.name, &line.codes, &line.counts, &line.count_text})
      FUZZ_CHECK(db.quote(*value) == client_literal(*value));
  }
  // The whole input as one value, as the client library quotes it.
  FUZZ_CHECK(db.quote(text) == client_literal(text));
  FUZZ_CHECK(cdk::build_pack_insert(db, cdk::PackValues{}, {}).empty());
  return 0;
}
