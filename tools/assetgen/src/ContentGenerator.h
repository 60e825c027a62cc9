#pragma once
#include <filesystem>
#include <vector>

#include "ContentCatalog.h"
#include "ManifestEntry.h"
#include "Song.h"

namespace bs {

// Writes all of the game's content into one directory. The output depends on nothing but the
// sources: the same bytes on every run.
class ContentGenerator {
public:
    static constexpr const char* menuStyle = "lobby";
    // The menu loop: 16 bars, played over and over.
    static Song MenuSong();

    ContentGenerator(std::filesystem::path sourceDir, std::filesystem::path outDir);

    // Everything, manifest last. jobs: how many tracks render at once.
    void Run(int jobs);

    void CopyTexts();
    void WriteMusic(int jobs);
    void WriteSfx();
    void WritePictures();
    void WritePortraits();
    void WriteManifest() const;

    const ContentCatalog& Catalog() const { return catalog; }
    const std::vector<ManifestEntry>& Entries() const { return entries; }

private:
    void Add(ManifestEntry e) { entries.push_back(std::move(e)); }

    std::filesystem::path sourceDir, outDir;
    ContentCatalog catalog;
    std::vector<ManifestEntry> entries;
};

}  // namespace bs
