/*
 * Finds or creates the engine's room service and keeps the receiver list without nulls or
 * duplicates, so that Notify reaches a receiver once per event.
 */
#include "online/RoomService.h"

#include <algorithm>

#include "online/OfflineRoomService.h"

namespace bs {

RoomService& RoomService::Of(Engine& engine) {
    if (auto* service = engine.GetSystem<RoomService>()) return *service;
    return *engine.AddSystem<OfflineRoomService>(engine);
}

void RoomService::AddCallbackTarget(RoomCallbacks* target) {
    if (target && !IsCallbackTarget(target)) callbackTargets.push_back(target);
}

void RoomService::RemoveCallbackTarget(RoomCallbacks* target) {
    // Erasing an unknown target does nothing; Notify walks a copy, so this may run inside a
    // callback.
    std::erase(callbackTargets, target);
}

bool RoomService::IsCallbackTarget(const RoomCallbacks* target) const {
    return std::find(callbackTargets.begin(), callbackTargets.end(), target) != callbackTargets.end();
}

}  // namespace bs
