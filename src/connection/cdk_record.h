#pragma once
// CdkRecord: one row of `taiwan_dozizu`.`new_cdk`. The game server owns the
// table; the tool inserts, reads and deletes rows and never updates one.
// Every statement names the table with its database (no default database is
// selected), and every value travels as GBK text.
#include <array>
#include <string_view>

namespace cdk::cdk_record {

// The table with database and table each in backticks, and bare.
inline constexpr std::string_view table_quoted = "`taiwan_dozizu`.`new_cdk`";
inline constexpr std::string_view table_bare = "taiwan_dozizu.new_cdk";

// Row number, given by the server; lists order by it descending.
inline constexpr std::string_view CID = "CID";
// BatchId of the production action that made the code.
inline constexpr std::string_view CIMEI = "CIMEI";
// CDK type: "0" normal, anything else newbie.
inline constexpr std::string_view CRenum = "CRenum";
// Title (gift-pack name).
inline constexpr std::string_view CTitle = "CTitle";
// The code text.
inline constexpr std::string_view CCdk = "CCdk";
// The seven comma-separated item lists, one entry per item in the same order.
inline constexpr std::string_view CCode = "CCode";        // item codes
inline constexpr std::string_view CNumber = "CNumber";    // counts
inline constexpr std::string_view CStreng = "CStreng";    // enhancement levels
inline constexpr std::string_view CForging = "CForging";  // forging levels
inline constexpr std::string_view CRedtype = "CRedtype";  // amplification types 0-4
inline constexpr std::string_view CRednum = "CRednum";    // amplification values
inline constexpr std::string_view CLock = "CLock";        // sealed flags
// Gold, D-points and D-coins granted.
inline constexpr std::string_view CGold = "CGold";
inline constexpr std::string_view CDdian = "CDdian";
inline constexpr std::string_view CDbi = "CDbi";
// '0' while unredeemed (the table's default), then the redeeming account's
// UID; written only by the game side.
inline constexpr std::string_view CReward = "CReward";

// The columns a production writes, in the order its INSERTs name them. The
// single-pack form writes the first twelve and leaves CDdian and CDbi to the
// table's defaults.
inline constexpr std::array<std::string_view, 14> insert_columns = {
    CIMEI, CRenum, CTitle, CCdk, CCode, CNumber, CStreng,
    CForging, CRedtype, CRednum, CLock, CGold, CDdian, CDbi,
};

// Every column in table order.
inline constexpr std::array<std::string_view, 16> all_columns = {
    CID, CIMEI, CRenum, CTitle, CCdk, CCode, CNumber, CStreng,
    CForging, CRedtype, CRednum, CLock, CGold, CDdian, CDbi, CReward,
};

}  // namespace cdk::cdk_record

