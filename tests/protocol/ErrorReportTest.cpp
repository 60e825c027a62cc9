/*
 * Pins the exact text that ErrorReport builds for a reader and checks that its JSON form carries
 * enough to build the same text again on the other side.
 */
#include <gtest/gtest.h>

#include "protocol/ErrorReport.h"

using namespace bs;

TEST(ErrorReport, TheReportTextCarriesOperationProblemDetailsAndCode) {
    ErrorReport r;
    r.status = 409;
    r.code = "InsufficientFunds";
    r.operation = "Purchase item";
    r.message = "you have 90 CO but this costs 100 CO";
    r.details = {{"item", "kiko"}};
    r.requestId = "abc123";
    EXPECT_EQ(r.Report(),
              "Purchase item failed: you have 90 CO but this costs 100 CO\nitem: kiko\n(InsufficientFunds, "
              "HTTP 409, "
              "request abc123)");
}

TEST(ErrorReport, SurvivesTheWire) {
    ErrorReport r;
    r.status = 401;
    r.code = "TicketExpired";
    r.operation = "Player info";
    r.message = "the session has expired; sign in again";
    r.requestId = "r1";
    ErrorReport back;
    ASSERT_TRUE(ErrorReport::FromJson(r.ToJson(), back));
    EXPECT_EQ(back.Report(), r.Report());
    EXPECT_EQ(back.status, 401);
    // The finished text travels too, under "report", so a change to the layout pinned in the first
    // test also changes what goes over the wire.
    EXPECT_EQ(r.ToJson()["report"], r.Report());
    ErrorReport none;
    // FromJson answers false instead of throwing, both for an object with none of the report's
    // fields and for JSON that is no object.
    EXPECT_FALSE(ErrorReport::FromJson(nlohmann::json{{"playerId", "x"}}, none));
    EXPECT_FALSE(ErrorReport::FromJson(nlohmann::json::array(), none));
}
