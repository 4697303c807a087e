#pragma once

#include "KorvaneTransfer/model/UploadItem.h"

#include <algorithm>
#include <compare>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace korvane {

// The items of a queue state, in the queue's order. Each item is held shared: a half's next
// snapshot keeps the items of the tasks that did not change, and a copy of a state copies a
// pointer per item, not the items. It reads and changes as a vector of items; a change through a
// mutable accessor (`operator[]`, a mutable iterator, `front`, `back`) first takes a copy of its
// own of an item another state shares, so no state ever sees another's change.
class UploadItems {
    using Slot = std::shared_ptr<const UploadItem>;
    using Slots = std::vector<Slot>;

    // Every item held was made here as a changeable object (never a const one), so that an item
    // held by this vector alone may be changed in place.
    static UploadItem& own(Slot& slot) {
        if (slot.use_count() != 1)
            slot = std::make_shared<UploadItem>(*slot);
        return const_cast<UploadItem&>(*slot);
    }

    template <bool Mutable> class Iterator {
        using Base = std::conditional_t<Mutable, Slots::iterator, Slots::const_iterator>;

    public:
        using iterator_category = std::random_access_iterator_tag;
        using iterator_concept = std::random_access_iterator_tag;
        using value_type = UploadItem;
        using difference_type = std::ptrdiff_t;
        using reference = std::conditional_t<Mutable, UploadItem&, const UploadItem&>;
        using pointer = std::conditional_t<Mutable, UploadItem*, const UploadItem*>;

        Iterator() = default;
        explicit Iterator(Base at)
            : at_(at) {}
        // A mutable iterator reads as a constant one.
        operator Iterator<false>() const
            requires Mutable
        {
            return Iterator<false>(at_);
        }

        reference operator*() const {
            if constexpr (Mutable)
                return own(*at_);
            else
                return **at_;
        }
        pointer operator->() const { return &**this; }
        reference operator[](difference_type n) const { return *(*this + n); }

        Iterator& operator++() {
            ++at_;
            return *this;
        }
        Iterator operator++(int) { return Iterator(at_++); }
        Iterator& operator--() {
            --at_;
            return *this;
        }
        Iterator operator--(int) { return Iterator(at_--); }
        Iterator& operator+=(difference_type n) {
            at_ += n;
            return *this;
        }
        Iterator& operator-=(difference_type n) {
            at_ -= n;
            return *this;
        }
        friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
        friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
        friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const Iterator& a, const Iterator& b) { return a.at_ - b.at_; }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.at_ == b.at_; }
        friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.at_ <=> b.at_; }

        // The slot beneath, for the vector's own use.
        Base base() const { return at_; }

    private:
        Base at_{};
    };

