/*
 * Fills the output directory step by step: copied catalogs, Opus music, WAV effects, drawn
 * pictures and portraits, then a manifest of them. Each step appends an entry for what it wrote,
 * so WriteManifest has to run last and the order of the steps is the order in the manifest. The
 * constructor loads the catalog and makes the subdirectories the steps write into. Only music
 * rendering uses several threads, and its entries are added after they have joined, so the shared
 * list needs no lock.
 */
#include "ContentGenerator.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fmt/core.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

#include "FontLocator.h"
#include "Mixer.h"
#include "OpusFile.h"
#include "PortraitPainter.h"
#include "SfxBank.h"
#include "Song.h"
#include "StyleBook.h"
#include "TitlePainter.h"
#include "UiPainter.h"
#include "WavFile.h"

namespace bs {

namespace {

// SDL2_ttf for the lifetime of one picture pass.
class TtfSession {
public:
    // When this throws, the destructor does not run, so TTF_Quit is only called after a successful
    // TTF_Init.
    TtfSession() {
        if (TTF_Init() != 0) throw std::runtime_error(std::string("TTF_Init: ") + TTF_GetError());
    }
    ~TtfSession() { TTF_Quit(); }
    TtfSession(const TtfSession&) = delete;
    TtfSession& operator=(const TtfSession&) = delete;
};

}  // namespace

// Members are initialised in the order they are declared, so sourceDir is ready when catalog
// loads. It is read through this-> because the parameter has been moved from. A bad catalog throws
// before any output directory is created.
ContentGenerator::ContentGenerator(std::filesystem::path sourceDir, std::filesystem::path outDir)
    : sourceDir(std::move(sourceDir)),
      outDir(std::move(outDir)),
      catalog(ContentCatalog::Load(this->sourceDir)) {
    for (const char* sub : {"music", "sfx", "pict"}) std::filesystem::create_directories(this->outDir / sub);
}

namespace {
// The master's ceiling (-1 dBFS), which the decoded music keeps too.
const float musicCeiling = Mixer::MasterSettings{}.ceiling;
}  // namespace

Song ContentGenerator::MenuSong() {
    return Song(StyleBook::Get(menuStyle), {SectionKind::Verse, SectionKind::Chorus});
}

// Entries are not cleared between calls, so use one generator per run; a second call would list
// the files twice.
void ContentGenerator::Run(int jobs) {
    CopyTexts();
    WriteMusic(jobs);
    WriteSfx();
    WritePictures();
    WritePortraits();
    WriteManifest();
}

void ContentGenerator::CopyTexts() {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(sourceDir))
        if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
    // Directory iteration has no defined order; sorting keeps the manifest the same on every run.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        // Overwriting lets a later run reuse the same output directory.
        std::filesystem::copy_file(f, outDir / f.filename(),
                                   std::filesystem::copy_options::overwrite_existing);
        const std::string name = f.filename().string();
        Add({name, name == "characters.json" || name == "tracks.json" ? "catalog" : "text"});
    }
}

void ContentGenerator::WriteMusic(int jobs) {
    struct Job {
        std::string path;
        Song song;
        bool loop;
    };
    std::vector<Job> work;
    for (size_t i = 0; i < catalog.tracks.size(); ++i) {
        const auto& t = catalog.tracks[i];
        // The number in the name is the track's position in tracks.json, so reordering the catalog
        // renames the files.
        work.push_back({fmt::format("music/track{}.opus", i), Song(StyleBook::Get(t.style), t.bars), false});
    }
    work.push_back({"music/menu0.opus", MenuSong(), true});

    // Tracks are independent, so rendering them side by side changes no byte of the output.
    std::atomic<size_t> next{0};
    // One slot per job, sized before the threads start: each worker writes only the slots of jobs
    // it took, so no lock is needed.
    std::vector<std::string> errors(work.size());
    auto worker = [&] {
        // The atomic next++ hands out each index once. With 3 jobs the workers share 0, 1 and 2,
        // and whoever draws 3 or more stops.
        for (size_t i = next++; i < work.size(); i = next++) {
            try {
                // Stored compressed; the decoded music is checked against the master's ceiling
                // and its exact length, so what the game plays is what was mastered.
                const AudioBuffer decoded =
                    OpusFile::WriteUnder(outDir / work[i].path, work[i].song.Render(work[i].loop),
                                         OpusFile::SerialOf(work[i].path), musicCeiling, work[i].loop);
                if (long(decoded.Frames()) != work[i].song.FrameCount())
                    throw std::runtime_error(fmt::format("decodes to {} frames instead of {}",
                                                         decoded.Frames(), work[i].song.FrameCount()));
            } catch (const std::exception& e) {
                // An exception leaving a thread would end the program, so it is kept as text and
                // the remaining jobs still run.
                errors[i] = work[i].path + ": " + e.what();
            }
        }
    };
    std::vector<std::thread> threads;
    // Counts from 1 because the calling thread works too: jobs = 4 with 10 songs starts 3 threads.
    // Zero or negative jobs become 1, and the menu song keeps work non-empty, so the upper bound
    // is at least 1.
    for (int k = 1; k < std::clamp(jobs, 1, int(work.size())); ++k) threads.emplace_back(worker);
    worker();
    // The errors may be read only after all threads have ended.
    for (auto& t : threads) t.join();
    // The first failure in work order is thrown, whichever thread finished first.
    for (const auto& e : errors)
        if (!e.empty()) throw std::runtime_error(e);
    // The zeros are width and height, which the manifest then leaves out.
    for (const Job& j : work) Add({j.path, "music", 0, 0, j.song.FrameCount()});
}

