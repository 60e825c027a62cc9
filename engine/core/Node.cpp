/*
 * Keeps the scene tree consistent while nodes are created, moved, switched on or off and
 * destroyed. Each parent owns its children through unique_ptr, and the parent pointer is the way
 * back up. Changes that alter whether a node is active in the hierarchy go through
 * PropagateActivation, which has the engine run the behaviours' hooks. Destroy only asks the
 * engine to mark the node, so lookups here skip nodes that are flagged but still present.
 */
#include "engine/core/Node.h"

#include <algorithm>

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"

namespace bs {

// Takes the next id and is counted, but does not enter the parent's child list; CreateChild does
// that.
Node::Node(Engine& e, Node* p, std::string n)
    : name(std::move(n)), engine(&e), parent(p), id(e.nextNodeId++) {
    ++e.nodeCount;
}

Node::~Node() {
    // Children first, then behaviours, so no behaviour outlives the nodes under it.
    children.clear();
    behaviours.clear();
    --engine->nodeCount;
}

Node* Node::CreateChild(std::string childName) {
    children.push_back(std::unique_ptr<Node>(new Node(*engine, this, std::move(childName))));
    Node* child = children.back().get();
    // A child made under a doomed node shares its fate, so Find skips it and Attach outside a
    // build scope does not wake its behaviours.
    if (destroyPending) child->destroyPending = true;
    return child;
}

int Node::SiblingIndex() const {
    if (!parent) return 0;
    for (size_t i = 0; i < parent->children.size(); ++i)
        if (parent->children[i].get() == this) return static_cast<int>(i);
    return -1;
}

void Node::SetSiblingIndex(int index) {
    if (!parent) return;
    auto& sib = parent->children;
    int from = SiblingIndex();
    auto owned = std::move(sib[from]);
    sib.erase(sib.begin() + from);
    // Clamped after the erase, when the list is one shorter, so the upper bound means last. Moving
    // A to 9 in A B C D leaves three entries, clamps to 3 and gives B C D A.
    index = std::clamp(index, 0, static_cast<int>(sib.size()));
    sib.insert(sib.begin() + index, std::move(owned));
}

void Node::SetParent(Node* newParent, int index) {
    if (!newParent) newParent = engine->Root();
    // Moving a node under itself or its own descendant would make a cycle, so it is ignored. With
    // the same parent, only a non-negative index has an effect, as a reorder.
    if (newParent == parent || newParent == this || newParent->IsDescendantOf(this)) {
        if (newParent == parent && index >= 0) SetSiblingIndex(index);
        return;
    }
    // Must be read before the move, because the answer depends on the old ancestors.
    bool wasActive = ActiveInHierarchy();
    auto& sib = parent->children;
    auto it = std::find_if(sib.begin(), sib.end(), [this](auto& c) { return c.get() == this; });
    // Ownership is taken out before the slot is erased; erasing it while it still owned this node
    // would delete the node in mid-call.
    auto owned = std::move(*it);
    sib.erase(it);
    auto& dst = newParent->children;
    if (index < 0 || index > static_cast<int>(dst.size())) index = static_cast<int>(dst.size());
    dst.insert(dst.begin() + index, std::move(owned));
    parent = newParent;
    bool nowActive = ActiveInHierarchy();
    // Hooks run only when the effective state flipped, and only once the node is linked in its new
    // place.
    if (wasActive != nowActive) PropagateActivation(nowActive);
}

// Takes the first live child matching each part and never backtracks: with two children named
// "Top", "Top/Score" fails if only the second has a "Score". An empty path returns this node.
Node* Node::Find(std::string_view path) const {
    const Node* at = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Node* next = nullptr;
        for (auto& c : at->children)
            if (c->name == part && !c->destroyPending) {
                next = c.get();
                break;
            }
        if (!next) return nullptr;
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Node*>(at);
}

bool Node::IsDescendantOf(const Node* other) const {
    for (const Node* p = parent; p; p = p->parent)
        if (p == other) return true;
    return false;
}

bool Node::ActiveInHierarchy() const {
    for (const Node* n = this; n; n = n->parent)
        if (!n->activeSelf) return false;
    return true;
}

void Node::SetActive(bool value) {
    if (activeSelf == value) return;
    bool parentActive = !parent || parent->ActiveInHierarchy();
    activeSelf = value;
    // Under an inactive parent only the flag changes; the hooks wait until an ancestor's
    // activation reaches this node.
    if (parentActive) PropagateActivation(value);
}

// Runs the enable or disable hooks through the subtree, parents before children, skipping
// subtrees whose own flag keeps them inactive.
void Node::PropagateActivation(bool nowActive) {
    // Indexed rather than iterator loops, since a hook may add behaviours or children and
    // reallocate these vectors.
    for (size_t i = 0; i < behaviours.size(); ++i) {
        Behaviour* b = behaviours[i].get();
        if (nowActive)
            engine->CallAwakeAndEnable(b);
        else
            engine->CallDisable(b);
    }
    for (size_t i = 0; i < children.size(); ++i) {
        Node* c = children[i].get();
        if (c->activeSelf) c->PropagateActivation(nowActive);
    }
}

// The back pointer and registration come before any hook can run. Inside a build scope the
// behaviour is queued even on an active node; on an inactive node, the hooks wait for
// PropagateActivation.
void Node::Attach(std::unique_ptr<Behaviour> behaviour) {
    Behaviour* b = behaviour.get();
    b->node = this;
    behaviours.push_back(std::move(behaviour));
    engine->RegisterBehaviour(b);
    if (engine->Building()) {
        b->awaitingBuild = true;
        engine->awaitingBuild.push_back(b);
        return;
    }
    if (ActiveInHierarchy() && !destroyPending) engine->CallAwakeAndEnable(b);
}

void Node::Destroy() {
    if (destroyPending || this == engine->Root()) return;
    engine->MarkPendingDestroy(this);
}

// The flag lives on the ancestor directly below the root, so it covers that whole subtree,
// siblings included. A node later moved under another top node follows that one's flag.
void Node::SurviveSceneLoads() {
    Node* top = this;
    while (top->parent && top->parent != engine->Root()) top = top->parent;
    top->survives = true;
}

bool Node::SurvivesSceneLoads() const {
    const Node* top = this;
    while (top->parent && top->parent != engine->Root()) top = top->parent;
    return top->survives;
}

}  // namespace bs
