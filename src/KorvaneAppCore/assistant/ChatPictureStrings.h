/*
 * Names the text keys as compile-time constants in two namespaces, one for picture blocks and one
 * for photo cards, and closes each with an array named all that lists the namespace's keys. A
 * constant's value is the complete key, placeholder included, so code passes the constant on and
 * supplies the argument separately. The views point at string literals and stay valid for the
 * whole run. Nothing here holds sentences or looks a key up.
 */
#pragma once

#include <array>
#include <string_view>

namespace korvane {

// The text keys of the assistant's picture blocks, so the cards and the screens name one set.
// A key with "%@" takes one text.
namespace ChatPictureStrings {

inline constexpr std::string_view original = "chat.picture.original";
inline constexpr std::string_view edited = "chat.picture.edited";
inline constexpr std::string_view fullScreen = "chat.picture.fullScreen";
inline constexpr std::string_view editing = "chat.picture.editing";
// The placeholder is part of the key, so this and the plain editing key are two separate entries:
// one for when there is a text to insert, one for when there is none.
inline constexpr std::string_view editingWith = "chat.picture.editingWith %@";
inline constexpr std::string_view making = "chat.picture.making";
inline constexpr std::string_view makingWith = "chat.picture.makingWith %@";
inline constexpr std::string_view from = "chat.picture.from %@";
inline constexpr std::string_view editedFrom = "chat.picture.editedFrom %@";
inline constexpr std::string_view madeFromPicture = "chat.picture.madeFromPicture";
inline constexpr std::string_view originalUnchanged = "chat.picture.originalUnchanged";
inline constexpr std::string_view madeWith = "chat.picture.madeWith %@";
inline constexpr std::string_view keepEditing = "chat.picture.keepEditing";
// This key sits under "chat.entity", not "chat.picture", so a search by the picture prefix alone
// misses it.
inline constexpr std::string_view attached = "chat.entity.attached";
inline constexpr std::string_view save = "chat.picture.save";
inline constexpr std::string_view saved = "chat.picture.saved";
inline constexpr std::string_view saveFailed = "chat.picture.saveFailed";
inline constexpr std::string_view share = "chat.picture.share";
inline constexpr std::string_view shareFailed = "chat.picture.shareFailed";
inline constexpr std::string_view download = "chat.picture.download";
inline constexpr std::string_view downloadFailed = "chat.picture.downloadFailed";
inline constexpr std::string_view openInAiImages = "chat.picture.openInAiImages";
inline constexpr std::string_view editFailed = "chat.picture.editFailed";
inline constexpr std::string_view makeFailed = "chat.picture.makeFailed";
inline constexpr std::string_view noPictureFrom = "chat.picture.noPictureFrom %@";
inline constexpr std::string_view noPicture = "chat.picture.noPicture";
inline constexpr std::string_view unavailable = "chat.picture.unavailable";
inline constexpr std::string_view noCreditsUsed = "chat.picture.noCreditsUsed";
inline constexpr std::string_view tryAgain = "chat.picture.tryAgain";
inline constexpr std::string_view retryPrompt = "chat.picture.retryPrompt";
// This key extends the next one with ".title", so the two differ only by that ending: this is the
// heading, the other the text under it.
inline constexpr std::string_view outOfCreditsTitle = "chat.picture.outOfCredits.title";
inline constexpr std::string_view outOfCredits = "chat.picture.outOfCredits";
// From here on the keys belong to the "chat.tool" and "chat.message" groups.
inline constexpr std::string_view editImageTitle = "chat.tool.editImage";
inline constexpr std::string_view generateImageTitle = "chat.tool.generateImage";
inline constexpr std::string_view editedImage = "chat.message.editedImage";
inline constexpr std::string_view generatedImage = "chat.message.generatedImage";
inline constexpr std::string_view sourceImage = "chat.message.sourceImage";

// The element type and the length are deduced from the list, so the compiler does not notice a
// constant that is declared above but left out here. Add each new key in both places; the order
// follows the declarations.
inline constexpr std::array all{
    original,
    edited,
    fullScreen,
    editing,
    editingWith,
    making,
    makingWith,
    from,
    editedFrom,
    madeFromPicture,
    originalUnchanged,
    madeWith,
    keepEditing,
    attached,
    save,
    saved,
    saveFailed,
    share,
    shareFailed,
    download,
    downloadFailed,
    openInAiImages,
    editFailed,
    makeFailed,
    noPictureFrom,
    noPicture,
    unavailable,
    noCreditsUsed,
    tryAgain,
    retryPrompt,
    outOfCreditsTitle,
    outOfCredits,
    editImageTitle,
    generateImageTitle,
    editedImage,
    generatedImage,
    sourceImage,
};

} // namespace ChatPictureStrings

// The text keys of the assistant's photo cards. A key with "%lld" takes one integer.
namespace ChatPhotoCardStrings {

inline constexpr std::string_view raw = "chat.photoCard.raw";
inline constexpr std::string_view focal = "chat.photoCard.focal";
inline constexpr std::string_view aperture = "chat.photoCard.aperture";
inline constexpr std::string_view shutter = "chat.photoCard.shutter";
inline constexpr std::string_view iso = "chat.photoCard.iso";
// The placeholder takes a 64-bit integer, so an argument has to be passed as one and not as text.
inline constexpr std::string_view rating = "chat.photoCard.rating %lld";
inline constexpr std::string_view count = "chat.photoCard.count %lld";
inline constexpr std::string_view uploaded = "chat.photoCard.uploaded";
inline constexpr std::string_view open = "chat.photoCard.open";

// Has the same name as the picture array without clashing, because each lives in its own
// namespace. A new photo card key has to be added here by hand too.
inline constexpr std::array all{raw, focal, aperture, shutter, iso, rating, count, uploaded, open};

} // namespace ChatPhotoCardStrings

} // namespace korvane
