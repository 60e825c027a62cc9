#pragma once
#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace bs {

// Every failed call answers with one of these. The game shows Report() to the player as it
// stands, so the text carries the operation, what went wrong and what support needs.
//
// On the wire: {"error": {"status":409, "code":"InsufficientFunds", "operation":"Purchase item",
//   "message":"...", "details":{"item":"..."}, "requestId":"..."}, "report":"..."}
struct ErrorReport {
    int status = 500;
    std::string code;
    std::string operation;  // the operation's title, "Purchase item"
    std::string message;    // one sentence, what went wrong
    std::map<std::string, std::string> details;
    std::string requestId;

    // "Purchase item failed: you have 90 CO, the item costs 100 CO.
    //  item: dancer3
    //  (InsufficientFunds, HTTP 409, request 1a2b...)"
    std::string Report() const;

    nlohmann::json ToJson() const;
    // From an answer body; false when the body is not an error report.
    static bool FromJson(const nlohmann::json& body, ErrorReport& out);
};

}  // namespace bs
