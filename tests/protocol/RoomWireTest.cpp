/*
 * Checks the binary room packets from both sides: Encode must refuse what Decode would not accept,
 * and Decode must name what is wrong with bytes that Encode would never write. Samples of the
 * message kinds go out and back and are compared whole. Malformed packets are made by encoding a
 * good message and patching single bytes, so the offsets in these tests follow the wire layout and
 * move with it. The closing tests cover the size limits and the variants that reuse a buffer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "protocol/ProtocolError.h"
#include "protocol/RoomWire.h"
#include "support/RoomPackets.h"

using namespace bs;
using W = RoomWire;

namespace {

// One of every kind, with values that show a field read into the wrong place.
std::vector<W::Message> EveryKind() {
    const W::Player master{1, "Mira", true}, guest{2, "Rin", false};
    const W::Instantiate dancer{7, "Chara/nova", {-0.6f, 0, 1.5f}, {0, 180, 0}, 0};
    const W::Rpc call{
        2, 9, "SendUserData", W::Target::AllViaServer, {int32_t{2}, std::string("Rin"), int32_t{-4}}};
    // Some numbers are picked for their range: -4 and -3 lose their value if the sign is dropped,
    // and 101095 does not fit in 16 bits.
    return {W::Hello{"1", "BDEDB46826908D58", "tok.en"},
            W::JoinRandom{},
            W::CreateRoom{2, true, false},
            W::Leave{},
            W::SetRoomOpen{false},
            W::LoadScene{"GameS"},
            dancer,
            call,
            W::State{7, 101095},
            W::JoinOrCreate{2, false, true},
            W::Welcome{},
            W::Refused{401, "the token has expired"},
            W::JoinRandomFailed{32760, "no open room"},
            W::Joined{"room-3", 2, {master, guest}},
            W::PlayerEntered{guest},
            W::PlayerLeft{master},
            W::MasterSwitched{2},
            W::LeftRoom{},
            W::ObjectCreated{1, dancer},
            W::ObjectRemoved{1, 7},
            W::RpcCall{1, call},
            W::StateUpdate{2, {7, -3}},
            W::SceneLoad{"GameS"}};
}

// Gives the refusal's text, or an empty string when the packet decodes. Only ProtocolError is
// caught, so an exception of another type still fails the test that called this.
std::string ErrorOf(const std::vector<uint8_t>& packet) {
    try {
        W::Decode(packet);
    } catch (const ProtocolError& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(RoomWire, EveryKindComesBackAsItWasSent) {
    const auto all = EveryKind();
    // A kind added to the variant makes the sizes differ, which is the reminder to add a sample of
    // it to EveryKind.
    ASSERT_EQ(all.size(), std::variant_size_v<W::Message>);
    for (const auto& m : all) {
        SCOPED_TRACE(m.index());
        const auto packet = W::Encode(m);
        EXPECT_EQ(packet[0], W::version);
        // The kind byte is the alternative's position in the variant, so reordering the
        // alternatives changes the wire format.
        EXPECT_EQ(packet[1], m.index());
        EXPECT_EQ(W::Decode(packet), m);
    }
}

TEST(RoomWire, AShortOrOverlongPacketIsRefusedAtEveryLength) {
    for (const auto& m : EveryKind()) {
        SCOPED_TRACE(m.index());
        const auto packet = W::Encode(m);
        // Starts with the empty packet and stops one byte short of the whole. The inner braces
        // build a vector from the two iterators, a copy of the first n bytes.
        for (size_t n = 0; n < packet.size(); ++n)
            EXPECT_FALSE(ErrorOf({packet.begin(), packet.begin() + static_cast<long>(n)}).empty()) << n;
        auto longer = packet;
        longer.push_back(0);
        EXPECT_EQ(ErrorOf(longer), "1 bytes past the end of the message");
    }
}

TEST(RoomWire, MalformedFieldsAreNamed) {
    const auto hello = W::Encode(W::Hello{"1", "u", "t"});
    struct Case {
        const char* what;
        std::vector<uint8_t> packet;
        const char* error;
    };
    // Takes the packet by value, so each case patches its own copy and the good packet stays good
    // for the next one.
    auto with = [](std::vector<uint8_t> p, size_t at, uint8_t value) {
        p[at] = value;
        return p;
    };
    const auto open = W::Encode(W::SetRoomOpen{true});
    const auto rpc = W::Encode(W::Rpc{1, 2, "M", W::Target::All, {int32_t{5}}});
    // Rpc: version, kind, owner (4), object (4), method (2 + 1), target, count, kind of the first argument.
    const size_t targetAt = 2 + 4 + 4 + 3;
    // The packet for too many arguments claims 17 but holds one. The expected error is about the
    // count, so the count has to be checked before the arguments are read.
    const std::vector<Case> cases{
        {"the version before", with(hello, 0, 1), "version: 1 is not the version spoken here (2)"},
        {"an unknown kind", with(hello, 1, 200), "kind: 200 is not a known message"},
        {"a flag of 2", with(open, 2, 2), "isOpen: is not a flag (0 or 1)"},
        {"an unknown target", with(rpc, targetAt, 3), "target: is not a known target"},
        {"too many arguments", with(rpc, targetAt + 1, W::maxArgs + 1), "args: has more than 16 entries"},
        {"an unknown argument kind", with(rpc, targetAt + 2, 9), "args: holds a value of an unknown kind"},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.packet), c.error) << c.what;

    // Text longer than the limit, claimed by its length bytes.
    auto longText = hello;
    // Bytes 2 and 3 are the length of the first text, right after version and kind. Together they
    // claim 65535 bytes, far more than the packet has, and the limit must be reported before the
    // shortage.
    longText[2] = 0xFF;
    longText[3] = 0xFF;
    EXPECT_EQ(ErrorOf(longText), "gameVersion: is longer than 1024 bytes");
    // A position that is not a number.
    W::Instantiate bad{1, "Chara/nova", {0, 0, 0}, {0, 0, 0}, 0};
    auto packet = W::Encode(bad);
    // Version and kind take 2 bytes, the object number 4, the name's length 2 and "Chara/nova" 10,
    // so the first coordinate starts at 18. It is patched in afterwards because Encode itself
    // refuses a coordinate that is not finite.
    const size_t positionAt = 2 + 4 + 2 + bad.templateName.size();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(packet.data() + positionAt, &nan, 4);
    EXPECT_EQ(ErrorOf(packet), "position: is not a finite number");
}

TEST(RoomWire, NothingThatCouldNotBeReadIsSent) {
    EXPECT_THROW(W::Encode(W::Hello{std::string(W::maxTextBytes + 1, 'x'), "u", "t"}), ProtocolError);
    W::Rpc many{1, 1, "M", W::Target::All, {}};
    many.args.assign(W::maxArgs + 1, int32_t{1});
    EXPECT_THROW(W::Encode(many), ProtocolError);
    EXPECT_THROW(W::Encode(W::Instantiate{1, "x", {INFINITY, 0, 0}, {0, 0, 0}, 0}), ProtocolError);
    EXPECT_THROW(W::Encode(W::PlayerEntered{{2, std::string(W::maxNickNameBytes + 1, 'n'), false}}),
                 ProtocolError);
    // The largest message within the limits still fits one packet.
    W::Rpc largest{1, 1, std::string(W::maxTextBytes, 'm'), W::Target::All, {}};
    // With 16 arguments of 512 bytes each, the arguments alone hold 8192 bytes of text, next to a
    // method name of full length.
    largest.args.assign(W::maxArgs, std::string(W::maxTextBytes / 2, 'a'));
    EXPECT_EQ(W::Decode(W::Encode(largest)), W::Message(largest));
}

TEST(RoomWire, AClientsMessageLeavesRoomForTheServersRelay) {
    using bs::test::RpcOfEncodedSize;
    const W::Rpc largest = RpcOfEncodedSize(W::maxClientPacketBytes);
    // Confirms that the helper hits the limit exactly; the checks below mean nothing if it lands a
    // byte short.
    ASSERT_EQ(W::Encode(largest).size(), W::maxClientPacketBytes);
    EXPECT_EQ(W::Decode(W::Encode(largest)), W::Message(largest));
    // Relayed with its sender in front, the largest call still fits a packet.
    EXPECT_EQ(W::Encode(W::RpcCall{2, largest}).size(), W::maxPacketBytes);
    // One byte more is for no client to send nor for the server to read, in every client kind.
    EXPECT_THROW(W::Encode(RpcOfEncodedSize(W::maxClientPacketBytes + 1)), ProtocolError);
    const std::string tooLong =
        "the message is longer than " + std::to_string(W::maxClientPacketBytes) + " bytes";
    // Encode will not write a call this long, as the check above shows, so the helper supplies the
    // bytes and the reader's own limit is tested.
    EXPECT_EQ(ErrorOf(bs::test::StretchedCall(largest, 1)), tooLong);
    EXPECT_EQ(ErrorOf(bs::test::StretchedCall(largest, W::relayEnvelopeBytes)), tooLong);
}

TEST(RoomWire, ReusedBuffersReadAndWriteEachMessageAsFreshOnesWould) {
    // Every kind, then the same kinds again shorter (fewer arguments, players, shorter text), so
    // whatever the last message left in a reused buffer would show.
    auto sequence = EveryKind();
    // No arguments and a two-letter method: arguments or text left over from the longer call
    // before it would make the comparison fail.
    const W::Rpc shortCall{0, 1, "Go", W::Target::All, {}};
    for (const W::Message& m : std::vector<W::Message>{
             W::Rpc{2, 9, "SendUserData", W::Target::AllViaServer, {int32_t{2}, std::string("Rin")}},
             shortCall, W::Joined{"room-12", 1, {W::Player{1, "Mira", true}}}, W::Joined{"r", 1, {}},
             W::RpcCall{1, W::Rpc{0, 1, "SendTargetCam", W::Target::All, {int32_t{5}, int32_t{6}}}},
             W::RpcCall{2, shortCall}, W::State{7, 1}, W::Refused{1, ""}})
        sequence.push_back(m);
    W::Message into;
    // Starting at the full packet size also shows that EncodeInto shrinks the buffer, since the
    // comparison below covers length as well as content.
    std::vector<uint8_t> out(W::maxPacketBytes, 0xee);  // a long packet's leftovers
    for (const auto& m : sequence) {
        SCOPED_TRACE(m.index());
        W::EncodeInto(m, out);
        EXPECT_EQ(out, W::Encode(m));
        // The target still holds the previous message, sometimes of another kind and sometimes a
        // longer one of the same kind. Both must be replaced completely.
        W::DecodeInto(out, into);
        EXPECT_EQ(into, m);
    }
    // A packet that fails half-way leaves the buffer to be read again, not poisoned.
    auto broken = W::Encode(W::Rpc{0, 1, "SendSong", W::Target::All, {int32_t{3}}});
    // Cuts the last byte of the integer argument, so reading fails only after the method and
    // target have been read.
    broken.pop_back();
    EXPECT_THROW(W::DecodeInto(broken, into), ProtocolError);
    W::DecodeInto(W::Encode(shortCall), into);
    EXPECT_EQ(into, W::Message{shortCall});
}
