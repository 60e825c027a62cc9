/*
 * Builds the chosen services from one set of settings and owns them until they are stopped. Start
 * goes from social to backend to rooms, because each step may feed the next: the social URL can
 * fill an empty graph URL before the backend is built, and the backend's URL is then allowed as a
 * web origin. Stop takes them down in the opposite order. The address getters look at which
 * service pointers are set, so they answer an empty string before Start and after Stop.
 */
#include "services/host/ServiceHost.h"

#include <algorithm>
#include <thread>

#include "services/backend/BackendService.h"
#include "services/common/Store.h"
#include "services/rooms/RoomHttp.h"
#include "services/rooms/RoomServer.h"
#include "services/rooms/RoomShards.h"
#include "services/social/SocialDevService.h"

namespace bs {

ServiceHost::ServiceHost(ServerSettings s, Roles r, Clock c)
    : settings(std::move(s)), roles(r), clock(std::move(c)) {}

ServiceHost::~ServiceHost() {
    Stop();
}

// If a step throws, the services set up before it stay in the members until Stop or the destructor
// ends them.
void ServiceHost::Start() {
    settings.RequireSecrets(roles.backend, roles.social, roles.rooms);
    if (roles.social) {
        SocialDevOptions o;
        o.host = settings.socialDevHost;
        o.port = settings.socialDevPort;
        o.appId = settings.socialAppId;
        o.appSecret = settings.socialAppSecret;
        o.tokenTtlSeconds = settings.socialTokenTtlSeconds;
        o.dataDir = settings.dataDir;
        o.webOrigins = settings.webOrigins;
        social = std::make_unique<SocialDevService>(o, clock);
        social->Start();
        // Must come before the backend is built from these settings. A graph URL that was
        // configured is kept, even when social runs here.
        if (settings.graphUrl.empty()) settings.graphUrl = social->Url();
    }
    if (roles.backend) {
        store = BackendService::OpenStore(settings);
        backend = std::make_unique<BackendService>(*store, settings, clock);
        backend->Start();
        // Its own page may receive the login dialog's answer, wherever it listens.
        if (social) social->AllowWebOrigin(backend->Url());
    }
    if (roles.rooms) {
        RoomServer::Options o;
        o.host = settings.roomsHost;
        o.port = settings.roomsPort;
        o.maxClients = static_cast<size_t>(settings.roomsMaxClients);
        o.gameVersion = settings.roomsGameVersion;
        o.applicationId = settings.realtimeAppId;
        o.secret = settings.realtimeSecret;
        o.signInSeconds = static_cast<double>(settings.roomsSignInSeconds);
        o.helloTimeoutMs = static_cast<uint32_t>(settings.roomsHelloTimeoutMs);
        o.maxPendingPerAddress = static_cast<size_t>(settings.roomsMaxPendingPerAddress);
        o.maxWaitingBytes = static_cast<size_t>(settings.roomsMaxWaitingBytes);
        o.peerTimeoutMs = static_cast<uint32_t>(settings.roomsPeerTimeoutMs);
        o.maxMessagesPerSecond = static_cast<uint32_t>(settings.roomsMaxMessagesPerSecond);
        o.maxObjectsPerClient = static_cast<size_t>(settings.roomsMaxObjectsPerClient);
        o.realtimePriority = static_cast<int>(settings.roomsShardPriority);
        o.clock = clock;
        RoomShards::Options set;
        set.server = o;
        set.publicHost = settings.roomsPublicHost;
        // One host serves as before; with a directory placing players, one per core.
        set.shards = static_cast<int>(settings.roomsShards);
        // 0 means choose here: one shard without a directory, else the core count held between 1
        // and roomsMaxShards. With 16 cores and a maximum of 8 that gives 8; where the core count
        // is unknown, hardware_concurrency() answers 0 and one shard runs.
        if (set.shards == 0)
            set.shards = settings.roomsDirectory.empty()
                             ? 1
                             : static_cast<int>(std::clamp<int64_t>(std::thread::hardware_concurrency(), 1,
                                                                    settings.roomsMaxShards));
        if (!settings.roomsDirectory.empty()) {
            RoomDirectory::Options d;
            d.address = settings.roomsDirectory;
            d.password = settings.roomsDirectoryPassword;
            d.staleSeconds = settings.roomsDirectoryStaleSeconds;
            set.directory = d;
        }
        set.heartbeat = std::chrono::milliseconds(settings.roomsDirectoryHeartbeatMs);
        rooms = std::make_unique<RoomShards>(set);
        // The callback is copied at this point, so OnRoomsDrained must be called before Start; one
        // set later does not reach the running rooms.
        rooms->onDrained = roomsDrained;
        rooms->Start();
        HttpServiceOptions h;
        h.host = settings.roomsHost;
        h.port = settings.roomsHttpPort;
        h.threads = 2;
        roomsHttp = std::make_unique<RoomHttp>(*rooms, h);
        roomsHttp->Start();
    }
}

// Users go before what they use: roomsHttp was built on rooms, and the backend on the store. Each
// pointer is tested and then reset, so a second call, such as the destructor's after an explicit
// Stop, does nothing.
void ServiceHost::Stop() {
    if (roomsHttp) roomsHttp->Stop();
    roomsHttp.reset();
    if (rooms) rooms->Stop();
    rooms.reset();
    if (backend) backend->Stop();
    backend.reset();
    store.reset();
    if (social) social->Stop();
    social.reset();
}

std::string ServiceHost::BackendUrl() const {
    return backend ? backend->Url() : "";
}
std::string ServiceHost::SocialUrl() const {
    return social ? social->Url() : "";
}
std::string ServiceHost::RoomsAddress() const {
    return rooms ? rooms->Shard(0).Address() : "";
}

RoomServer* ServiceHost::Rooms() {
    // The pointer is good only until Stop, which destroys the shards.
    return rooms && rooms->Count() > 0 ? &rooms->Shard(0) : nullptr;
}
std::string ServiceHost::RoomsHttpUrl() const {
    return roomsHttp ? roomsHttp->Url() : "";
}

std::string ServiceHost::ListeningLine() const {
    std::string line = "beatstage-server listening:";
    if (backend) line += " backend=" + backend->Url();
    if (backend && !backend->PlayUrl().empty()) line += " play=" + backend->PlayUrl();
    if (social) line += " social=" + social->Url();
    if (rooms) {
        // roomsHttp is used without a test of its own: a Start that completed has set it along
        // with rooms.
        line += " rooms=" + rooms->Shard(0).Address() + " rooms-http=" + roomsHttp->Url();
        if (rooms->Count() > 1) {
            line += " rooms-shards=";
            // The first shard is listed again here, so the list is complete by itself: three
            // shards give "rooms-shards=A,B,C", with A also standing after "rooms=".
            for (size_t i = 0; i < rooms->Count(); ++i) line += (i ? "," : "") + rooms->Shard(i).Address();
        }
    }
    return line;
}

}  // namespace bs
