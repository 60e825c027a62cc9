/*
 * Answers requests for files below a URL prefix. AddRoutes binds Serve to the prefix and to
 * everything under it. Serve turns the path into a checked relative name, opens it through
 * OpenInside, switches to a .gz copy when there is one the client accepts, and then settles the
 * ETag, caching and byte range before it hands the open descriptor to the response. The name is
 * checked as text before anything is opened, and once more as a resolved path against the root.
 * The object holds just the root and the prefix, and serving changes neither.
 */
#include "services/common/StaticFiles.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <memory>
#include <regex>
#include <stdexcept>

#include "services/common/HttpService.h"
#include "services/common/UrlText.h"

namespace bs {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Calls each(item) for the comma-separated items of a header.
template <class F>
void EachItem(std::string_view list, F each) {
    // The last item has no comma: substr then takes the rest, and the break is needed because npos
    // + 1 wraps to 0, which would remove nothing and loop for ever.
    while (!list.empty()) {
        size_t comma = list.find(',');
        std::string_view item = Trim(list.substr(0, comma));
        if (!item.empty()) each(item);
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
}

// Absolute form with links, "." and ".." resolved. Empty when the path does not exist or cannot be
// resolved, which OpenInside takes as not found.
std::string RealPath(const std::string& path) {
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// The quotes are part of the comparison, so etag must come with them: W/"5-a" in the header
// matches "5-a".
bool MatchesEtag(std::string_view ifNoneMatch, const std::string& etag) {
    bool match = false;
    EachItem(ifNoneMatch, [&](std::string_view tag) {
        if (tag.rfind("W/", 0) == 0) tag.remove_prefix(2);  // compared weakly, as for a GET
        if (tag == "*" || tag == etag) match = true;
    });
    return match;
}

// "bytes=a-b", "bytes=a-" or "bytes=-n" over a file of size bytes. False for anything else
// (several ranges too: the whole file answers those); satisfiable false for a range past the end.
bool ParseRange(std::string_view header, uint64_t size, uint64_t& from, uint64_t& length, bool& satisfiable) {
    header = Trim(header);
    if (header.rfind("bytes=", 0) != 0) return false;
    header.remove_prefix(6);
    if (header.find(',') != std::string_view::npos) return false;
    size_t dash = header.find('-');
    if (dash == std::string_view::npos) return false;
    // At most 19 digits keeps the value below 10^19, which fits 64 bits, so stoull cannot throw
    // for overflow.
    auto number = [](std::string_view s, uint64_t& out) {
        s = Trim(s);
        if (s.empty() || s.size() > 19 ||
            !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        out = std::stoull(std::string(s));
        return true;
    };
    uint64_t a = 0, b = 0;
    const bool hasA = number(header.substr(0, dash), a);
    const bool hasB = number(header.substr(dash + 1), b);
    // A side may be empty but not garbage: without these two checks "bytes=5-x" would pass as the
    // open range "5-".
    if (!Trim(header.substr(0, dash)).empty() && !hasA) return false;
    if (!Trim(header.substr(dash + 1)).empty() && !hasB) return false;
    satisfiable = true;
    if (hasA) {
        if (hasB && b < a) return false;
        // Also true for each start when size is 0, so size - 1 below cannot wrap.
        if (a >= size) {
            satisfiable = false;
            return true;
        }
        from = a;
        // Both ends are inclusive and an end past the file is cut: for size 100, "bytes=90-200"
        // gives min(200, 99) - 90 + 1 = 10 bytes from 90.
        length = (hasB ? std::min(b, size - 1) : size - 1) - a + 1;
        return true;
    }
    if (!hasB) return false;
    if (b == 0 || size == 0) {
        satisfiable = false;
        return true;
    }
    // The last b bytes: for size 100, "bytes=-30" gives 30 bytes from 70, and "bytes=-500" the
    // whole file from 0.
    length = std::min(b, size);
    from = size - length;
    return true;
}

}  // namespace

StaticFiles::StaticFiles(std::string r, std::string p) : root(std::move(r)), prefix(std::move(p)) {}

void StaticFiles::AddRoutes(HttpService& http) const {
    // The handler keeps a pointer to this object, which must therefore live as long as the routes
    // can be called.
    auto serve = [this](const HttpServerRequest& req, HttpServerResponse& res) { Serve(req, res); };
    http.Get(prefix, serve);
    http.Get(prefix + "/(.*)", serve);
}

std::optional<std::string> StaticFiles::RelativeFile(std::string_view rest) {
    // Decoded once and before the checks, so that they see the name the file system would get:
    // "%2e%2e%2fx" becomes "../x" and fails at its first step. A '+' stays a plus, as this is no
    // form.
    std::string path = UrlText::Decode(rest, false);
    if (path.empty() || path.back() == '/') path += "index.html";
    // A NUL would end the name early in c_str(), so the file opened would not be the name checked.
    if (path.find('\0') != std::string::npos || path.find('\\') != std::string::npos) return std::nullopt;
    // Every step a plain name: no empty step (an absolute path), no "." or "..", no dot file.
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string_view step(path.data() + start,
                              (slash == std::string::npos ? path.size() : slash) - start);
        if (step.empty() || step.front() == '.') return std::nullopt;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return path;
}

std::string StaticFiles::TypeOf(std::string_view name) {
    const size_t dot = name.rfind('.');
    // Only the text after the last dot counts. A dot in a folder name alone finds no type: "a.b/c"
    // looks up "b/c" and falls through to the default.
    const std::string ext = dot == std::string_view::npos ? "" : UrlText::Lower(name.substr(dot + 1));
    static const std::pair<const char*, const char*> types[] = {
        {"html", "text/html; charset=utf-8"},
        {"htm", "text/html; charset=utf-8"},
        {"js", "text/javascript"},
        {"mjs", "text/javascript"},
        {"wasm", "application/wasm"},
        {"json", "application/json"},
        {"map", "application/json"},
        {"webmanifest", "application/manifest+json"},
        {"css", "text/css; charset=utf-8"},
        {"txt", "text/plain; charset=utf-8"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"svg", "image/svg+xml"},
        {"ico", "image/x-icon"},
        {"opus", "audio/ogg"},
        {"ogg", "audio/ogg"},
        {"wav", "audio/wav"},
        {"ttf", "font/ttf"},
        {"otf", "font/otf"},
        {"woff2", "font/woff2"},
        {"data", "application/octet-stream"},
        {"gz", "application/gzip"},
    };
    for (const auto& [e, type] : types)
        if (ext == e) return type;
    return "application/octet-stream";
}

bool StaticFiles::IsHashedName(std::string_view name) {
    // "app.1a2b3c4d.js" matches. "app.1a2b.js" has too few digits, and "1a2b3c4d.js" has no name
    // before the hash.
    static const std::regex hashed(R"([^/]+\.[0-9A-Fa-f]{8,}(\.[A-Za-z0-9]+)+)");
    const size_t slash = name.rfind('/');
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    return std::regex_match(name.begin(), name.end(), hashed);
}

bool StaticFiles::AcceptsGzip(std::string_view header) {
    // -1 means not mentioned, which must stay distinct from an explicit q=0.
    double gzip = -1, any = -1;
    EachItem(header, [&](std::string_view item) {
        const size_t semi = item.find(';');
        const std::string coding = UrlText::Lower(Trim(item.substr(0, semi)));
        double q = 1;
        if (semi != std::string_view::npos) {
            std::string params = UrlText::Lower(item.substr(semi + 1));
            params.erase(std::remove(params.begin(), params.end(), ' '), params.end());
            // Read only when it is the first parameter. atof gives 0 for text that is no number,
            // which counts as a refusal.
            if (params.rfind("q=", 0) == 0) q = std::atof(params.c_str() + 2);
        }
        if (coding == "gzip" || coding == "x-gzip")
            gzip = std::max(gzip, q);
        else if (coding == "*")
            any = q;
    });
    // An entry for gzip itself outweighs the wildcard: "gzip;q=0, *" gives 0 and 1, so false,
    // while "*" alone gives true and an empty header false.
    return gzip >= 0 ? gzip > 0 : any > 0;
}

int StaticFiles::OpenInside(const std::string& rel) const {
    // Resolved on each call, so a root that is itself a link can be pointed at another folder
    // while the server runs.
    const std::string base = RealPath(root);
    if (base.empty()) return -1;
    // Resolved, links and all, it must still lie inside the root.
    const std::string full = RealPath(base + "/" + rel);
    // The separator is compared too: with base /srv/web, the path /srv/web2/a shares the prefix
    // but has '2' where the slash must be. The length test comes first and keeps that index in
    // range.
    if (full.size() <= base.size() + 1 || full.compare(0, base.size(), base) != 0 || full[base.size()] != '/')
        return -1;
    const int fd = ::open(full.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return -1;
    struct stat st {};
    // Asked of the descriptor rather than the path, so the answer is about the very file opened. A
    // folder opens read-only without an error and is turned away here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    // The caller owns the descriptor and must close it.
    return fd;
}

void StaticFiles::SetPageHeaders(HttpServerResponse& res) {
    // The game runs threads, and SharedArrayBuffer exists only on a cross-origin isolated page.
    res.SetHeader("Cross-Origin-Opener-Policy", "same-origin");
    // Isolation needs this and the opener policy together. In return the page can load from other
    // origins only what those origins allow by CORP or CORS.
    res.SetHeader("Cross-Origin-Embedder-Policy", "require-corp");
    res.SetHeader("Cross-Origin-Resource-Policy", "same-origin");
    res.SetHeader("X-Content-Type-Options", "nosniff");
}

void StaticFiles::Serve(const HttpServerRequest& req, HttpServerResponse& res) const {
    // Set before the first return, so that the redirect, 404 and 304 carry them too.
    SetPageHeaders(res);
    auto notFound = [&](const std::string& message) {
        res.status = 404;
        res.SetHeader("Cache-Control", "no-cache");
        res.SetContent(message + "\n", "text/plain; charset=utf-8");
    };

    // The page's relative links need the trailing slash, or they would resolve beside the prefix
    // instead of below it. The query is kept: "/play?x=1" goes to "/play/?x=1".
    if (req.path == prefix) {
        res.Redirect(prefix + "/" + (req.query.empty() ? "" : "?" + req.query), 301);
        return;
    }
    struct stat rootStat {};
    if (root.empty() || ::stat(root.c_str(), &rootStat) != 0 || !S_ISDIR(rootStat.st_mode))
        return notFound(
            "The browser game is not installed on this server. Build it (scripts/web) and start the server "
            "with --web-root set to its folder.");
    // substr throws when the path is shorter than the prefix plus a slash. The routes rule that
    // out, and a direct caller of Serve must do the same.
    const auto rel = RelativeFile(std::string_view(req.path).substr(prefix.size() + 1));
    int fd = rel ? OpenInside(*rel) : -1;
    if (fd < 0) return notFound("There is no file " + req.path + " here.");

    // The precompressed copy beside the file, when there is one and the client takes it.
    bool gzip = false;
    // Reached only when the plain file opened, so rel has a value here and a .gz without its plain
    // file is not served under the plain name.
    const int gz = OpenInside(*rel + ".gz");
    if (gz >= 0) {
        // Set whichever copy goes out, so that a shared cache does not give the compressed one to
        // a client that cannot read it.
        res.SetHeader("Vary", "Accept-Encoding");
        if (AcceptsGzip(req.Header("Accept-Encoding"))) {
            ::close(fd);
            fd = gz;
            gzip = true;
        } else {
            ::close(gz);
        }
    }
    // Held from here, so that every way out closes it.
    auto part = std::make_shared<HttpFilePart>(fd, 0, 0);
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw std::runtime_error("cannot read the size of " + *rel);
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    part->length = size;
    const uint64_t mtime =
        static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000000000ull + static_cast<uint64_t>(st.st_mtim.tv_nsec);
    // Size and nanosecond mtime in hex, and a suffix because both copies share one URL: 255 bytes
    // at mtime 16 give "ff-10" or "ff-10-gz".
    const std::string etag = fmt::format("\"{:x}-{:x}{}\"", size, mtime, gzip ? "-gz" : "");
    if (gzip) res.SetHeader("Content-Encoding", "gzip");
    // A browser may keep an immutable answer for a year without asking again, so a file with a
    // hashed name must never change its content in place.
    res.SetHeader("Cache-Control", IsHashedName(*rel) ? "public, max-age=31536000, immutable" : "no-cache");
    res.SetHeader("ETag", etag);
    res.SetHeader("Accept-Ranges", "bytes");
    // Taken from the name asked for, not the .gz copy: a compressed app.wasm is still
    // application/wasm, and Content-Encoding tells the rest.
    const std::string type = TypeOf(*rel);

    const std::string ifNoneMatch = req.Header("If-None-Match");
    // Comes before the range, so a matching tag gives 304 even when a Range header is present.
    if (!ifNoneMatch.empty() && MatchesEtag(ifNoneMatch, etag)) {
        res.status = 304;
        return;
    }
    // A range of the copy chosen; after a change (If-Range no longer the ETag) the whole file.
    const std::string range = req.Header("Range");
    const std::string ifRange = req.Header("If-Range");
    uint64_t from = 0, length = 0;
    bool satisfiable = false;
    // If-Range must equal the tag exactly. A date or a weak tag there leads to the whole file.
    if (!range.empty() && (ifRange.empty() || ifRange == etag) &&
        ParseRange(range, size, from, length, satisfiable)) {
        if (!satisfiable) {
            res.status = 416;
            res.SetHeader("Content-Range", fmt::format("bytes */{}", size));
            res.SetContent("", type);
            return;
        }
        res.status = 206;
        // The last position is inclusive, hence the - 1: 10 bytes from 90 of 100 read "bytes
        // 90-99/100".
        res.SetHeader("Content-Range", fmt::format("bytes {}-{}/{}", from, from + length - 1, size));
        part->offset = from;
        part->length = length;
    }
    res.SetFile(std::move(part), type);
}

}  // namespace bs
