/*
 * Sends requests and answers through ToJson and FromJson, in several tests by way of JSON text and
 * FieldReader::ParseObject, and compares what comes back. The refusal tests look at
 * ProtocolError's field: it names the offending member when one value is wrong and stays empty
 * when the body as a whole is unusable. The last tests cover the arguments of server functions,
 * which have readers of their own behind the general ExecuteFunction request.
 */
#include <gtest/gtest.h>

#include "protocol/ApiOperations.h"
#include "protocol/FieldReader.h"

using namespace bs;
using nlohmann::json;

TEST(RequestParsing, RequestsSurviveTheWire) {
    PurchaseItem::Request p{"charactershop", "CO", "kiko", 300};
    auto back = PurchaseItem::Request::FromJson(FieldReader::ParseObject(p.ToJson().dump()));
    EXPECT_EQ(back.itemId, "kiko");
    EXPECT_EQ(back.price, 300);
    // The second value is JSON text held in a string. It has to come back as that same string,
    // with its quotes intact, and not as a parsed object.
    UpdatePlayerData::Request u{{{"songID", "2"}, {"ListScoreTrack", "{\"a\":1}"}}};
    EXPECT_EQ(UpdatePlayerData::Request::FromJson(u.ToJson()).data, u.data);
    GetLeaderboard::Request l{"ELO Ranking", 0, 10};
    EXPECT_EQ(GetLeaderboard::Request::FromJson(l.ToJson()).maxResults, 10);
}

TEST(RequestParsing, TheRealtimeTokenCarriesItsPlacementOnlyWhenThereIsOne) {
    GetRealtimeToken::Answer placed;
    placed.token = "bsrt1.a.b";
    placed.expiresAt = 1798584803;
    placed.roomAddress = "udp://10.0.0.7:8474";
    placed.shard = 2;
    const auto back = GetRealtimeToken::Answer::FromJson(FieldReader::ParseObject(placed.ToJson().dump()));
    EXPECT_EQ(back.roomAddress, "udp://10.0.0.7:8474");
    EXPECT_EQ(back.shard, 2);
    EXPECT_EQ(back.token, "bsrt1.a.b");

    // One room server: the answer is as it was, and an older backend's answer still reads.
    GetRealtimeToken::Answer single;
    single.token = "bsrt1.a.b";
    EXPECT_FALSE(single.ToJson().contains("roomAddress"));
    const auto old = GetRealtimeToken::Answer::FromJson(json{{"token", "bsrt1.a.b"}, {"expiresAt", 5}});
    EXPECT_EQ(old.roomAddress, "");
    EXPECT_EQ(old.shard, 0);
    // A missing shard reads as 0, as above, but a negative one is refused and not replaced by the
    // default.
    EXPECT_THROW(GetRealtimeToken::Answer::FromJson(json{{"token", "t"}, {"expiresAt", 5}, {"shard", -1}}),
                 std::exception);
}

TEST(RequestParsing, WrongShapesNameTheField) {
    // Each body has one fault, so the expected field is unambiguous. A price must be a JSON
    // integer: "1" and 1.0 are both refused although their value is whole. The last price is 2^64
    // - 1, beyond the int64 maximum of 9223372036854775807; squeezed into a signed 64-bit number
    // it would turn into -1. A missing member is named just like one of the wrong type.
    struct Case {
        std::string body;
        std::string field;
    } cases[] = {
        {R"({"storeId":"s","currency":"CO","itemId":"i","price":"1"})", "price"},
        {R"({"storeId":"s","currency":"CO","itemId":"i","price":1.0})", "price"},
        {R"({"storeId":"s","currency":"CO","price":1})", "itemId"},
        {R"({"storeId":5,"currency":"CO","itemId":"i","price":1})", "storeId"},
        {R"({"storeId":"s","currency":"CO","itemId":"i","price":18446744073709551615})", "price"},
    };
    for (const auto& c : cases) {
        try {
            PurchaseItem::Request::FromJson(FieldReader::ParseObject(c.body));
            ADD_FAILURE() << c.body;
        } catch (const ProtocolError& e) {
            EXPECT_EQ(e.field, c.field) << c.body;
        }
    }
}

TEST(RequestParsing, BodiesThatAreNotObjectsAreRefusedWhole) {
    // The 64 closed brackets are well-formed JSON, so they are refused for their shape or depth
    // and not for a syntax error.
    for (std::string body :
         {std::string(""), std::string("null"), std::string("[1]"), std::string("{\"a\":"),
          std::string(64, '[') + std::string(64, ']'), std::string("{\"a\":") + std::string(40, '[')}) {
        try {
            FieldReader::ParseObject(body);
            ADD_FAILURE() << body;
        } catch (const ProtocolError& e) {
            EXPECT_TRUE(e.field.empty()) << body;
        }
    }
    // Brackets inside a string are text and must not count as nesting, or a harmless value would
    // be refused.
    EXPECT_NO_THROW(FieldReader::ParseObject(R"({"a":"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["})"));
}

// What the game writes for addCoin crosses the wire and is read back by the backend's own reader.
TEST(RequestParsing, TheGamesCoinArgumentsAreWhatTheBackendReads) {
    // The values run from the smallest accepted amount to the int64 maximum. INT32_MAX + 1 is
    // 2147483648, added in 64 bits here, and would come back changed if either side narrowed the
    // amount to 32 bits.
    for (int64_t coins : {int64_t{1}, int64_t{25}, int64_t{10000}, int64_t{INT32_MAX} + 1, INT64_MAX}) {
        const ExecuteFunction::Request sent{ExecuteFunction::addCoin, ExecuteFunction::AddCoinArgs(coins)};
        const auto got = ExecuteFunction::Request::FromJson(FieldReader::ParseObject(sent.ToJson().dump()));
        EXPECT_EQ(got.functionName, ExecuteFunction::addCoin);
        EXPECT_EQ(ExecuteFunction::AddCoinValue(got.functionParameter), coins) << coins;
    }
    // The reader's refusal names the field the writer wrote.
    try {
        ExecuteFunction::AddCoinValue(ExecuteFunction::AddCoinArgs(0));
        ADD_FAILURE() << "no coins were accepted";
    } catch (const ProtocolError& e) {
        // The path includes the enclosing member, although AddCoinValue is handed only the inner
        // object.
        EXPECT_EQ(e.field, "functionParameter.val");
    }
}

TEST(RequestParsing, ServerFunctionArguments) {
    EXPECT_EQ(ExecuteFunction::AddCoinValue(json{{"val", 25}}), 25);
    EXPECT_THROW(ExecuteFunction::AddCoinValue(json{{"val", 0}}), ProtocolError);
    EXPECT_THROW(ExecuteFunction::AddCoinValue(json{{"val", "25"}}), ProtocolError);
    // Unlike coins, which must be above zero, a rank value may be negative.
    EXPECT_EQ(ExecuteFunction::UpdateELORankValue(json{{"Rank", -3}}), -3);
    EXPECT_THROW(ExecuteFunction::UpdateELORankValue(json::object()), ProtocolError);
    EXPECT_EQ(ExecuteFunction::RevokeItemId(json{{"itemID", "kiko"}}), "kiko");
    EXPECT_THROW(ExecuteFunction::RevokeItemId(json{{"itemID", ""}}), ProtocolError);
}
