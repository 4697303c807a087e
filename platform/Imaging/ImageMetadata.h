#pragma once

#include <optional>
#include <string>

namespace korvane {

// The EXIF texts a photo's capture time is made of, each absent when the file lacks it or holds
// something other than text there.
struct ExifCaptureTexts {
    std::optional<std::string> dateTimeOriginal;
    std::optional<std::string> subsecTimeOriginal;
    std::optional<std::string> offsetTimeOriginal;
    std::optional<std::string> offsetTime;

    bool operator==(const ExifCaptureTexts&) const = default;
};

// Metadata of image files, read without decoding a single pixel. Every operation blocks;
// callers on an executor hand it to the WorkerPool. Any thread may call them at once.
struct ImageMetadata {
    // The capture texts of the file's first image. None when the file cannot be opened as an
    // image or its metadata cannot be read; an image without EXIF gives texts that are all
    // absent.
    static std::optional<ExifCaptureTexts> captureTexts(const std::string& path);
};

} // namespace korvane
