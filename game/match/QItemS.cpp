#include "match/QItemS.h"

#include "engine/anim/Tween.h"
#include "engine/core/Engine.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectLayout.h"

namespace bs {

void QItemS::SetSprite(std::shared_ptr<Texture> sp) {
    if (img) img->picture = sp;
    if (efC) efC->picture = std::move(sp);
}

void QItemS::SetStartColor() {
    if (img) img->color = colorChecked[0];
}

void QItemS::PlayAnimCorrect() {
    if (img) img->color = colorChecked[1];
    KillTweensOf(node);
    if (!efC) return;
    // A burst still running from an earlier entry would hide this one when its fade ended.
    KillTweensOf(efC->node);
    efC->node->SetActive(true);
    efC->node->scale = Vec3::One() * burstFrom;
    efC->color = colors[0];
    TweenScale(efC->node, burstTo, burstSeconds);
    TweenColor(efC, colors[1], fadeSeconds).SetDelay(fadeDelay).OnComplete([this] { FinishAnimCorrect(); });
}

void QItemS::FinishAnimCorrect() {
    if (efC) efC->node->SetActive(false);
}

void QItemS::PlayAnimWrong() {
    if (img) img->color = colorChecked[1];
    // An earlier shake still running would become the rest scale of this one.
    KillTweensOf(node, true);
    // The engine counts swings per second; the shake is 20 swings in all.
    PunchScale(node, Vec3::One() * shakePunch, shakeSeconds, static_cast<int>(shakeSwings / shakeSeconds),
               shakeElasticity);
}

Node* QItemS::BuildCell(Node* parent) {
    Node* cell = parent->CreateChild("QItem");
    cell->size = {cellSize, cellSize};
    auto* item = cell->AddBehaviour<QItemS>();

    Node* arrow = cell->CreateChild("Img");
    RectLayout::Stretch(*arrow);
    item->img = arrow->AddBehaviour<Image>();
    item->img->preserveAspect = true;

    Node* burst = cell->CreateChild("EfC");
    RectLayout::Stretch(*burst);
    item->efC = burst->AddBehaviour<Image>();
    item->efC->preserveAspect = true;
    item->efC->additive = true;
    burst->SetActive(false);
    return cell;
}

void QItemS::RegisterTemplate(Engine& engine) {
    engine.RegisterTemplate(templateName, &QItemS::BuildCell);
}

}  // namespace bs
