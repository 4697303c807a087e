#include "Imaging/ImageMetadata.h"

#include "Imaging/ImageSource.h"
#include "Imaging/internal/Exiv2.h"
#include "Imaging/internal/JPEGCaptureTexts.h"
#include "Imaging/internal/Vips.h"

#include <algorithm>
#include <cstring>
#include <exiv2/exiv2.hpp>
#include <fcntl.h>
#include <memory>
#include <span>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vips/vips.h>

namespace korvane {

namespace {

bool isHEIF(const std::string& path) {
    const auto type = ImageSource::typeIdentifier(path);
    return type == "public.heic" || type == "public.heif" || type == "public.avif";
}

// exiv2 0.27 finds the EXIF item of a HEIF file only in some of the layouts writers use; the one
// libheif writes (and with it every libvips or libheif based exporter) it reads as no metadata at
// all. libvips reads that item through libheif, so its copy of the block is decoded instead.
Exiv2::ExifData exifThroughLibheif(const std::string& path) {
    Exiv2::ExifData exif;
    vips::startWithCodecs();
    vips::Image header = vips::made([&](VipsImage** out) {
        *out = vips_image_new_from_file(path.c_str(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
        return *out ? 0 : -1;
    });
    const void* data = nullptr;
    std::size_t length = 0;
    if (!header || vips_image_get_typeof(header.get(), VIPS_META_EXIF_NAME) == 0 ||
        vips_image_get_blob(header.get(), VIPS_META_EXIF_NAME, &data, &length) != 0) {
        return exif;
    }
    auto bytes = static_cast<const Exiv2::byte*>(data);
    // The block as it is stored in a file starts with the APP1 marker's "Exif" and two zeros.
    if (length >= 6 && std::memcmp(bytes, "Exif\0\0", 6) == 0) {
        bytes += 6;
        length -= 6;
    }
    Exiv2::ExifParser::decode(exif, bytes, static_cast<std::uint32_t>(length));
    return exif;
}

// A JPEG keeps its metadata in the segments before its picture data, at the start of the file.
// Most starts are read whole by the first read (an EXIF segment is at most 64 KB), into a buffer
// each thread keeps for the next file; a start that reaches further is read again once, up to
// the larger size, into a buffer of its own. The kept buffer is the small one: a reader thread
// holds it, filled with a photo's start, for as long as the program runs.
constexpr std::size_t jpegFirstReadSize = 96 * 1024;
constexpr std::size_t jpegHeadSize = 256 * 1024;

// Memory mapped on its own, of which only the pages a read reached are resident: a buffer from
// the heap may lie on pages that are resident already, all of it, for as long as it is kept.
class MappedBuffer {
public:
    explicit MappedBuffer(std::size_t size)
        : size_(size)
        , data_(::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {}
    MappedBuffer(const MappedBuffer&) = delete;
    MappedBuffer& operator=(const MappedBuffer&) = delete;
    ~MappedBuffer() {
        if (data_ != MAP_FAILED) {
            ::munmap(data_, size_);
        }
    }
    // Empty when it could not be mapped.
    std::span<std::uint8_t> bytes() const {
        if (data_ == MAP_FAILED) {
            return {};
        }
        return {static_cast<std::uint8_t*>(data_), size_};
    }

private:
    std::size_t size_;
    void* data_;
};

// The start of a JPEG file, read into `buffer`: its bytes, and whether they are the whole file.
// Nothing for any other file, or one that cannot be read here (exiv2 then reads the file itself).
struct Head {
    std::span<const std::uint8_t> bytes;
    bool whole = false;
};
std::optional<Head> jpegHead(const std::string& path, std::span<std::uint8_t> buffer) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::size_t filled = 0;
    bool whole = false;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        const std::size_t wanted = std::min<std::size_t>(buffer.size(), std::size_t(status.st_size));
        while (filled < wanted) {
            const ssize_t n = ::pread(fd, buffer.data() + filled, wanted - filled, off_t(filled));
            if (n <= 0) {
                break;
            }
            filled += std::size_t(n);
        }
        whole = off_t(filled) == status.st_size;
    }
    ::close(fd);
    if (filled < 3 || buffer[0] != 0xFF || buffer[1] != 0xD8 || buffer[2] != 0xFF) {
        return std::nullopt;
    }
    return Head{{buffer.data(), filled}, whole};
}

// The texts read from a start, straight away or by exiv2 from the same bytes; nothing decided
// when neither could read a start that is not the whole file.
std::optional<std::optional<ExifCaptureTexts>> textsOfHead(const Head& head) {
    if (auto texts = jpeg::captureTexts(head.bytes)) {
        return std::make_optional(std::move(texts));
    }
    if (auto texts = exiv2::captureTexts(head.bytes); texts || head.whole) {
        return std::make_optional(std::move(texts));
    }
    return std::nullopt;
}

} // namespace

std::optional<ExifCaptureTexts> ImageMetadata::captureTexts(const std::string& path) {
    // A JPEG keeps its metadata at its start. Most are read from there straight away; exiv2 reads
    // the rest from the same bytes, without the stream library's file handles, which every
    // thread of the process takes one lock to open and close. A start that ends inside a segment
    // fails to read that way and is read again, longer; one longer still is read by exiv2 itself.
    thread_local const MappedBuffer first(jpegFirstReadSize);
    if (auto head = jpegHead(path, first.bytes())) {
        if (auto texts = textsOfHead(*head)) {
            return *texts;
        }
        if (head->bytes.size() == jpegFirstReadSize) {
            const std::unique_ptr<std::uint8_t[]> longer(new std::uint8_t[jpegHeadSize]);
            if (auto longerHead = jpegHead(path, {longer.get(), jpegHeadSize})) {
                if (auto texts = textsOfHead(*longerHead)) {
                    return *texts;
                }
            }
        }
    }
    exiv2::start();
    try {
        auto image = Exiv2::ImageFactory::open(path);
        if (!image.get()) {
            return std::nullopt;
        }
        image->readMetadata();
        if (image->exifData().empty() && isHEIF(path)) {
            return exiv2::captureTexts(exifThroughLibheif(path));
        }
        return exiv2::captureTexts(image->exifData());
    } catch (const std::exception&) {
        // Not an image the library knows, or one whose metadata is broken: unreadable.
        return std::nullopt;
    }
}

} // namespace korvane
