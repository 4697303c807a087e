#include "Imaging/internal/Vips.h"

#include "Imaging/ImageSource.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vips/vips.h>

// Needs the types of vips.h before it.
#include <vips/vector.h>

namespace korvane::vips {

namespace {

// Starting libvips writes its guess of where it is installed (VIPSHOME) into the environment when
// the variable is not set. The first picture is often made on a pool thread while the main thread
// reads the environment (Qt does whenever it makes a window), and a write racing a read can crash
// the reader. The guess is made here instead, as the program loads, before any thread runs; the
// start then finds the variable set and writes nothing.
//
// The start also loads every module in libvips' module folder, and with the PDF, whole-slide and
// JPEG XL ones some 2.7 MB of libraries (poppler, NSS, OpenSlide, libjxl) that read nothing we
// accept. It finds that folder under the library folder it works out from its home once and keeps
// for the life of the process; a home spelled with a trailing slash is not the prefix libvips was
// built with, so the folder worked out from it is home/lib, which holds no modules. That one is
// worked out here, and the home set back as it was for everyone else (its messages' translations,
// the programs we start); startWithCodecs() loads the two modules our formats need itself.
[[maybe_unused]] const bool homeGuessed = [] {
    const std::string home = vips_guess_prefix("korvane", "VIPSHOME");
    if (!home.ends_with('/')) {
        ::setenv("VIPSHOME", (home + '/').c_str(), 1);
        vips_guess_libdir("korvane", "VIPSHOME");
        ::setenv("VIPSHOME", home.c_str(), 1);
    }
    return true;
}();

// A picture opened to be read in any order, or by a decoder that cannot stream, is decoded whole
// before its first pixel is used, and libvips puts one larger than its threshold (100 MB) into a
// file of the system's temporary folder that is unlinked only when the picture is let go: a run
// that is killed leaves it there, gigabytes each, and libvips' one setting of where is TMPDIR,
// which every other library and every program we start reads as well. Every such picture here is
// read out into memory at once anyway (the file only doubled it), and pictures from outside are
// held to their limits before they are decoded, so libvips keeps them in memory instead: the
// threshold is set beyond any picture, read by libvips once, here, before any thread runs, and
// the environment set back. One set in the environment still wins for someone tuning a run.
[[maybe_unused]] const bool decodedInMemory = [] {
    if (std::getenv("VIPS_DISC_THRESHOLD")) {
        return false;
    }
    ::setenv("VIPS_DISC_THRESHOLD", "1000000g", 1);
    vips_get_disc_threshold();
    ::unsetenv("VIPS_DISC_THRESHOLD");
    return true;
}();

// HEIF (HEIC and AVIF, read and written) and ImageMagick (BMP).
void loadModules() {
    for (const char* name : {"vips-heif", "vips-magick"}) {
        const std::string path = std::string(KORVANE_VIPS_LIBDIR) + "/vips-modules-" +
                                 std::to_string(VIPS_MAJOR_VERSION) + "." +
                                 std::to_string(VIPS_MINOR_VERSION) + "/" + name + "." G_MODULE_SUFFIX;
        // A module registers types of its own: it can never be unloaded. One that is missing
        // leaves its formats unreadable, as libvips itself would.
        if (GModule* module = g_module_open(path.c_str(), G_MODULE_BIND_LAZY)) {
            g_module_make_resident(module);
        }
    }
}

} // namespace

void start() {
    static std::once_flag once;
    std::call_once(once, [] {
        vips_init("korvane");
        // The operation cache keys pictures made from memory by their address: a later call with
        // other bytes at a reused address could be answered from the cache. We never repeat an
        // operation on purpose, so nothing is lost by keeping no cache.
        vips_cache_set_max(0);
        // Every caller already runs its picture on a pool thread next to others doing the same
        // (a grid renders several previews at once): a worker per processor for each picture on
        // top of that only adds threads, locks and memory arenas, and measured slower. The
        // environment's VIPS_CONCURRENCY still wins for someone tuning a run.
        if (!std::getenv("VIPS_CONCURRENCY")) {
            vips_concurrency_set(1);
        }
        // Resampling by a fraction compiles a vector program for each new operation, and the
        // vector compiler's code memory is not safe to allocate from several threads: with
        // thumbnails made on several pool threads at once it corrupted the heap now and then
        // (a crash in the middle of a large batch). The plain code paths are safe and, for
        // thumbnails that shrink on load, about as fast.
        vips_vector_set_enabled(FALSE);
    });
}

void startWithCodecs() {
    start();
    // Loaded with the first picture that needs them, not with the library: the HEIF codecs bring
    // libheif and its encoders and decoders (x265, libde265, libaom), and ImageMagick its own
    // libraries, some 2 MB of them resident as they load, where a session of JPEGs alone needs
    // none. A module registers its types as it loads, which the type system takes from any
    // thread while other pictures are read.
    static std::once_flag once;
    std::call_once(once, loadModules);
}

void startFor(const std::optional<std::string>& typeIdentifier) {
    if (typeIdentifier == "public.jpeg" || typeIdentifier == "public.png") {
        start();
    } else {
        startWithCodecs();
    }
}

void ImageUnref::operator()(VipsImage* image) const noexcept {
    if (image) {
        g_object_unref(image);
    }
}

void SourceUnref::operator()(VipsSource* source) const noexcept {
    if (source) {
        g_object_unref(source);
    }
}

namespace {

// What a source over part of a file reads through; freed with the source.
struct FilePart {
    int descriptor = -1;
    gint64 length = 0;
    gint64 position = 0;