void ContentGenerator::WriteSfx() {
    for (int k = 0; k < SfxBank::count; ++k) {
        const AudioBuffer a = SfxBank::Render(k);
        const std::string path = fmt::format("sfx/sfx{}.wav", k);
        WavFile::Write(outDir / path, a, 1);
        Add({path, "sfx", 0, 0, long(a.Frames())});
    }
}

void ContentGenerator::WritePictures() {
    // Declared before the renderers so that it is destroyed after them, keeping SDL2_ttf running
    // while they exist.
    TtfSession ttf;
    const TextRenderer title(FontLocator::LeagueSpartanBold());
    const TextRenderer body(FontLocator::InterBold());
    // SavePng throws on failure, so an entry is added only for a picture that was written.
    auto save = [&](const Canvas& c, const std::string& name) {
        c.SavePng(outDir / "pict" / name);
        Add({"pict/" + name, "picture", c.Width(), c.Height()});
    };
    const std::pair<UiPainter::Direction, const char*> arrows[] = {{UiPainter::Direction::Left, "left"},
                                                                   {UiPainter::Direction::Up, "up"},
                                                                   {UiPainter::Direction::Right, "right"},
                                                                   {UiPainter::Direction::Down, "down"}};
    for (const auto& [dir, name] : arrows) save(UiPainter::Arrow(dir), fmt::format("arrow_{}.png", name));

    const TitlePainter titles(title, body);
    for (int k = 0; k < TitlePainter::judgementCount; ++k)
        save(titles.Judgement(k), fmt::format("judge_{}.png", k));
    save(titles.Logo(), "logo.png");

    const UiPainter ui(title);
    save(UiPainter::Panel(), "panel.png");
    save(UiPainter::Card(), "card.png");
    save(UiPainter::ButtonRound(), "button_round.png");
    save(UiPainter::ButtonWide(), "button_wide.png");
    save(ui.ButtonBeat(), "button_beat.png");
    save(UiPainter::Coin(), "coin.png");
    save(UiPainter::Padlock(), "padlock.png");
    save(UiPainter::Glow(), "glow.png");
    save(UiPainter::Spotlight(), "spotlight.png");

    // Where each skin may be stretched: the inset pixels on every side stay as drawn.
    const nlohmann::ordered_json skins = {
        {"panel", {{"file", "panel.png"}, {"inset", UiPainter::panelInset}, {"radius", 24}}},
        {"card", {{"file", "card.png"}, {"inset", UiPainter::cardInset}, {"radius", 16}}},
        {"button_wide", {{"file", "button_wide.png"}, {"inset", UiPainter::wideInset}, {"radius", 28}}},
    };
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // entry is added.
    std::ofstream(outDir / "pict" / "skins.json") << skins.dump(2) << "\n";
    Add({"pict/skins.json", "skin"});
}

void ContentGenerator::WritePortraits() {
    for (const auto& d : catalog.dancers) {
        const Canvas c = PortraitPainter::Paint(d.look);
        // The id becomes part of the file name, so ids must be unique and valid there; a repeated
        // id would overwrite the earlier portrait.
        const std::string path = "pict/portrait_" + d.id + ".png";
        c.SavePng(outDir / path);
        Add({path, "picture", c.Width(), c.Height()});
    }
}

void ContentGenerator::WriteManifest() const {
    // ordered_json keeps keys in the order they are inserted, where plain json would sort them.
    nlohmann::ordered_json files = nlohmann::ordered_json::array();
    for (const ManifestEntry& e : entries) {
        nlohmann::ordered_json f = {{"path", e.path}, {"kind", e.kind}};
        // Zero marks a value that does not apply: music gets only frames, pictures only width and
        // height, texts neither.
        if (e.width > 0) {
            f["width"] = e.width;
            f["height"] = e.height;
        }
        if (e.frames > 0) f["frames"] = e.frames;
        files.push_back(f);
    }
    const nlohmann::ordered_json doc = {{"generator", "assetgen"}, {"files", files}};
    std::ofstream out(outDir / "manifest.json", std::ios::trunc);
    out << doc.dump(2) << "\n";
    // A stream that failed to open stays failed through the write, so this one test covers opening
    // as well.
    if (!out) throw std::runtime_error("cannot write " + (outDir / "manifest.json").string());
}

}  // namespace bs
