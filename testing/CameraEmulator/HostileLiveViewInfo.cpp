/*
 * Builds one JSON text in a single growing string.
 */
#include "testing/CameraEmulator/HostileLiveViewInfo.h"

namespace korvane::testing {

std::string liveViewInfoBomb(std::size_t depth, std::size_t frames) {
    std::string out = R"({"liveviewdata":{"afframe":[)";
    const std::string frame = R"({"x":900,"y":500,"width":240,"height":160,"status":1,"select":0})";
    // The defaults reserve 200,000 × 65 + 2,000,000 + 64 = 15,000,064 bytes; the spare 64 holds
    // the fixed text.
    out.reserve(frames * (frame.size() + 1) + 2 * depth + 64);
    for (std::size_t i = 0; i < frames; ++i) {
        if (i) {
            out += ',';
        }
        out += frame;
    }
    out += R"(]},"deep":)";
    out.append(depth, '[');
    out.append(depth, ']');
    out += '}';
    return out;
}

} // namespace korvane::testing
