/*
 * Opens the real music and effects through the same BuildNode functions the game uses and checks
 * that they can be played. The first test walks the track catalog and compares the length of each
 * clip with the time shown for it. The second looks at the menu music and the effect players by
 * index.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Paths.h"
#include "profile/ListTrack.h"
#include "sound/SongS.h"
#include "sound/SoundS.h"
#include "tests/engine/audio/AudioTestRig.h"

namespace bs {
namespace {

// "m:ss" in seconds; -1 when it is not that shape.
int ShownSeconds(const std::string& time) {
    const auto colon = time.find(':');
    // Exactly two characters must follow the colon: "3:05" has its colon at 1 and a size of 4, and
    // gives 185, while "3:5" and ":30" give -1.
    if (colon == std::string::npos || colon == 0 || time.size() != colon + 3) return -1;
    // stoi throws when a part does not start with a number or is too large, and that too becomes
    // -1.
    try {
        return std::stoi(time.substr(0, colon)) * 60 + std::stoi(time.substr(colon + 1));
    } catch (...) {
        return -1;
    }
}

// The shipped clips load through the builders of the first scene, one track clip per catalog
// entry, so songID picks the music of the track the player chose.
TEST(ShippedSound, EveryTrackHasItsClipAndItsShownTime) {
    audiotest::HeadlessRig rig;
    std::string error;
    ListTrack* tracks = ListTrack::BuildNode(rig.engine, Paths::ContentDir(), error);
    ASSERT_NE(tracks, nullptr) << error;
    const int count = static_cast<int>(tracks->DtTrackList.size());
    SongS* song = SongS::BuildNode(rig.engine, rig.audio, Paths::ContentDir(), count, error);
    ASSERT_NE(song, nullptr) << error;
    ASSERT_EQ(song->audioClips.size(), tracks->DtTrackList.size());
    for (int i = 0; i < count; ++i) {
        // A track is opened only when it is played, so its length can be asked for only after this
        // call.
        song->PlayBgmGame(i);
        const int shown = ShownSeconds(tracks->DtTrackList[i]._Time);
        ASSERT_GT(shown, 0) << tracks->DtTrackList[i]._Time;
        // The shown time has whole seconds, so the clip may differ from it by up to one.
        EXPECT_NEAR(song->GetBGMPlayLengh(i), shown, 1.0) << tracks->DtTrackList[i]._Title;
    }
}

TEST(ShippedSound, TheMenuMusicAndAllNineEffectsLoad) {
    audiotest::HeadlessRig rig;
    std::string error;
    SoundS* sound = SoundS::BuildNode(rig.engine, rig.audio, Paths::ContentDir(), error);
    ASSERT_NE(sound, nullptr) << error;
    ASSERT_NE(sound->BgmPlayer(SoundS::bgmMenu), nullptr);
    EXPECT_GT(sound->BgmPlayer(SoundS::bgmMenu)->Length(), 0.0f);
    for (int k = 0; k < SoundS::sfxCount; ++k) {
        // Stops the test before the lengths of this player are read through the pointer.
        ASSERT_NE(sound->SfxPlayer(k), nullptr) << k;
        EXPECT_GT(sound->SfxPlayer(k)->Length(), 0.0f) << k;
        EXPECT_LT(sound->SfxPlayer(k)->Length(), 2.0f) << "effects are short: " << k;
    }
}

}  // namespace
}  // namespace bs
