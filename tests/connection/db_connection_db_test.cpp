/*
 * Checks the database connection against a live server: connecting, running statements, reading
 * results and quoting texts. A statement leaves at most one pending result, which the caller takes
 * over and owns, then reads through a cursor by column name. The next statement drops a result
 * nobody took, so execute and store belong together. Tests on the plain base fixture make their
 * own connection, because they need to see it before or while connecting; the others start
 * connected. A second admin connection prepares rows and confirms what really reached the table.
 */
#include "connection/db_connection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "connection/cdk_record.h"
#include "runtime/gbk_text.h"
#include "support/core/server_state.h"
#include "support/core/test_db.h"

namespace cdk {
namespace {

using test::DbTest;

const std::string table(cdk_record::table_quoted);

class DbConnectionTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(connect(db));
  }

  // Gives null when the statement failed, after noting the failure; a caller that needs the result
  // checks for it.
  std::unique_ptr<QueryResult> select(const std::string& sql) {
    EXPECT_TRUE(db.db_execute(sql)) << sql;
    return db.db_store_result();
  }

  DbConnection db;
};

// A failed connect must leave the object as if new: no statement runs, no result is pending and
// the character set is empty.
TEST_F(DbTest, FailedConnectKeepsNothingAndALaterConnectWorks) {
  DbConnection c;
  EXPECT_FALSE(c.db_connect(settings().host, settings().user, "wrong password", settings().port));
  EXPECT_FALSE(c.is_connected());
  EXPECT_FALSE(c.db_execute("select 1"));
  EXPECT_EQ(c.db_store_result(), nullptr);
  EXPECT_EQ(c.character_set(), "");

  ASSERT_TRUE(connect(c));
  EXPECT_TRUE(c.is_connected());
  EXPECT_EQ(c.character_set(), "gbk");
  // The server agrees that the session speaks GBK.
  ASSERT_TRUE(c.db_execute("select @@character_set_client as c, @@character_set_results as r, database() as d"));
  auto r = c.db_store_result();
  // Preset to a text so that the empty value read for database() shows that the field was written.
  std::string client, results, database = "unset";
  ASSERT_TRUE(db_read_field(r.get(), "c", client));
  ASSERT_TRUE(db_read_field(r.get(), "r", results));
  ASSERT_TRUE(db_read_field(r.get(), "d", database));
  EXPECT_EQ(client, "gbk");
  EXPECT_EQ(results, "gbk");
  EXPECT_EQ(database, "") << "no default database is selected";

  // The one handle is never replaced.
  EXPECT_FALSE(c.db_connect(settings().host, settings().user, "wrong password", settings().port));
  EXPECT_TRUE(c.is_connected());
  EXPECT_TRUE(c.db_execute("select 1"));
}

TEST_F(DbConnectionTest, ColumnNamesMatchExactlyAndTheFirstOfTwoWins) {
  auto r = select("select 'Abc' as CTitle, 'first' as v, 'second' as v, 5 as n");
  ASSERT_NE(r, nullptr);
  // Names differing in case or by a trailing blank do not match. A failed read leaves the output
  // untouched, so a caller's default survives.
  for (const char* name : {"ctitle", "CTITLE", "CTitle ", "", "N"}) {
    std::string text = "keep";
    int32_t number = 7;
    EXPECT_FALSE(db_read_field(r.get(), name, text)) << name;
    EXPECT_FALSE(db_read_field(r.get(), name, number)) << name;
    EXPECT_EQ(text, "keep");
    EXPECT_EQ(number, 7);
  }
  std::string text;
  EXPECT_TRUE(db_read_field(r.get(), "CTitle", text));
  EXPECT_EQ(text, "Abc");
  EXPECT_TRUE(db_read_field(r.get(), "v", text));
  EXPECT_EQ(text, "first");
}

