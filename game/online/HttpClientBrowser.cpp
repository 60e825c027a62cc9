/*
 * Carries out HTTP requests in a web page with Emscripten's fetch. Send wraps a request in a
 * Pending, Start hands it to the browser and files it under its fetch handle, and Answered takes
 * it out again, for success and failure alike. From there it is either started again after a delay
 * or delivered through Engine::Post. The alive token tells delayed retries and posted answers
 * whether the client still exists.
 */
#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>

#include <cstring>
#include <memory>
#include <unordered_map>

#include "online/HttpClient.h"

namespace bs {

// The browser's fetch, asynchronous on the main thread: nothing waits, nothing needs a worker.
struct HttpClient::Transport {
    struct Pending {
        HttpRequest request;
        Callback onDone;
        int attempt = 1;
        // The strings fetch's attributes point at, kept until it answers.
        std::vector<std::string> headerText;
        std::vector<const char*> headerPointers;
    };
    Engine& engine;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    std::unordered_map<emscripten_fetch_t*, std::unique_ptr<Pending>> running;

    explicit Transport(Engine& e) : engine(e) {}
    ~Transport() {
        *alive = false;
        // Answers that come after the client is gone find nothing to call.
        for (auto& [fetch, pending] : running) {
            // Cleared before the close, which can itself call Answered; that would otherwise erase
            // from running while this loop walks it.
            fetch->userData = nullptr;
            emscripten_fetch_close(fetch);
        }
    }

    void Start(std::unique_ptr<Pending> p) {
        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        // The attributes were zeroed by the init call, so copying one byte less than the array
        // holds leaves a terminator.
        std::strncpy(attr.requestMethod, p->request.method.c_str(), sizeof attr.requestMethod - 1);
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
        attr.timeoutMSecs = static_cast<unsigned long>(p->request.timeoutSeconds * 1000);
        p->headerText.clear();
        for (const auto& [k, v] : p->request.headers) {
            p->headerText.push_back(k);
            p->headerText.push_back(v);
        }
        p->headerPointers.clear();
        // Pointers are taken only once headerText is complete, because its growth could move the
        // strings. Two headers give four pointers and the closing null that fetch expects.
        for (const std::string& s : p->headerText) p->headerPointers.push_back(s.c_str());
        p->headerPointers.push_back(nullptr);
        attr.requestHeaders = p->headerPointers.data();
        if (p->request.method != "GET" && p->request.method != "HEAD") {
            attr.requestData = p->request.body.data();
            attr.requestDataSize = p->request.body.size();
        }
        attr.userData = this;
        attr.onsuccess = Answered;
        attr.onerror = Answered;
        std::string url = p->request.url;
        Pending* raw = p.get();
        // fetch answers only later, on this thread, so the entry is in place before it can.
        emscripten_fetch_t* fetch = emscripten_fetch(&attr, url.c_str());
        if (!fetch) {
            HttpResponse r;
            r.error = "the browser could not start a request (" + raw->request.method + " " + url + ")";
            Deliver(std::move(p), std::move(r));
            return;
        }
        running.emplace(fetch, std::move(p));
    }

    static void Answered(emscripten_fetch_t* fetch) {
        auto* self = static_cast<Transport*>(fetch->userData);
        if (!self) return;  // the client went away (the fetch was closed)
        auto it = self->running.find(fetch);
        if (it == self->running.end()) {
            emscripten_fetch_close(fetch);
            return;
        }
        // Ownership leaves the table before anything else happens, so the entry does not outlive
        // the fetch handle that is its key.
        std::unique_ptr<Pending> p = std::move(it->second);
        self->running.erase(it);
        // Read copies the body and headers out first, since closing the fetch frees them.
        HttpResponse r = Read(fetch, *p);
        emscripten_fetch_close(fetch);
        // attempt counts the tries already made. With attempts at 3, failures of the first and
        // second try start another, and the third failure is delivered as it is.
        if (p->attempt < p->request.attempts && WorthAnotherAttempt(r)) {
            ++p->attempt;
            struct Retry {
                Transport* client;
                std::weak_ptr<bool> life;
                std::unique_ptr<Pending> pending;
                static void Go(void* arg) {
                    std::unique_ptr<Retry> retry(static_cast<Retry*>(arg));
                    // The token is checked before client is touched, as the Transport may have
                    // been destroyed during the delay. Either way the unique_ptr frees the Retry.
                    if (!retry->life.expired()) retry->client->Start(std::move(retry->pending));
                }
            };
            const int delayMs = static_cast<int>(p->request.retryDelaySeconds * 1000);
            emscripten_async_call(Retry::Go, new Retry{self, self->alive, std::move(p)}, delayMs);
            return;
        }
        self->Deliver(std::move(p), std::move(r));
    }

    static HttpResponse Read(emscripten_fetch_t* fetch, const Pending& p) {
        HttpResponse r;
        // Status 0: no answer (the network, a refused connection, CORS or the timeout).
        if (fetch->status == 0) {
            r.error = "no answer from the server (" + p.request.method + " " + p.request.url + ")";
            return r;
        }
        // Any status other than 0 is an answer, so a 404 leaves error empty and is not tried
        // again.
        r.status = fetch->status;
        if (fetch->numBytes > 0) r.body.assign(fetch->data, static_cast<size_t>(fetch->numBytes));
        size_t length = emscripten_fetch_get_response_headers_length(fetch);
        // The length does not count the terminator: one more byte is reserved for the call to
        // write it and then cut off.
        std::string raw(length + 1, '\0');
        emscripten_fetch_get_response_headers(fetch, raw.data(), raw.size());
        raw.resize(length);
        char** pairs = emscripten_fetch_unpack_response_headers(raw.c_str());
        // The unpacked array alternates names and values and ends with a null.
        for (char** h = pairs; h && h[0] && h[1]; h += 2) {
            std::string value = h[1];
            while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
            r.headers.emplace_back(h[0], value);
        }
        emscripten_fetch_free_unpacked_response_headers(pairs);
        r.contentType = r.Header("Content-Type");
        return r;
    }

    void Deliver(std::unique_ptr<Pending> p, HttpResponse r) {
        auto response = std::make_shared<HttpResponse>(std::move(r));
        // The callback runs later, from the engine's queue, so the token is tested at that moment
        // and not when the answer is posted.
        engine.Post([response, onDone = std::move(p->onDone), life = std::weak_ptr<bool>(alive)] {
            if (onDone && !life.expired()) onDone(*response);
        });
    }
};

// The worker count is ignored, since the browser does the waiting itself.
HttpClient::HttpClient(Engine& e, int) : engine(e), transport(std::make_unique<Transport>(e)) {}

HttpClient::~HttpClient() = default;

void HttpClient::Send(HttpRequest request, Callback onDone) {
    auto p = std::make_unique<Transport::Pending>();
    p->request = std::move(request);
    p->onDone = std::move(onDone);
    transport->Start(std::move(p));
}

}  // namespace bs
