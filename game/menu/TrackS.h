#pragma once
#include <string>

#include "engine/core/Behaviour.h"

namespace bs {

class ScrollView;

// The track list: one row per track of the catalog, in catalog order, built the first time the
// panel is shown (so the best scores are those of that moment). A row's click makes its track
// the song of the next match and closes the panel. Each showing marks the current track's row
// and scrolls it into view.
class TrackS : public Behaviour {
public:
    std::string trackPref;         // row template: a TrackItemS and a Button on its root
    Node* rectCont = nullptr;      // holds nothing but the rows
    ScrollView* scroll = nullptr;  // optional: the list's scroll view, whose content is rectCont

    void ClickTrack(int i);
    void ClickClose();
    bool IsBuilt() const { return isBuilt; }

protected:
    void OnEnable() override;

private:
    void BuildRows();
    void ShowCurrent();
    bool isBuilt = false;
};

}  // namespace bs
