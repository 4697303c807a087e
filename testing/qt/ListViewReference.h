#pragma once

#include <QAbstractListModel>
#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QSize>
#include <QStyledItemDelegate>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// Header only, so that a benchmark built without the test suites can use it.
namespace korvane::testing {

// What our own lists are measured against: a QListView over a QAbstractListModel of file names
// and percentages, each row painted by a QStyledItemDelegate (name, status text, progress bar).
// A tick changes the first rows and tells the view through one dataChanged.
class ListViewReference {
public:
    struct Row {
        std::string name;
        int percent = 0;
    };
    ListViewReference(std::vector<Row> rows, QSize size);
    ~ListViewReference();
    void tick(const std::vector<Row>& first);
    // Paints the rows in view.
    void paint();

    struct Parts;

private:
    std::unique_ptr<Parts> parts_;
};

// The widget application of a program outside the test suites (a benchmark), offscreen unless
// the environment names a platform.
std::unique_ptr<QApplication> makeWidgetApplication(int& argc, char** argv);

namespace listviewreference {

class FilesModel : public QAbstractListModel {
public:
    std::vector<ListViewReference::Row> rows;
    int rowCount(const QModelIndex&) const override { return static_cast<int>(rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        const auto& row = rows[static_cast<std::size_t>(index.row())];
        if (role == Qt::DisplayRole) {
            return QString::fromStdString(row.name);
        }
        if (role == Qt::UserRole) {
            return row.percent;
        }
        return {};
    }
    void tick(const std::vector<ListViewReference::Row>& first) {
        const auto count = std::min(first.size(), rows.size());
        if (count == 0) {
            return;
        }
        std::copy_n(first.begin(), count, rows.begin());
        emit dataChanged(index(0), index(static_cast<int>(count) - 1));
    }
};

class RowDelegate : public QStyledItemDelegate {
public:
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        const QRect r = option.rect.adjusted(10, 0, -10, 0);
        painter->drawText(r.adjusted(46, 8, 0, -26), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data().toString());
        const int percent = index.data(Qt::UserRole).toInt();
        painter->drawText(QRect(r.right() - 300, r.top(), 80, r.height()), Qt::AlignVCenter,
                          percent > 0 ? QString::number(percent) + "%" : QStringLiteral("Waiting"));
        const QRect track(r.right() - 220, r.center().y() - 2, 72, 4);
        painter->fillRect(track, QColor(0, 0, 0, 28));
        painter->fillRect(QRect(track.left(), track.top(), track.width() * percent / 100, 4),
                          QColor(0x57, 0x53, 0xD4));
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {800, 54}; }
};

} // namespace listviewreference

struct ListViewReference::Parts {
    listviewreference::FilesModel model;
    listviewreference::RowDelegate delegate;
    QListView view;
    QImage canvas;
};

inline ListViewReference::ListViewReference(std::vector<Row> rows, QSize size)
    : parts_(std::make_unique<Parts>()) {
    parts_->model.rows = std::move(rows);
    parts_->view.setModel(&parts_->model);
    parts_->view.setItemDelegate(&parts_->delegate);
    parts_->view.setUniformItemSizes(true);
    parts_->view.resize(size);
    parts_->view.show();
    QApplication::processEvents();
    parts_->canvas = QImage(parts_->view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
}

inline ListViewReference::~ListViewReference() = default;

inline void ListViewReference::tick(const std::vector<Row>& first) {
    parts_->model.tick(first);
}

inline void ListViewReference::paint() {
    QPainter painter(&parts_->canvas);
    parts_->view.viewport()->render(&painter);
}

inline std::unique_ptr<QApplication> makeWidgetApplication(int& argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    return std::make_unique<QApplication>(argc, argv);
}

} // namespace korvane::testing
