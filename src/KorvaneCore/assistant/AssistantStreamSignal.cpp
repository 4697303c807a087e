#include "KorvaneCore/assistant/AssistantStreamSignal.h"

#include <algorithm>
#include <cstdlib>

namespace korvane {

AssistantStreamSignals::AssistantStreamSignals(std::initializer_list<AssistantStreamSignal> signals) {
    for (const auto& signal : signals) {
        push_back(signal);
    }
}

void AssistantStreamSignals::push_back(AssistantStreamSignal signal) {
    // No chunk gives more than two: a start or finish chunk's change or metadata and its end.
    if (count_ == items_.size()) {
        std::abort();
    }
    items_[count_++] = std::move(signal);
}

bool AssistantStreamSignals::operator==(const AssistantStreamSignals& other) const {
    return std::equal(begin(), end(), other.begin(), other.end());
}

} // namespace korvane
