/*
 * Turns a failed call's details into player-readable text and into JSON, and reads them back. The
 * "report" text is derived: FromJson ignores it, and Report() builds it again from the fields.
 */
#include "protocol/ErrorReport.h"

#include <fmt/format.h>

namespace bs {

std::string ErrorReport::Report() const {
    // An empty operation reads "Request failed: ...". Details follow in key order, as the map is
    // sorted.
    std::string out = fmt::format("{} failed: {}", operation.empty() ? "Request" : operation, message);
    for (const auto& [k, v] : details) out += fmt::format("\n{}: {}", k, v);
    out += fmt::format("\n({}, HTTP {}", code, status);
    if (!requestId.empty()) out += ", request " + requestId;
    out += ")";
    return out;
}

nlohmann::json ErrorReport::ToJson() const {
    nlohmann::json e = {{"status", status},   {"code", code},       {"operation", operation},
                        {"message", message}, {"details", details}, {"requestId", requestId}};
    return {{"error", std::move(e)}, {"report", Report()}};
}

// Only a non-empty string code is required; other missing or mistyped fields fall back to empty
// values.
bool ErrorReport::FromJson(const nlohmann::json& body, ErrorReport& out) {
    if (!body.is_object()) return false;
    auto it = body.find("error");
    if (it == body.end() || !it->is_object()) return false;
    const auto& e = *it;
    auto text = [&](const char* k) {
        auto f = e.find(k);
        return f != e.end() && f->is_string() ? f->get<std::string>() : std::string();
    };
    out.code = text("code");
    if (out.code.empty()) return false;
    out.operation = text("operation");
    out.message = text("message");
    out.requestId = text("requestId");
    auto s = e.find("status");
    // An absent or non-integer status becomes 0, not the struct's default of 500.
    out.status = s != e.end() && s->is_number_integer() ? s->get<int>() : 0;
    // Clearing first keeps a reused report from carrying over old details; entries that aren't
    // strings are skipped.
    out.details.clear();
    auto d = e.find("details");
    if (d != e.end() && d->is_object())
        for (const auto& [k, v] : d->items())
            if (v.is_string()) out.details[k] = v.get<std::string>();
    return true;
}

}  // namespace bs
