/*
 * Sends an address to the replacement opener if one is set, else to the system's.
 */
#include "platform/Browser.h"

#include <fmt/format.h>

#include <mutex>

namespace bs {

namespace {
std::mutex openerMutex;
Browser::Opener& CustomOpener() {
    static Browser::Opener opener;
    return opener;
}
}  // namespace

bool Browser::Open(const std::string& url, std::string& error, std::shared_ptr<Launch>* launch) {
    Opener opener;
    {
        std::lock_guard lock(openerMutex);
        // Copied under the lock but called outside it, so an opener may itself call SetOpener()
        // without deadlock.
        opener = CustomOpener();
    }
    if (launch) launch->reset();
    return opener ? opener(url, error) : OpenWithSystem(url, error, launch);
}

void Browser::SetOpener(Opener opener) {
    std::lock_guard lock(openerMutex);
    CustomOpener() = std::move(opener);
}

}  // namespace bs
