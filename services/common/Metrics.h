/*
 * Keeps request and storage timings that several threads may record while another asks for the
 * text.
 */
#pragma once
#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <string>

namespace bs {

// Counters and latency histograms, written out in Prometheus' text format.
class Metrics {
public:
    void CountRequest(const std::string& operation, int status, double seconds);
    void ObserveStorage(const std::string& kind, double seconds);
    std::string Text() const;

private:
    // Upper limits in seconds; they must stay in ascending order for the search in Add() to work.
    static constexpr std::array<double, 12> bounds = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                      0.05,   0.1,   0.25,   0.5,   1,    2.5};
    struct Histogram {
        // One separate count per bound, and a last one for values above 2.5.
        std::array<uint64_t, bounds.size() + 1> buckets{};
        double sum = 0;
        uint64_t count = 0;
        void Add(double v);
    };
    static void WriteHistogram(std::string& out, const char* name, const char* label,
                               const std::string& value, const Histogram& h);

    mutable std::mutex mutex;
    // Keyed by operation and status, while latency joins all statuses of an operation.
    std::map<std::pair<std::string, int>, uint64_t> requests;
    std::map<std::string, Histogram> latency;
    std::map<std::string, Histogram> storage;
};

}  // namespace bs
