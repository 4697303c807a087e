/*
 * Checks how a local video is made ready for upload: measured, given a poster frame, and its sound
 * exported in chunks to a temporary folder. The fixture supplies fake tools steered by flags, so a
 * test sets the flags, prepares a file, and looks at the result, the phases reported and what is
 * left on disk. A type, stat or probe failure ends the preparation, while a missing poster or
 * sound is just left out. The result owns its sound folder until cleanup runs, so tests that look
 * for leftovers call cleanup first.
 */
#include "Concurrency/CancellationError.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneHome/files/POSIX.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneTransfer/video/DesktopVideoPreparation.h"
#include "KorvaneUploadText/UploadNoteText.h"
#include "testing/EnvironmentVariables.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <regex>

using namespace korvane;
using namespace std::chrono_literals;
using Phase = DesktopVideoPreparationPhase;
namespace fixtures = korvane::testing;

namespace {

// A type of its own lets a test see that the probe's error arrives unchanged, not wrapped in an
// UploadFailure.
struct ProbeBroke : Error {
    ProbeBroke()
        : Error("the probe broke") {}
};

// Tools that do what each test asks and remember what was asked of them.
struct VideoPreparationTest : ::testing::Test {
    TestLoop loop;
    ManualClock clock{loop.settler()};
    fixtures::TemporaryDirectory folder;
    // Temporary folders of the preparation go here, where the test can see them.
    fixtures::TemporaryDirectory temporary;
    // Declared after the folder because its initialiser reads that folder's path.
    fixtures::EnvironmentVariables environment{{"TMPDIR", temporary.path()}};

    VideoMetadata probeAnswer{12.5,
                              1920,
                              1080,
                              "mov",
                              "hvc1",
                              true,
                              std::string("mp4a"),
                              std::string("eng"),
                              8000000,
                              29.97,
                              std::chrono::sys_days{std::chrono::May / 6 / 2024} + 7h + 8min + 9s};
    bool probeFails = false;
    bool probeHangs = false;
    bool probeCancelled = false;
    int probes = 0;
    bool posterFails = false;
    std::optional<std::string> hash = std::string("LEHV6nWB2yk8pyo0adR*.7kCMdnj");
    bool hashHangs = false;
    bool hashCancelled = false;
    // The modes differ after the chunk files are written: fails throws, hangs waits on the clock,
    // and none returns an empty list with the files still on disk.
    enum class Export { writes, fails, hangs, none } exporting = Export::writes;
    int exports = 0;
    std::string exportFolder;
    std::vector<Phase> phases;

    // The default content is 10 bytes long, which is the size the announcement test expects.
    std::string video(const std::string& name, const std::string& bytes = "0123456789") {
        std::string path = folder / name;
        fixtures::writeText(path, bytes);
        return path;
    }

    // The lambdas read the fixture's flags when they are called, so a flag set before the
    // preparation starts takes effect without building new tools.
    DesktopVideoTools tools() {
        DesktopVideoTools t;
        t.probe = [this](std::string) -> Async<VideoMetadata> {
            ++probes;
            if (probeHangs) {
                // Cancellation is noted and thrown on, so a test can tell that the hanging probe
                // was stopped and the caller still sees it end as cancelled.
                try {
                    co_await clock.sleep(1h);
                } catch (const CancellationError&) {
                    probeCancelled = true;
                    throw;
                }
            }
            if (probeFails) {
                throw ProbeBroke();
            }
            co_return probeAnswer;
        };
        t.posterFrame = [this](std::string) -> Async<std::string> {
            if (posterFails) {
                throw Error("no frame decodes");
            }
            co_return std::string("\xFF\xD8 poster");
        };
        t.posterBlurhash = [this](std::string) -> Async<std::optional<std::string>> {
            if (hashHangs) {
                try {
                    co_await clock.sleep(1h);
                } catch (const CancellationError&) {
                    hashCancelled = true;
                    throw;
                }
            }
            co_return hash;
        };
        t.extractAudio = [this](std::string, std::string into) -> Async<std::vector<DesktopVideoAudioFile>> {
            ++exports;
            exportFolder = into;
            std::vector<DesktopVideoAudioFile> files;
            // Files are written before any failure or wait, so the folder is not empty when the
            // preparation has to remove it.
            for (int i = 0; i < 2; ++i) {
                std::string path = into + "/chunk_000" + std::to_string(i) + ".m4a";
                fixtures::writeText(path, "sound " + std::to_string(i));
                // Chunk 0 covers 0 to 900 seconds and chunk 1 covers 900 to 912.5, a short last
                // piece.
                files.push_back({i, path, i * 900.0, i == 0 ? 900.0 : 912.5});
            }
            if (exporting == Export::fails) {
                throw Error("the export failed");
            }
            if (exporting == Export::hangs) {
                co_await clock.sleep(1h);
            }
            if (exporting == Export::none) {
                files.clear();
            }
            co_return files;
        };
        t.audioMimeType = "audio/mp4";
        return t;
    }