TEST_F(DbConnectionTest, ReadsTextsAndIntegersAsStored) {
  struct Case {
    const char* expression;
    std::string text;
    int32_t number;
  };
  // Text ends at the first zero byte. Integers skip leading blanks and tabs, take a sign and stop
  // at the first non-digit. Overflow wraps modulo 2^32 instead of clamping: 4294967297 is 2^32 + 1
  // and gives 1, and -2147483649 gives 2147483647.
  const std::vector<Case> cases = {
      {"NULL", "", 0},
      {"concat('ab', char(0), 'cd')", "ab", 0},
      {"'  -42xyz'", "  -42xyz", -42},
      {"concat(char(9), ' +17')", "\t +17", 17},
      {"'3.9'", "3.9", 3},
      {"'4294967297'", "4294967297", 1},
      {"'-2147483649'", "-2147483649", 2147483647},
      {"'99999999999999999999'", "99999999999999999999", 1661992959},
      {"'x12'", "x12", 0},
      {"''", "", 0},
      {"- 5", "-5", -5},
      {"_gbk x'DF5C'", "\xDF\x5C", 0},
  };
  for (const Case& c : cases) {
    auto r = select(std::string("select ") + c.expression + " as v");
    ASSERT_NE(r, nullptr) << c.expression;
    std::string text = "keep";
    int32_t number = 7;
    // NULL also counts as a successful read, giving "" and 0, so it cannot be told from an empty
    // text by the return value.
    EXPECT_TRUE(db_read_field(r.get(), "v", text)) << c.expression;
    EXPECT_TRUE(db_read_field(r.get(), "v", number)) << c.expression;
    EXPECT_EQ(text, c.text) << c.expression;
    EXPECT_EQ(number, c.number) << c.expression;
  }

  // NULL in a table column, beside the table's defaults.
  int64_t cid = admin().insert_row({{"CTitle", "t"}, {"CDdian", std::nullopt}});
  auto r = select("select `CDdian`, `CDbi`, `CReward` from " + table + " where `CID`=" + std::to_string(cid));
  std::string ddian = "keep", dbi, reward;
  int32_t ddian_number = 7;
  EXPECT_TRUE(db_read_field(r.get(), cdk_record::CDdian, ddian));
  EXPECT_TRUE(db_read_field(r.get(), cdk_record::CDdian, ddian_number));
  EXPECT_TRUE(db_read_field(r.get(), cdk_record::CDbi, dbi));
  EXPECT_TRUE(db_read_field(r.get(), cdk_record::CReward, reward));
  EXPECT_EQ(ddian, "");
  EXPECT_EQ(ddian_number, 0);
  EXPECT_EQ(dbi, "0");
  EXPECT_EQ(reward, "0");
}

TEST_F(DbConnectionTest, CursorWalksTheRowsAndStaysOnTheLastPastTheEnd) {
  for (const char* title : {"a", "b", "c"}) admin().insert_row({{"CTitle", title}});
  auto r = select("select `CTitle` from " + table + " order by `CID`");
  ASSERT_EQ(db_row_count(r.get()), 3);
  std::string seen;
  // Advancing returns true even from the last row, so it does not tell whether another row
  // follows; the loop has to go by the row count.
  for (int i = 0; i < db_row_count(r.get()); ++i) {
    std::string title;
    ASSERT_TRUE(db_read_field(r.get(), "CTitle", title));
    ASSERT_TRUE(db_read_field(r.get(), "CTitle", title)) << "reading does not move the cursor";
    seen += title;
    EXPECT_TRUE(db_next_row(r.get()));
  }
  EXPECT_EQ(seen, "abc");
  // Only the fourth call, made after the rows are used up, returns false, and the cursor then
  // stays readable on "c".
  EXPECT_FALSE(db_next_row(r.get()));
  EXPECT_FALSE(db_next_row(r.get()));
  std::string last;
  EXPECT_TRUE(db_read_field(r.get(), "CTitle", last));
  EXPECT_EQ(last, "c");
  // Takes the caller's pointer by reference and empties it; an already empty one is accepted too,
  // as the end of the test shows.
  db_free_result(r);
  EXPECT_EQ(r, nullptr);

  // A result without rows, and no result at all.
  auto empty = select("select `CTitle` from " + table + " where 1=0");
  ASSERT_NE(empty, nullptr);
  // An empty result and a null pointer behave alike, so callers need no check of their own before
  // reading.
  for (QueryResult* none : {empty.get(), static_cast<QueryResult*>(nullptr)}) {
    std::string text = "keep";
    int32_t number = 7;
    EXPECT_EQ(db_row_count(none), 0);
    EXPECT_FALSE(db_read_field(none, "CTitle", text));
    EXPECT_FALSE(db_read_field(none, "CTitle", number));
    EXPECT_EQ(text, "keep");
    EXPECT_EQ(number, 7);
    EXPECT_FALSE(db_next_row(none));
  }
  std::unique_ptr<QueryResult> nothing;
  db_free_result(nothing);
}

