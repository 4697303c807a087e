#pragma once

#include <string>
#include <string_view>

namespace korvane {

// The image model ids the client knows by name. The family rules compare the lower-cased id, so
// that an id in capitals still finds its family.
namespace AiImageModel {

inline constexpr std::string_view gpt = "gpt";
inline constexpr std::string_view geminiProPreview = "gemini-3-pro-image-preview";
inline constexpr std::string_view nanoBanana3 = "gemini-nano-banana-3";

bool isGemini(std::string_view id);
bool isGPT(std::string_view id);
// "Nano Banana 3", "Gemini" or "GPT Image" for the known families; any other id as given.
std::string displayName(std::string_view id);

} // namespace AiImageModel

} // namespace korvane
