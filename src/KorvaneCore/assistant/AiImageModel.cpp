/*
 * Sorts image model ids into families by their lower-cased text and gives them display names.
 */
#include "KorvaneCore/assistant/AiImageModel.h"

#include "Text/Text.h"

namespace korvane::AiImageModel {

bool isGemini(std::string_view id) {
    return Text::lowercased(id).starts_with("gemini");
}

bool isGPT(std::string_view id) {
    std::string lower = Text::lowercased(id);
    return lower == gpt || lower.starts_with("gpt-image");
}

std::string displayName(std::string_view id) {
    // Tested before the family, since this id also starts with "gemini" and would otherwise show
    // as "Gemini".
    if (Text::lowercased(id) == nanoBanana3) {
        return "Nano Banana 3";
    }
    if (isGemini(id)) {
        return "Gemini";
    }
    if (isGPT(id)) {
        return "GPT Image";
    }
    return std::string(id);
}

} // namespace korvane::AiImageModel
