#include "KorvaneHome/upload/StoredTaskTexts.h"

namespace korvane {

void StoredTaskTexts::begin() {
    // A write that failed half way leaves its texts in next_: every one of them still holds.
    if (!next_.empty()) {
        kept_.merge(next_);
        next_.clear();
        bytes_ = 0;
        for (const auto& [revision, text] : kept_) {
            bytes_ += text.size();
        }
    }
    // Most of the tasks are written again: the table of this write is made its size at once.
    next_.reserve(kept_.size());
    nextBytes_ = 0;
    copied_ = 0;
    written_ = 0;
}

void StoredTaskTexts::write(const StoredUploadTask& task, std::string& out) {
    ++written_;
    const std::uint64_t revision = task.revision();
    if (auto found = kept_.find(revision); found != kept_.end()) {
        out += found->second;
        ++copied_;
        const std::size_t size = found->second.size();
        if (nextBytes_ + size <= budget_) {
            // The node itself moves: an unchanged task costs its copy into the file alone.
            next_.insert(kept_.extract(found));
            nextBytes_ += size;
        }
        return;
    }
    // A task queued twice is written twice in one write.
    if (auto found = next_.find(revision); found != next_.end()) {
        out += found->second;
        ++copied_;
        return;
    }
    const std::size_t start = out.size();
    task.write(out, 2, 2);
    const std::size_t size = out.size() - start;
    if (nextBytes_ + size <= budget_) {
        next_.emplace(revision, out.substr(start));
        nextBytes_ += size;
    }
}

void StoredTaskTexts::end() {
    kept_ = std::move(next_);
    next_ = Texts();
    bytes_ = nextBytes_;
    nextBytes_ = 0;
}

} // namespace korvane
