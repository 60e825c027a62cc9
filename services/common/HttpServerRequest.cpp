/*
 * Finds headers by scanning the list, and parameters in a map that the first HasParam() or Param()
 * call fills; later changes to query or body do not reach that map.
 */
#include "services/common/HttpServerRequest.h"

#include <strings.h>
#include <unistd.h>

#include "services/common/UrlText.h"

namespace bs {

std::string HttpServerRequest::Header(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (k.size() == name.size() && strncasecmp(k.data(), name.data(), name.size()) == 0) return v;
    return "";
}

HttpFilePart::~HttpFilePart() {
    ::close(fd);
}

void HttpServerRequest::ParseParams() const {
    if (paramsParsed) return;
    paramsParsed = true;
    params = UrlText::ParseForm(query);
    std::string type = Header("Content-Type");
    // emplace keeps a key that is already there, so with the query a=1 and the form body a=2,
    // Param("a") gives 1.
    if (type.rfind("application/x-www-form-urlencoded", 0) == 0)
        for (auto& [k, v] : UrlText::ParseForm(body)) params.emplace(k, v);
}

bool HttpServerRequest::HasParam(const std::string& name) const {
    ParseParams();
    return params.count(name) > 0;
}

std::string HttpServerRequest::Param(const std::string& name) const {
    ParseParams();
    auto it = params.find(name);
    return it == params.end() ? "" : it->second;
}

}  // namespace bs