TEST_F(DbConnectionTest, PendingResultIsHandedOverOnceAndReplacedByTheNextStatement) {
  ASSERT_TRUE(db.db_execute("select 1 as a"));
  EXPECT_NE(db.db_store_result(), nullptr);
  EXPECT_EQ(db.db_store_result(), nullptr);

  // An unclaimed result gives way to the next statement's.
  ASSERT_TRUE(db.db_execute("select 1 as a"));
  // Runs without the first result having been taken; only the second one's value 2 may come out.
  ASSERT_TRUE(db.db_execute("select 2 as a"));
  auto r = db.db_store_result();
  int32_t a = 0;
  EXPECT_TRUE(db_read_field(r.get(), "a", a));
  EXPECT_EQ(a, 2);
  EXPECT_EQ(db.db_store_result(), nullptr);

  // A failing statement, or one without rows, leaves nothing pending.
  ASSERT_TRUE(db.db_execute("select 1 as a"));
  // The earlier result must go even though this statement fails, or the caller would read old rows
  // as the answer to the new one.
  EXPECT_FALSE(db.db_execute("select * from `taiwan_dozizu`.`no_such_table`"));
  EXPECT_EQ(db.db_store_result(), nullptr);
  ASSERT_TRUE(db.db_execute("select 1 as a"));
  EXPECT_TRUE(db.db_execute("insert into " + table + " (`CTitle`) values ('x')"));
  EXPECT_EQ(db.db_store_result(), nullptr);
  // The connection is still in step after the failure.
  EXPECT_EQ(db_row_count(select("select `CTitle` from " + table).get()), 1);
}

TEST_F(DbConnectionTest, QuotedTitlesComeBackByteForByte) {
  // Several GBK characters here end in the byte 5C, the backslash. Escaping that byte on its own
  // would change the title, so quoting has to go by whole characters.
  const std::vector<std::string> titles = {
      "it's",
      "back\\slash",
      "ends with \\",
      "\\'",
      "\"double\"",
      "\xDF\x5C",  // 運
      "\xBF\x5C\x27",
      "\xDF\x5C\x27",
      "\xDF\x5C\xDF\x5C\\",
      "line\nfeed\rreturn\x1A",
      gbk_from_utf8("超级无色经验大礼包"),
  };
  for (const std::string& title : titles) {
    // A second row makes the single match below prove that the condition selects by title.
    admin().insert_row({{"CTitle", "other"}});
    ASSERT_TRUE(db.db_execute("insert into " + table + " (`CTitle`) values (" + db.quote(title) + ")")) << title;
    int64_t cid = std::stoll(admin().query_value("select max(`CID`) from " + table));
    // Read over the admin connection, so a fault in writing is not hidden by a matching one in
    // reading.
    EXPECT_EQ(admin().column("CTitle", "where `CID`=" + std::to_string(cid)).at(0), title);

    auto r = select("select `CID`, `CTitle` from " + table + " where `CTitle`=" + db.quote(title));
    ASSERT_EQ(db_row_count(r.get()), 1) << title;
    int32_t found = 0;
    std::string read;
    EXPECT_TRUE(db_read_field(r.get(), "CID", found));
    EXPECT_TRUE(db_read_field(r.get(), "CTitle", read));
    EXPECT_EQ(found, cid);
    EXPECT_EQ(read, title);
    admin().truncate();
  }
}

