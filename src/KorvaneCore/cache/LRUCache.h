#pragma once

#include <cstddef>
#include <limits>
#include <list>
#include <map>
#include <utility>
#include <vector>

namespace korvane {

// Values by key, bounded by the sum of their costs and by their number: the least recently used
// go first. Reading with `find` counts as a use; `peek` does not. Not thread-safe: its owner's
// executor touches it.
template <class Key, class Value> class LRUCache {
public:
    explicit LRUCache(std::size_t costLimit, std::size_t countLimit = std::numeric_limits<std::size_t>::max())
        : costLimit_(costLimit)
        , countLimit_(countLimit) {}

    const Value* find(const Key& key) {
        auto found = index_.find(key);
        if (found == index_.end()) {
            return nullptr;
        }
        order_.splice(order_.end(), order_, found->second);
        return &found->second->value;
    }
    const Value* peek(const Key& key) const {
        auto found = index_.find(key);
        return found == index_.end() ? nullptr : &found->second->value;
    }

    // Stores the value as the most recently used and drops the least recently used ones while
    // over either limit. A value that alone costs more than the limit is not kept.
    void insert(const Key& key, Value value, std::size_t cost = 1) {
        remove(key);
        if (cost > costLimit_ || countLimit_ == 0) {
            return;
        }
        order_.push_back(Entry{key, std::move(value), cost});
        index_[key] = std::prev(order_.end());
        totalCost_ += cost;
        while (totalCost_ > costLimit_ || order_.size() > countLimit_) {
            remove(order_.front().key);
        }
    }

    void remove(const Key& key) {
        auto found = index_.find(key);
        if (found == index_.end()) {
            return;
        }
        totalCost_ -= found->second->cost;
        order_.erase(found->second);
        index_.erase(found);
    }

    void clear() {
        order_.clear();
        index_.clear();
        totalCost_ = 0;
    }

    std::size_t size() const noexcept { return order_.size(); }
    std::size_t totalCost() const noexcept { return totalCost_; }
    // Least recently used first.
    std::vector<Key> keys() const {
        std::vector<Key> keys;
        for (const auto& entry : order_) {
            keys.push_back(entry.key);
        }
        return keys;
    }

private:
    struct Entry {
        Key key;
        Value value;
        std::size_t cost;
    };
    std::size_t costLimit_;
    std::size_t countLimit_;
    std::size_t totalCost_ = 0;
    std::list<Entry> order_;
    std::map<Key, typename std::list<Entry>::iterator> index_;
};

} // namespace korvane
