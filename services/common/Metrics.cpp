/*
 * Collects request counts and durations in maps and renders them as Prometheus text on demand.
 * CountRequest(), ObserveStorage() and Text() take the same mutex, so the text shows a request in
 * both its counter and its histogram or in neither. Add() and WriteHistogram() lock nothing and
 * rely on their callers holding it.
 */
#include "services/common/Metrics.h"

#include <fmt/format.h>

namespace bs {

// Finds the first bound that is not below v: 0.003 goes to buckets[3], whose bound is 0.005, while
// 3 passes every bound and lands in buckets[12].
void Metrics::Histogram::Add(double v) {
    size_t i = 0;
    while (i < bounds.size() && v > bounds[i]) ++i;
    ++buckets[i];
    sum += v;
    ++count;
}

void Metrics::CountRequest(const std::string& operation, int status, double seconds) {
    std::lock_guard lock(mutex);
    ++requests[{operation, status}];
    latency[operation].Add(seconds);
}

void Metrics::ObserveStorage(const std::string& kind, double seconds) {
    std::lock_guard lock(mutex);
    storage[kind].Add(seconds);
}

void Metrics::WriteHistogram(std::string& out, const char* name, const char* label, const std::string& value,
                             const Histogram& h) {
    // The buckets are stored separately, but the format wants running totals: stored counts of 2,
    // 1, 0 are written as 2, 3, 3.
    uint64_t cumulative = 0;
    for (size_t i = 0; i < bounds.size(); ++i) {
        cumulative += h.buckets[i];
        out +=
            fmt::format("{}_bucket{{{}=\"{}\",le=\"{}\"}} {}\n", name, label, value, bounds[i], cumulative);
    }
    // With the last bucket added, the total equals h.count.
    cumulative += h.buckets[bounds.size()];
    out += fmt::format("{}_bucket{{{}=\"{}\",le=\"+Inf\"}} {}\n", name, label, value, cumulative);
    out += fmt::format("{}_sum{{{}=\"{}\"}} {}\n", name, label, value, h.sum);
    out += fmt::format("{}_count{{{}=\"{}\"}} {}\n", name, label, value, h.count);
}

std::string Metrics::Text() const {
    std::lock_guard lock(mutex);
    std::string out;
    out += "# HELP bs_requests_total Requests answered, by operation and HTTP status.\n";
    out += "# TYPE bs_requests_total counter\n";
    for (const auto& [key, n] : requests)
        out +=
            fmt::format("bs_requests_total{{operation=\"{}\",status=\"{}\"}} {}\n", key.first, key.second, n);
    out += "# HELP bs_request_seconds Time from a request's arrival to its answer.\n";
    out += "# TYPE bs_request_seconds histogram\n";
    for (const auto& [op, h] : latency) WriteHistogram(out, "bs_request_seconds", "operation", op, h);
    out += "# HELP bs_storage_seconds Time of store transactions, waiting for the writer included.\n";
    out += "# TYPE bs_storage_seconds histogram\n";
    for (const auto& [kind, h] : storage) WriteHistogram(out, "bs_storage_seconds", "kind", kind, h);
    return out;
}

}  // namespace bs
