// libFuzzer target: arbitrary bodies through the request parsing of every operation, the
// client's answer parsing, the realtime token check and the room service's packets. The first
// byte picks which.
// Only ProtocolError may come out of parsing; anything else (another exception, a crash, a
// sanitizer report) is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "protocol/ApiOperations.h"
#include "protocol/ErrorReport.h"
#include "protocol/FieldReader.h"
#include "protocol/RealtimeToken.h"
#include "protocol/RoomWire.h"

namespace {

template <class Op>
void Parse(const std::string& body) {
    try {
        auto json = bs::FieldReader::ParseObject(body);
        auto request = Op::Request::FromJson(json);
        // What the service answers must parse back on the client.
        (void)Op::Request::FromJson(request.ToJson());
        (void)Op::Answer::FromJson(json);
    } catch (const bs::ProtocolError&) {
    }
}

void Functions(const std::string& body) {
    try {
        auto json = bs::FieldReader::ParseObject(body);
        auto q = bs::ExecuteFunction::Request::FromJson(json);
        try {
            (void)bs::ExecuteFunction::AddCoinValue(q.functionParameter);
        } catch (const bs::ProtocolError&) {
        }
        try {
            (void)bs::ExecuteFunction::UpdateELORankValue(q.functionParameter);
        } catch (const bs::ProtocolError&) {
        }
        try {
            (void)bs::ExecuteFunction::RevokeItemId(q.functionParameter);
        } catch (const bs::ProtocolError&) {
        }
    } catch (const bs::ProtocolError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 17) {
        case 0:
            Parse<bs::CustomLogin>(body);
            break;
        case 1:
            Parse<bs::SocialLogin>(body);
            break;
        case 2:
            Parse<bs::GetPlayerInfo>(body);
            break;
        case 3:
            Parse<bs::UpdatePlayerData>(body);
            break;
        case 4:
            Parse<bs::UpdateDisplayName>(body);
            break;
        case 5:
            Parse<bs::GetStoreItems>(body);
            break;
        case 6:
            Parse<bs::PurchaseItem>(body);
            break;
        case 7:
            Parse<bs::GrantCharacter>(body);
            break;
        case 8:
            Parse<bs::ListCharacters>(body);
            break;
        case 9:
            Parse<bs::ExecuteFunction>(body);
            break;
        case 10:
            Parse<bs::RedeemCoupon>(body);
            break;
        case 11:
            Parse<bs::GetLeaderboard>(body);
            break;
        case 12:
            Parse<bs::GetRealtimeToken>(body);
            break;
        case 13:
            Functions(body);
            break;
        case 14: {
            bs::ErrorReport r;
            auto json = nlohmann::json::parse(body, nullptr, false);
            if (bs::ErrorReport::FromJson(json, r)) (void)r.Report();
            break;
        }
        case 16:
            try {
                // A packet that reads must read back the same after it is written again.
                const auto m = bs::RoomWire::Decode({data + 1, size - 1});
                if (!(bs::RoomWire::Decode(bs::RoomWire::Encode(m)) == m)) __builtin_trap();
            } catch (const bs::ProtocolError&) {
            }
            break;
        default:
            (void)bs::RealtimeToken::Verify(body, "fuzz-secret-0123456789", "rooms", "PLAYER", 1000);
    }
    return 0;
}
