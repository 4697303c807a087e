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
// snapshot keeps the items of the tasks that did not change. The list of them is shared too, by
// every copy of the state until one of them changes: a state of 100,000 items was copied a pointer
// per item several times on its way to the window (the snapshot, the merge kept for the next ask),
// and is now copied as one pointer. It reads and changes as a vector of items; a change through a
// mutable accessor (`operator[]`, a mutable iterator, `front`, `back`) first takes a list of its
// own, and a copy of its own of an item another list shares, so no state ever sees another's
// change. Iterators name a place in their vector, not in the list beneath: a list taken for a
// change leaves them valid.
class UploadItems {
    using Slot = std::shared_ptr<const UploadItem>;
    using Slots = std::vector<Slot>;
    // Every item held was made here as a changeable object (never a const one), so that an item
    // held by this vector alone may be changed in place.
    static UploadItem& own(Slot& slot) {
        if (slot.use_count() != 1) {
            slot = std::make_shared<UploadItem>(*slot);
        }
        return const_cast<UploadItem&>(*slot);
    }
    // The list as it reads; an empty one when none was made.
    const Slots& read() const noexcept {
        static const Slots none;
        return slots_ ? *slots_ : none;
    }
    // The list of this vector alone, taken from the one it shares before it changes.
    Slots& change() {
        if (!slots_) {
            slots_ = std::make_shared<Slots>();
        } else if (slots_.use_count() != 1) {
            slots_ = std::make_shared<Slots>(*slots_);
        }
        return *slots_;
    }
    UploadItem& ownAt(std::size_t at) { return own(change()[at]); }

