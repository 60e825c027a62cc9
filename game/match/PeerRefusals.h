#pragma once
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>

namespace bs {

struct RpcArgs;

// Where what the other client sent ends when it is refused: a remote call or a state value that
// names something out of range, comes from the wrong player, in the wrong state of the match or
// once too often. The first refusal of each kind from each sender is logged with the sender (so a
// hostile client cannot flood the log); every one is counted. Nothing refused acts.
class PeerRefusals {
public:
    // Refuses `what` (the call's or state's name) from actor `sender` for `why` (a fixed phrase;
    // `detail`, the offending value, goes into the log line only).
    void Refuse(int sender, std::string_view what, std::string_view why, std::string_view detail = {});
    int Count() const { return total; }
    int Count(std::string_view what) const;

    // Whether a call's arguments are exactly of these kinds, in order: 'i' a number, 's' a text.
    static bool Shaped(const RpcArgs& args, std::string_view kinds);

private:
    std::set<std::tuple<int, std::string, std::string>, std::less<>> logged;
    std::map<std::string, int, std::less<>> counts;
    int total = 0;
};

}  // namespace bs
