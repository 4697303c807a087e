#include "KorvaneApp/AssistantScreen/TobrinTranscriptColumn.h"

#include "Concurrency/GuiThread.h"

#include <QEvent>
#include <QLayout>
#include <algorithm>

namespace korvane {

namespace {

// Runs the layouts of `root` and of the widgets in it, top down, that the event loop would run
// before it paints: each layout hands its children their sizes before theirs run, so a text deep
// in a new row knows its width, and with it its height, when the row is measured.
void settleLayouts(QWidget* root) {
    std::vector<QWidget*> level{root};
    while (!level.empty()) {
        std::vector<QWidget*> next;
        for (QWidget* widget : level) {
            if (QLayout* layout = widget->layout()) {
                layout->activate();
            }
            for (QObject* child : widget->children()) {
                if (auto* view = qobject_cast<QWidget*>(child);
                    view && !view->isWindow() && !view->isHidden()) {
                    next.push_back(view);
                }
            }
        }
        level = std::move(next);
    }
}

} // namespace

TobrinTranscriptColumn::TobrinTranscriptColumn(int spacing, MakeView make, QWidget* parent)
    : QWidget(parent)
    , make_(std::move(make))
    , layout_(spacing) {
    setObjectName(QStringLiteral("TobrinTranscript"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

namespace {

// Whether two rows have the same key, without making the keys.
bool sameKey(const TobrinTranscriptRow& a, const TobrinTranscriptRow& b) {
    if (a.value.index() != b.value.index()) {
        return false;
    }
    if (const auto* user = std::get_if<TobrinTranscriptRow::User>(&a.value)) {
        return user->message.id == std::get<TobrinTranscriptRow::User>(b.value).message.id;
    }
    if (const auto* reply = std::get_if<TobrinTranscriptRow::Reply>(&a.value)) {
        return reply->message.id == std::get<TobrinTranscriptRow::Reply>(b.value).message.id;
    }
    return true;
}

} // namespace

bool TobrinTranscriptColumn::setRows(std::vector<TobrinTranscriptRow> rows) {
    GuiThread::assertIsolated("TobrinTranscriptColumn::setRows");
    const int width = this->width() > 0 ? this->width() : 760;
    const int before = layout_.total();
    bool changed = false;
    // The row changed under the same key: its view is handed it, or its height estimated again.
    const auto changeRow = [&](std::size_t at, Slot& slot, const TobrinTranscriptRow& row) {
        changed = true;
        if (auto* view = dynamic_cast<TobrinRowView*>(slot.view.data())) {
            view->update(row);
            slot.dirty = true;
            return layout_.height(at);
        }
        return TobrinTranscriptRules::estimatedHeight(row, width);
    };

    // The same rows, some of them grown (a streaming reply): each in its place.
    const bool sameKeys = rows.size() == rows_.size() &&
                          std::equal(rows.begin(), rows.end(), rows_.begin(), rows_.end(), sameKey);
    if (sameKeys) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows_[i] != rows[i]) {
                layout_.setHeight(i, changeRow(i, slots_[i], rows[i]));
                rows_[i] = std::move(rows[i]);
            }
        }
        if (layout_.total() != before) {
            updateGeometry();
        }
        return changed;
    }

    changed = true;
    std::vector<Slot> nextSlots;
    std::vector<int> heights;
    std::unordered_map<std::string, std::size_t> index;
    std::vector<bool> kept(slots_.size(), false);
    nextSlots.reserve(rows.size());
    heights.reserve(rows.size());
    index.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TobrinTranscriptRow& row = rows[i];
        std::string key = row.id();
        const auto found = index_.find(key);
        if (found != index_.end() && !kept[found->second]) {
            const std::size_t was = found->second;
            kept[was] = true;
            Slot slot = std::move(slots_[was]);
            heights.push_back(rows_[was] != row ? changeRow(was, slot, row) : layout_.height(was));
            index.emplace(slot.key, i);
            nextSlots.push_back(std::move(slot));
            continue;
        }
        heights.push_back(TobrinTranscriptRules::estimatedHeight(row, width));
        index.emplace(key, i);
        Slot slot;
        slot.key = std::move(key);
        nextSlots.push_back(std::move(slot));
    }
    for (std::size_t was = 0; was < slots_.size(); ++was) {
        if (!kept[was]) {
            release(was);
            memories_.erase(slots_[was].key);
        }
    }
    rows_ = std::move(rows);
    slots_ = std::move(nextSlots);
    index_ = std::move(index);
    layout_.assign(std::move(heights));
    for (std::size_t row = 0; row < slots_.size(); ++row) {
        if (slots_[row].view) {
            place(row);
        }
    }
    if (layout_.total() != before) {
        updateGeometry();
    }
    return changed;
}

std::vector<std::string> TobrinTranscriptColumn::keys() const {
    std::vector<std::string> out;
    out.reserve(slots_.size());
    for (const Slot& slot : slots_) {
        out.push_back(slot.key);
    }
    return out;
}