    // Returns the running task so that a test can cancel it midway; prepare below waits for the
    // end instead.
    Task<DesktopPreparedVideo> start(const std::string& path) {
        return spawn(loop, [this, path, tools = tools()]() -> Async<DesktopPreparedVideo> {
            co_return co_await DesktopVideoPreparation::prepareVideo(
                path, tools, [this](Phase p) { phases.push_back(p); }, uploadWording());
        });
    }
    DesktopPreparedVideo prepare(const std::string& path) { return loop.run(start(path)); }
    // Catches just UploadFailure, so an error of another type still fails the test. The fixed text
    // for a success makes an unexpected one show up in the comparison.
    std::string failure(const std::string& path) {
        try {
            prepare(path);
        } catch (const UploadFailure& error) {
            return error.message();
        }
        return "(prepared)";
    }
    void cleanUp(DesktopPreparedVideo& prepared) {
        loop.run([&]() -> Async<void> { co_await prepared.cleanup(); });
    }
    // Lists what lies directly in the temporary folder; an empty list means that no preparation
    // left its folder behind.
    std::vector<std::string> temporaryEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(temporary.path())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }
};

} // namespace

TEST_F(VideoPreparationTest, PreparesTheAnnouncementPosterAndSound) {
    std::string path = video("clip.MOV");
    DesktopPreparedVideo prepared = prepare(path);

    // The order matters as well as the set: a phase is reported as its step begins.
    EXPECT_EQ(phases, (std::vector<Phase>{Phase::probing, Phase::thumbnail, Phase::audio}));
    // The file's own name, type and size beside the probe's answer, whole and as it was.
    DesktopVideoInit expected{"clip.MOV", "video/quicktime", 10, probeAnswer};
    EXPECT_EQ(prepared.initInput, expected);
    ASSERT_TRUE(prepared.thumbnail);
    EXPECT_EQ(prepared.thumbnail->body, "\xFF\xD8 poster");
    EXPECT_EQ(prepared.thumbnail->mimeType, "image/jpeg");
    EXPECT_EQ(prepared.thumbnail->blurhash, "LEHV6nWB2yk8pyo0adR*.7kCMdnj");
    ASSERT_TRUE(prepared.audio);
    EXPECT_EQ(prepared.audio->mimeType, "audio/mp4");
    ASSERT_EQ(prepared.audio->chunks.size(), 2u);
    // The second chunk is the one checked, because its index, body and start all differ from those
    // of a first chunk.
    EXPECT_EQ(prepared.audio->chunks[1].index, 1);
    EXPECT_EQ(prepared.audio->chunks[1].body, "sound 1");
    EXPECT_EQ(prepared.audio->chunks[1].startSeconds, 900);
    EXPECT_EQ(prepared.audio->chunks[1].endSeconds, 912.5);

    // The chunks stay on disk, in a folder of the preparation's own, until the cleanup.
    EXPECT_TRUE(
        std::regex_match(exportFolder, std::regex(temporary.path() + "/korvane-video-audio-[A-Za-z0-9]{6}")))
        << exportFolder;
    // Only the owner may enter the folder that holds the exported sound.
    EXPECT_EQ(fixtures::permissions(exportFolder), 0700u);
    EXPECT_TRUE(std::filesystem::exists(exportFolder + "/chunk_0000.m4a"));
    // The folder exists up to this call and is gone after it, so chunk files must not be read once
    // cleanup has run.
    cleanUp(prepared);
    EXPECT_FALSE(std::filesystem::exists(exportFolder));
    EXPECT_TRUE(temporaryEntries().empty());
}

