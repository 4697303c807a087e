#pragma once

// The local catalog as the program starts it, over a fresh catalog in `data`, for the benches
// that scan a folder: the real metadata and capture-time readers, the real preview renderer and
// as many readers at once as this machine's processors and memory allow; no account.
#include "KorvaneApp/Catalog/LocalCatalogService.h"
#include "KorvaneApp/Catalog/LocalPhotoMetadata.h"
#include "KorvaneApp/Catalog/LocalPreviews.h"

#include <memory>
#include <optional>
#include <string>

namespace korvane::bench {

inline LocalCatalogService::Dependencies localCatalogDependencies(const std::string& data) {
    LocalCatalogService::Dependencies d;
    d.databasePath = data + "/local-catalog.sqlite";
    d.previewDirectory = data + "/local-previews";
    d.metadataConcurrency =
        metadataConcurrency(std::nullopt, activeProcessorCount(), freeMemoryBytes(), physicalMemoryBytes());
    d.readMetadata = readPhotoMetadata;
    d.readCaptureTime = readPhotoCaptureTime;
    d.renderPreview = renderLocalPreview;
    d.account = [] { return std::optional<std::string>(); };
    d.processors = activeProcessorCount();
    return d;
}

} // namespace korvane::bench
