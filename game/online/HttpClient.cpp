#include "online/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>

namespace bs {

namespace {

size_t CollectBody(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

size_t CollectHeader(char* data, size_t size, size_t count, void* out) {
    std::string line(data, size * count);
    auto colon = line.find(':');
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

// Only a request that got no answer at all is sent again: an answer, even a refusal, is the
// server's word and goes to the caller.
bool WorthAnotherAttempt(const HttpResponse& r) {
    return !r.error.empty();
}

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~CurlGlobal() { curl_global_cleanup(); }
};

void EnsureCurl() {
    static CurlGlobal global;
}

}  // namespace

HttpClient::HttpClient(Engine& e, int workers) : engine(e) {
    EnsureCurl();
    for (int i = 0; i < std::max(workers, 1); ++i) threads.emplace_back([this] { WorkerLoop(); });
}

HttpClient::~HttpClient() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
        queue.clear();
    }
    wake.notify_all();
    for (auto& t : threads) t.join();
}

HttpClient& HttpClient::Of(Engine& engine) {
    if (auto* c = engine.GetSystem<HttpClient>()) return *c;
    return *engine.AddSystem<HttpClient>(engine);
}

void HttpClient::Send(HttpRequest request, Callback onDone) {
    {
        std::lock_guard lock(mutex);
        queue.push_back({std::move(request), std::move(onDone)});
    }
    wake.notify_one();
}

void HttpClient::Send(HttpRequest request, const Behaviour& owner, Callback onDone) {
    Send(std::move(request), [life = owner.Life(), onDone = std::move(onDone)](const HttpResponse& r) {
        if (!life.expired()) onDone(r);
    });
}

void HttpClient::WorkerLoop() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return stopping || !queue.empty(); });
            if (stopping) return;
            job = std::move(queue.front());
            queue.pop_front();
        }
        auto response = std::make_shared<HttpResponse>(PerformWithRetries(job.request));
        engine.Post([response, onDone = std::move(job.onDone)] {
            if (onDone) onDone(*response);
        });
    }
}

std::string HttpResponse::Header(const std::string& name) const {
    for (const auto& [k, v] : headers)
        if (k.size() == name.size() && std::equal(k.begin(), k.end(), name.begin(), [](char a, char b) {
                return std::tolower(a) == std::tolower(b);
            }))
            return v;
    return "";
}

HttpResponse HttpClient::PerformWithRetries(const HttpRequest& request) {
    for (int attempt = 1;; ++attempt) {
        HttpResponse r = Perform(request);
        if (attempt >= request.attempts || !WorthAnotherAttempt(r)) return r;
        std::unique_lock lock(mutex);
        if (wake.wait_for(lock, std::chrono::duration<double>(request.retryDelaySeconds),
                          [this] { return stopping; }))
            return r;
    }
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
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &out.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, CollectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &out);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeoutSeconds * 1000));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    CURLcode rc = curl_easy_perform(curl);
    if (rc != CURLE_OK) {
        out.error = std::string(curl_easy_strerror(rc)) + " (" + request.method + " " + request.url + ")";
    } else {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        out.status = static_cast<int>(status);
        char* type = nullptr;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
        if (type) out.contentType = type;
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return out;
}

void DownloadAwaiter::await_suspend(Routine::Handle h) {
    RoutineWait w;
    w.kind = RoutineWait::Kind::Signal;
    w.signal = state;
    h.promise().wait = std::move(w);
    HttpRequest request;
    request.url = url;
    HttpClient::Of(*Engine::Current()).Send(std::move(request), [s = state](const HttpResponse& r) {
        s->response = r;
        s->done = true;
    });
}

}  // namespace bs
