#pragma once

#include "KorvaneUploadText/UploadEntries.h"

#include <QWidget>

namespace korvane {

class KeyedAnimations;

// The base of every row of the upload list: the list hands it its entry, its selection and the
// narrow flag; the cell shows them and reports its buttons through the list's callbacks.
class UploadEntryCell : public QWidget {
public:
    explicit UploadEntryCell(QWidget* parent = nullptr);
    virtual void configure(const UploadEntries::Entry& entry) = 0;
    virtual void setSelected(bool selected);
    bool selected() const { return selected_; }
    bool compact() const { return compact_; }
    // True when the flag changed (the cell then lays itself out again).
    bool setCompact(bool compact);
    // How many times the cell was filled, for the list's tests and its benchmark.
    int configurations() const { return configurations_; }
    // What the cell animates ("fill" of a file row's bar while its value changes); none for cells
    // without motion.
    virtual const KeyedAnimations* animations() const { return nullptr; }

protected:
    virtual void compactChanged() {}
    int configurations_ = 0;

private:
    bool selected_ = false;
    bool compact_ = false;
};

} // namespace korvane
