#pragma once
#include <string>

#include "engine/core/Behaviour.h"

namespace bs {

class Engine;
class Node;
class Text;

// The leaderboard panel: each showing lists the top ten of the rating statistic afresh.
class RankS : public Behaviour {
public:
    static constexpr const char* statisticName = "ELO Ranking";
    static constexpr int maxResults = 10;

    std::string rankIPref = "Menu/RankItem";
    Node* rectCont = nullptr;
    // Shown instead of rows while nobody has a rating yet.
    Text* emptyT = nullptr;

    void CallApiGetLeaderBoard();
    void ClickClose();

    // The panel under parent, hidden, with its close button bound to ClickClose. The RankS
    // sits on the returned node.
    static Node* BuildPanel(Engine& engine, Node* parent);

protected:
    void OnEnable() override { CallApiGetLeaderBoard(); }
};

}  // namespace bs
