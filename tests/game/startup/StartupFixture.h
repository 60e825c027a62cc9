/*
 * Gives the startup tests a small world to run in: services working from a throwaway content
 * directory, and an engine whose backend client talks to them. The content is written before the
 * host starts, and the host starts before its address is handed to the client. Game time moves
 * only when a test steps it through Frame or StepUntil, while Post reaches the backend without
 * stepping the engine.
 */
#pragma once
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/core/Paths.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "online/BackendClient.h"
#include "online/HttpClient.h"
#include "profile/GlobalVarS.h"
#include "profile/ListCharacter.h"
#include "profile/ListTrack.h"
#include "services/common/Crypto.h"
#include "services/host/ServiceHost.h"
#include "startup/InfoS.h"
#include "startup/SceneS.h"

namespace bs::startuptest {

namespace fs = std::filesystem;

inline void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary, so the file is flushed and closed by the end of this statement
    // and can be read as soon as the function returns.
    std::ofstream(path) << text;
}

inline void WritePng(const fs::path& path) {
    fs::create_directories(path.parent_path());
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 60, 170, 255));
    IMG_SavePNG(s, path.string().c_str());
    SDL_FreeSurface(s);
}

// The real backend and social-dev on free loopback ports with a small catalog (two dancers,
// two tracks), a test engine with the long-lived objects of the first scene, and the game's
// backend client pointed at the backend.
class StartupFixture : public ::testing::Test {
protected:
    void SetUp() override {
        spdlog::set_level(spdlog::level::warn);
        dir = fs::temp_directory_path() / ("bs-startup-" + Crypto::RandomHex(6));
        fs::path content = dir / "content";
        WriteText(content / "characters.json",
                  R"({"list":[{"name":"Ada","id":"a","isOwned":1},{"name":"Cy","id":"c","isOwned":0}]})");
        WriteText(content / "tracks.json",
                  R"({"list":[{"title":"T","singer":"S","time":"0:01","difficulty":"Easy","score":0},)"
                  R"({"title":"U","singer":"V","time":"0:02","difficulty":"Normal","score":0}]})");
        // Prices the dancer "c", who is listed above as not owned, at 100; "a" is owned and has no
        // price.
        WriteText(content / "backend" / "store.json", R"({"prices":{"c":100}})");
        WritePng(content / "pict/portrait_a.png");
        WritePng(content / "pict/portrait_c.png");
        ServerSettings s = ServerSettings::LocalDev(dir.string(), content.string());
        s.httpThreads = 8;
        host = std::make_unique<ServiceHost>(s, ServiceHost::Roles{true, true});
        host->Start();
        engine = std::make_unique<Engine>();
        // A fixed seed makes the engine's random draws repeat from run to run.
        engine->random.Seed(7);
        BackendClient::Of(*engine).SetBaseUrl(host->BackendUrl());
        std::string error;
        global = GlobalVarS::BuildNode(*engine);
        // A fatal failure here leaves SetUp at once: the test body is skipped, but TearDown still
        // runs, with loader and popup left null.
        ASSERT_NE(ListCharacter::BuildNode(*engine, content, error), nullptr) << error;
        ASSERT_NE(ListTrack::BuildNode(*engine, content, error), nullptr) << error;
        loader = SceneS::BuildNode(*engine);
        popup = InfoS::BuildNode(*engine);
    }
    void TearDown() override {
        // The engine goes before the host, so its backend client is not left running against
        // stopped services. The host may be null if SetUp ended early.
        engine.reset();
        if (host) host->Stop();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    void Frame() { engine->Step(1.0 / 60); }
    // Steps frames (a little real time each, for the services' threads) until done() holds.
    template <class F>
    bool StepUntil(F done, int frames = 4000) {
        // The condition is tested before each frame, so one that already holds costs no frame. The
        // default 4000 frames are about 67 s of game time but at least 4 s of real time.
        for (int i = 0; i < frames && !done(); ++i) {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Asked once more, so a condition met by the very last frame still counts; done must bear
        // being called again.
        return done();
    }

    // A blocking backend call outside the frame loop: the answer body, or a failed test.
    nlohmann::json Post(const std::string& path, const nlohmann::json& body, const std::string& ticket = "") {
        HttpRequest r;
        r.method = "POST";
        r.url = host->BackendUrl() + path;
        r.body = body.dump();
        r.headers.push_back({"Content-Type", "application/json"});
        if (!ticket.empty()) r.headers.push_back({"Authorization", "Bearer " + ticket});
        HttpResponse a = HttpClient::Perform(r);
        EXPECT_TRUE(a.Ok()) << path << ": " << a.status << " " << a.body << a.error;
        // With exceptions turned off, a body that is not JSON gives a discarded value instead of
        // throwing out of the test.
        return nlohmann::json::parse(a.body, nullptr, false);
    }

    fs::path dir;
    std::unique_ptr<ServiceHost> host;
    std::unique_ptr<Engine> engine;
    // Plain pointers to what SetUp built on the engine; they must not be used once the engine is
    // reset.
    GlobalVarS* global = nullptr;
    SceneS* loader = nullptr;
    InfoS* popup = nullptr;
};

}  // namespace bs::startuptest
