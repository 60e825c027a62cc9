#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/Behaviour.h"

namespace bs {

// One argument of a remote call: the room service carries 32-bit integers and texts.
using RpcValue = std::variant<int32_t, std::string>;

// The arguments of a remote call, in order. A missing or mistyped argument reads as 0 or "".
struct RpcArgs {
    std::vector<RpcValue> values;
    // The actor number of the client that made the call, as the server relays it; 0 for a call
    // made on this client. What another client sends is checked against it.
    int32_t sender = 0;

    RpcArgs() = default;
    RpcArgs(std::initializer_list<RpcValue> list) : values(list) {}

    size_t Count() const { return values.size(); }
    int32_t Int(size_t i) const;
    std::string Str(size_t i) const;
};

// The stream a networked object's observed state goes through: the owner writes, the other
// client's copy reads the same values in the same order.
class NetStream {
public:
    explicit NetStream(bool writing) : writing(writing) {}
    bool IsWriting() const { return writing; }
    void SendNext(int32_t value) { values.push_back(value); }
    // 0 once the values run out.
    int32_t ReceiveNext() { return next < values.size() ? values[next++] : 0; }

    std::vector<int32_t> values;

private:
    bool writing;
    size_t next = 0;
};

// The networked identity of a scene object: the room knows it by viewID, one client owns it,
// and a remote call by method name runs the method registered here on every targeted client's
// copy. Behaviours on the object register their remote methods when they are created.
class NetworkObject : public Behaviour {
public:
    using Method = std::function<void(const RpcArgs&)>;

    int viewID = 0;
    int ownerActor = 1;  // actor number of the owning client
    bool isMine = true;  // owned by the local client

    // Observed state: called with a writing stream on the owner's side, a reading one on the
    // copy's, whenever the service serialises this object.
    std::function<void(NetStream&)> onSerialize;

    // A later registration under the same name replaces the earlier one.
    void RegisterRpc(std::string name, Method method);
    bool HasRpc(std::string_view name) const;
    // Runs the method on this copy; false, logged, when no method has that name.
    bool RunRpc(std::string_view name, const RpcArgs& args);

private:
    std::map<std::string, Method, std::less<>> methods;
};

}  // namespace bs