TEST_F(VideoPreparationTest, TakesOnlyTheServicesVideoTypes) {
    struct Case {
        std::string name;
        std::optional<std::string> mimeType;
        std::string refusal;
    } cases[] = {
        {"clip.MOV", "video/quicktime", ""},
        {"clip.mp4", "video/mp4", ""},
        {"clip.Mkv", "video/x-matroska", ""},
        {"clip.3gp", "video/3gpp", ""},
        {"clip.ts", "video/mp2t", ""},
        {"clip.mpg", "video/mpeg", ""},
        {"clip.mp4.part", std::nullopt, ".part"},
        {"clip", std::nullopt, "<path>"},
        {".mov", std::nullopt, "<path>"},
        {"clip.", std::nullopt, "."},
    };
    // The last extension decides and its case does not: "clip.Mkv" is taken, "clip.mp4.part" is
    // refused for ".part". A name without an extension, or with nothing but a leading dot as in
    // ".mov", is refused with the full path in the message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = video(c.name);
        // The phases gather across the whole fixture, so they are emptied for each case to show
        // that a refused one reported none.
        phases.clear();
        if (c.mimeType) {
            EXPECT_EQ(prepare(path).initInput.mimeType, *c.mimeType);
        } else {
            // The earlier cases have already probed, so the count is compared with its value just
            // before the refusal; the type is checked before any tool runs.
            int before = probes;
            EXPECT_EQ(failure(path), "Unsupported video type: " + (c.refusal == "<path>" ? path : c.refusal));
            EXPECT_TRUE(phases.empty());
            EXPECT_EQ(probes, before);
        }
    }
}

TEST_F(VideoPreparationTest, NamesTheFileByTheLastPieceOfAnyPath) {
    // A file whose name came from another system, backslashes and all.
    DesktopPreparedVideo prepared = prepare(video("C:\\videos\\clip.mp4"));
    EXPECT_EQ(prepared.initInput.filename, "clip.mp4");
    EXPECT_EQ(prepared.initInput.mimeType, "video/mp4");
    cleanUp(prepared);
}

TEST_F(VideoPreparationTest, AFileThatCannotBeReadFailsInPOSIXWords) {
    std::string path = folder / "gone.mp4";
    // With the probe hanging, the stat error can come out only if both run side by side; one after
    // the other, the test would wait for the clock.
    probeHangs = true;
    EXPECT_EQ(failure(path), "ENOENT: no such file or directory, stat '" + path + "'");
    // The measuring that was still going on was stopped and waited for.
    EXPECT_TRUE(probeCancelled);
    EXPECT_EQ(phases, std::vector<Phase>{Phase::probing});

    // A symbolic link loop: named by its constant, with the text for it.
    std::filesystem::create_symlink(folder / "b.mp4", folder / "a.mp4");
    // The two links point at each other, so following either one does not end at a file.
    std::filesystem::create_symlink(folder / "a.mp4", folder / "b.mp4");
    probeHangs = false;
    EXPECT_EQ(failure(folder / "a.mp4"),
              "ELOOP: too many symbolic links encountered, stat '" + folder / "a.mp4" + "'");
}

TEST_F(VideoPreparationTest, AProbeFailureIsPassedOn) {
    probeFails = true;
    EXPECT_THROW(prepare(video("clip.mp4")), ProbeBroke);
    // The sound export must not start before the probe has succeeded.
    EXPECT_EQ(exports, 0);
}

TEST_F(VideoPreparationTest, AVideoWithoutSoundHasNoAudioAndNothingToRemove) {
    // The probe's answer decides: without sound, the audio phase is not reported and the exporter
    // is not called.
    probeAnswer.hasAudio = false;
    DesktopPreparedVideo prepared = prepare(video("clip.mp4"));
    EXPECT_EQ(phases, (std::vector<Phase>{Phase::probing, Phase::thumbnail}));
    EXPECT_FALSE(prepared.audio);
    EXPECT_EQ(exports, 0);
    // Cleanup has to work without a sound folder too, so callers need not ask first whether there
    // was audio.
    cleanUp(prepared);
    EXPECT_TRUE(temporaryEntries().empty());
}

