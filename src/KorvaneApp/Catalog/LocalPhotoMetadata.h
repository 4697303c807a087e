#pragma once

#include "Imaging/ImageSource.h"
#include "KorvaneApp/Catalog/LocalCatalogRecords.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// The metadata of one photo file: its typed fields and every property as flat JSON. Blocks.
// Throws LocalCatalogError "The photo's metadata could not be read" for a file that is no image.
LocalPhotoMetadata readPhotoMetadata(const std::string& path, const std::string& extension);

// The capture time alone, as `readPhotoMetadata` gives it, from the file's first bytes where it
// can; none when the file gives none or cannot be read. Blocks.
std::optional<std::string> readPhotoCaptureTime(const std::string& path);

// The same from properties already read, the file's type identifier and its extension.
LocalPhotoMetadata photoMetadata(const ImageProperty& properties,
                                 const std::optional<std::string>& typeIdentifier,
                                 const std::string& extension);

// How many files the scan reads at once: the override when configured (at least 1), else the
// processor count raised towards twice it while free memory allows 64 MiB a reader, never beyond
// the memory budget or 64.
int metadataConcurrency(std::optional<std::int64_t> override, double cores, double freeMemory,
                        double physicalMemory);
// Memory free right now, in bytes; 0 when it cannot be read.
double freeMemoryBytes();
double physicalMemoryBytes();
int activeProcessorCount();

} // namespace korvane
