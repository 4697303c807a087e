#pragma once

#include "Imaging/Bitmap.h"
#include "KorvaneApp/Catalog/LocalPreviews.h"

#include <atomic>
#include <future>
#include <string>

namespace korvane::testing {

// The catalog's real preview renderer behind a gate the test opens: once `gate` is set, every
// render waits for it first, on its worker. `begun` counts the renders begun, `ended` those that
// ended.
struct LocalRenderGate {
    std::shared_future<void> gate;
    std::atomic<int> begun{0};
    std::atomic<int> ended{0};

    Bitmap render(const std::string& path, bool isRaw, int maxPixelSize) {
        ++begun;
        if (gate.valid()) {
            gate.wait();
        }
        Bitmap image = renderLocalPreview(path, isRaw, maxPixelSize);
        ++ended;
        return image;
    }
};

} // namespace korvane::testing