TEST_F(VideoPreparationTest, APosterThatCannotBeMadeIsLeftOut) {
    posterFails = true;
    // The hash would hang for an hour, so the preparation ends only because the failed poster
    // cancels it.
    hashHangs = true;
    DesktopPreparedVideo prepared = prepare(video("clip.mp4"));
    EXPECT_FALSE(prepared.thumbnail);
    EXPECT_TRUE(hashCancelled);
    EXPECT_TRUE(prepared.audio);
    cleanUp(prepared);

    // The other way round, a missing hash does not cost the poster, which goes out without one.
    posterFails = hashHangs = false;
    for (std::optional<std::string> none : {std::optional<std::string>(""), std::optional<std::string>()}) {
        hash = none;
        DesktopPreparedVideo plain = prepare(video("clip.mp4"));
        ASSERT_TRUE(plain.thumbnail);
        EXPECT_FALSE(plain.thumbnail->blurhash);
        cleanUp(plain);
    }
}

TEST_F(VideoPreparationTest, SoundThatCannotBeExportedIsLeftOutWithItsFolder) {
    for (Export how : {Export::fails, Export::none}) {
        exporting = how;
        DesktopPreparedVideo prepared = prepare(video("clip.mp4"));
        if (how == Export::fails) {
            EXPECT_FALSE(prepared.audio);
            // A failed export leaves no folder even before cleanup, since the result has no audio
            // to own it.
            EXPECT_TRUE(temporaryEntries().empty());
        } else {
            // No chunks is still an answer: audio without chunks, removed by the cleanup.
            ASSERT_TRUE(prepared.audio);
            EXPECT_TRUE(prepared.audio->chunks.empty());
            cleanUp(prepared);
            EXPECT_TRUE(temporaryEntries().empty());
        }
    }
    // No temporary folder to be had: the video goes without sound.
    environment.set("TMPDIR", folder / "missing");
    exporting = Export::writes;
    phases.clear();
    DesktopPreparedVideo prepared = prepare(video("clip.mp4"));
    EXPECT_FALSE(prepared.audio);
    // Both exports belong to the loop above: the third preparation gives up on the sound before
    // calling the exporter, though it has already reported the audio phase.
    EXPECT_EQ(exports, 2);
    EXPECT_EQ(phases.back(), Phase::audio);
}

TEST_F(VideoPreparationTest, CancellingDuringTheExportRemovesTheFolder) {
    exporting = Export::hangs;
    auto task = start(video("clip.mp4"));
    // One sleeper means the export has written its files and is waiting, so the cancel lands while
    // the folder exists.
    ASSERT_TRUE(loop.runUntil([&] { return clock.sleeperCount() == 1; }));
    EXPECT_EQ(temporaryEntries().size(), 1u);
    task.cancel();
    EXPECT_THROW(loop.run(task), CancellationError);
    // The caller gets no result to clean up here, so the preparation itself has to remove the
    // folder before the cancellation leaves it.
    EXPECT_TRUE(temporaryEntries().empty());
}

// The temporary folder is the system's own with the name inside it, whether or not its path ends
// in "/"; never a sibling of it.
TEST_F(VideoPreparationTest, MakesItsFolderInsideTheTemporaryFolder) {
    for (std::string variable : {temporary.path(), temporary.path() + "/"}) {
        SCOPED_TRACE(variable);
        environment.set("TMPDIR", variable);
        // The first result is kept until the second is made, so the two folders exist at once and
        // must differ in name.
        DesktopPreparedVideo prepared = prepare(video("clip.mp4"));
        EXPECT_EQ(std::filesystem::path(exportFolder).parent_path(), std::filesystem::path(temporary.path()));
        std::string first = exportFolder;
        DesktopPreparedVideo second = prepare(video("clip.mp4"));
        EXPECT_NE(exportFolder, first);
        cleanUp(prepared);
        cleanUp(second);
    }
    // The last round left the variable with a trailing "/", yet the path comes back without it.
    EXPECT_EQ(POSIX::temporaryDirectory(), temporary.path());
}