    ~FilePart() {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
    }
};

gint64 readPart(VipsSourceCustom*, void* buffer, gint64 wanted, gpointer data) {
    auto* part = static_cast<FilePart*>(data);
    const gint64 count = std::min(wanted, part->length - part->position);
    if (count <= 0) {
        return 0;
    }
    for (;;) {
        const ssize_t read =
            ::pread(part->descriptor, buffer, static_cast<std::size_t>(count), part->position);
        if (read >= 0) {
            part->position += read;
            return read;
        }
        if (errno != EINTR) {
            return -1;
        }
    }
}

gint64 seekPart(VipsSourceCustom*, gint64 offset, int whence, gpointer data) {
    auto* part = static_cast<FilePart*>(data);
    gint64 from = 0;
    if (whence == SEEK_CUR) {
        from = part->position;
    } else if (whence == SEEK_END) {
        from = part->length;
    } else if (whence != SEEK_SET) {
        return -1;
    }
    const gint64 to = from + offset;
    if (to < 0) {
        return -1;
    }
    part->position = to;
    return to;
}

} // namespace

Source fileSourceUpTo(int descriptor, std::uint64_t limit) {
    const int copy = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        return nullptr;
    }
    auto* part = new FilePart{copy, static_cast<gint64>(std::min<std::uint64_t>(limit, G_MAXINT64)), 0};
    VipsSourceCustom* source = vips_source_custom_new();
    // The part lives as long as the source, however long a picture made from it keeps it.
    g_object_set_data_full(G_OBJECT(source), "korvane-file-part", part,
                           [](gpointer data) { delete static_cast<FilePart*>(data); });
    g_signal_connect(source, "read", G_CALLBACK(readPart), part);
    g_signal_connect(source, "seek", G_CALLBACK(seekPart), part);
    return Source(VIPS_SOURCE(source));
}

Image made(const std::function<int(VipsImage**)>& call) {
    VipsImage* out = nullptr;
    if (call(&out) != 0) {
        if (out) {
            g_object_unref(out);
        }
        vips_error_clear();
        return nullptr;
    }
    return Image(out);
}

std::optional<std::vector<std::uint8_t>> pixelsOf(VipsImage* image) {
    std::vector<std::uint8_t> pixels(VIPS_IMAGE_SIZEOF_IMAGE(image));
    Image target(vips_image_new_from_memory(pixels.data(), pixels.size(), image->Xsize, image->Ysize,
                                            image->Bands, image->BandFmt));
    if (!target || vips_image_write(image, target.get()) != 0) {
        vips_error_clear();
        return std::nullopt;
    }
    return pixels;
}

