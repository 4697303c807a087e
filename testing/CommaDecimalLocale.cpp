#include "testing/CommaDecimalLocale.h"

#include <clocale>
#include <cstdlib>
#include <cstring>

namespace korvane::testing {

CommaDecimalLocale::CommaDecimalLocale()
    : former_(std::setlocale(LC_ALL, nullptr)) {
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + folder_.path() + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        return;
    }
    environment_.set("LOCPATH", folder_.path());
    available_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr &&
                 std::strcmp(std::localeconv()->decimal_point, ",") == 0;
}

CommaDecimalLocale::~CommaDecimalLocale() {
    std::setlocale(LC_ALL, former_.c_str());
}

} // namespace korvane::testing
