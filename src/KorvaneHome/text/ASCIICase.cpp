/*
 * Shifts the bytes A–Z in a copy; bytes of multi-byte UTF-8 letters fall outside that range.
 */
#include "KorvaneHome/text/ASCIICase.h"

namespace korvane {

std::string lowercasedASCII(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

} // namespace korvane
