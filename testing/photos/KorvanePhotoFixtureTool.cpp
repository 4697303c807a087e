// A photo through the imaging wrapper, for the tests: a picture of smooth gradients written in the
// encoding its name's extension says (heic, avif, png, jpg).
//
//   KorvanePhotoFixtureTool <path> <width> <height>
//
// Exit status: 0 written, 1 usage, 2 failure.

#include "Imaging/ImageSource.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

// The HEVC encoder behind HEIC keeps two small blocks of its own until exit; the leak checker
// of sanitized builds would fail the tool for them.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libx265.so\n";
}

int main(int argc, char** argv) {
    using korvane::ImageSource;
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <path> <width> <height>\n", argv[0]);
        return 1;
    }
    const std::string path = argv[1];
    const std::string extension = path.substr(path.rfind('.') + 1);
    ImageSource::Encoding encoding;
    if (extension == "heic") {
        encoding = ImageSource::Encoding::heic;
    } else if (extension == "avif") {
        encoding = ImageSource::Encoding::avif;
    } else if (extension == "png") {
        encoding = ImageSource::Encoding::png;
    } else if (extension == "jpg") {
        encoding = ImageSource::Encoding::jpeg;
    } else {
        std::fprintf(stderr, "no encoding for %s\n", path.c_str());
        return 1;
    }
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);
    if (width < 1 || height < 1) {
        std::fprintf(stderr, "the size must be positive\n");
        return 1;
    }
    korvane::Bitmap bitmap{width, height, korvane::Bitmap::Layout::rgba, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bitmap.pixels.insert(bitmap.pixels.end(), {static_cast<std::uint8_t>(x * 255 / width),
                                                       static_cast<std::uint8_t>(y * 255 / height), 90, 255});
        }
    }
    const auto bytes = ImageSource::encoded(bitmap, encoding);
    if (!bytes) {
        std::fprintf(stderr, "the imaging wrapper made no %s\n", extension.c_str());
        return 2;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
    if (!out.flush()) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 2;
    }
    return 0;
}
