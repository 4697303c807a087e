/*
 * Reads an exception as text: its own words, or the name of its dynamic type.
 */
#include "KorvaneTransfer/errors/ErrorDescription.h"

#include "Base/TypeName.h"

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace korvane::detail {

std::string localizedDescription(const std::exception& error) {
    const char* text = error.what();
    // Building a std::string from a null pointer is undefined behaviour.
    return text ? std::string(text) : std::string();
}

std::string textualDescription(const std::exception& error) {
    return demangledTypeName(typeid(error));
}

} // namespace korvane::detail
