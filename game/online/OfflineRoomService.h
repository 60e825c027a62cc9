#pragma once
#include "online/RoomService.h"

namespace bs {

// The room service without a server: the local client is the whole room, actor 1 and master.
// Instantiation builds the template locally and the local player owns it; every remote call
// runs on the local copy at once, whatever its target. It starts in offline mode; switching
// offline mode off changes nothing but the query, since there is still nobody to connect to.
class OfflineRoomService : public RoomService {
public:
    static constexpr int localActor = 1;

    explicit OfflineRoomService(Engine& engine, std::string absence = "")
        : engine(engine), absence(std::move(absence)) {}
    std::string AbsenceReason() const override { return absence; }

    bool IsConnected() const override { return false; }
    bool OfflineMode() const override { return offlineMode; }
    bool IsMasterClient() const override { return true; }
    RoomPlayer LocalPlayer() const override;
    std::vector<RoomPlayer> PlayerList() const override { return {LocalPlayer()}; }
    int PlayerCount() const override { return 1; }

    // Nothing to connect to: the connection steps change nothing and answer nothing.
    void SetAuthValues(std::string, std::string) override {}
    void SetGameVersion(std::string) override {}
    bool ConnectUsingSettings() override { return false; }
    void Disconnect() override {}
    void JoinRandomRoom() override {}
    void CreateRoom(int, bool, bool) override {}
    void JoinOrCreateRoom(int, bool, bool) override {}
    void SetRoomOpen(bool) override {}
    void LoadLevel(const std::string& scene) override;

    void SetOfflineMode(bool value) override { offlineMode = value; }
    bool AutomaticallySyncScene() const override { return syncScene; }
    void SetAutomaticallySyncScene(bool value) override { syncScene = value; }

    Node* Instantiate(std::string_view templateName, Vec3 position, Vec3 rotation, int group = 0) override;
    void Rpc(NetworkObject& object, std::string_view method, RpcTarget target, RpcArgs args = {}) override;
    void LeaveRoom() override;

    // The nickname the local player reports (the game sets none).
    std::string nickName;

private:
    Engine& engine;
    bool offlineMode = true;
    std::string absence;
    bool syncScene = false;
    int nextViewID = 1;
};

}  // namespace bs
