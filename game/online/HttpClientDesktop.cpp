/*
 * Runs HTTP requests through libcurl on a fixed set of worker threads. Send queues a request with
 * its callback; a worker takes it, blocks in Perform until the transfer ends, repeats it where the
 * request allows, and passes callback and response to engine.Post. The queue and the stop flag
 * share one mutex and one condition variable. Perform can also be called directly and then blocks
 * its caller.
 */
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "online/HttpClient.h"

namespace bs {

namespace {

// libcurl hands the body over in chunks, so each is appended. Returning fewer bytes than were
// given would make it abort the transfer.
size_t CollectBody(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

size_t CollectHeader(char* data, size_t size, size_t count, void* out) {
    std::string line(data, size * count);
    auto colon = line.find(':');
    // Splits at the first colon, so a value may hold more of them: "Expires: 10:30\r\n" gives
    // "Expires" and "10:30".
    if (colon != std::string::npos) {
        std::string value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.erase(value.begin());
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
            value.pop_back();
        static_cast<HttpResponse*>(out)->headers.emplace_back(line.substr(0, colon), value);
    } else if (line.rfind("HTTP/", 0) == 0) {
        // A new answer (after a redirect or a 100 Continue): its headers replace the last ones.
        static_cast<HttpResponse*>(out)->headers.clear();
    }
    return size * count;
}

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~CurlGlobal() { curl_global_cleanup(); }
};

// The local static is initialised once even when several threads arrive together, and is cleaned
// up at exit.
void EnsureCurl() {
    static CurlGlobal global;
}

}  // namespace

struct HttpClient::Transport {
    struct Job {
        HttpRequest request;
        Callback onDone;
    };
    Engine& engine;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> queue;
    bool stopping = false;
    std::vector<std::thread> threads;

    Transport(Engine& e, int workers) : engine(e) {
        EnsureCurl();
        for (int i = 0; i < std::max(workers, 1); ++i) threads.emplace_back([this] { WorkerLoop(); });
    }
    // Jobs still queued are dropped without their callbacks. A transfer already running is waited
    // for, so this can block.
    ~Transport() {
        {
            std::lock_guard lock(mutex);
            // Set under the mutex, so a worker that has just found the queue empty cannot miss the
            // notification and sleep on.
            stopping = true;
            queue.clear();
        }
        wake.notify_all();
        for (auto& t : threads) t.join();
    }
    void Add(HttpRequest request, Callback onDone) {
        {
            std::lock_guard lock(mutex);
            queue.push_back({std::move(request), std::move(onDone)});
        }
        wake.notify_one();
    }
    void WorkerLoop() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopping || !queue.empty(); });
                if (stopping) return;
                job = std::move(queue.front());
                queue.pop_front();
            }
            // The lock is released by now, so other workers can take jobs during the transfer.
            auto response = std::make_shared<HttpResponse>(PerformWithRetries(job.request));
            engine.Post([response, onDone = std::move(job.onDone)] {
                if (onDone) onDone(*response);
            });
        }
    }
    // Perform, and again as the request allows.
    HttpResponse PerformWithRetries(const HttpRequest& request) {
        // With attempts = 3 there are at most three transfers and two waits; 0 or less still makes
        // one transfer.
        for (int attempt = 1;; ++attempt) {
            HttpResponse r = Perform(request);
            if (attempt >= request.attempts || !WorthAnotherAttempt(r)) return r;
            std::unique_lock lock(mutex);
            // Waiting on the condition variable instead of sleeping lets the destructor cut the
            // delay short; the last response is then returned.
            if (wake.wait_for(lock, std::chrono::duration<double>(request.retryDelaySeconds),
                              [this] { return stopping; }))
                return r;
        }
    }
};

HttpClient::HttpClient(Engine& e, int workers)
    : engine(e), transport(std::make_unique<Transport>(e, workers)) {}

HttpClient::~HttpClient() = default;

void HttpClient::Send(HttpRequest request, Callback onDone) {
    transport->Add(std::move(request), std::move(onDone));
}

HttpResponse HttpClient::Perform(const HttpRequest& request) {
    EnsureCurl();
    HttpResponse out;
    CURL* curl = curl_easy_init();
    if (!curl) {
        out.error = "the HTTP library could not start a request";
        return out;
    }
    curl_slist* headers = nullptr;
    for (auto& [k, v] : request.headers) headers = curl_slist_append(headers, (k + ": " + v).c_str());
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    if (request.method != "GET" && request.method != "HEAD") {
        // libcurl does not copy this buffer, so request.body must stay unchanged until
        // curl_easy_perform returns. The explicit size lets a body contain zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &out.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, CollectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &out);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeoutSeconds * 1000));
    // Stops libcurl from using signals for timeouts, which would not suit transfers on several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    CURLcode rc = curl_easy_perform(curl);
    // CURLE_OK only means an answer arrived: a 404 gives status 404 and no error text.
    if (rc != CURLE_OK) {
        out.error = std::string(curl_easy_strerror(rc)) + " (" + request.method + " " + request.url + ")";
    } else {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        out.status = static_cast<int>(status);
        char* type = nullptr;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
        // The string belongs to the curl handle, so it is copied before the cleanup.
        if (type) out.contentType = type;
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return out;
}

}  // namespace bs
