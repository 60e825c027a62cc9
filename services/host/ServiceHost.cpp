#include "services/host/ServiceHost.h"

#include "services/backend/BackendService.h"
#include "services/common/Store.h"
#include "services/social/SocialDevService.h"

namespace bs {

ServiceHost::ServiceHost(ServerSettings s, Roles r, Clock c) : settings(std::move(s)), roles(r), clock(std::move(c)) {}

ServiceHost::~ServiceHost() { Stop(); }

void ServiceHost::Start() {
    settings.RequireSecrets(roles.backend, roles.social);
    if (roles.social) {
        SocialDevOptions o;
        o.host = settings.socialDevHost;
        o.port = settings.socialDevPort;
        o.appId = settings.socialAppId;
        o.appSecret = settings.socialAppSecret;
        o.tokenTtlSeconds = settings.socialTokenTtlSeconds;
        o.dataDir = settings.dataDir;
        social = std::make_unique<SocialDevService>(o, clock);
        social->Start();
        if (settings.graphUrl.empty()) settings.graphUrl = social->Url();
    }
    if (roles.backend) {
        store = BackendService::OpenStore(settings);
        backend = std::make_unique<BackendService>(*store, settings, clock);
        backend->Start();
    }
}

void ServiceHost::Stop() {
    if (backend) backend->Stop();
    backend.reset();
    store.reset();
    if (social) social->Stop();
    social.reset();
}

std::string ServiceHost::BackendUrl() const { return backend ? backend->Url() : ""; }
std::string ServiceHost::SocialUrl() const { return social ? social->Url() : ""; }

std::string ServiceHost::ListeningLine() const {
    std::string line = "beatstage-server listening:";
    if (backend) line += " backend=" + backend->Url();
    if (social) line += " social=" + social->Url();
    return line;
}

}  // namespace bs
