/*
 * Fetches the leaderboard and shows it as rows in a panel that grows with them. Showing the panel
 * starts a request; a good answer replaces the rows and calls Layout, while a failure keeps the
 * old rows, picks a message and may schedule another request. GlobalVarS's isProgress is set for
 * the length of a request and keeps ClickClose from acting. Hiding the panel cancels the scheduled
 * retry.
 */
#include "menu/RankS.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "menu/CoinShopLook.h"
#include "menu/MenuM.h"
#include "menu/RankItemS.h"
#include "online/BackendClient.h"
#include "profile/GlobalVarS.h"
#include "protocol/ErrorReport.h"
#include "sound/SoundS.h"
#include "startup/ErrorWords.h"

namespace bs {

namespace {

// GlobalVarS::Instance has to exist before the panel is shown or clicked.
GlobalVarS& Var() {
    return *GlobalVarS::Instance;
}

}  // namespace

void RankS::CallApiGetLeaderBoard() {
    // A retry may still be waiting when the panel asks by itself; dropping it keeps the two from
    // both sending a request.
    CancelInvoke("retry");
    Var().isProgress = true;
    BackendClient::Of(GetEngine())
        .GetLeaderboard(
            statisticName, 0, maxResults,
            [this](const GetLeaderboard::Answer& answer) {
                Var().isProgress = false;
                Log::Info("Count leaderboard: {}", answer.entries.size());
                if (!rectCont) return;
                // The old rows go only once a good answer is here, which is what lets a failed
                // refresh leave them on show.
                for (size_t i = 0; i < rectCont->ChildCount(); ++i) rectCont->Child(i)->Destroy();
                if (staleT) staleT->node->SetActive(false);
                if (emptyT) {
                    emptyT->text = emptyText;
                    emptyT->node->SetActive(answer.entries.empty());
                }
                Layout(static_cast<int>(answer.entries.size()));
                // The centre of the first row, measured from the container's middle with y growing
                // downwards. Ten rows give a height of 600 and a top of -270; the tenth row then
                // sits at 270.
                const float top = -rectCont->size.y / 2 + rowStep / 2;
                for (size_t i = 0; i < answer.entries.size(); ++i) {
                    Node* n = GetEngine().Instantiate(rankIPref, rectCont);
                    auto* row = n ? n->Get<RankItemS>() : nullptr;
                    if (!row) continue;
                    n->anchoredPosition = {0, top + rowStep * static_cast<float>(i)};
                    // The rank is the place in the answer, so entries with equal ratings still get
                    // different numbers.
                    row->SetNo(static_cast<int>(i) + 1);
                    row->Setname(answer.entries[i].displayName);
                    row->SetScore(answer.entries[i].value);
                }
            },
            [this](const ErrorReport& e) { OnLeaderBoardFailure(e); }, this);
}

// Exactly one of the two texts ends up visible: the stale note in the header when rows exist,
// otherwise the message in the body.
void RankS::OnLeaderBoardFailure(const ErrorReport& error) {
    // The panel can be closed at once; the rows of an earlier fill stay, and the player is
    // told the list is not fresh and that it is being fetched again.
    Var().isProgress = false;
    Log::Warn("{}", error.Report());
    const ErrorWords words = ErrorWords::Of(error);
    const bool rows = rectCont && rectCont->ChildCount() > 0;
    if (emptyT) {
        // failedText promises a retry, so it is used only for errors that will be retried; other
        // errors show their own words.
        emptyT->text = words.canRetry ? failedText : words.text;
        emptyT->node->SetActive(!rows);
    }
    if (staleT) staleT->node->SetActive(rows);
    // The hidden check matters because an answer can arrive after OnDisable has already cancelled
    // the retry; without it a hidden panel would keep asking.
    if (words.canRetry && node->ActiveInHierarchy())
        Invoke("retry", retrySeconds, [this] { CallApiGetLeaderBoard(); });
}

void RankS::Layout(int rowCount) {
    // Header 96 and the body's insets (120 above, 30 below); in the body the heads (40), a gap,
    // then the rows; two rows' room at least, for the empty message.
    const float list = rowStep * static_cast<float>(std::max(rowCount, 2));
    // Heads 40, gap 16, the rows and 10 below. Ten rows give a body of 666 and a frame of 816; no
    // rows give 186 and 336.
    const float body = 40 + 16 + list + 10;
    if (frameRect) frameRect->size.y = body + 150;
    if (columnsRect) columnsRect->anchoredPosition.y = -body / 2 + 20;
    if (rectCont) {
        rectCont->size.y = list;
        // The 56 skips the heads and the gap. As the body is the list plus 66, the centre comes to
        // 23 for every row count, and the empty message shares it.
        rectCont->anchoredPosition.y = -body / 2 + 56 + list / 2;
        if (emptyT) emptyT->node->anchoredPosition.y = rectCont->anchoredPosition.y;
    }
}

void RankS::ClickClose() {
    if (Var().isProgress) return;
    if (SoundS::Instance) SoundS::Instance->PlaySfx(SoundS::sfxButton);
    if (MenuM::Instance)
        MenuM::Instance->ShowRankS(false);
    else
        node->SetActive(false);
}

Node* RankS::BuildPanel(Engine& engine, Node* parent) {
    Engine::BuildScope scope(engine);
    // The rows are instantiated by template name when an answer arrives, so the template must be
    // registered before the panel is first shown.
    RankItemS::RegisterTemplate(engine);
    auto parts = CoinShopLook::Panel(parent, "RankS", "LEADERBOARD", {1160, 360});
    Node* head = parts.body->CreateChild("Columns");
    head->anchoredPosition = {0, -318};
    head->size = {1040, 40};
    CoinShopLook::Label(head, "Rank", "RANK", 26, Text::FontFace::Title, CoinShopLook::secondary, {-430, 0},
                        {140, 40}, Text::HAlign::Right);
    CoinShopLook::Label(head, "Player", "PLAYER", 26, Text::FontFace::Title, CoinShopLook::secondary,
                        {-20, 0}, {600, 40}, Text::HAlign::Left);
    CoinShopLook::Label(head, "Rating", "RATING", 26, Text::FontFace::Title, CoinShopLook::secondary,
                        {400, 0}, {200, 40}, Text::HAlign::Right);
    Node* rows = parts.body->CreateChild("Rows");
    rows->anchoredPosition = {0, 20};
    rows->size = {1040, 600};
    auto* rank = parts.root->AddBehaviour<RankS>();
    rank->rectCont = rows;
    rank->emptyT = CoinShopLook::Label(parts.body, "Empty", emptyText, 34, Text::FontFace::Body,
                                       CoinShopLook::secondary, {0, -120}, {900, 60});
    rank->emptyT->node->SetActive(false);
    rank->staleT =
        CoinShopLook::Label(parts.frame->Find("Header"), "Stale", staleText, 26, Text::FontFace::Body,
                            CoinShopLook::magenta, {140, 0}, {520, 40}, Text::HAlign::Right);
    rank->staleT->node->SetActive(false);
    rank->frameRect = parts.frame;
    rank->columnsRect = head;
    // Replaces the provisional sizes and positions given above with those of an empty list, so the
    // panel has a proper shape before the first answer.
    rank->Layout(0);
    parts.closeBtn->AddListener([rank] { rank->ClickClose(); });
    return parts.root;
}

}  // namespace bs