Image asRGBA(Image image) {
    if (!image) {
        return nullptr;
    }
    if (vips_image_get_interpretation(image.get()) != VIPS_INTERPRETATION_sRGB || image->Bands < 3) {
        image = made([&](VipsImage** out) {
            return vips_colourspace(image.get(), out, VIPS_INTERPRETATION_sRGB, nullptr);
        });
        if (!image) {
            return nullptr;
        }
    }
    if (image->BandFmt != VIPS_FORMAT_UCHAR) {
        image = made([&](VipsImage** out) { return vips_cast_uchar(image.get(), out, nullptr); });
        if (!image) {
            return nullptr;
        }
    }
    if (image->Bands == 3) {
        image = made([&](VipsImage** out) { return vips_bandjoin_const1(image.get(), out, 255.0, nullptr); });
    } else if (image->Bands > 4) {
        image =
            made([&](VipsImage** out) { return vips_extract_band(image.get(), out, 0, "n", 4, nullptr); });
    }
    return image;
}

namespace {

std::string_view textField(VipsImage* header, const char* field) {
    const char* found = nullptr;
    return vips_image_get_typeof(header, field) != 0 && vips_image_get_string(header, field, &found) == 0 &&
                   found
               ? std::string_view(found)
               : std::string_view();
}

// Whether the header says the picture is stored interlaced (a progressive JPEG, an Adam7 PNG); a
// field there that does not read as a number counts as saying so.
bool interlacedField(VipsImage* header) {
    int value = 0;
    if (vips_image_get_typeof(header, "interlaced") != 0 &&
        vips_image_get_int(header, "interlaced", &value) != 0) {
        value = 1;
    }
    return value != 0;
}

std::uint64_t saturated(double bytes) {
    constexpr double most = 9.0e18;
    return bytes >= most ? static_cast<std::uint64_t>(most) : static_cast<std::uint64_t>(bytes);
}

std::uint32_t bigEndian32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

// Walks the chunks after the signature, reading each chunk's length and type (8 bytes at an
// offset) through `read`; `size` is what there is in all.
template <class Read> bool chunksFit(std::uint64_t size, Read read) {
    constexpr std::uint64_t signature = 8, framing = 12; // length, type and CRC around the data
    unsigned char head[8];
    for (std::uint64_t at = signature; at + framing <= size;) {
        if (!read(at, head)) {
            return true;
        }
        const std::uint64_t length = bigEndian32(head);
        const std::string_view type(reinterpret_cast<const char*>(head + 4), 4);
        if (type == "IEND") {
            return true;
        }
        // Image data is read as it comes: a picture cut short is the decoder's to judge.
        if (type != "IDAT" && length > size - at - framing) {
            return false;
        }
        at += framing + length;
    }
    return true;
}

} // namespace

bool pngChunksFit(std::string_view bytes) {
    if (bytes.size() < 8 || bytes.substr(0, 8) != std::string_view("\x89PNG\r\n\x1a\n", 8)) {
        return true;
    }
    return chunksFit(bytes.size(), [&](std::uint64_t at, unsigned char* head) {
        std::memcpy(head, bytes.data() + at, 8);
        return true;
    });
}

bool pngFileChunksFit(int file) {
    struct stat info {};
    unsigned char signature[8];
    if (::fstat(file, &info) != 0 || ::pread(file, signature, 8, 0) != 8 ||
        std::memcmp(signature, "\x89PNG\r\n\x1a\n", 8) != 0) {
        return true;
    }
    return chunksFit(static_cast<std::uint64_t>(info.st_size), [&](std::uint64_t at, unsigned char* head) {
        return ::pread(file, head, 8, static_cast<off_t>(at)) == 8;
    });
}

