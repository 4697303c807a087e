#include "KorvaneCore/assistant/AiImageModel.h"

#include <cstdint>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace korvane::AiImageModel {

namespace {

// Full Unicode lower-casing without a language's special rules.
std::string lowerCased(std::string_view id) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(id.data(), static_cast<std::int32_t>(id.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

} // namespace

bool isGemini(std::string_view id) {
    return lowerCased(id).starts_with("gemini");
}

bool isGPT(std::string_view id) {
    std::string lower = lowerCased(id);
    return lower == gpt || lower.starts_with("gpt-image");
}

std::string displayName(std::string_view id) {
    if (lowerCased(id) == nanoBanana3)
        return "Nano Banana 3";
    if (isGemini(id))
        return "Gemini";
    if (isGPT(id))
        return "GPT Image";
    return std::string(id);
}

} // namespace korvane::AiImageModel