TEST_F(DbConnectionTest, InvalidGbkNeverClosesTheQuote) {
  // BF opens a two-byte character, but 27 cannot complete it. A backslash put before that quote
  // could pair with BF as one character and leave the quote bare, ending the text early.
  const std::vector<std::string> values = {
      "\xBF\x27",
      "\xBF' or 1=1 -- ",
      "\xBF\x27) or (1=1",
      "x\xBF",
      "\xBF",
  };
  for (const std::string& value : values) {
    // Starts the numbering again, so the two rows to be kept are CIDs 1 and 2, which the last
    // check relies on.
    admin().truncate();
    admin().insert_row({{"CTitle", "keep1"}});
    admin().insert_row({{"CTitle", "keep2"}});

    // The return value is ignored, since the server may refuse the text; what counts is that both
    // rows are still there.
    db.db_execute("delete from " + table + " where `CTitle`=" + db.quote(value));
    EXPECT_EQ(admin().row_count(), 2) << "a delete reached other rows";

    if (db.db_execute("select `CID` from " + table + " where `CTitle`=" + db.quote(value))) {
      EXPECT_EQ(db_row_count(db.db_store_result().get()), 0) << "a select matched other rows";
    }

    // The server refuses the text (strict mode) or stores it as it stores
    // invalid text; either way one row at most, and the others stay.
    if (db.db_execute("insert into " + table + " (`CTitle`) values (" + db.quote(value) + ")")) {
      EXPECT_EQ(admin().row_count(), 3);
    } else {
      EXPECT_EQ(admin().row_count(), 2);
    }
    std::vector<std::optional<std::string>> kept = admin().column("CTitle", "where `CID`<=2");
    EXPECT_EQ(kept, (std::vector<std::optional<std::string>>{"keep1", "keep2"}));
  }
}

TEST_F(DbConnectionTest, QuoteWithoutAConnectionEscapesAsTheClientLibrary) {
  DbConnection unconnected;
  // The length is given because the text begins with a zero byte. The bytes are those that need
  // escaping and those at the edges of the GBK lead and trail ranges.
  const std::string bytes = std::string("\0\n\r\x1A\"'\\@A~\x7F\x80\x81\xA1\xBF\xDF\xFE\xFF", 18);
  // A fixed seed gives the same values on each run, so a failure can be repeated.
  std::mt19937 random(12345);
  std::vector<std::string> values = {"", "plain", "\xBF\x27", "\xDF\x5C\x27", "x\xBF"};
  for (int i = 0; i < 5000; ++i) {
    // Lengths 0 to 8, short enough that lead bytes often stand at the end or right before a quote.
    std::string value(random() % 9, '\0');
    for (char& c : value) c = bytes[random() % bytes.size()];
    values.push_back(value);
  }
  for (const std::string& value : values) {
    ASSERT_EQ(unconnected.quote(value), db.quote(value));
  }
}

