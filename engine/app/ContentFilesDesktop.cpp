/*
 * Answers content requests from the file system at once: nothing is deferred, and a fetch is
 * already done when Bring returns, with error set if the file is absent.
 */
#include <system_error>

#include "engine/app/ContentFiles.h"
#include "engine/core/Paths.h"

namespace bs {

bool ContentFiles::Deferred(const std::string&) {
    return false;
}

bool ContentFiles::Present(const std::string& name) {
    std::error_code ec;
    return std::filesystem::is_regular_file(Paths::ContentFile(name), ec);
}

std::shared_ptr<ContentFiles::Fetch> ContentFiles::Bring(const std::string& name) {
    auto f = std::make_shared<Fetch>();
    f->done = true;
    if (!Present(name)) f->error = Paths::ContentFile(name).string() + ": missing";
    return f;
}

}  // namespace bs
