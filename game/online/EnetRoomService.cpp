/*
 * Keeps one client's view of a networked room (its players, the objects they own and the scene) in
 * step with a room server through a RoomLink. Requests go out through Send; what comes back is
 * queued in the backlog by EarlyUpdate and applied in order by Handle, which changes the shared
 * state and then notifies the callbacks. The state climbs from Disconnected through Connecting,
 * SigningIn and Connected to InRoom, and requests made too early are dropped. Outside a room, or
 * in offline mode, objects and remote calls stay local and the client counts as its own master.
 */
#include "online/EnetRoomService.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "online/NetworkObject.h"
#include "protocol/ProtocolError.h"

namespace bs {

namespace {

// Steady clock seconds, so a change of the system time cannot stretch or cut a wait. The starting
// point is arbitrary: only differences between two readings mean anything.
double WallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Copies whichever type each wire value holds into the matching argument. The sender is not part
// of the values; Handle fills it in afterwards.
RpcArgs ToArgs(const std::vector<RoomWire::Value>& values) {
    RpcArgs args;
    for (const auto& v : values) std::visit([&](const auto& x) { args.values.emplace_back(x); }, v);
    return args;
}

std::vector<RoomWire::Value> ToWire(const RpcArgs& args) {
    std::vector<RoomWire::Value> out;
    for (const auto& v : args.values) std::visit([&](const auto& x) { out.emplace_back(x); }, v);
    return out;
}

}  // namespace

EnetRoomService::EnetRoomService(Engine& engine, Options options)
    : engine(engine), options(std::move(options)) {}

EnetRoomService::~EnetRoomService() = default;

bool EnetRoomService::IsMasterClient() const {
    if (!InRoom()) return true;  // alone, as offline, the client is its own master
    for (const auto& p : players)
        if (p.actorNumber == localActor) return p.isMasterClient;
    // In a room whose player list lacks the local actor, the client claims no mastership, so
    // LoadLevel will not send a scene load for the others.
    return false;
}

RoomPlayer EnetRoomService::ToPlayer(const RoomWire::Player& p, int32_t local) {
    return RoomPlayer{p.actorNumber, p.nickName, p.actorNumber == local, p.isMasterClient};
}

RoomPlayer EnetRoomService::LocalPlayer() const {
    if (InRoom())
        for (const auto& p : players)
            if (p.actorNumber == localActor) return ToPlayer(p, localActor);
    // The stand-alone identity: actor 1, local and master. Instantiate gives objects made outside
    // a room the same owner number.
    return RoomPlayer{1, userName, true, true};
}

std::vector<RoomPlayer> EnetRoomService::PlayerList() const {
    // Outside a room the list still holds the local player, although PlayerCount reports 0 there.
    if (!InRoom()) return {LocalPlayer()};
    std::vector<RoomPlayer> out;
    for (const auto& p : players) out.push_back(ToPlayer(p, localActor));
    return out;
}

// Only stores the values. They are copied into the Hello when ConnectUsingSettings runs, so a
// later change does not reach a sign-in already sent.
void EnetRoomService::SetAuthValues(std::string name, std::string tokenValue) {
    userName = std::move(name);
    token = std::move(tokenValue);
}

bool EnetRoomService::ConnectUsingSettings() {
    // True means that an attempt is under way or the link is already up, not that the sign-in has
    // succeeded; OnConnectedToMaster tells that.
    if (state != State::Disconnected) return true;
    const std::string& address = placement.empty() ? options.address : placement;
    if (address.empty()) {
        Log::Warn("room service: no address to connect to");
        return false;
    }
    RoomLink::Options o;
    o.connectTimeoutMs = static_cast<int64_t>(options.connectSeconds * 1000);
    o.peerTimeoutMs = static_cast<uint32_t>(options.timeoutSeconds * 1000);
    // Kept in a local until both calls succeed. If either throws, link and state stay as they were
    // and the caller may simply try again.
    auto next = std::make_unique<RoomLink>(o);
    try {
        next->Connect(address);
        next->SignIn(RoomWire::Hello{gameVersion, userName, token});
    } catch (const std::exception& e) {
        Log::Error("room service: {}", e.what());
        return false;
    }
    link = std::move(next);
    // Messages left from an earlier link must not be applied to the new one, and an old wait must
    // not shorten the next one.
    backlog.clear();
    waitingSince = 0;
    state = State::Connecting;
    return true;
}

void EnetRoomService::Disconnect() {
    if (!link) return;
    // The goodbye goes out; the game does not wait for its acknowledgement.
    link->Disconnect();
    link->Service();
    // The link goes before Lost notifies, so a callback that sends something finds no link. The
    // backlog is left alone because this can run inside Handle, whose message is a reference to
    // the backlog's front; EarlyUpdate clears it afterwards.
    link.reset();
    Lost("disconnected by the client");
}

void EnetRoomService::JoinRandomRoom() {
    // Ignored without a callback unless signed in and outside a room. The answer arrives later as
    // Joined or JoinRandomFailed.
    if (state == State::Connected) Send(RoomWire::JoinRandom{});
}

namespace {
template <class M>
M RoomOf(int maxPlayers, bool isOpen, bool isVisible) {
    M m;
    // Clamped before the narrowing cast: a request for 0 players becomes 1, and one above the
    // wire's limit becomes that limit instead of wrapping around.
    m.maxPlayers = static_cast<uint8_t>(std::clamp(maxPlayers, 1, static_cast<int>(RoomWire::maxPlayers)));
    m.isOpen = isOpen;
    m.isVisible = isVisible;
    return m;
}
}  // namespace

void EnetRoomService::CreateRoom(int maxPlayers, bool isOpen, bool isVisible) {
    if (state == State::Connected) Send(RoomOf<RoomWire::CreateRoom>(maxPlayers, isOpen, isVisible));
}

void EnetRoomService::JoinOrCreateRoom(int maxPlayers, bool isOpen, bool isVisible) {
    if (state == State::Connected) Send(RoomOf<RoomWire::JoinOrCreate>(maxPlayers, isOpen, isVisible));
}

void EnetRoomService::SetRoomOpen(bool isOpen) {
    if (Live()) Send(RoomWire::SetRoomOpen{isOpen});
}

void EnetRoomService::LoadLevel(const std::string& scene) {
    // Only the master's load is announced. Another player in the room who calls this changes scene
    // alone.
    if (Live() && IsMasterClient()) Send(RoomWire::LoadScene{scene});
    LoadSceneHere(scene);
}

void EnetRoomService::LoadSceneHere(const std::string& scene) {
    // Starts the period of sceneObjectWaitSeconds in which Handle lets a call for a missing scene
    // object wait instead of dropping it.
    sceneLoadedAt = WallSeconds();
    engine.LoadScene(scene);
    // Stops the backlog loop in EarlyUpdate after the current message; the next EarlyUpdate clears
    // it again.
    sceneLoading = true;
}

void EnetRoomService::SetOfflineMode(bool value) {
    // Tests Live rather than InRoom, since InRoom is already false when offline mode is on. The
    // state stays InRoom until the server's LeftRoom arrives, but the flag makes objects and calls
    // local from here on.
    if (value && Live()) Send(RoomWire::Leave{});
    offlineMode = value;
}

void EnetRoomService::LeaveRoom() {
    if (Live()) {
        Send(RoomWire::Leave{});
        return;  // the room answers with LeftRoom
    }
    // With no room to leave there will be no answer, so the callback is raised at once and callers
    // can rely on OnLeftRoom in both cases.
    Notify([](RoomCallbacks& t) { t.OnLeftRoom(); });
}

Node* EnetRoomService::Instantiate(std::string_view templateName, Vec3 position, Vec3 rotation, int group) {
    Node* n = engine.Instantiate(templateName, position, rotation);
    if (!n) return nullptr;
    std::vector<NetworkObject*> found;
    n->GetAllInChildren(found);
    const bool shared = InRoom();
    const int32_t owner = shared ? localActor : 1;
    for (NetworkObject* o : found) {
        o->ownerActor = owner;
        o->isMine = true;
        // Every networked part takes its own number. With nextObjectId at 1, a template with two
        // parts gets 1 and 2, the room is told of object 1, and the next template starts at 3.
        o->viewID = shared ? static_cast<int>(nextObjectId++) : nextOfflineViewID++;
    }
    if (!shared || found.empty()) return n;
    // The room knows the object by its first networked part; one template, one network id.
    NetworkObject* first = found.front();
    // The owner is part of the key because each client counts its ids from 1, so two players can
    // both have an object 1.
    objects[{owner, static_cast<uint32_t>(first->viewID)}] = Held{first, n};
    RoomWire::Instantiate m;
    m.objectId = static_cast<uint32_t>(first->viewID);
    m.templateName = std::string(templateName);
    m.position = {position.x, position.y, position.z};
    m.rotation = {rotation.x, rotation.y, rotation.z};
    // Fits the group into its one wire byte: 300 is sent as 255 and -1 as 0.
    m.group = static_cast<uint8_t>(std::clamp(group, 0, 255));
    Send(m);
    return n;
}

// Runs the call here, sends it, or both, depending on the target. Outside a room there is nobody
// to send to, so any target simply runs here.
void EnetRoomService::Rpc(NetworkObject& object, std::string_view method, RpcTarget target, RpcArgs args) {
    if (!InRoom()) {
        object.RunRpc(method, args);
        return;
    }
    RoomWire::Rpc m;
    m.ownerActor = object.ownerActor;
    m.objectId = static_cast<uint32_t>(object.viewID);
    m.method = std::string(method);
    m.args = ToWire(args);
    switch (target) {
        case RpcTarget::All:
            m.target = RoomWire::Target::All;
            object.RunRpc(method, args);
            break;
        case RpcTarget::MasterClient:
            if (IsMasterClient()) {
                object.RunRpc(method, args);
                // The master is this client, so the call is complete and nothing goes over the
                // wire.
                return;
            }
            m.target = RoomWire::Target::MasterClient;
            break;
        case RpcTarget::AllViaServer:
            // Not run here: the caller's own copy comes back as an RpcCall through Handle, which
            // puts it in the same order as on the other clients.
            m.target = RoomWire::Target::AllViaServer;
            break;
    }
    Send(m);
}

void EnetRoomService::Send(const RoomWire::Message& message, bool reliable) {
    // Relies on the order of the State enumerators: everything before Connected means that the
    // sign-in is not finished. Such messages are dropped silently, not queued.
    if (!link || state < State::Connected) return;
    try {
        // With reliable false the message must hold a RoomWire::State, or std::get throws.
        const bool sent =
            reliable ? link->Send(message) : link->SendState(std::get<RoomWire::State>(message));
        if (!sent) Log::Warn("room service: a message could not be sent");
    } catch (const ProtocolError& e) {
        // Past a wire limit: the call is not sent rather than sent broken.
        Log::Error("room service: a message is not sent: {}", e.what());
    }
}

void EnetRoomService::EarlyUpdate() {
    if (!link) return;
    // Never waits: a frame only takes what has already arrived.
    RoomLink::Events events = link->Service();
    if (events.connected) state = State::SigningIn;
    // What waited comes first, in order; a scene load stops the batch until its scene is built
    // (at the end of this frame), so the calls behind it reach the new scene's objects.
    sceneLoading = false;
    // New messages join the end of the queue, behind those held back in earlier frames, so the
    // server's order is kept.
    for (RoomWire::Message& m : events.messages) backlog.push_back(std::move(m));
    while (!backlog.empty() && !sceneLoading) {
        // False leaves the message at the front, to be tried again next frame, and everything
        // behind it waits too.
        if (!Handle(backlog.front())) {
            if (waitingSince == 0) waitingSince = WallSeconds();
            // A second limit beside the one in Handle, which a further scene load would extend.
            // Load at 100 s, a call waiting since 104, another load at 109: Handle would hold it
            // until 119, but here it is dropped at 114.
            if (WallSeconds() - waitingSince < sceneObjectWaitSeconds) break;
            Log::Warn("room service: a remote call waited in vain for its scene object and is dropped");
        }
        waitingSince = 0;
        if (!link) {  // the message ended the link (a refused sign-in): the rest means nothing now
            backlog.clear();
            return;
        }
        backlog.pop_front();
    }
    // Looked at after the messages, so what arrived before the break is still applied, unless a
    // scene load or a waiting call stopped the loop; the remainder is then discarded.
    if (events.disconnection) {
        const std::string why = events.disconnection->reason.empty()
                                    ? std::string("the link to the room service ended")
                                    : events.disconnection->reason;
        // Must come before Lost: a callback may call ConnectUsingSettings, and a reset after it
        // would destroy the new link. The return below likewise keeps this frame from going on
        // with the old one.
        link.reset();
        backlog.clear();
        Lost(why.c_str());
        return;
    }
    if (Live() && WallSeconds() >= nextStateAt) {
        // At a rate of 10 the next send is 0.1 s away; a rate of 0 is raised to 0.1, one send in
        // 10 s. Counting from now means that a slow frame is not followed by a burst.
        nextStateAt = WallSeconds() + 1.0 / std::max(0.1, options.stateRate);
        SendState();
    }
}

void EnetRoomService::SendState() {
    for (auto& [key, held] : objects) {
        // Copies of other players' objects are skipped: their values come from their owners
        // through StateUpdate.
        if (key.first != localActor || !held.object || !held.object->onSerialize) continue;
        NetStream stream(true);
        held.object->onSerialize(stream);
        if (stream.values.empty()) continue;
        // The wire carries one value an object (a dancer's score).
        Send(RoomWire::State{key.second, stream.values.front()}, false);
    }
}

// Owner 0 means a scene object and costs a walk of the whole tree; other objects come from the
// table, where a template is entered under its first networked part. Null when nothing matches.
NetworkObject* EnetRoomService::Find(int32_t ownerActor, uint32_t objectId) const {
    if (ownerActor == 0) {
        // A scene object, present on every client: found in the tree by its view id.
        std::vector<NetworkObject*> all;
        engine.Root()->GetAllInChildren(all);
        for (NetworkObject* o : all)
            if (o->ownerActor == 0 && o->viewID == static_cast<int>(objectId) && !o->node->IsDestroyed())
                return o;
        return nullptr;
    }
    auto it = objects.find({ownerActor, objectId});
    return it == objects.end() ? nullptr : it->second.object;
}

void EnetRoomService::RemoveObjectsOf(int32_t ownerActor) {
    for (auto it = objects.begin(); it != objects.end();) {
        if (it->first.first == ownerActor) {
            // Destroys the whole template from its root, not just the networked part that the
            // table knows it by.
            if (it->second.root) it->second.root->Destroy();
            it = objects.erase(it);
        } else {
            ++it;
        }
    }
}

// Forgets entries whose root or networked part is this node, so that Find and SendState do not
// follow pointers to a node that is gone.
void EnetRoomService::OnNodeDestroyed(Node& node) {
    for (auto it = objects.begin(); it != objects.end();) {
        if (it->second.root == &node || (it->second.object && it->second.object->node == &node))
            it = objects.erase(it);
        else
            ++it;
    }
}

void EnetRoomService::ClearRoom() {
    // Only other players' copies are destroyed; the local player's objects stay in the scene and
    // are merely forgotten. localActor must still hold its value here, so it is reset last.
    for (auto& [key, held] : objects)
        if (key.first != localActor && held.root) held.root->Destroy();
    objects.clear();
    players.clear();
    roomName.clear();
    localActor = 0;
}

// The common end of a connection, whichever side closed it. The state is Disconnected before the
// callbacks run, so one of them can start a new connection.
void EnetRoomService::Lost(const char* why) {
    state = State::Disconnected;
    ClearRoom();
    Log::Info("room service: {}", why);
    Notify([](RoomCallbacks& t) { t.OnDisconnected(); });
}

// Applies one message and returns true when it is finished with, including when it is refused or
// ignored. State is updated before the callbacks run, so they see the new situation.
bool EnetRoomService::Handle(const RoomWire::Message& message) {
    using W = RoomWire;
    if (const auto* m = std::get_if<W::Welcome>(&message)) {
        (void)m;
        state = State::Connected;
        Notify([](RoomCallbacks& t) { t.OnConnectedToMaster(); });
    } else if (const auto* m = std::get_if<W::Refused>(&message)) {
        Log::Warn("room service refused: {} {}", m->code, m->message);
        // A refusal during sign-in ends the link: callbacks get OnRefused with the reason first,
        // then OnDisconnected from Disconnect. A later refusal is only logged.
        if (state == State::SigningIn) {
            const int code = m->code;
            const std::string text = m->message;
            Notify([&](RoomCallbacks& t) { t.OnRefused(code, text); });
            Disconnect();
        }
    } else if (const auto* m = std::get_if<W::JoinRandomFailed>(&message)) {
        (void)m;
        Notify([](RoomCallbacks& t) { t.OnJoinRandomFailed(); });
    } else if (const auto* m = std::get_if<W::Joined>(&message)) {
        state = State::InRoom;
        offlineMode = false;  // joining a room ends offline mode
        roomName = m->roomName;
        localActor = m->localActor;
        players = m->players;
        // Zero makes the first state send due at once.
        nextStateAt = 0;
        // Alone in it: the service made the room (a join-or-create found none open).
        if (players.size() == 1)
            Log::Info("no open room to join, made {}", roomName);
        else
            Log::Info("joined {}", roomName);
        Notify([](RoomCallbacks& t) { t.OnJoinedRoom(); });
    } else if (const auto* m = std::get_if<W::PlayerEntered>(&message)) {
        // Removing the actor first means that a repeated announcement replaces the entry instead
        // of listing the player twice.
        std::erase_if(players, [&](const W::Player& p) { return p.actorNumber == m->player.actorNumber; });
        players.push_back(m->player);
        const RoomPlayer p = ToPlayer(m->player, localActor);
        Notify([&](RoomCallbacks& t) { t.OnPlayerEnteredRoom(p); });
    } else if (const auto* m = std::get_if<W::PlayerLeft>(&message)) {
        std::erase_if(players, [&](const W::Player& p) { return p.actorNumber == m->player.actorNumber; });
        RemoveObjectsOf(m->player.actorNumber);
        const RoomPlayer p = ToPlayer(m->player, localActor);
        Notify([&](RoomCallbacks& t) { t.OnPlayerLeftRoom(p); });
    } else if (const auto* m = std::get_if<W::MasterSwitched>(&message)) {
        RoomWire::Player master;
        for (auto& p : players) {
            // Rewrites the flag of each player, so the former master loses it. With actors 1 and 2
            // and newMaster 2, actor 1 becomes false and actor 2 true; IsMasterClient reads these
            // flags.
            p.isMasterClient = p.actorNumber == m->newMaster;
            if (p.isMasterClient) master = p;
        }
        const RoomPlayer p = ToPlayer(master, localActor);
        Notify([&](RoomCallbacks& t) { t.OnMasterClientSwitched(p); });
    } else if (std::get_if<W::LeftRoom>(&message)) {
        state = State::Connected;
        ClearRoom();
        Notify([](RoomCallbacks& t) { t.OnLeftRoom(); });
    } else if (const auto* m = std::get_if<W::ObjectCreated>(&message)) {
        // The local player's own object was already built and registered by Instantiate; building
        // it again would double it.
        if (m->ownerActor == localActor) return true;
        const auto& o = m->object;
        const auto& shared = options.sharedTemplatePrefixes;
        // A name passes when it starts with any listed prefix: with "Chara/", "Chara/A" is built
        // and "Other/A" is not. An empty list refuses everything.
        if (std::none_of(shared.begin(), shared.end(),
                         [&](const std::string& p) { return o.templateName.starts_with(p); })) {
            Log::Warn("room service: actor {} asked for a copy of template {}, which is not shared",
                      m->ownerActor, o.templateName);
            return true;
        }
        Node* n = engine.Instantiate(o.templateName, {o.position[0], o.position[1], o.position[2]},
                                     {o.rotation[0], o.rotation[1], o.rotation[2]});
        if (!n) {
            Log::Warn("room service: the copy of template {} cannot be made", o.templateName);
            return true;
        }
        std::vector<NetworkObject*> found;
        n->GetAllInChildren(found);
        for (NetworkObject* f : found) {
            f->ownerActor = m->ownerActor;
            f->isMine = false;
            f->viewID = static_cast<int>(o.objectId);
        }
        if (!found.empty()) objects[{m->ownerActor, o.objectId}] = Held{found.front(), n};
    } else if (const auto* m = std::get_if<W::ObjectRemoved>(&message)) {
        auto it = objects.find({m->ownerActor, m->objectId});
        if (it != objects.end()) {
            if (it->second.root) it->second.root->Destroy();
            objects.erase(it);
        }
    } else if (const auto* m = std::get_if<W::RpcCall>(&message)) {
        NetworkObject* o = Find(m->call.ownerActor, m->call.objectId);
        // Its scene may still be on its way, but only just after a scene load: later, a call for a
        // scene object that is not here would hold up every message behind it.
        if (!o && m->call.ownerActor == 0 && WallSeconds() - sceneLoadedAt < sceneObjectWaitSeconds)
            return false;
        if (o) {
            RpcArgs args = ToArgs(m->call.args);
            args.sender = m->senderActor;
            o->RunRpc(m->call.method, args);
        } else
            Log::Debug("room service: remote call {} for an object that is not here", m->call.method);
    } else if (const auto* m = std::get_if<W::StateUpdate>(&message)) {
        NetworkObject* o = Find(m->ownerActor, m->state.objectId);
        if (!o || !o->onSerialize) return true;
        // The same onSerialize handler serves both directions: SendState passes a stream made with
        // true for it to fill, and this one, made with false, already holds the received value.
        NetStream stream(false);
        stream.values.push_back(m->state.value);
        o->onSerialize(stream);
    } else if (const auto* m = std::get_if<W::SceneLoad>(&message)) {
        const auto& followed = options.followedScenes;
        // Scene names must match in full, unlike the template prefixes. A followed scene is still
        // loaded only when syncScene is on.
        if (std::find(followed.begin(), followed.end(), m->scene) == followed.end())
            Log::Warn("room service: the master asked for scene {}, which is not followed",
                      m->scene.substr(0, 64));
        else if (syncScene)
            LoadSceneHere(m->scene);
    }
    return true;
}

}  // namespace bs
