/*
 * Builds the surroundings of the menu for each test and takes them down again. SetUp starts the
 * services on a directory of their own, builds the boot objects, registers the scenes and logs a
 * new player in. The menu itself waits for OpenMenu, so a test can change the profile before the
 * menu is loaded. Backend calls answer through callbacks, and StepUntil waits for them by stepping
 * the engine. The browser opener, the quit handler and the menu configuration outlive a fixture,
 * so TearDown resets them.
 */
#pragma once
// The menu scene on a test engine, against the real backend and social-dev on loopback: the
// first scene's long-lived objects from the generated content, a signed-in player, and
// recorders for the browser, the quit and the adverts.
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Text.h"
#include "menu/MenuM.h"
#include "menu/MenuS.h"
#include "online/BackendClient.h"
#include "platform/Advert.h"
#include "platform/Browser.h"
#include "platform/SystemQuit.h"
#include "profile/GameSettings.h"
#include "profile/GlobalVarS.h"
#include "profile/ListCharacter.h"
#include "profile/ListTrack.h"
#include "scenes/BootScene.h"
#include "scenes/MenuScene.h"
#include "services/common/Crypto.h"
#include "services/host/ServiceHost.h"
#include "sound/SoundS.h"
#include "startup/InfoS.h"
#include "startup/SceneS.h"

namespace bs::menutest {

// Counts the adverts instead of showing them.
class CountingAdvert : public Advert {
public:
    int interstitials = 0;
    bool rewardedReady = false;
    void ShowInterstitial() override { ++interstitials; }
    void ShowVideoInterstitial() override {}
    bool IsRewardedVideoReady() const override { return rewardedReady; }
    // Calls back before it returns, and with false whatever rewardedReady says.
    void ShowRewardedVideo(std::function<void(bool)> onDone) override { onDone(false); }
};

class MenuRig : public testing::Test {
protected:
    void SetUp() override {
        spdlog::set_level(spdlog::level::warn);
        dir = std::filesystem::temp_directory_path() / ("bs-menu-" + Crypto::RandomHex(6));
        std::filesystem::create_directories(dir);
        // The content is found from the path of this header: tests/game/menu/../../../content
        // normalizes to the content directory beside tests.
        ServerSettings s = ServerSettings::LocalDev(
            dir.string(),
            (std::filesystem::path(__FILE__).parent_path() / "../../../content").lexically_normal().string());
        host = std::make_unique<ServiceHost>(s, ServiceHost::Roles{true, true});
        host->Start();

        advert = engine.AddSystem<CountingAdvert>();
        InputSystem::Ensure(engine).SetDefaultBindings();
        GameSettings{}.BindKeys(InputSystem::Ensure(engine));
        std::string error;
        ASSERT_TRUE(BootScene::Build(engine, audio, error)) << error;
        // Built only where no instance exists yet, so there are not two of them.
        if (!SceneS::Instance) SceneS::BuildNode(engine);
        if (!InfoS::Instance) InfoS::BuildNode(engine);
        engine.RegisterScene("GameS", [](Engine& e) { e.CreateNode("MatchStandIn"); });
        MenuScene::Config().votePostUrl = "test:post";
        MenuScene::Config().studioPageUrl = "test:page";
        MenuScene::Config().promotedGame1Url = "test:game1";
        MenuScene::Config().promotedGame2Url = "test:game2";
        MenuScene::Register(engine);
        // Answers true, as if the page had opened. The function holds this fixture's address, so
        // TearDown must remove it.
        Browser::SetOpener([this](const std::string& url, std::string&) {
            opened.push_back(url);
            return true;
        });
        SystemQuit::SetHandler([this] { ++quits; });

        client = &BackendClient::Of(engine);
        client->SetBaseUrl(host->BackendUrl());
        // Both answers set the flag, so a refused login ends the wait at once and is reported with
        // its own error, not as a timeout. The callbacks refer to this local: wait before it goes
        // out of scope.
        bool done = false;
        client->LoginWithCustomId(
            "menu-test-install-" + Crypto::RandomHex(8), true,
            [&](const CustomLogin::Answer&) { done = true; },
            [&](const ErrorReport& e) {
                ADD_FAILURE() << e.Report();
                done = true;
            });
        StepUntil([&] { return done; });

        GlobalVarS& g = Global();
        g.isNewPlayer = 0;
        g.userName = "Tester";
        g.levelPlayer = 4;
        g.expPlayerCurr = 3;
        g.expPlayerMax = 12;
        g.totCoin = 120;
    }
    void TearDown() override {
        Browser::SetOpener(nullptr);
        SystemQuit::SetHandler(nullptr);
        MenuScene::Config() = {};
        // The host stops first, since its data lies in the directory removed next. With the error
        // code, a failed removal does not throw.
        host->Stop();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    static GlobalVarS& Global() { return *GlobalVarS::Instance; }

    // Loads the menu and runs its first frame (every Start).
    void OpenMenu() {
        engine.LoadScene(MenuScene::name);
        engine.Step(1.0 / 60);
        ASSERT_NE(MenuM::Instance, nullptr);
        menu = MenuM::Instance;
        main = menu->menuS;
    }

    // Gives up after 5000 steps, which is at least five seconds of real time and about 83 seconds
    // of engine time. The assertion returns only from this function, so the caller carries on
    // after a timeout.
    template <class F>
    void StepUntil(F done) {
        for (int i = 0; i < 5000 && !done(); ++i) {
            engine.Step(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(done());
    }

    void Back() {
        InputSystem::Ensure(engine).QueueKeyDown("Escape", engine.time.unscaledTime);
        engine.Step(1.0 / 60);
    }

    // The player's data on the backend for these keys.
    std::map<std::string, std::string> Stored(std::vector<std::string> keys) {
        std::map<std::string, std::string> data;
        bool done = false;
        GetPlayerInfo::Request q;
        q.keys = std::move(keys);
        client->GetPlayerInfo(
            q, [&](const GetPlayerInfo::Answer& a) { data = a.data, done = true; },
            [&](const ErrorReport& e) {
                ADD_FAILURE() << e.Report();
                done = true;
            });
        StepUntil([&] { return done; });
        return data;
    }

    // Empty while the popup is hidden, even if its label still holds an older text.
    std::string PopupText() const {
        return InfoS::Instance && InfoS::Instance->frame && InfoS::Instance->frame->ActiveInHierarchy() &&
                       InfoS::Instance->infoT
                   ? InfoS::Instance->infoT->text
                   : std::string();
    }
    bool ClickSounded() const {
        const AudioSource* p = SoundS::Instance->SfxPlayer(SoundS::sfxButton);
        return p && p->IsPlaying();
    }
    void StopClickSound() { SoundS::Instance->SfxPlayer(SoundS::sfxButton)->Stop(); }

    std::filesystem::path dir;
    std::unique_ptr<ServiceHost> host;
    AudioSystem audio{AudioSystem::Mode::Headless};
    // Declared after the audio and the host, so destroyed before them: the boot objects were built
    // on that audio system.
    Engine engine;
    CountingAdvert* advert = nullptr;
    BackendClient* client = nullptr;
    MenuM* menu = nullptr;
    MenuS* main = nullptr;
    std::vector<std::string> opened;
    int quits = 0;
};

}  // namespace bs::menutest