namespace {

// Where a WebP's held bytes a pixel are noted on its header.
constexpr const char* webpHeldField = "korvane-webp-held-per-pixel";

std::uint32_t littleEndian32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The bytes a pixel of its full size a WebP's decoder holds whole, by the chunks before its
// picture, as measured with pictures of noise: none for a lossy picture without alpha, its alpha
// plane twice (decoded, then filtered into the plane handed out) for one with alpha, the whole
// picture as ARGB for a lossless one. Four for an animation's frames and for what the bytes do
// not tell.
int webpHeldPerPixel(std::string_view bytes) {
    constexpr int unknown = 4;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() < 20 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WEBP") {
        return unknown;
    }
    bool alpha = false;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string_view chunk = bytes.substr(at, 4);
        if (chunk == "VP8 ") {
            return alpha ? 2 : 0;
        }
        if (chunk == "VP8L" || chunk == "ANMF") {
            return unknown;
        }
        alpha = alpha || chunk == "ALPH";
        const std::uint64_t length = littleEndian32(data + at + 4);
        at += 8 + length + (length & 1);
    }
    return unknown;
}

} // namespace

void noteEncoding(VipsImage* header, std::string_view leadingBytes) {
    if (!header || !textField(header, VIPS_META_LOADER).starts_with("webpload")) {
        vips_error_clear();
        return;
    }
    vips_image_set_int(header, webpHeldField, webpHeldPerPixel(leadingBytes));
}

void noteEncodingOfFile(VipsImage* header, const std::string& path) {
    if (!header || !textField(header, VIPS_META_LOADER).starts_with("webpload")) {
        vips_error_clear();
        return;
    }
    // The chunks before the picture: its header, a colour profile, its metadata.
    std::string leading(std::size_t{256} << 10, '\0');
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    ssize_t read = file >= 0 ? ::pread(file, leading.data(), leading.size(), 0) : -1;
    if (file >= 0) {
        ::close(file);
    }
    leading.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
    noteEncoding(header, leading);
}

DecodingCost decodingCost(VipsImage* header, std::uint64_t encodedBytes, int shownSize) {
    const std::string_view loader = textField(header, VIPS_META_LOADER);
    const bool interlaced = interlacedField(header);
    const bool jpeg = loader.starts_with("jpegload");
    const bool subsampled = jpeg && textField(header, "jpeg-chroma-subsample") == "4:2:0";
    vips_error_clear();
    const double width = std::max(header->Xsize, 1);
    const double height = std::max(header->Ysize, 1);
    const double pixels = width * height;
    const double bands = std::max(header->Bands, 1);
    const double sample = std::max<double>(vips_format_sizeof(header->BandFmt), 1);
    const bool alpha = header->Bands == 2 || header->Bands == 4;

    // What comes out: the bitmap of the shown size, four bytes a pixel.
    const double scale = shownSize > 0 ? std::min(1.0, shownSize / std::max(width, height)) : 1.0;
    const double outWidth = std::max(1.0, std::ceil(width * scale));
    const double outHeight = std::max(1.0, std::ceil(height * scale));
    const double output = outWidth * outHeight * 4;

    // The width the rows come at: a JPEG shrinks by a power of two while it decodes, WebP to the
    // very size asked for.
    double loadedWidth = width;
    if (jpeg) {
        for (const double factor : {8.0, 4.0, 2.0}) {
            if (width / factor >= outWidth && height / factor >= outHeight) {
                loadedWidth = std::ceil(width / factor);
                break;
            }
        }
    } else if (loader.starts_with("webpload")) {
        loadedWidth = outWidth;
    }
    // The rows a shrink holds at once, as they were measured (some thirteen hundred of them).
    const double rows = loadedWidth * bands * (alpha ? 4 * 1280.0 : sample * 1536.0);

    // What a decoder that cannot stream holds whole, at the picture's full size.
    double whole = 0;
    if (jpeg) {
        // A progressive JPEG's coefficients, two bytes each: the full bands' and a quarter of the
        // two subsampled ones'.
        if (interlaced) {
            whole = pixels * (subsampled && bands >= 3 ? 2 * bands - 3 : 2 * bands);
        }
    } else if (loader.starts_with("pngload")) {
        if (interlaced) {
            whole = pixels * bands * sample;
        }
    } else if (loader.starts_with("webpload")) {
        // An animation is put together on canvases of its full size; a still picture is decoded
        // at the size asked for, and copied, beside what its decoder holds at its full size (a
        // lossless picture all of it, one with alpha its alpha plane).
        int heldPerPixel = 4;
        if (vips_image_get_typeof(header, webpHeldField) != 0 &&
            vips_image_get_int(header, webpHeldField, &heldPerPixel) != 0) {
            heldPerPixel = 4;
        }
        whole = vips_image_get_n_pages(header) > 1
                    ? pixels * 4 * 3
                    : pixels * heldPerPixel + outWidth * outHeight * bands * sample * 3;
    } else if (loader.starts_with("gifload")) {
        // The frame and the canvas it is drawn on.
        whole = pixels * 4 * 2;
    } else if (loader.starts_with("heifload")) {
        // The codec's planes and its own frame, the interleaved picture libheif makes of them and
        // the copy it keeps of the file.
        whole = pixels * sample * (2 * bands + 7) + static_cast<double>(encodedBytes);
    } else if (loader.starts_with("magickload")) {
        // ImageMagick's own pixels at sixteen bits a channel, and libvips' copy.
        whole = pixels * (8 + bands * sample);
    } else if (loader.starts_with("tiffload")) {
        // A strip as long as the picture.
        whole = pixels * bands * sample;
    } else {
        whole = pixels * bands * sample * 2;
    }
    // The decoders' own buffers and tables beside, and a margin over what was measured.
    constexpr double setUp = 4 << 20, margin = 1.15;
    vips_error_clear();
    return {.heldWhole = saturated(whole), .total = saturated((whole + rows + output) * margin + setUp)};
}

