/*
 * Downloads content left out of the page's package into the content folder, where it can then be
 * opened like packaged files. Bring starts a request and returns a shared Fetch at once; the
 * browser's callbacks fill that Fetch in while the caller polls it. A heap-allocated Pending links
 * the request to its Fetch, and Finished must run to free it.
 */
#include <emscripten/fetch.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>

#include "engine/app/ContentFiles.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/TextResource.h"

namespace bs {

namespace {

// The files the page left out of its content package: listed by the build in deferred.json.
const std::set<std::string>& DeferredNames() {
    // Read once, on the first call, and kept for the run. If the list does not load, the set stays
    // empty, so no name counts as deferred and Bring refuses whatever is absent.
    static const std::set<std::string> names = [] {
        std::set<std::string> out;
        TextResource list;
        if (!list.LoadFile(Paths::ContentFile("deferred.json"))) return out;
        JsonNode doc = JsonNode::Parse(list.Text());
        for (int i = 0; i < doc.Count(); ++i) out.insert(doc[static_cast<size_t>(i)].AsText());
        return out;
    }();
    return names;
}

struct Pending {
    std::string name;
    std::shared_ptr<ContentFiles::Fetch> fetch;
};

void Progressed(emscripten_fetch_t* f) {
    auto* p = static_cast<Pending*>(f->userData);
    // Only borrows the Pending, since Finished still needs it. A total of 0 (length not known)
    // makes Fetch::Progress() give 0; 300 of 1200 bytes gives 0.25.
    p->fetch->received = static_cast<size_t>(f->dataOffset + f->numBytes);
    p->fetch->total = static_cast<size_t>(f->totalBytes);
}

void Finished(emscripten_fetch_t* f) {
    // Serves success and failure alike, taking back ownership of what Bring allocated.
    std::unique_ptr<Pending> p(static_cast<Pending*>(f->userData));
    ContentFiles::Fetch& out = *p->fetch;
    if (f->status != 200) {
        out.error = f->status == 0 ? "no answer from the server"
                                   : "the server answered HTTP " + std::to_string(f->status);
    } else {
        // Written beside, then moved in: a half-written file is never taken for the whole one.
        const std::filesystem::path target = Paths::ContentFile(p->name);
        const std::filesystem::path part = target.string() + ".part";
        std::error_code ec;
        // A failure here shows up as fopen failing below; the rename overwrites ec.
        std::filesystem::create_directories(target.parent_path(), ec);
        FILE* file = std::fopen(part.c_str(), "wb");
        const size_t size = static_cast<size_t>(f->numBytes);
        if (!file || std::fwrite(f->data, 1, size, file) != size) {
            out.error = "cannot keep " + p->name;
        }
        // Closed before the rename, so buffered bytes are written out first.
        if (file) std::fclose(file);
        if (out.error.empty()) std::filesystem::rename(part, target, ec);
        if (out.error.empty() && ec) out.error = "cannot keep " + p->name + ": " + ec.message();
        out.received = out.total = size;
    }
    if (!out.error.empty()) Log::Error("content: {}: {}", p->name, out.error);
    // Set last, so whoever sees done finds the file in place or error filled in.
    out.done = true;
    emscripten_fetch_close(f);
}

}  // namespace

bool ContentFiles::Deferred(const std::string& name) {
    return DeferredNames().count(name) > 0;
}

bool ContentFiles::Present(const std::string& name) {
    std::error_code ec;
    return std::filesystem::is_regular_file(Paths::ContentFile(name), ec);
}

std::shared_ptr<ContentFiles::Fetch> ContentFiles::Bring(const std::string& name) {
    auto fetch = std::make_shared<Fetch>();
    if (Present(name) || !Deferred(name)) {
        fetch->done = true;
        if (!Present(name)) fetch->error = name + ": not part of the content";
        return fetch;
    }
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::snprintf(attr.requestMethod, sizeof attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    // Holds its own share of the Fetch, which therefore outlives a caller that stops waiting.
    attr.userData = new Pending{name, fetch};
    attr.onsuccess = Finished;
    attr.onerror = Finished;
    attr.onprogress = Progressed;
    // Beside the page, under the name the content folder gives it.
    emscripten_fetch(&attr, ("content/" + name).c_str());
    return fetch;
}

}  // namespace bs