public:
    using value_type = UploadItem;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = UploadItem&;
    using const_reference = const UploadItem&;
    using iterator = Iterator<true>;
    using const_iterator = Iterator<false>;

    UploadItems() = default;
    UploadItems(std::initializer_list<UploadItem> items) { assign(items.begin(), items.end()); }
    UploadItems(const std::vector<UploadItem>& items) { assign(items.begin(), items.end()); }
    UploadItems(std::vector<UploadItem>&& items) {
        slots_.reserve(items.size());
        for (auto& item : items)
            slots_.push_back(std::make_shared<UploadItem>(std::move(item)));
    }
    template <class It>
        requires(!std::is_integral_v<It>)
    UploadItems(It first, It last) {
        assign(first, last);
    }

    // A copy of every item, for a reader that needs a vector of its own.
    operator std::vector<UploadItem>() const { return std::vector<UploadItem>(begin(), end()); }

    // Shares the item rather than copying it: neither this vector nor any copy of it changes it in
    // place while another holds it, and whoever handed it over must not change it either.
    void pushShared(std::shared_ptr<UploadItem> item) { slots_.push_back(std::move(item)); }
    // The item at `at` becomes the one handed over, shared as with pushShared.
    void setShared(size_type at, std::shared_ptr<UploadItem> item) { slots_.at(at) = std::move(item); }
    // Whether the item at `at` is the very object given (not only an equal one).
    bool holds(size_type at, const UploadItem* item) const { return slots_.at(at).get() == item; }
    // The item at `at` as held, for a reader that keeps it beside the vector without a copy.
    const std::shared_ptr<const UploadItem>& shared(size_type at) const { return slots_.at(at); }

    size_type size() const noexcept { return slots_.size(); }
    bool empty() const noexcept { return slots_.empty(); }
    void reserve(size_type count) { slots_.reserve(count); }
    size_type capacity() const noexcept { return slots_.capacity(); }
    void clear() noexcept { slots_.clear(); }
    void resize(size_type count) {
        const size_type before = slots_.size();
        slots_.resize(count);
        for (size_type i = before; i < count; ++i)
            slots_[i] = std::make_shared<UploadItem>();
    }

    const UploadItem& operator[](size_type at) const { return *slots_[at]; }
    UploadItem& operator[](size_type at) { return own(slots_[at]); }
    const UploadItem& at(size_type at) const { return *slots_.at(at); }
    UploadItem& at(size_type at) { return own(slots_.at(at)); }
    const UploadItem& front() const { return *slots_.front(); }
    UploadItem& front() { return own(slots_.front()); }
    const UploadItem& back() const { return *slots_.back(); }
    UploadItem& back() { return own(slots_.back()); }

    iterator begin() { return iterator(slots_.begin()); }
    iterator end() { return iterator(slots_.end()); }
    const_iterator begin() const { return const_iterator(slots_.begin()); }
    const_iterator end() const { return const_iterator(slots_.end()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    void push_back(const UploadItem& item) { slots_.push_back(std::make_shared<UploadItem>(item)); }
    void push_back(UploadItem&& item) { slots_.push_back(std::make_shared<UploadItem>(std::move(item))); }
    template <class... Args> UploadItem& emplace_back(Args&&... args) {
        slots_.push_back(std::make_shared<UploadItem>(std::forward<Args>(args)...));
        return own(slots_.back());
    }
    void pop_back() { slots_.pop_back(); }

    iterator insert(const_iterator at, const UploadItem& item) {
        return iterator(slots_.insert(at.base(), std::make_shared<UploadItem>(item)));
    }
    iterator insert(const_iterator at, UploadItem&& item) {
        return iterator(slots_.insert(at.base(), std::make_shared<UploadItem>(std::move(item))));
    }
    // Items of another UploadItems are shared, not copied.
    iterator insert(const_iterator at, const_iterator first, const_iterator last) {
        return iterator(slots_.insert(at.base(), first.base(), last.base()));
    }
    iterator insert(const_iterator at, iterator first, iterator last) {
        return insert(at, const_iterator(first), const_iterator(last));
    }
    template <class It>
        requires(!std::is_integral_v<It> && !std::is_same_v<It, iterator> &&
                 !std::is_same_v<It, const_iterator>)
    iterator insert(const_iterator at, It first, It last) {
        Slots made;
        for (; first != last; ++first)
            made.push_back(std::make_shared<UploadItem>(*first));
        return iterator(slots_.insert(at.base(), std::make_move_iterator(made.begin()),
                                      std::make_move_iterator(made.end())));
    }
    iterator erase(const_iterator at) { return iterator(slots_.erase(at.base())); }
    iterator erase(const_iterator first, const_iterator last) {
        return iterator(slots_.erase(first.base(), last.base()));
    }
    template <class It> void assign(It first, It last) {
        slots_.clear();
        for (; first != last; ++first)
            slots_.push_back(std::make_shared<UploadItem>(*first));
    }

    // Item by item; an item shared by both is equal without a look at its fields.
    friend bool operator==(const UploadItems& a, const UploadItems& b) {
        if (a.slots_.size() != b.slots_.size())
            return false;
        for (size_type i = 0; i < a.slots_.size(); ++i)
            if (a.slots_[i] != b.slots_[i] && !(*a.slots_[i] == *b.slots_[i]))
                return false;
        return true;
    }
    friend bool operator==(const UploadItems& a, const std::vector<UploadItem>& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

    // Erases the items `picked` chooses, as std::erase_if does for a vector; answers how many.
    template <class Picked> friend size_type erase_if(UploadItems& items, Picked picked) {
        return std::erase_if(items.slots_, [&](const Slot& slot) { return bool(picked(*slot)); });
    }

private:
    Slots slots_;
};

} // namespace korvane