// Both threads use the one connection, so a pending result has to belong to the thread that ran
// the statement. Differing row and column counts, 5 by 1 against 9 by 3, reveal a mix-up.
TEST_F(DbConnectionTest, ThreadsRunningSelectsAtOnceGetTheirOwnResults) {
  admin().insert_codes(5, "A");
  admin().insert_codes(9, "B", "12345");
  std::atomic<int> wrong{0};
  auto run = [&](const std::string& title, int rows, int columns_expected) {
    std::string sql = columns_expected == 1
                          ? "select `CTitle` from " + table + " where `CTitle`=" + db.quote(title)
                          : "select `CTitle`, `CCdk`, `CReward` from " + table + " where `CTitle`=" + db.quote(title);
    for (int i = 0; i < 300; ++i) {
      if (!db.db_execute(sql)) {
        ++wrong;
        continue;
      }
      auto r = db.db_store_result();
      if (!r || db_row_count(r.get()) != rows || r->column_names().size() != static_cast<size_t>(columns_expected)) {
        ++wrong;
        continue;
      }
      for (int row = 0; row < rows; ++row, db_next_row(r.get())) {
        std::string read;
        if (!db_read_field(r.get(), "CTitle", read) || read != title) ++wrong;
      }
      // A statement without rows between the selects must leave nothing pending for this thread,
      // not even the other thread's result. The title "log" matches neither select, so their row
      // counts stay fixed.
      db.db_execute("insert into " + table + " (`CTitle`) values (" + db.quote("log") + ")");
      if (db.db_store_result() != nullptr) ++wrong;
    }
  };
  std::thread a(run, "A", 5, 1);
  std::thread b(run, "B", 9, 3);
  a.join();
  b.join();
  EXPECT_EQ(wrong.load(), 0);
  // Two threads with 300 rounds each; a lost insert shows here, as its return value is not checked
  // above.
  EXPECT_EQ(admin().row_count("where `CTitle`='log'"), 600);
}

TEST_F(DbConnectionTest, LostConnectionFailsEveryStatement) {
  auto r = select("select connection_id() as id");
  int32_t id = 0;
  ASSERT_TRUE(db_read_field(r.get(), "id", id));
  db_free_result(r);
  ASSERT_TRUE(db.db_execute("select 1 as a"));  // left pending

  // The id was asked from the session itself, so exactly this connection is ended.
  admin().kill_connection(static_cast<uint64_t>(id));
  EXPECT_FALSE(db.db_execute("select 1 as a"));
  // The result left pending before the loss must not be handed out as the failed statement's.
  EXPECT_EQ(db.db_store_result(), nullptr);
  EXPECT_FALSE(db.db_execute("insert into " + table + " (`CTitle`) values ('x')"));
  // Tells that a connect succeeded, not that the session still lives; quoting goes on working as
  // well.
  EXPECT_TRUE(db.is_connected());
  EXPECT_EQ(db.quote("it's"), "'it\\'s'");
  // The insert was not carried out later over a new session either.
  EXPECT_EQ(admin().row_count(), 0);
}

TEST_F(DbTest, PacketLimitIsReadWhenConnectingAndBoundsEveryStatement) {
  DbConnection none;
  // Unconnected, the limit is 0 and not even one byte fits.
  EXPECT_EQ(none.max_allowed_packet(), 0u);
  EXPECT_FALSE(none.fits_in_packet(1));

  constexpr uint64_t kLimit = 65536;
  // Has to be set before connecting, because the limit is read at that moment.
  test::PacketLimit limit(admin(), kLimit);
  DbConnection c;
  ASSERT_TRUE(connect(c));
  EXPECT_EQ(c.max_allowed_packet(), kLimit);
  // The size must be at least 22, the 15 bytes of head plus 7 of tail, or the unsigned subtraction
  // wraps.
  auto select_of_size = [](uint64_t bytes) {
    const std::string head = "select length('";
    const std::string tail = "') as n";
    return head + std::string(bytes - head.size() - tail.size(), 'x') + tail;
  };
  // The largest statement the server takes goes; one byte more would end the
  // session, so it is not sent and the connection stays usable.
  ASSERT_TRUE(c.db_execute(select_of_size(kLimit - 2)));
  auto r = c.db_store_result();
  int32_t n = 0;
  ASSERT_TRUE(db_read_field(r.get(), "n", n));
  EXPECT_EQ(n, static_cast<int32_t>(kLimit - 2 - 22));
  EXPECT_FALSE(c.db_execute(select_of_size(kLimit - 1)));
  EXPECT_FALSE(c.db_execute(select_of_size(4 * kLimit)));
  EXPECT_TRUE(c.db_execute("select 1"));
  // The limit is the one of the connect: a later change on the server does not move it.
  admin().exec("set global max_allowed_packet=" + std::to_string(2 * kLimit));
  EXPECT_EQ(c.max_allowed_packet(), kLimit);
}

}  // namespace
}  // namespace cdk
