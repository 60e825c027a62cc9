// assetgen: writes the game's generated content (music, effects, pictures, catalogs).
#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <thread>

#include "ContentGenerator.h"

int main(int argc, char** argv) {
    CLI::App app{"Generates beatstage's music, sound effects and pictures"};
    std::string outDir;
    std::string contentDir = BS_ASSETGEN_SOURCE_CONTENT;
    // hardware_concurrency() answers 0 when the count is unknown, so the default never falls below
    // one job.
    int jobs = int(std::max(1u, std::thread::hardware_concurrency()));
    app.add_option("outdir", outDir, "Directory to write the content into")->required();
    app.add_option("--content", contentDir,
                   "Directory of the catalog texts (characters.json, tracks.json, ...)");
    app.add_option("--jobs", jobs, "Tracks rendered at the same time (the output does not depend on it)");
    // Returns from main here for --help or bad arguments, before any directory is made.
    CLI11_PARSE(app, argc, argv);

    const auto start = std::chrono::steady_clock::now();
    // The constructor stands inside the try too, because it already reads the catalogs and creates
    // directories, and both can throw.
    try {
        bs::ContentGenerator generator(contentDir, outDir);
        generator.Run(jobs);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Entries() lacks manifest.json, which WriteManifest writes without adding itself, hence
        // the + 1: 40 entries are reported as 41 files.
        std::printf("assetgen: %zu files in %s (%.1f s)\n", generator.Entries().size() + 1, outDir.c_str(),
                    seconds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "assetgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
