#include "KorvaneClients/uploads/EditedImageMultipart.h"

#include "KorvaneCore/client/MultipartFormDataBuilder.h"

namespace korvane {

std::string EditedImageMultipart::makeBody(std::string_view bytes, std::string_view boundary,
                                           std::string_view fieldName, std::string_view fileName) {
    // The builder keeps quotes and line breaks in the names from ending their header line, which
    // a name written unchanged would allow.
    return MultipartFormDataBuilder::build(
        {{std::string(fieldName), std::string(fileName), "image/jpeg", std::string(bytes)}}, boundary);
}

} // namespace korvane
