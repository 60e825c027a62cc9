#pragma once
#include <functional>
#include <vector>

namespace bs {

// A list of listeners of an interface event (a button's click, a field's edit).
// Invoke calls a copy of the list, so a listener may add or remove listeners, even its own.
template <class... Args>
class InputEvent {
public:
    using Listener = std::function<void(Args...)>;

    void AddListener(Listener listener) { listeners.push_back(std::move(listener)); }
    void RemoveAllListeners() { listeners.clear(); }
    size_t ListenerCount() const { return listeners.size(); }

    void Invoke(Args... args) const {
        if (listeners.empty()) return;
        std::vector<Listener> calling = listeners;
        for (auto& l : calling)
            if (l) l(args...);
    }

private:
    std::vector<Listener> listeners;
};

}  // namespace bs