DecodingLease::DecodingLease(std::uint64_t cost) {
    ByteBudget& budget = PictureLimits::decodingBudget();
    lease_ = std::move(*budget.waitForLease(std::min(cost, budget.capacity())));
}

DecodingLease& DecodingLease::operator=(DecodingLease&& other) noexcept {
    if (this != &other) {
        release();
        lease_ = std::move(other.lease_);
    }
    return *this;
}

DecodingLease::~DecodingLease() {
    release();
}

void DecodingLease::release() {
    // Pieces below malloc's threshold for a mapping of their own (up to 32 MiB once large blocks
    // were freed) stay in the arena of the thread that freed them, resident, until asked back.
    constexpr std::uint64_t large = std::uint64_t{32} << 20;
    const bool trim = lease_.held() >= large;
    lease_.release();
    if (trim) {
        ::malloc_trim(0);
    }
}

DecodingPlan planWithin(VipsImage* header, std::uint64_t encodedBytes, const PictureLimits& limits) {
    const std::uint64_t pixels =
        static_cast<std::uint64_t>(header->Xsize) * static_cast<std::uint64_t>(header->Ysize);
    if (pixels > limits.maxPixels) {
        return {.tooLarge = true};
    }
    if (limits.usersOwnFile) {
        // Held to what its decoder keeps whole, as no place bounds it; it still waits its turn.
        const DecodingCost own = decodingCost(header, encodedBytes, limits.shownSize);
        if (own.heldWhole > PictureLimits::ownFileWholeBytes) {
            return {.tooLarge = true};
        }
        return {.size = limits.shownSize, .cost = own.total};
    }
    // A picture may fit the place's bound only at a smaller size (its rows and its bitmap take
    // less there): it comes out at three quarters of the size asked for, or down to a quarter,
    // rather than not at all.
    const std::uint64_t bound = PictureLimits::decodingBound(limits.shownSize);
    int size = limits.shownSize;
    std::uint64_t cost = decodingCost(header, encodedBytes, size).total;
    for (const int eighths : {6, 4, 3, 2}) {
        if (cost <= bound || limits.shownSize * eighths / 8 < 1) {
            break;
        }
        size = limits.shownSize * eighths / 8;
        cost = decodingCost(header, encodedBytes, size).total;
    }
    if (cost > bound) {
        return {.tooLarge = true};
    }
    return {.size = size, .cost = cost};
}

