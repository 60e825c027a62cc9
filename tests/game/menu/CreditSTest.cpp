/*
 * Checks that the credits panel shows what credits.json holds and that it can be closed by its
 * handler or the back key. The expected texts are read from the same resource, so editing the
 * credits needs no change here.
 */
#include <gtest/gtest.h>

#include "MenuRig.h"
#include "engine/core/Json.h"
#include "engine/core/TextResource.h"
#include "engine/ui/Button.h"
#include "menu/CreditS.h"

using namespace bs;
using namespace bs::menutest;

namespace {

class CreditSTest : public MenuRig {};

// Every text of a subtree, in drawing order.
void Texts(const Node* n, std::vector<std::string>& out) {
    // A node's own text comes before those of its children, and children follow in order.
    if (auto* t = n->Get<Text>()) out.push_back(t->text);
    for (size_t i = 0; i < n->ChildCount(); ++i) Texts(n->Child(i), out);
}

TEST_F(CreditSTest, ShowsTheCreditsTextAndClosesWithTheClick) {
    OpenMenu();
    ASSERT_TRUE(main->creditBtn->Press());
    ASSERT_TRUE(menu->creditS->ActiveSelf());
    TextResource text;
    ASSERT_TRUE(text.Load("credits.json"));
    const JsonNode doc = JsonNode::Parse(text.Text());
    std::vector<std::string> shown;
    Texts(menu->creditS, shown);
    auto has = [&](const std::string& s) { return std::find(shown.begin(), shown.end(), s) != shown.end(); };
    EXPECT_TRUE(has(doc["studio"].AsText()));
    // With an empty list the loop below would pass without checking anything.
    ASSERT_GT(doc["list"].Count(), 0);
    for (int i = 0; i < doc["list"].Count(); ++i) {
        EXPECT_TRUE(has(doc["list"][static_cast<size_t>(i)]["role"].AsText())) << i;
        EXPECT_TRUE(has(doc["list"][static_cast<size_t>(i)]["name"].AsText())) << i;
    }
    StopClickSound();
    menu->creditS->Get<CreditS>()->ClickClose();
    EXPECT_FALSE(menu->creditS->ActiveSelf());
    EXPECT_TRUE(ClickSounded());
}

TEST_F(CreditSTest, BackKeyClosesTheCreditsBeforeAnythingBehind) {
    OpenMenu();
    // Two panels are open at once, so one press of the back key must close the credits and leave
    // the other.
    menu->ShowTrackS(true);
    menu->ShowCreditS(true);
    Back();
    EXPECT_FALSE(menu->creditS->ActiveSelf());
    EXPECT_TRUE(menu->trackS->ActiveSelf());
}

}  // namespace
