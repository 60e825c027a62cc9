/*
 * Maps method names to callables and runs the one a remote call names, on the caller's stack.
 * Registration has to come first, since an unknown name only logs and returns false.
 */
#include "online/NetworkObject.h"

#include "engine/core/Log.h"
#include "engine/core/Node.h"

namespace bs {

int32_t RpcArgs::Int(size_t i) const {
    if (i >= values.size()) return 0;
    const auto* v = std::get_if<int32_t>(&values[i]);
    return v ? *v : 0;
}

std::string RpcArgs::Str(size_t i) const {
    if (i >= values.size()) return {};
    const auto* v = std::get_if<std::string>(&values[i]);
    return v ? *v : std::string();
}

void NetworkObject::RegisterRpc(std::string name, Method method) {
    methods[std::move(name)] = std::move(method);
}

bool NetworkObject::HasRpc(std::string_view name) const {
    // The map's transparent comparison lets a string_view be looked up without building a string.
    return methods.find(name) != methods.end();
}

bool NetworkObject::RunRpc(std::string_view name, const RpcArgs& args) {
    auto it = methods.find(name);
    // An empty function counts as missing, because calling it would throw.
    if (it == methods.end() || !it->second) {
        Log::Warn("remote call {} has no method on \"{}\"", name, node ? node->name : std::string("?"));
        return false;
    }
    // A copy: the method may register or replace methods while it runs.
    Method method = it->second;
    method(args);
    return true;
}

}  // namespace bs
