#pragma once

#include <exception>
#include <functional>
#include <string>

namespace korvane {

// How the local photos screen and its detail view reach the rest of the application: a failure
// with its context text becomes an error notice of the local catalog, and `showUploads` brings the
// uploads into view. Main actor only.
struct LocalPhotosShell {
    std::function<void(std::exception_ptr error, const std::string& context)> report;
    std::function<void()> showUploads;
};

} // namespace korvane
