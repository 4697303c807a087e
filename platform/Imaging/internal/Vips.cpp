#include "Imaging/internal/Vips.h"

#include <cstdlib>
#include <mutex>
#include <vips/vips.h>

// Needs the types of vips.h before it.
#include <vips/vector.h>

namespace korvane::vips {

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
        if (!std::getenv("VIPS_CONCURRENCY"))
            vips_concurrency_set(1);
        // Resampling by a fraction compiles a vector program for each new operation, and the
        // vector compiler's code memory is not safe to allocate from several threads: with
        // thumbnails made on several pool threads at once it corrupted the heap now and then
        // (a crash in the middle of a large batch). The plain code paths are safe and, for
        // thumbnails that shrink on load, about as fast.
        vips_vector_set_enabled(FALSE);
    });
}

void ImageUnref::operator()(VipsImage* image) const noexcept {
    if (image)
        g_object_unref(image);
}

Image made(const std::function<int(VipsImage**)>& call) {
    VipsImage* out = nullptr;
    if (call(&out) != 0) {
        if (out)
            g_object_unref(out);
        vips_error_clear();
        return nullptr;
    }
    return Image(out);
}

Image asRGBA(Image image) {
    if (!image)
        return nullptr;
    if (vips_image_get_interpretation(image.get()) != VIPS_INTERPRETATION_sRGB || image->Bands < 3) {
        image = made([&](VipsImage** out) {
            return vips_colourspace(image.get(), out, VIPS_INTERPRETATION_sRGB, nullptr);
        });
        if (!image)
            return nullptr;
    }
    if (image->BandFmt != VIPS_FORMAT_UCHAR) {
        image = made([&](VipsImage** out) { return vips_cast_uchar(image.get(), out, nullptr); });
        if (!image)
            return nullptr;
    }
    if (image->Bands == 3) {
        image = made([&](VipsImage** out) { return vips_bandjoin_const1(image.get(), out, 255.0, nullptr); });
    } else if (image->Bands > 4) {
        image =
            made([&](VipsImage** out) { return vips_extract_band(image.get(), out, 0, "n", 4, nullptr); });
    }
    return image;
}

} // namespace korvane::vips
