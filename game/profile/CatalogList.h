#pragma once
#include <filesystem>
#include <string>
#include <utility>

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/TextResource.h"
#include "profile/CatalogText.h"

namespace bs {

// What the track and the dancer catalogs share: one surviving instance, the catalog text read
// from the content directory, the catalog built from it once and, when it cannot be, the reason.
// Self names its node (nodeName) and its file (catalogFile) and has LoadContent and Init.
template <class Self>
class CatalogList : public SingletonBehaviour<Self> {
public:
    bool IsInit() const { return isInit; }
    const std::string& InitError() const { return initError; }

    // The first scene's catalog: a surviving node Self::nodeName with its content loaded and the
    // catalog built at once (so the rest of the scene can use it; Start then keeps it). Null,
    // with `error` set, when the content is bad. When a catalog exists already, the new node
    // destroys itself and the existing Instance is returned.
    static Self* BuildNode(Engine& engine, const std::filesystem::path& contentDir, std::string& error) {
        error.clear();
        Node* n = engine.CreateNode(Self::nodeName);
        auto* list = n->AddBehaviour<Self>();
        if (Self::Instance != list) return Self::Instance;
        if (!list->LoadContent(contentDir, error) || !list->Init()) {
            if (error.empty()) error = list->InitError();
            n->Destroy();
            return nullptr;
        }
        return list;
    }

protected:
    void Awake() override { this->ClaimInstance(); }
    // Runs Init when the scene starts, unless the catalog was already built.
    void Start() override {
        if (Self::Instance != this || isInit) return;
        static_cast<Self*>(this)->Init();
    }

    // Init's first step: not built and no reason yet. The catalog's "list" array, or an invalid
    // node when the text is not a catalog (the reason, naming the file, kept and logged).
    JsonNode BeginInit(const TextResource& text) {
        isInit = false;
        initError.clear();
        std::string why;
        JsonNode list = ParseListText(text, CatalogSourceName(text, Self::catalogFile), why);
        if (!why.empty()) Fail(std::move(why));
        return list;
    }
    // Init's last step, when the catalog is whole.
    bool Built() {
        isInit = true;
        return true;
    }
    bool Fail(std::string why) {
        initError = std::move(why);
        Log::Error("{}", initError);
        return false;
    }

private:
    bool isInit = false;
    std::string initError;
};

}  // namespace bs
