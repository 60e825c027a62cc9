/*
 * Fills the track list from the catalog on first showing and turns a click on a row into the song
 * of the next match. The choice lives in GlobalVarS, not here: a click writes it there, and each
 * showing reads songID back to mark and reveal that row. Row position, catalog index and songID
 * are the same number, so the rows must keep the catalog's order.
 */
#include "menu/TrackS.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"
#include "menu/MenuM.h"
#include "menu/TrackItemS.h"
#include "profile/GlobalVarS.h"
#include "profile/ListTrack.h"
#include "sound/SoundS.h"

namespace bs {

void TrackS::OnEnable() {
    if (!isBuilt) BuildRows();
    // Comes after the build, since the marks go on rows that already exist.
    ShowCurrent();
}

void TrackS::ShowCurrent() {
    if (!rectCont || !GlobalVarS::Instance) return;
    const int current = GlobalVarS::Instance->songID;
    for (size_t i = 0; i < rectCont->ChildCount(); ++i)
        if (auto* item = rectCont->Child(i)->Get<TrackItemS>())
            item->SetCurrent(static_cast<int>(i) == current);
    if (scroll) {
        scroll->Select(current, false);
        scroll->Reveal(current, false);
    }
}

void TrackS::BuildRows() {
    isBuilt = true;
    if (!rectCont || !ListTrack::Instance) return;
    const auto& list = ListTrack::Instance->DtTrackList;
    for (size_t i = 0; i < list.size(); ++i) {
        Node* row = GetEngine().Instantiate(trackPref, rectCont);
        if (!row) {
            Log::Error("track row template '{}' is missing", trackPref);
            return;
        }
        auto* item = row->Get<TrackItemS>();
        if (item) {
            item->SetTitle(list[i]._Title);
            item->SetSinger(list[i]._Singer);
            item->SetTime(list[i]._Time);
            item->SetDiffT(list[i]._Difficulty);
            item->SetScoreT(list[i]._Score);
        }
        if (auto* btn = row->Get<Button>()) {
            const int index = static_cast<int>(i);
            // The index is captured by value, so each button keeps its own row's number after the
            // loop has moved on.
            btn->AddListener([this, index] { ClickTrack(index); });
        }
    }
}

void TrackS::ClickTrack(int i) {
    if (!rectCont || i < 0 || static_cast<size_t>(i) >= rectCont->ChildCount()) return;
    auto* item = rectCont->Child(static_cast<size_t>(i))->Get<TrackItemS>();
    if (!item || !GlobalVarS::Instance) return;
    GlobalVarS::Instance->songID = i;
    // Name and difficulty come from the row's texts rather than the catalog, so they match what
    // the player clicked.
    GlobalVarS::Instance->songName = item->GetSongName();
    GlobalVarS::Instance->difficulty = item->GetDifficulty();
    // The choice is stored before the menu is asked to show it.
    if (MenuM::Instance) MenuM::Instance->DisplaySongName();
    ClickClose();
}

void TrackS::ClickClose() {
    if (SoundS::Instance) SoundS::Instance->PlaySfx(SoundS::sfxButton);
    if (MenuM::Instance) MenuM::Instance->ShowTrackS(false);
}

}  // namespace bs