Limited shrunkWithin(std::string_view bytes, const PictureLimits& limits, bool upright) {
    if (bytes.empty() || limits.shownSize < 1) {
        return {};
    }
    const std::optional<std::string> type = ImageSource::typeIdentifierOfBytes(bytes);
    if (type == "public.png" && !pngChunksFit(bytes)) {
        return {};
    }
    startFor(type);
    // libjpeg reports damaged data only as warnings; the other decoders fail on what is broken.
    const char* loading = !limits.refuseDamaged   ? ""
                          : type == "public.jpeg" ? "fail_on=warning"
                                                  : "fail_on=error";
    // A GIF has no smaller size to load, and every opening walks all of its frames (10,000 of them
    // take seconds): its picture is made from this opening, which is why it carries the loading
    // options, rather than from two more.
    const bool decodesItsOpening = type == "com.compuserve.gif";
    // Opening is lazy: the header alone is read, and nothing of a picture beyond the limits is
    // ever decoded.
    const Image header = made([&](VipsImage** out) {
        *out = vips_image_new_from_buffer(bytes.data(), bytes.size(), decodesItsOpening ? loading : "",
                                          "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
        return *out ? 0 : -1;
    });
    if (!header || header->Xsize < 1 || header->Ysize < 1) {
        return {};
    }
    noteEncoding(header.get(), bytes);
    const DecodingPlan plan = planWithin(header.get(), bytes.size(), limits);
    if (plan.tooLarge) {
        return {.tooLarge = true, .width = header->Xsize, .height = header->Ysize};
    }
    const std::uint64_t cost = plan.cost;
    const int size = plan.size;
    if (limits.loaderShrinkOnly && !upright && type == "public.jpeg") {
        const int longer = std::max(header->Xsize, header->Ysize);
        int shrink = 1;
        while (shrink < 8 && longer / (shrink * 2) >= limits.shownSize) {
            shrink *= 2;
        }
        const std::string options =
            "shrink=" + std::to_string(shrink) + (limits.refuseDamaged ? ",fail_on=warning" : "");
        // Its rows and its bitmap come at the shrunk size, up to twice the shown one.
        Limited limited{.width = header->Xsize,
                        .height = header->Ysize,
                        .lease =
                            DecodingLease(decodingCost(header.get(), bytes.size(), longer / shrink).total)};
        limited.image = made([&](VipsImage** out) {
            *out = vips_image_new_from_buffer(bytes.data(), bytes.size(), options.c_str(), "access",
                                              VIPS_ACCESS_SEQUENTIAL, nullptr);
            return *out ? 0 : -1;
        });
        return limited;
    }
    Limited limited{.width = header->Xsize, .height = header->Ysize, .lease = DecodingLease(cost)};
    if (decodesItsOpening) {
        limited.image = made([&](VipsImage** out) {
            return vips_thumbnail_image(header.get(), out, size, "height", size, "size", VIPS_SIZE_DOWN,
                                        "no_rotate", upright ? FALSE : TRUE, nullptr);
        });
        return limited;
    }
    // Shrinks while loading, then turns the small picture by its orientation tag (when asked),
    // fitting the turned picture into the square box. Of an animation only the first frame is
    // loaded, as libvips does unless asked for more.
    limited.image = made([&](VipsImage** out) {
        return vips_thumbnail_buffer(const_cast<char*>(bytes.data()), bytes.size(), out, size, "height", size,
                                     "size", VIPS_SIZE_DOWN, "no_rotate", upright ? FALSE : TRUE,
                                     "option_string", loading, nullptr);
    });
    return limited;
}

} // namespace korvane::vips
