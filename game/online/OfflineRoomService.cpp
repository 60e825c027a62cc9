/*
 * Plays the room on one machine: spawned objects are given their network identity here, and remote
 * calls and the leave notification run before the caller gets control back.
 */
#include "online/OfflineRoomService.h"

#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Node.h"

namespace bs {

RoomPlayer OfflineRoomService::LocalPlayer() const {
    return RoomPlayer{localActor, nickName, true, true};
}

Node* OfflineRoomService::Instantiate(std::string_view templateName, Vec3 position, Vec3 rotation,
                                      int group) {
    (void)group;  // interest groups mean nothing without other clients
    Node* n = engine.Instantiate(templateName, position, rotation);
    if (!n) return nullptr;
    std::vector<NetworkObject*> objects;
    n->GetAllInChildren(objects);
    for (NetworkObject* o : objects) {
        // The counter is never rewound, so IDs are not reused: a first template with three
        // networked objects takes 1, 2 and 3, and the next starts at 4.
        o->viewID = nextViewID++;
        o->ownerActor = localActor;
        o->isMine = true;
    }
    return n;
}

void OfflineRoomService::Rpc(NetworkObject& object, std::string_view method, RpcTarget target, RpcArgs args) {
    (void)target;  // the local client is every target: all, the master, and the server's order
    // The result is dropped, so an unregistered method shows up only as a log warning.
    object.RunRpc(method, args);
}

void OfflineRoomService::LoadLevel(const std::string& scene) {
    engine.LoadScene(scene);
}

void OfflineRoomService::LeaveRoom() {
    Log::Debug("offline room left");
    Notify([](RoomCallbacks& t) { t.OnLeftRoom(); });
}

}  // namespace bs
