/*
 * Turns byte counts and plain integers into text by passing each to the Text library, with a comma
 * for grouping.
 */
#include "KorvaneTransfer/support/UploadFormat.h"

#include "Text/ByteCountText.h"
#include "Text/NumberText.h"

namespace korvane {

std::string formatUploadBytes(std::int64_t bytes) {
    return Text::binaryByteCount(bytes);
}

std::string formatGroupedNumber(std::int64_t value) {
    return Text::groupedInteger(value, ",");
}

} // namespace korvane
