/*
 * One mutex covers both the holder count and the ENet calls, so holders on different threads
 * cannot start and stop the library at once.
 */
#include "protocol/EnetLibrary.h"

#include <enet/enet.h>

#include <mutex>
#include <stdexcept>

namespace bs {

namespace {
std::mutex enetMutex;
int enetUsers = 0;
}  // namespace

EnetLibrary::EnetLibrary() {
    std::lock_guard lock(enetMutex);
    if (enetUsers == 0 && enet_initialize() != 0) throw std::runtime_error("cannot initialise ENet");
    // Counted after a successful start: a constructor that throws gets no destructor call, so the
    // count stays 0 and the next holder tries again.
    ++enetUsers;
}

EnetLibrary::~EnetLibrary() {
    std::lock_guard lock(enetMutex);
    if (--enetUsers == 0) enet_deinitialize();
}

}  // namespace bs
