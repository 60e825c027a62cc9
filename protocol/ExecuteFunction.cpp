#include "protocol/ExecuteFunction.h"

#include "protocol/FieldReader.h"

namespace bs {

namespace {

// addCoin's one field, written by the game and read by the backend.
constexpr const char* addCoinField = "val";

}  // namespace

nlohmann::json ExecuteFunction::Request::ToJson() const {
    return {{"functionName", functionName}, {"functionParameter", functionParameter}};
}

ExecuteFunction::Request ExecuteFunction::Request::FromJson(const nlohmann::json& body) {
    FieldReader r(body);
    Request q;
    q.functionName = r.String("functionName", 64);
    q.functionParameter = r.Object("functionParameter");
    return q;
}

nlohmann::json ExecuteFunction::Answer::ToJson() const {
    return {{"functionName", functionName}, {"functionResult", functionResult}};
}

ExecuteFunction::Answer ExecuteFunction::Answer::FromJson(const nlohmann::json& body) {
    FieldReader r(body);
    Answer a;
    a.functionName = r.String("functionName", 64);
    a.functionResult = r.Object("functionResult");
    return a;
}

nlohmann::json ExecuteFunction::AddCoinArgs(int64_t coins) {
    return {{addCoinField, coins}};
}

int64_t ExecuteFunction::AddCoinValue(const nlohmann::json& args) {
    FieldReader r(args, "functionParameter.");
    int64_t val = r.Int(addCoinField, INT64_MIN, INT64_MAX);
    if (val <= 0) throw ProtocolError(r.FieldName(addCoinField), "must be a positive whole number of coins");
    return val;
}

int64_t ExecuteFunction::UpdateELORankValue(const nlohmann::json& args) {
    FieldReader r(args, "functionParameter.");
    // The value is held to 32 bits although the return type is wider; negative ranks pass.
    return r.Int("Rank", INT32_MIN, INT32_MAX);
}

std::string ExecuteFunction::RevokeItemId(const nlohmann::json& args) {
    FieldReader r(args, "functionParameter.");
    std::string id = r.String("itemID", 64);
    // String() accepts an empty text as present, so emptiness needs its own check.
    if (id.empty()) throw ProtocolError(r.FieldName("itemID"), "is empty");
    return id;
}

}  // namespace bs
