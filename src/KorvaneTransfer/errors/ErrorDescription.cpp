#include "KorvaneTransfer/errors/ErrorDescription.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace korvane::detail {

std::string localizedDescription(const std::exception& error) {
    const char* text = error.what();
    return text ? std::string(text) : std::string();
}

std::string textualDescription(const std::exception& error) {
    const char* mangled = typeid(error).name();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(mangled);
}

} // namespace korvane::detail
