#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "services/common/HttpServerRequest.h"

namespace bs {

class HttpService;

// Serves one folder's files under a path prefix, as a browser game needs them: only regular
// files inside the folder (no "..", no dot files, no symbolic link out of it), the precompressed
// FILE.gz when the client takes gzip, the types a browser checks (wasm above all), the
// cross-origin isolation a threaded page needs (SharedArrayBuffer), a year's cache for names that
// carry a content hash and revalidation (ETag, 304) for the rest, HEAD and single byte ranges.
// Files are sent from disk as they are written, never read whole.
class StaticFiles {
public:
    // root: the folder; empty when none is installed (every path answers a readable 404).
    // prefix: "/play", answered at "/play/" (and "/play" redirects there).
    StaticFiles(std::string root, std::string prefix);

    void AddRoutes(HttpService& http) const;
    void Serve(const HttpServerRequest& req, HttpServerResponse& res) const;

    // The file a path below the prefix names ("" is the index, "a/" a folder's index), relative
    // and decoded; nullopt for anything that may not be served.
    static std::optional<std::string> RelativeFile(std::string_view rest);
    static std::string TypeOf(std::string_view name);
    // "name.<8 or more hex digits>.ext": the build changes the name whenever the content changes.
    static bool IsHashedName(std::string_view name);
    static bool AcceptsGzip(std::string_view acceptEncoding);
    // What every answer to the page carries: cross-origin isolation and no type sniffing.
    static void SetPageHeaders(HttpServerResponse& res);

private:
    // An open regular file at rel inside the root, or -1.
    int OpenInside(const std::string& rel) const;

    std::string root;
    std::string prefix;
};

}  // namespace bs
