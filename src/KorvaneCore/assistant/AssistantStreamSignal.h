#pragma once

#include "KorvaneCore/assistant/AssistantTurnError.h"
#include "KorvaneCore/assistant/AssistantUIMessage.h"
#include "KorvaneCore/json/ValueHash.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <variant>

namespace korvane {

// What folding one chunk did, as the turn's owner needs to know it: whether the live message
// changed (and whether structurally, which is published at once), its new metadata, or the end
// the stream announced.
class AssistantStreamSignal {
public:
    enum class Case { changed, metadata, finished, failed, aborted };

    // Parts were added, removed or closed, or a tool part changed: `structural`. Text that only
    // grew, a part replaced in place or a step marker: not.
    struct Changed {
        bool structural = false;
        bool operator==(const Changed&) const = default;
    };
    struct Metadata {
        AssistantMessageMetadata metadata; // after the merge
        bool operator==(const Metadata&) const = default;
    };
    struct Finished {
        bool operator==(const Finished&) const = default;
    };
    struct Failed {
        AssistantTurnError error;
        bool operator==(const Failed&) const = default;
    };
    struct Aborted {
        bool operator==(const Aborted&) const = default;
    };
    using Value = std::variant<Changed, Metadata, Finished, Failed, Aborted>;

    AssistantStreamSignal()
        : value_(Changed{}) {}
    AssistantStreamSignal(Value value)
        : value_(std::move(value)) {}
    template <class T>
        requires(!std::is_same_v<std::remove_cvref_t<T>, AssistantStreamSignal> &&
                 !std::is_same_v<std::remove_cvref_t<T>, Value> && std::is_constructible_v<Value, T &&>)
    AssistantStreamSignal(T&& value)
        : value_(std::forward<T>(value)) {}

    static AssistantStreamSignal changed(bool structural) { return Changed{structural}; }

    Case kind() const noexcept { return static_cast<Case>(value_.index()); }
    const Value& value() const noexcept { return value_; }
    template <class T> const T* as() const noexcept { return std::get_if<T>(&value_); }

    bool operator==(const AssistantStreamSignal&) const = default;

private:
    Value value_;
};

// The signals of one chunk, in order: never more than two, kept inline so that folding a delta
// allocates nothing for its answer.
class AssistantStreamSignals {
public:
    AssistantStreamSignals() = default;
    AssistantStreamSignals(std::initializer_list<AssistantStreamSignal> signals);

    void push_back(AssistantStreamSignal signal);

    std::size_t size() const noexcept { return count_; }
    bool empty() const noexcept { return count_ == 0; }
    const AssistantStreamSignal* begin() const noexcept { return items_.data(); }
    const AssistantStreamSignal* end() const noexcept { return items_.data() + count_; }
    const AssistantStreamSignal& operator[](std::size_t position) const { return items_[position]; }

    bool operator==(const AssistantStreamSignals& other) const;

private:
    std::array<AssistantStreamSignal, 2> items_;
    std::size_t count_ = 0;
};

} // namespace korvane

template <> struct std::hash<korvane::AssistantStreamSignal> {
    std::size_t operator()(const korvane::AssistantStreamSignal& v) const {
        using S = korvane::AssistantStreamSignal;
        const std::size_t index = v.value().index();
        if (const auto* changed = v.as<S::Changed>()) {
            return korvane::hashValues(index, changed->structural);
        }
        if (const auto* metadata = v.as<S::Metadata>()) {
            return korvane::hashValues(index, metadata->metadata);
        }
        if (const auto* failed = v.as<S::Failed>()) {
            return korvane::hashValues(index, failed->error);
        }
        return korvane::hashValues(index);
    }
};
