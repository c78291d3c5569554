/*
 * Checks how DbConnection reports a session the server has ended, as opposed to a statement that
 * fails while the session lives on. db_execute() returns false in both cases;
 * last_failure_lost_session() tells them apart, and answers for the calling thread. One test cuts
 * a large result while it is being read, the other tries ordinary statement errors and then kills
 * an idle session.
 */
#include "connection/db_connection.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "connection/cdk_record.h"
#include "support/core/session_killer.h"
#include "support/core/test_db.h"

namespace cdk {
namespace {

using test::DbTest;

const std::string table(cdk_record::table_quoted);

uint64_t session_id(DbConnection& db) {
  // 0 stands for a failed query; the caller checks for it before it kills anything.
  if (!db.db_execute("select connection_id() as `id`")) return 0;
  auto r = db.db_store_result();
  std::string id;
  db_read_field(r.get(), "id", id);
  return std::stoull(id);
}

TEST_F(DbTest, SessionKilledWhileRowsArriveFailsTheStatementAsALostSession) {
  constexpr int64_t kRows = 300000;
  admin().insert_codes(kRows, "T");
  const std::string statement = "select * from " + table + " order by `CID` desc";
  // A kill that comes after the last rows reached the client cannot cut the
  // result; such a try proves nothing and is made again on a new connection.
  bool cut = false;
  for (int attempt = 0; attempt < 5 && !cut; ++attempt) {
    DbConnection db;
    ASSERT_TRUE(connect(db));
    ASSERT_TRUE(db.db_execute("select 1"));
    test::KillWhileRowsAreSent killer(settings(), statement);
    const bool ok = db.db_execute(statement);
    std::unique_ptr<QueryResult> result = db.db_store_result();
    ASSERT_TRUE(killer.killed_while_sending()) << killer.what_happened();
    // Success is accepted only with all 300000 rows, so a partial result cannot pass as complete.
    // The next try then starts on a new connection.
    if (ok) {
      ASSERT_TRUE(result && result->row_count() == static_cast<uint64_t>(kRows)) << "a result cut off counted as read";
      continue;
    }
    cut = true;
    EXPECT_EQ(result, nullptr) << "no part of the result is handed out";
    EXPECT_TRUE(db.last_failure_lost_session());
    // The next statement fails too, and again as a lost session, rather than running on a session
    // opened unnoticed.
    EXPECT_FALSE(db.db_execute("select 1"));
    EXPECT_TRUE(db.last_failure_lost_session());
  }
  EXPECT_TRUE(cut) << "every kill came after the whole result had arrived";
}

TEST_F(DbTest, OnlyAGoneSessionCountsAsLost) {
  DbConnection never;
  EXPECT_FALSE(never.db_execute("select 1"));
  EXPECT_TRUE(never.last_failure_lost_session()) << "no connection at all";

  DbConnection db;
  ASSERT_TRUE(connect(db));
  EXPECT_FALSE(db.last_failure_lost_session()) << "nothing has failed yet";
  struct Case {
    std::string statement;
    const char* why;
  };
  // The last statement is 9 bytes longer than max_allowed_packet(): 8 for the text before the x's
  // and 1 for the closing quote.
  for (const Case& c : {Case{"selec 1", "syntax"}, Case{"select `nope` from " + table, "unknown column"},
                        Case{"insert into " + table + " (`CID`) values (1),(1)", "duplicate key"},
                        Case{"select '" + std::string(db.max_allowed_packet(), 'x') + "'", "not sent: too large"}}) {
    EXPECT_FALSE(db.db_execute(c.statement)) << c.why;
    EXPECT_FALSE(db.last_failure_lost_session()) << c.why;
    EXPECT_TRUE(db.db_execute("select 1")) << "the session stays after: " << c.why;
  }

  // The flag belongs to the thread whose statement failed.
  const uint64_t id = session_id(db);
  ASSERT_NE(id, 0u);
  admin().kill_connection(id);
  EXPECT_FALSE(db.db_execute("select 1"));
  EXPECT_TRUE(db.last_failure_lost_session());
  bool other_thread_lost = true;
  // The variable starts as true, so false can only come from the thread, which join() lets finish
  // before the value is read.
  std::thread([&] { other_thread_lost = db.last_failure_lost_session(); }).join();
  EXPECT_FALSE(other_thread_lost) << "another thread has run no statement";
  // The && runs the statement first, so the flag is read for this thread's own failure.
  std::thread([&] { other_thread_lost = !db.db_execute("select 1") && db.last_failure_lost_session(); }).join();
  EXPECT_TRUE(other_thread_lost);
}

}  // namespace
}  // namespace cdk
