#pragma once

#include <memory>
#include <utility>

namespace korvane {

// A value held behind one pointer that its copies share, never changed in place (a changed value
// is a new one) and compared by the value, not by where it is held. What a list of thousands of
// entries keeps of each: an item of the queue state, a row's wording shared with the rows before
// it that read the same, a large kind of entry whole.
template <class T> class SharedValue {
public:
    SharedValue()
        : value_(std::make_shared<const T>()) {}
    // The very object given, shared with whoever else holds it.
    SharedValue(std::shared_ptr<const T> value)
        : value_(value ? std::move(value) : std::make_shared<const T>()) {}
    // A copy of `value`, held by this alone.
    SharedValue(T value)
        : value_(std::make_shared<const T>(std::move(value))) {}

    const T& operator*() const noexcept { return *value_; }
    const T* operator->() const noexcept { return value_.get(); }
    // Whether this holds the very object given (not only an equal one).
    bool holds(const T* value) const noexcept { return value_.get() == value; }

    friend bool operator==(const SharedValue& a, const SharedValue& b) {
        return a.value_ == b.value_ || *a.value_ == *b.value_;
    }

private:
    std::shared_ptr<const T> value_;
};

} // namespace korvane
