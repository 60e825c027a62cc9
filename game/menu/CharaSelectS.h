#pragma once
#include <string>

#include "engine/core/Behaviour.h"

namespace bs {

struct ErrorReport;
class ScrollView;

// The character selection: a cell per dancer of the catalog, locked or unlocked. An owned
// dancer is chosen and stored on the backend as "charaID"; a locked one leads to the shop's
// characters tab. Ownership is read from the catalog each time the panel is shown; cells are
// only ever unlocked.
class CharaSelectS : public Behaviour {
public:
    std::string charIPref;         // cell template: a CharaSelectItemS on its root
    Node* rectCont = nullptr;      // the cells, in catalog order
    ScrollView* scroll = nullptr;  // optional: the grid's scroll view, whose content is rectCont

    void InitBtn();
    void SetSelectChara();
    void ClickChara(int i);
    void ClickClose();
    void CallApiUpdateCharaID();
    void GetListCharacter();

    static constexpr const char* noCharacterText = "No character found";

protected:
    void Awake() override;
    void OnEnable() override;

private:
    void OnUpdateCharaIDSuccess();
    void OnFailure(const ErrorReport& error);
};

}  // namespace bs
