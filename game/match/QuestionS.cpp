/*
 * Keeps a pool of arrow cells and runs the player's entries against it. InitQ must come first,
 * since it sets the lengths and fills the pool; StarQNote then starts a sequence, and AddNote
 * moves through it one cell per entry. The sequence length is shared by the drawing, the entry
 * check and the completion tests.
 */
#include "match/QuestionS.h"

#include <algorithm>

#include "engine/anim/Tween.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "match/QItemS.h"
#include "profile/GlobalVarS.h"
#include "sound/SoundS.h"

namespace bs {

QuestionS::Setup QuestionS::SetupFor(int difficulty) {
    if (difficulty == 0) return {5, 1, 400};
    if (difficulty == 1) return {10, 3, 600};
    return {15, 4, 800};
}

void QuestionS::InitQ() {
    const int difficulty = GlobalVarS::Instance ? GlobalVarS::Instance->difficulty : 0;
    const Setup setup = SetupFor(difficulty);
    maxQI = setup.maxQI;
    maxQIcurr = setup.startLength;
    maxQIcurrLimit = setup.startLength;
    currNote = 0;
    correctNote = 0;
    node->size = {setup.rowWidth, rowHeight};

    Engine& engine = GetEngine();
    // Tops the pool up, so a second call adds only the cells still lacking. A template that fails
    // ends the loop, which could otherwise never reach its count.
    while (static_cast<int>(cells.size()) < maxQI) {
        Node* cell = engine.Instantiate(qItemPref, node);
        QItemS* item = cell ? cell->Get<QItemS>() : nullptr;
        if (!item) {
            Log::Error("QuestionS: the cell template \"{}\" gives no QItemS", qItemPref);
            if (cell) cell->Destroy();
            break;
        }
        cell->SetActive(false);
        cells.push_back(item);
    }
}

void QuestionS::StarQNote() {
    Engine& engine = GetEngine();
    for (int k = 0; k < static_cast<int>(cells.size()); ++k) {
        QItemS* cell = cells[static_cast<size_t>(k)];
        if (k < maxQIcurr) {
            cell->node->SetActive(true);
            const int code = engine.random.Range(0, 3);
            cell->id = code;
            if (code < static_cast<int>(spriteQs.size()))
                cell->SetSprite(spriteQs[static_cast<size_t>(code)]);
            cell->SetStartColor();
        } else {
            cell->node->SetActive(false);
        }
    }
    currNote = 0;
    correctNote = 0;
    LayOutShown();
    PlayAnimScale();
}

void QuestionS::LayOutShown() {
    const int shown = std::min(maxQIcurr, static_cast<int>(cells.size()));
    // Also keeps the division below from dividing by zero.
    if (shown <= 0) return;
    // Centred; a long sequence on a narrow row packs its cells closer and draws them smaller.
    const float pitch = std::min(cellPitch, node->size.x / static_cast<float>(shown));
    // The gap between cells stays 8 however tight the row: 15 cells on a width of 800 get a pitch
    // of 53.3 and a size of 45.3.
    const float size = std::min(QItemS::cellSize, pitch - (cellPitch - QItemS::cellSize));
    for (int k = 0; k < shown; ++k) {
        Node* cell = cells[static_cast<size_t>(k)]->node;
        // Four cells at pitch 96 stand at -144, -48, 48 and 144.
        cell->anchoredPosition = {(static_cast<float>(k) - static_cast<float>(shown - 1) / 2) * pitch, 0};
        cell->size = {size, size};
    }
}

void QuestionS::AddNote(int val) {
    // Entries past the end are dropped; the second test covers a pool that came out shorter than
    // the sequence.
    if (currNote >= maxQIcurr || currNote >= static_cast<int>(cells.size())) return;
    QItemS* cell = cells[static_cast<size_t>(currNote)];
    Log::Debug("val{}: id {}", val, cell->id);
    if (val == cell->id) {
        if (SoundS::Instance) SoundS::Instance->PlaySfx(SoundS::sfxArrowRight);
        Log::Debug("note{} bener", currNote);
        cell->PlayAnimCorrect();
        ++correctNote;
    } else {
        if (SoundS::Instance) SoundS::Instance->PlaySfx(SoundS::sfxArrowWrong);
        Log::Debug("note{} salah", currNote);
        cell->PlayAnimWrong();
    }
    // A wrong entry moves on too, so 5 entries with 4 right are complete but not perfect.
    ++currNote;
}

void QuestionS::IncreaseMaxIq() {
    // Cells are shown or hidden only at the next StarQNote, but IsCompleteNote compares with the
    // new length at once.
    if (maxQIcurr < maxQI) ++maxQIcurr;
}

void QuestionS::DecreaseMaxIq() {
    if (maxQIcurr > maxQIcurrLimit) --maxQIcurr;
}

void QuestionS::PlayAnimScale() {
    KillTweensOf(node);
    // Starting from full size lets the yoyo end there even when it interrupts an earlier pulse.
    node->scale = Vec3::One();
    TweenScale(node, pulseScale, pulseSeconds).SetLoops(2, LoopType::Yoyo);
}

QItemS* QuestionS::Cell(int k) const {
    return k >= 0 && k < static_cast<int>(cells.size()) ? cells[static_cast<size_t>(k)] : nullptr;
}

}  // namespace bs
