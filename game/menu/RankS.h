#pragma once
#include <string>

#include "engine/core/Behaviour.h"

namespace bs {

class Engine;
struct ErrorReport;
class Node;
class Text;

// The leaderboard panel: each showing lists the top ten of the rating statistic afresh, in a
// panel as tall as the rows it holds.
class RankS : public Behaviour {
public:
    static constexpr const char* statisticName = "ELO Ranking";
    static constexpr int maxResults = 10;

    std::string rankIPref = "Menu/RankItem";
    Node* rectCont = nullptr;
    // Shown instead of rows while nobody has a rating yet (or the list could not be loaded).
    Text* emptyT = nullptr;
    // In the header while the rows shown are an earlier list the backend could not refresh.
    Text* staleT = nullptr;
    static constexpr const char* staleText = "Offline: an earlier list. Retrying...";
    // The panel's frame and column heads, which the layout sizes to the rows listed.
    Node* frameRect = nullptr;
    Node* columnsRect = nullptr;
    static constexpr float rowStep = 60;
    static constexpr const char* emptyText = "No ratings yet. Win a match to take the first place!";
    // While the backend does not answer, the list says so and asks again every few seconds.
    static constexpr const char* failedText =
        "Can't reach the game server to load the leaderboard. Retrying...";
    static constexpr float retrySeconds = 3;

    // Sizes the frame to hold rowCount rows (at least room for the empty message) and places
    // the heads, the rows container and the rows in it.
    void Layout(int rowCount);

    void CallApiGetLeaderBoard();
    void ClickClose();

    // The panel under parent, hidden, with its close button bound to ClickClose. The RankS
    // sits on the returned node.
    static Node* BuildPanel(Engine& engine, Node* parent);

protected:
    void OnEnable() override { CallApiGetLeaderBoard(); }
    void OnDisable() override { CancelInvoke("retry"); }

private:
    void OnLeaderBoardFailure(const ErrorReport& error);
};

}  // namespace bs
