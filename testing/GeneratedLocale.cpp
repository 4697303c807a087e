/*
 * Compiles a locale with localedef into a temporary folder and switches the whole process to it
 * until destruction.
 */
#include "testing/GeneratedLocale.h"

#include <clocale>
#include <cstdlib>

namespace korvane::testing {

GeneratedLocale::GeneratedLocale(const std::string& language)
    : former_(std::setlocale(LC_ALL, nullptr)) {
    const std::string name = language + ".UTF-8";
    const std::string command =
        "localedef -i " + language + " -f UTF-8 '" + folder_.path() + "/" + name + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        return;
    }
    // Must come before setlocale, which searches LOCPATH for the freshly compiled locale.
    environment_.set("LOCPATH", folder_.path());
    available_ = std::setlocale(LC_ALL, name.c_str()) != nullptr;
}

GeneratedLocale::~GeneratedLocale() {
    std::setlocale(LC_ALL, former_.c_str());
}

} // namespace korvane::testing
