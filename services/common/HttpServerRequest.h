#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bs {

// A request as a handler of HttpService sees it: read whole, header and body.
struct HttpServerRequest {
    std::string method;  // "GET", "POST"
    std::string target;  // as sent: path and query
    std::string path;    // the target up to '?'
    std::string query;   // after '?', still encoded
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::vector<std::string> matches;  // the groups of the route's pattern, [0] the whole path

    // The first header of that name (names without regard to case); empty when absent.
    std::string Header(std::string_view name) const;
    // A parameter of the query or, for a form body, of the body (the query wins).
    bool HasParam(const std::string& name) const;
    std::string Param(const std::string& name) const;

private:
    void ParseParams() const;
    mutable bool paramsParsed = false;
    mutable std::map<std::string, std::string> params;
};

// A part of an open file that an answer sends from disk, a piece at a time, instead of a body
// read into memory: what a large download costs the server is one buffer per connection.
class HttpFilePart {
public:
    // Takes the descriptor (closed with the part).
    HttpFilePart(int fd, uint64_t offset, uint64_t length) : fd(fd), offset(offset), length(length) {}
    ~HttpFilePart();
    HttpFilePart(const HttpFilePart&) = delete;
    HttpFilePart& operator=(const HttpFilePart&) = delete;

    const int fd;
    uint64_t offset;
    uint64_t length;
};

// What a handler answers.
struct HttpServerResponse {
    int status = 200;
    std::string body;
    std::string contentType;
    std::vector<std::pair<std::string, std::string>> headers;
    std::shared_ptr<const HttpFilePart> file;  // when set, the body (and body stays empty)

    void SetContent(std::string content, std::string type) {
        body = std::move(content);
        contentType = std::move(type);
    }
    void SetFile(std::shared_ptr<const HttpFilePart> part, std::string type) {
        body.clear();
        file = std::move(part);
        contentType = std::move(type);
    }
    void SetHeader(std::string name, std::string value) {
        headers.emplace_back(std::move(name), std::move(value));
    }
    void Redirect(const std::string& location, int code = 302) {
        status = code;
        SetHeader("Location", location);
    }
};

}  // namespace bs
