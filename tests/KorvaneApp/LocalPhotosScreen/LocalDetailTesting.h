#pragma once

#include "Concurrency/GuiThread.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneApp/Catalog/LocalCatalogService.h"
#include "KorvaneApp/Catalog/LocalPhotoMetadata.h"
#include "KorvaneApp/Catalog/LocalPreviews.h"
#include "KorvaneApp/Catalog/LocalRenderGate.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotoDetailNavigation.h"
#include "testing/MediaFixtures.h"
#include "testing/TemporaryDirectory.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace korvane::testing {

// A real catalog file over a folder of JPEGs made for the test, with the real metadata reader and
// preview renderer, on the test's GUI thread and manual clock. The service's duplicate check
// answers from `inService` (client keys are not needed: the photos named there by file name are
// reported as stored), and queued paths are recorded.
struct LocalCatalogFixture : ::testing::Test {
    TestLoop loop;
    ScopedMainExecutor main{loop};
    ManualClock clock{loop.settler()};
    TemporaryDirectory folder;
    std::string photos = folder / "photos";
    std::vector<std::vector<std::string>> enqueued;
    std::shared_ptr<LocalCatalogService> service;
    std::string folderId;
    // The duplicate checks asked of the service.
    int duplicateChecks = 0;
    LocalRenderGate previewRenders;

    void makeService() {
        std::filesystem::create_directories(photos);
        LocalCatalogService::Dependencies d;
        d.databasePath = folder / "local-catalog.sqlite";
        d.previewDirectory = folder / "local-previews";
        d.metadataConcurrency = 2;
        d.readMetadata = readPhotoMetadata;
        d.renderPreview = [this](const std::string& path, bool isRaw, int maxPixelSize) {
            return previewRenders.render(path, isRaw, maxPixelSize);
        };
        d.account = [] { return std::optional<std::string>("user-1"); };
        d.existingUploads =
            [this](std::vector<UploadIdentityQuery>) -> Async<std::map<std::string, std::int64_t>> {
            ++duplicateChecks;
            co_return std::map<std::string, std::int64_t>{};
        };
        d.enqueue = [this](std::vector<std::string> paths,
                           std::optional<std::vector<std::string>>) -> Async<void> {
            enqueued.push_back(std::move(paths));
            co_return;
        };
        d.uploadItems = [] { return std::vector<UploadItem>{}; };
        d.localPath = [](std::string) -> Async<std::optional<std::string>> { co_return std::nullopt; };
        d.presentPreview = presentLocalPreview;
        d.closePreview = closeLocalPreview;
        d.previewTemporaryDirectory = folder / "viewer";
        d.clock = &clock;
        d.processors = 2;
        service = LocalCatalogService::make(std::move(d));
    }
    // Halves JPEGs named IMG_1000.jpg … in the folder, scanned into the catalog.
    void addFolder(int count, const std::vector<std::string>& broken = {}) {
        for (int i = 0; i < count; ++i) {
            makeHalvesJPEG(photos, "IMG_" + std::to_string(1000 + i) + ".jpg", 96, 64);
        }
        for (const auto& name : broken) {
            std::ofstream out(photos + "/" + name, std::ios::binary);
            out << "not a picture";
        }
        loop.run(service->addFolder(photos));
        loop.runUntilIdle();
        folderId = service->selectedFolderId().value_or("");
    }
    std::vector<LocalImageSummary> images() { return loop.run(service->page(folderId, 0, 10000)).images; }
    LocalImageSummary image(const std::string& filename) {
        for (auto& image : images()) {
            if (image.filename == filename) {
                return image;
            }
        }
        ADD_FAILURE() << "no photo " << filename;
        return {};
    }

    void SetUp() override { makeService(); }
    void TearDown() override {
        loop.run(service->dispose());
        loop.runUntilIdle();
    }
};

} // namespace korvane::testing
