#include "services/common/ConnectionTable.h"

#include <chrono>
#include <vector>

namespace bs {

bool ConnectionTable::MakeRoom() {
    std::shared_ptr<Entry> victim;
    {
        std::lock_guard lock(mutex);
        // Those already told to leave free their places soon: count them as gone.
        if (all.size() - leaving < limit) return true;
        // Full: a walk over the table, which happens only at the cap.
        Entry* oldest = nullptr;
        int64_t oldestSince = 0;
        for (Entry* e : all) {
            const int64_t since = e->idleSince.load(std::memory_order_relaxed);
            if (since < 0 || e->leaving) continue;
            if (!oldest || since < oldestSince) {
                oldest = e;
                oldestSince = since;
            }
        }
        // An entry being destroyed cannot be locked; it is leaving by itself.
        if (oldest) victim = oldest->weak_from_this().lock();
        if (!victim) return oldest != nullptr;
        oldest->leaving = true;
        ++leaving;
    }
    victim->Close();
    return true;
}

void ConnectionTable::Add(Entry& e) {
    std::lock_guard lock(mutex);
    all.insert(&e);
}

void ConnectionTable::Remove(Entry& e) {
    std::lock_guard lock(mutex);
    if (!all.erase(&e)) return;
    if (e.leaving) --leaving;
    e.leaving = false;
}

void ConnectionTable::SetIdle(Entry& e, bool idle) {
    e.idleSince.store(idle ? std::chrono::steady_clock::now().time_since_epoch().count() : -1,
                      std::memory_order_relaxed);
}

void ConnectionTable::CloseAll() {
    std::vector<std::shared_ptr<Entry>> open;
    {
        std::lock_guard lock(mutex);
        for (Entry* e : all)
            if (auto p = e->weak_from_this().lock()) open.push_back(std::move(p));
    }
    for (auto& e : open) e->Close();
}

size_t ConnectionTable::Open() const {
    std::lock_guard lock(mutex);
    return all.size();
}

size_t ConnectionTable::Idle() const {
    std::lock_guard lock(mutex);
    size_t n = 0;
    for (Entry* e : all) n += e->idleSince.load(std::memory_order_relaxed) >= 0;
    return n;
}

}  // namespace bs
