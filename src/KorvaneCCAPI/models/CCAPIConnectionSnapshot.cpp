/*
 * Derives summary values from a connection snapshot without changing it.
 */
#include "KorvaneCCAPI/models/CCAPIConnectionSnapshot.h"

#include <limits>

namespace korvane {

std::optional<std::string> CCAPIConnectionSnapshot::lensName() const {
    if (lens && lens->name && !lens->name->empty()) {
        return lens->name;
    }
    return std::nullopt;
}

std::int64_t CCAPIConnectionSnapshot::totalContentsNumber() const {
    std::int64_t total = 0;
    for (const auto& entry : storage) {
        std::int64_t count = entry.contentsNumber.value_or(0);
        // The builtin stores the wrapped sum even when it reports overflow, so total must be
        // replaced. Only values of the same sign can overflow, so count's sign picks the limit:
        // the maximum plus 5 stays the maximum.
        if (__builtin_add_overflow(total, count, &total)) {
            total = count > 0 ? std::numeric_limits<std::int64_t>::max()
                              : std::numeric_limits<std::int64_t>::min();
        }
    }
    return total;
}

} // namespace korvane