    template <bool Mutable> class Iterator {
        using Owner = std::conditional_t<Mutable, UploadItems, const UploadItems>;

    public:
        using iterator_category = std::random_access_iterator_tag;
        using iterator_concept = std::random_access_iterator_tag;
        using value_type = UploadItem;
        using difference_type = std::ptrdiff_t;
        using reference = std::conditional_t<Mutable, UploadItem&, const UploadItem&>;
        using pointer = std::conditional_t<Mutable, UploadItem*, const UploadItem*>;

        Iterator() = default;
        Iterator(Owner* owner, std::size_t at)
            : owner_(owner)
            , at_(at) {}
        // A mutable iterator reads as a constant one.
        operator Iterator<false>() const
            requires Mutable
        {
            return Iterator<false>(owner_, at_);
        }

        reference operator*() const {
            if constexpr (Mutable) {
                return owner_->ownAt(at_);
            } else {
                return *owner_->read()[at_];
            }
        }
        pointer operator->() const { return &**this; }
        reference operator[](difference_type n) const { return *(*this + n); }
        Iterator& operator++() {
            ++at_;
            return *this;
        }
        Iterator operator++(int) { return Iterator(owner_, at_++); }
        Iterator& operator--() {
            --at_;
            return *this;
        }
        Iterator operator--(int) { return Iterator(owner_, at_--); }
        Iterator& operator+=(difference_type n) {
            at_ = std::size_t(difference_type(at_) + n);
            return *this;
        }
        Iterator& operator-=(difference_type n) { return *this += -n; }
        friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
        friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
        friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const Iterator& a, const Iterator& b) {
            return difference_type(a.at_) - difference_type(b.at_);
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.at_ == b.at_; }
        friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.at_ <=> b.at_; }

        // The place it names, for the vector's own use.
        std::size_t place() const noexcept { return at_; }
        Owner* owner() const noexcept { return owner_; }

    private:
        Owner* owner_ = nullptr;
        std::size_t at_ = 0;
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
        Slots& list = change();
        list.reserve(items.size());
        for (auto& item : items) {
            list.push_back(std::make_shared<UploadItem>(std::move(item)));
        }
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
    void pushShared(std::shared_ptr<UploadItem> item) { change().push_back(std::move(item)); }
    // An item another vector holds (its `shared`), shared with it.
    void pushShared(std::shared_ptr<const UploadItem> item) { change().push_back(std::move(item)); }
    // The item at `at` becomes the one handed over, shared as with pushShared.
    void setShared(size_type at, std::shared_ptr<UploadItem> item) { change().at(at) = std::move(item); }
    // Whether the item at `at` is the very object given (not only an equal one).
    bool holds(size_type at, const UploadItem* item) const { return read().at(at).get() == item; }
    // Whether this vector and `other` read one list (a copy, and neither changed since) or both
    // were never given an item: their items are then the very same, place by place.
    bool sharesList(const UploadItems& other) const noexcept { return slots_ == other.slots_; }
    // The item at `at` as held, for a reader that keeps it beside the vector without a copy.
    const std::shared_ptr<const UploadItem>& shared(size_type at) const { return read().at(at); }

    size_type size() const noexcept { return read().size(); }
    bool empty() const noexcept { return read().empty(); }
    void reserve(size_type count) { change().reserve(count); }
    size_type capacity() const noexcept { return read().capacity(); }
    void clear() noexcept { slots_.reset(); }
    void resize(size_type count) {
        Slots& list = change();
        const size_type before = list.size();
        list.resize(count);
        for (size_type i = before; i < count; ++i) {
            list[i] = std::make_shared<UploadItem>();
        }
    }

    const UploadItem& operator[](size_type at) const { return *read()[at]; }
    UploadItem& operator[](size_type at) { return ownAt(at); }
    const UploadItem& at(size_type at) const { return *read().at(at); }
    UploadItem& at(size_type at) { return own(change().at(at)); }
    const UploadItem& front() const { return *read().front(); }
    UploadItem& front() { return own(change().front()); }
    const UploadItem& back() const { return *read().back(); }
    UploadItem& back() { return own(change().back()); }

    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, size()); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    void push_back(const UploadItem& item) { change().push_back(std::make_shared<UploadItem>(item)); }
    void push_back(UploadItem&& item) { change().push_back(std::make_shared<UploadItem>(std::move(item))); }
    template <class... Args> UploadItem& emplace_back(Args&&... args) {
        Slots& list = change();
        list.push_back(std::make_shared<UploadItem>(std::forward<Args>(args)...));
        return own(list.back());
    }
    void pop_back() { change().pop_back(); }

    iterator insert(const_iterator at, const UploadItem& item) {
        const size_type place = at.place();
        Slots& list = change();
        list.insert(list.begin() + difference_type(place), std::make_shared<UploadItem>(item));
        return iterator(this, place);
    }
    iterator insert(const_iterator at, UploadItem&& item) {
        const size_type place = at.place();
        Slots& list = change();
        list.insert(list.begin() + difference_type(place), std::make_shared<UploadItem>(std::move(item)));
        return iterator(this, place);
    }
    // Items of another UploadItems (or of this one) are shared, not copied.
    iterator insert(const_iterator at, const_iterator first, const_iterator last) {
        const size_type place = at.place();
        // Taken first: the items inserted may be this vector's own.
        const Slots& from = first.owner() ? first.owner()->read() : read();
        Slots taken(from.begin() + difference_type(first.place()),
                    from.begin() + difference_type(last.place()));
        Slots& list = change();
        list.insert(list.begin() + difference_type(place), std::make_move_iterator(taken.begin()),
                    std::make_move_iterator(taken.end()));
        return iterator(this, place);
    }
    iterator insert(const_iterator at, iterator first, iterator last) {
        return insert(at, const_iterator(first), const_iterator(last));
    }
    template <class It>
        requires(!std::is_integral_v<It> && !std::is_same_v<It, iterator> &&
                 !std::is_same_v<It, const_iterator>)
    iterator insert(const_iterator at, It first, It last) {
        const size_type place = at.place();
        Slots made;
        for (; first != last; ++first) {
            made.push_back(std::make_shared<UploadItem>(*first));
        }
        Slots& list = change();
        list.insert(list.begin() + difference_type(place), std::make_move_iterator(made.begin()),
                    std::make_move_iterator(made.end()));
        return iterator(this, place);
    }
    iterator erase(const_iterator at) {
        const size_type place = at.place();
        Slots& list = change();
        list.erase(list.begin() + difference_type(place));
        return iterator(this, place);
    }
    iterator erase(const_iterator first, const_iterator last) {
        const size_type place = first.place();
        Slots& list = change();
        list.erase(list.begin() + difference_type(place), list.begin() + difference_type(last.place()));
        return iterator(this, place);
    }
    template <class It> void assign(It first, It last) {
        Slots made;
        for (; first != last; ++first) {
            made.push_back(std::make_shared<UploadItem>(*first));
        }
        slots_ = std::make_shared<Slots>(std::move(made));
    }

    // Item by item; an item shared by both is equal without a look at its fields, and so is a
    // list both share.
    friend bool operator==(const UploadItems& a, const UploadItems& b) {
        const Slots& left = a.read();
        const Slots& right = b.read();
        if (&left == &right) {
            return true;
        }
        if (left.size() != right.size()) {
            return false;
        }
        for (size_type i = 0; i < left.size(); ++i) {
            if (left[i] != right[i] && !(*left[i] == *right[i])) {
                return false;
            }
        }
        return true;
    }
    friend bool operator==(const UploadItems& a, const std::vector<UploadItem>& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

    // Erases the items `picked` chooses, as std::erase_if does for a vector; answers how many.
    template <class Picked> friend size_type erase_if(UploadItems& items, Picked picked) {
        if (items.empty()) {
            return 0;
        }
        return std::erase_if(items.change(), [&](const Slot& slot) { return bool(picked(*slot)); });
    }

private:
    std::shared_ptr<Slots> slots_; // none: no item
};

} // namespace korvane
