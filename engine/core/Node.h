#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Math.h"

namespace bs {

class Engine;
class Behaviour;

// One object of a scene: a name, an active flag, a transform, children and behaviours.
// The stage uses position/rotation/scale in world units; interface elements also use the
// rectangle fields, in pixels of the 1920x1080 reference canvas (y grows downwards).
class Node {
public:
    std::string name;

    Vec3 position;  // local, relative to the parent
    Vec3 rotation;  // degrees around x, y, z
    Vec3 scale = Vec3::One();

    // Interface rectangle: the pivot sits at the anchor point of the parent's rectangle plus
    // anchoredPosition. An anchor spread (min != max) stretches the size with the parent.
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 anchoredPosition;
    Vec2 size{100, 100};
    Vec2 pivot{0.5f, 0.5f};

    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    ~Node();

    Engine& GetEngine() const { return *engine; }
    uint64_t Id() const { return id; }

    // Hierarchy. Scene roots are children of the engine's root node.
    Node* Parent() const { return parent; }
    size_t ChildCount() const { return children.size(); }
    Node* Child(size_t i) const { return i < children.size() ? children[i].get() : nullptr; }
    Node* CreateChild(std::string childName);
    // Moves this node (with its subtree) under newParent, at index (or last).
    void SetParent(Node* newParent, int index = -1);
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    // A descendant by a path of names separated by '/', e.g. "Top/Score".
    Node* Find(std::string_view path) const;
    bool IsDescendantOf(const Node* other) const;

    // Activation. A node is active in the hierarchy when it and all its ancestors are active.
    bool ActiveSelf() const { return activeSelf; }
    bool ActiveInHierarchy() const;
    void SetActive(bool value);

    // Behaviours. Awake and OnEnable run inside AddBehaviour when the node is active.
    template <class T, class... Args>
    T* AddBehaviour(Args&&... args) {
        static_assert(std::is_base_of_v<Behaviour, T>);
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        Attach(std::move(owned));
        return raw;
    }
    template <class T>
    T* Get() const {
        for (auto& b : behaviours)
            if (auto* t = dynamic_cast<T*>(b.get())) return t;
        return nullptr;
    }
    template <class T>
    T* GetInChildren() const {
        if (auto* t = Get<T>()) return t;
        for (auto& c : children)
            if (auto* t = c->GetInChildren<T>()) return t;
        return nullptr;
    }
    template <class T>
    void GetAllInChildren(std::vector<T*>& out) const {
        for (auto& b : behaviours)
            if (auto* t = dynamic_cast<T*>(b.get())) out.push_back(t);
        for (auto& c : children) c->GetAllInChildren(out);
    }
    size_t BehaviourCount() const { return behaviours.size(); }
    Behaviour* BehaviourAt(size_t i) const { return i < behaviours.size() ? behaviours[i].get() : nullptr; }

    // Destruction takes effect at the end of the frame; until then the node is flagged.
    void Destroy();
    bool IsDestroyed() const { return destroyPending; }

    // Marks this node's root ancestor so that scene loads keep it.
    void SurviveSceneLoads();
    bool SurvivesSceneLoads() const;

private:
    friend class Engine;
    Node(Engine& engine, Node* parent, std::string name);
    void Attach(std::unique_ptr<Behaviour> behaviour);
    void PropagateActivation(bool nowActive);

    Engine* engine;
    Node* parent;
    uint64_t id;
    bool activeSelf = true;
    bool destroyPending = false;
    bool survives = false;
    std::vector<std::unique_ptr<Node>> children;
    std::vector<std::unique_ptr<Behaviour>> behaviours;
};

}  // namespace bs
