#include "services/common/ConnectionTable.h"

#include <vector>

namespace bs {

void ConnectionTable::Unlink(Entry& e) {
    if (!e.idle) return;
    (e.prev ? e.prev->next : oldest) = e.next;
    (e.next ? e.next->prev : newest) = e.prev;
    e.prev = e.next = nullptr;
    e.idle = false;
    --idleCount;
}

bool ConnectionTable::MakeRoom() {
    std::shared_ptr<Entry> victim;
    {
        std::lock_guard lock(mutex);
        // Those already told to leave free their places soon: count them as gone.
        if (all.size() - leaving < limit) return true;
        while (oldest) {
            Entry& e = *oldest;
            Unlink(e);
            // An entry being destroyed cannot be locked; it is leaving by itself.
            victim = e.weak_from_this().lock();
            if (!victim) continue;
            e.leaving = true;
            ++leaving;
            break;
        }
    }
    if (!victim) return false;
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
    Unlink(e);
    if (e.leaving) --leaving;
    e.leaving = false;
}

void ConnectionTable::SetIdle(Entry& e, bool idle) {
    std::lock_guard lock(mutex);
    if (idle == e.idle || e.leaving || !all.count(&e)) return;
    if (!idle) {
        Unlink(e);
        return;
    }
    e.idle = true;
    e.prev = newest;
    e.next = nullptr;
    (newest ? newest->next : oldest) = &e;
    newest = &e;
    ++idleCount;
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
    return idleCount;
}

}  // namespace bs
