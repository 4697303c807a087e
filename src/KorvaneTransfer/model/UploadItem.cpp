/*
 * Builds a thumbnail address by appending the URI-encoded item id to a fixed prefix.
 */
#include "KorvaneTransfer/model/UploadItem.h"

#include "KorvaneCore/json/IdentifierText.h"

namespace korvane {

std::string UploadItem::thumbnailAddress(const std::string& itemId) {
    return "korvane-thumbnail://upload/" + IdentifierText::uriComponentEncoded(itemId);
}

} // namespace korvane
