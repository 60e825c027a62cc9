#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace bs {

// Opens an address in the system browser (or the store): $BROWSER when set, else xdg-open; in
// a page, a new tab of its own browser.
class Browser {
public:
    // False, with the reason, when the opener could not be started.
    using Opener = std::function<bool(const std::string& url, std::string& error)>;

    // How a started opener ended, read by whoever waits for the page: a desktop with no browser
    // starts xdg-open, which gives up a moment later.
    class Launch {
    public:
        bool Failed() const { return failed.load(); }
        std::string Error() const {
            std::lock_guard lock(mutex);
            return error;
        }
        void Fail(std::string why) {
            {
                std::lock_guard lock(mutex);
                error = std::move(why);
            }
            failed.store(true);
        }

    private:
        std::atomic<bool> failed{false};
        mutable std::mutex mutex;
        std::string error;
    };

    // launch, when given, is set to the opener's progress (left null for a replaced opener).
    static bool Open(const std::string& url, std::string& error, std::shared_ptr<Launch>* launch = nullptr);
    // Replaces the opener (tests drive the login dialog themselves); null restores xdg-open.
    static void SetOpener(Opener opener);
    // xdg-open with the address as its one argument (no shell), or the page's window.open; does
    // not wait for it.
    static bool OpenWithSystem(const std::string& url, std::string& error,
                               std::shared_ptr<Launch>* launch = nullptr);
};

}  // namespace bs
