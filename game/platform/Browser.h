#pragma once
#include <functional>
#include <string>

namespace bs {

// Opens an address in the system browser (or the store): $BROWSER when set, else xdg-open.
class Browser {
public:
    // False, with the reason, when the opener could not be started.
    using Opener = std::function<bool(const std::string& url, std::string& error)>;

    static bool Open(const std::string& url, std::string& error);
    // Replaces the opener (tests drive the login dialog themselves); null restores xdg-open.
    static void SetOpener(Opener opener);
    // xdg-open with the address as its one argument (no shell); does not wait for it.
    static bool OpenWithDesktop(const std::string& url, std::string& error);
};

}  // namespace bs
