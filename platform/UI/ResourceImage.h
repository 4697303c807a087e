#pragma once

#include "UI/Image.h"

#include <optional>
#include <string>

namespace korvane {

// Artwork of the application's "images" resource folder by name: "<name>.svg", drawn sharp at
// any scale, in its own colours. A name without a file gives no image.
class ResourceImage {
public:
    static std::optional<Image> named(const std::string& name);
};

} // namespace korvane
