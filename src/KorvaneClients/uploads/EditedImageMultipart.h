#pragma once

#include <string>
#include <string_view>

namespace korvane {

struct EditedImageMultipart {
    // A multipart/form-data body of one JPEG file part under the boundary, as the shared
    // multipart builder writes it.
    static std::string makeBody(std::string_view bytes, std::string_view boundary, std::string_view fieldName,
                                std::string_view fileName);
};

} // namespace korvane
