#pragma once

// What the upload benches make their photo tasks of.
#include <cstdio>
#include <string>

namespace korvane::bench {

// A text of a UUID's shape, another for each number, as the review gives each task its id.
inline std::string uuidLike(int i) {
    char text[40];
    std::snprintf(text, sizeof text, "%08x-%04x-4%03x-8%03x-%012x", 0x5a3c0000u + unsigned(i),
                  unsigned(i) & 0xffff, unsigned(i) & 0xfff, unsigned(i * 7) & 0xfff,
                  unsigned(i) * 2654435761u);
    return text;
}

} // namespace korvane::bench
