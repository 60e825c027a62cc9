#pragma once
// The shop panels' tests: the real backend on a free loopback port, a headless engine with the
// long-lived objects the panels use (global state, dancer catalog, sound player, info popup) and
// a menu controller that shows and hides the panel under test.
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioFormat.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Paths.h"
#include "engine/render/FontCache.h"
#include "engine/render/RendererSurface.h"
#include "engine/ui/Text.h"
#include "menu/MenuM.h"
#include "online/BackendClient.h"
#include "profile/GlobalVarS.h"
#include "profile/ListCharacter.h"
#include "services/backend/BackendService.h"
#include "services/common/Crypto.h"
#include "services/host/ServiceHost.h"
#include "sound/SoundS.h"
#include "startup/InfoS.h"

namespace bs::shoptest {

class ShopRig : public ::testing::Test {
protected:
    // The shipped dancers (nova and blaze owned from the start), sold at these prices.
    static constexpr const char* storeJson =
        R"({"storeId":"charactershop","currency":"CO","defaultPrice":500,)"
        R"("prices":{"kiko":100,"jaz":500,"rex":800,"luna":1200}})";

    void SetUp() override {
        spdlog::set_level(spdlog::level::warn);
        dir = std::filesystem::temp_directory_path() / ("bs-shop-" + Crypto::RandomHex(6));
        std::filesystem::create_directories(dir / "content" / "backend");
        std::filesystem::copy_file(Paths::DefaultContentDir() / "characters.json",
                                   dir / "content" / "characters.json");
        std::ofstream(dir / "content" / "backend" / "store.json") << storeJson;
        settings = ServerSettings::LocalDev(dir.string(), (dir / "content").string());
        ConfigureServer(settings);
        host = std::make_unique<ServiceHost>(settings, ServiceHost::Roles{true, true});
        host->Start();
        client = &BackendClient::Of(engine);
        client->SetBaseUrl(host->BackendUrl());

        var = GlobalVarS::BuildNode(engine);
        var->isNewPlayer = 0;
        std::string error;
        catalog = ListCharacter::BuildNode(engine, Paths::DefaultContentDir(), error);
        ASSERT_NE(catalog, nullptr) << error;
        BuildSound();
        info = InfoS::BuildNode(engine);
        ASSERT_NE(info, nullptr);
        menu = engine.CreateNode("MenuM")->AddBehaviour<MenuM>();
        Frame();
    }
    void TearDown() override {
        if (host) host->Stop();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // A test changes the server's settings here, before it starts.
    virtual void ConfigureServer(ServerSettings&) {}

    void Frame() {
        audio.Advance(1.0 / 60);
        engine.Step(1.0 / 60);
    }
    // Steps frames (with a little real time for the loopback answers) until done() holds.
    template <class F>
    bool StepUntil(F done) {
        for (int i = 0; i < 5000 && !done(); ++i) {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // Until no request the player waits for is under way, then one more frame so that
    // destroyed rows are gone.
    void AwaitIdle() {
        ASSERT_TRUE(StepUntil([&] { return !var->isProgress; }));
        Frame();
    }

    // One call of the game's client, waited for.
    template <class Op, class Start>
    std::optional<typename Op::Answer> Await(Start start, std::string* report = nullptr) {
        std::optional<typename Op::Answer> ok;
        bool done = false;
        start(
            [&](const typename Op::Answer& a) {
                ok = a;
                done = true;
            },
            [&](const ErrorReport& e) {
                if (report) *report = e.Report();
                done = true;
            });
        EXPECT_TRUE(StepUntil([&] { return done; }));
        return ok;
    }

    void SignIn(const std::string& customId = "shop-test-install-0001") {
        auto ok =
            Await<CustomLogin>([&](auto s, auto f) { client->LoginWithCustomId(customId, true, s, f); });
        ASSERT_TRUE(ok);
    }
    // Coins on the backend and, as a login would, in the global state.
    void GiveCoins(int coins) {
        auto ok = Await<ExecuteFunction>([&](auto s, auto f) {
            client->ExecuteFunction("addCoin", {{"val", coins}}, s, f);
        });
        ASSERT_TRUE(ok);
        var->totCoin = static_cast<int>(ok->functionResult["balance"].get<int64_t>());
    }
    int64_t BackendCoins() {
        GetPlayerInfo::Request q;
        q.currencies = true;
        auto ok = Await<GetPlayerInfo>([&](auto s, auto f) { client->GetPlayerInfo(q, s, f); });
        return ok ? ok->currencies.at("CO") : -1;
    }
    std::optional<std::string> StoredData(const std::string& key) {
        GetPlayerInfo::Request q;
        q.keys = {key};
        auto ok = Await<GetPlayerInfo>([&](auto s, auto f) { client->GetPlayerInfo(q, s, f); });
        if (!ok || !ok->data.count(key)) return std::nullopt;
        return ok->data.at(key);
    }
    // How many requests of an operation the backend answered with this status.
    int Requests(const std::string& path, int status = 200) {
        const std::string text = host->Backend()->GetMetrics().Text();
        const std::string key = "operation=\"" + path + "\",status=\"" + std::to_string(status) + "\"} ";
        auto at = text.find(key);
        return at == std::string::npos ? 0 : std::stoi(text.substr(at + key.size()));
    }

    // A picture of the screen for a person to look at, written only when BS_SHOP_SHOTS names a
    // directory; the pop-in is let run to its end first.
    void MaybeShoot(const std::string& name) {
        const char* shots = std::getenv("BS_SHOP_SHOTS");
        if (!shots || !*shots) return;
        for (int i = 0; i < 30; ++i) Frame();
        static FontCache fonts;
        RendererSurface frame{1920, 1080, fonts};
        frame.Render(engine);
        std::string error;
        EXPECT_TRUE(frame.SavePng(std::string(shots) + "/" + name + ".png", error)) << error;
    }

    bool SfxPlaying(int id) const { return effects.at(static_cast<size_t>(id))->IsPlaying(); }
    void StopSfx() {
        for (auto* e : effects) e->Stop();
    }
    std::string InfoText() const {
        return info->IsShown() && info->infoT ? info->infoT->text : std::string();
    }

    std::filesystem::path dir;
    ServerSettings settings;
    std::unique_ptr<ServiceHost> host;
    AudioSystem audio{AudioSystem::Mode::Headless, [](const std::string&) {}};
    Engine engine;
    BackendClient* client = nullptr;
    GlobalVarS* var = nullptr;
    ListCharacter* catalog = nullptr;
    InfoS* info = nullptr;
    MenuM* menu = nullptr;
    std::vector<AudioSource*> effects;

private:
    // The sound player laid out by hand with silent clips, so a test can see which effect played.
    void BuildSound() {
        Node* n = engine.CreateNode("SoundS");
        n->CreateChild("audioBgm");
        Node* sfx = n->CreateChild("audioSFX");
        for (int k = 0; k < SoundS::sfxCount; ++k) {
            auto* src = sfx->CreateChild("sfx" + std::to_string(k))->AddBehaviour<AudioSource>(audio);
            src->SetClip(
                AudioClip::FromFrames(std::vector<float>(AudioFormat::Rate * 2 * 2, 0.0f), "silence"));
            effects.push_back(src);
        }
        n->AddBehaviour<SoundS>();
    }
};

}  // namespace bs::shoptest