TobrinTranscriptColumn::Realised TobrinTranscriptColumn::realise() {
    GuiThread::assertIsolated("TobrinTranscriptColumn::realise");
    Realised out;
    if (realising_ || rows_.empty() || visible_.isEmpty() || width() <= 0 || !isVisible()) {
        return out;
    }
    realising_ = true;
    const int before = layout_.total();
    const std::size_t anchor = layout_.rowAt(visible_.top());
    const int anchorTop = layout_.top(anchor);
    const int screen = std::max(1, visible_.height());
    const int prepared = int(screen * TobrinTranscriptRules::preparedScreens);
    const int kept = int(screen * TobrinTranscriptRules::keptScreens);

    // Rows measured shorter than their estimates can leave the part in view below the column's
    // end, where the scroll area does not leave it: it comes back up to the end, and the rows there
    // are the ones to make and keep, not let go only to be made again at the next realising.
    const auto inView = [&] {
        QRect rect = visible_;
        const int lastTop = std::max(0, layout_.total() - rect.height());
        if (rect.top() > lastTop) {
            rect.moveTop(lastTop);
        }
        return rect;
    };
    // Views for the rows near the part in view; measured, they may bring further rows near (or
    // move some away), so again until nothing changes.
    for (int round = 0; round < 8; ++round) {
        bool again = false;
        const QRect view = inView();
        const auto near = layout_.rowsWithin(view.top() - prepared, view.bottom() + 1 + prepared);
        for (std::size_t row = near.first; row < near.last; ++row) {
            if (!slots_[row].view) {
                makeView(row);
                again = true;
            }
        }
        for (std::size_t row = 0; row < slots_.size(); ++row) {
            Slot& slot = slots_[row];
            if (!slot.view || (!slot.dirty && slot.measuredWidth == width())) {
                continue;
            }
            place(row);
            const int height = measure(slot.view);
            slot.dirty = false;
            slot.measuredWidth = width();
            if (height != layout_.height(row)) {
                layout_.setHeight(row, height);
                place(row);
                settleLayouts(slot.view);
                again = true;
                out.changed = true;
            }
        }
        if (!again) {
            break;
        }
    }

    // Far views go, unless the user is at work in them.
    const QRect view = inView();
    const auto keep = layout_.rowsWithin(view.top() - kept, view.bottom() + 1 + kept);
    for (std::size_t row = 0; row < slots_.size(); ++row) {
        if (slots_[row].view && !keep.contains(row) && !isPinned(slots_[row].view)) {
            release(row);
        }
    }
    for (std::size_t row = 0; row < slots_.size(); ++row) {
        if (slots_[row].view) {
            place(row);
        }
    }

    out.shift = layout_.top(anchor) - anchorTop;
    if (layout_.total() != before) {
        out.changed = true;
        updateGeometry();
    }
    realising_ = false;
    return out;
}

QWidget* TobrinTranscriptColumn::makeView(std::size_t row) {
    Slot& slot = slots_[row];
    QWidget* view = make_(rows_[row]);
    ++viewsMade_;
    view->setParent(this);
    if (auto* rowView = dynamic_cast<TobrinRowView*>(view)) {
        if (const auto memory = memories_.find(slot.key); memory != memories_.end()) {
            rowView->recall(memory->second);
            memories_.erase(memory);
        }
        rowView->update(rows_[row]);
    }
    slot.view = view;
    slot.dirty = true;
    place(row);
    view->show();
    return view;
}

void TobrinTranscriptColumn::release(std::size_t row) {
    Slot& slot = slots_[row];
    QWidget* view = slot.view.data();
    slot.view = nullptr;
    if (!view) {
        return;
    }
    if (const auto* rowView = dynamic_cast<const TobrinRowView*>(view)) {
        TobrinRowMemory memory = rowView->memory();
        if (memory == TobrinRowMemory{}) {
            memories_.erase(slot.key);
        } else {
            memories_[slot.key] = std::move(memory);
        }
    }
    // Out of the column at once; deleted once whatever event it is part of has been handled.
    view->hide();
    view->setParent(nullptr);
    view->deleteLater();
}

int TobrinTranscriptColumn::measure(QWidget* view) const {
    settleLayouts(view);
    const int height = view->hasHeightForWidth() ? view->heightForWidth(width()) : view->sizeHint().height();
    return std::max(0, height);
}

bool TobrinTranscriptColumn::isPinned(const QWidget* view) const {
    // The window's own focus, which it keeps while another window is active.
    const QWidget* focus = window() ? window()->focusWidget() : nullptr;
    if (focus && (focus == view || view->isAncestorOf(focus))) {
        return true;
    }
    const auto* rowView = dynamic_cast<const TobrinRowView*>(view);
    return rowView && rowView->isBusy();
}

void TobrinTranscriptColumn::place(std::size_t row) {
    QWidget* view = slots_[row].view.data();
    const QRect rect(0, layout_.top(row), width(), std::max(1, layout_.height(row)));
    if (view && view->geometry() != rect) {
        view->setGeometry(rect);
    }
}

QWidget* TobrinTranscriptColumn::rowView(const std::string& key) const {
    const auto found = index_.find(key);
    return found == index_.end() ? nullptr : slots_[found->second].view.data();
}

std::vector<QWidget*> TobrinTranscriptColumn::liveRowViews() const {
    std::vector<QWidget*> out;
    for (const Slot& slot : slots_) {
        if (slot.view) {
            out.push_back(slot.view.data());
        }
    }
    return out;
}

QRect TobrinTranscriptColumn::rowRect(const std::string& key) const {
    const auto found = index_.find(key);
    if (found == index_.end()) {
        return {};
    }
    return QRect(0, layout_.top(found->second), width(), layout_.height(found->second));
}

QSize TobrinTranscriptColumn::sizeHint() const {
    return {width() > 0 ? width() : 760, layout_.total()};
}

int TobrinTranscriptColumn::heightForWidth(int) const {
    return layout_.total();
}

bool TobrinTranscriptColumn::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        // A row's view wants another size: every view is measured again at the next realising.
        for (Slot& slot : slots_) {
            if (slot.view) {
                slot.dirty = true;
            }
        }
        onContentChanged();
        return true;
    }
    return QWidget::event(event);
}

void TobrinTranscriptColumn::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (Slot& slot : slots_) {
        if (slot.view) {
            slot.dirty = true;
        }
    }
    onContentChanged();
}

} // namespace korvane
