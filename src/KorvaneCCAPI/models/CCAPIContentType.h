#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The file-type filter of the card listings and counts (query item "type").
enum class CCAPIContentType { all, jpeg, hif, cr2, cr3, wav, mp4, mov, crm };
// The form of a listing request (query item "kind"; `list` sends none).
enum class CCAPIContentsKind { list, chunked, number };
// The order of a chunked listing (query item "order").
enum class CCAPIContentsOrder { asc, desc };
// Which image of a file a data read asks for (query item "kind"; `main` sends none).
enum class CCAPIContentDataKind { main, thumbnail, display, embedded };

std::string rawValue(CCAPIContentType value);
std::string rawValue(CCAPIContentsKind value);
std::string rawValue(CCAPIContentsOrder value);
std::string rawValue(CCAPIContentDataKind value);

// The case whose raw value is exactly the text; none for any other text.
std::optional<CCAPIContentType> contentTypeFromRawValue(std::string_view text);
std::optional<CCAPIContentsKind> contentsKindFromRawValue(std::string_view text);
std::optional<CCAPIContentsOrder> contentsOrderFromRawValue(std::string_view text);
std::optional<CCAPIContentDataKind> contentDataKindFromRawValue(std::string_view text);

// Every case, in declaration order.
const std::vector<CCAPIContentType>& allContentTypes();
const std::vector<CCAPIContentsKind>& allContentsKinds();
const std::vector<CCAPIContentsOrder>& allContentsOrders();
const std::vector<CCAPIContentDataKind>& allContentDataKinds();

} // namespace korvane
