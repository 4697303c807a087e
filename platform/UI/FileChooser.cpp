#include "UI/FileChooser.h"

#include "UI/Appearance.h"
#include "UI/SystemColor.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace korvane {

FileChooser::FileChooser(FileChooserOptions options, QWidget* parent)
    : QDialog(parent)
    , options_(std::move(options))
    , model_(new QFileSystemModel(this))
    , view_(new QTreeView(this))
    , location_(new QLabel(this))
    , buttons_(new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this)) {
    setWindowTitle(options_.title);
    setObjectName(QStringLiteral("fileChooser"));
    resize(720, 460);

    model_->setReadOnly(true);
    // Names that match no choice are hidden rather than greyed, so the list shows what counts.
    model_->setNameFilterDisables(false);
    model_->setRootPath(QDir::rootPath());

    view_->setModel(model_);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setUniformRowHeights(true);
    view_->setSortingEnabled(true);
    view_->sortByColumn(0, Qt::AscendingOrder);
    view_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    view_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    view_->header()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    view_->header()->setStretchLastSection(false);
    view_->setColumnHidden(2, true); // the kind column says little the name does not

    auto* up = new QToolButton(this);
    up->setText(tr("Enclosing Folder"));
    up->setToolTip(tr("Show the folder that holds this one"));
    connect(up, &QToolButton::clicked, this, [this] {
        QDir folder(directory());
        if (folder.cdUp())
            setDirectory(folder.absolutePath());
    });
    location_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* top = new QHBoxLayout;
    top->addWidget(up);
    top->addWidget(location_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(view_, 1);

    if (!options_.filters.empty()) {
        show_ = new QComboBox(this);
        for (const auto& filter : options_.filters)
            show_->addItem(filter.title);
        auto* accessory = new QHBoxLayout;
        accessory->setContentsMargins(12, 8, 12, 8);
        accessory->setSpacing(8);
        accessory->addStretch();
        accessory->addWidget(new QLabel(tr("Show:"), this));
        accessory->addWidget(show_);
        accessory->addStretch();
        layout->addLayout(accessory);
        connect(show_, &QComboBox::currentIndexChanged, this, [this] { applyFilter(); });
    }
    layout->addWidget(buttons_);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    buttons_->button(QDialogButtonBox::Open)->setEnabled(false);

    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { selectionChanged(); });
    connect(view_, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        // A folder opens in the tree; a file is the choice.
        if (!model_->isDir(index) && options_.canChooseFiles)
            accept();
    });

    applyFilter();
    const QString start = !options_.directory.isEmpty() && QFileInfo(options_.directory).isDir()
                              ? options_.directory
                              : QDir::homePath();
    setDirectory(start);
    applyAppearance();
}

FileChooser::~FileChooser() = default;

QStringList FileChooser::selectedPaths() const {
    return chosen_;
}

QString FileChooser::directory() const {
    return model_->filePath(view_->rootIndex());
}

void FileChooser::setDirectory(const QString& folder) {
    const QString path = QDir(folder).absolutePath();
    view_->setRootIndex(model_->index(path));
    location_->setText(QDir::toNativeSeparators(path));
}

int FileChooser::filterIndex() const {
    return show_ ? show_->currentIndex() : -1;
}

void FileChooser::setFilterIndex(int index) {
    if (show_)
        show_->setCurrentIndex(index);
}

void FileChooser::applyFilter() {
    QDir::Filters filter = QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives;
    if (options_.canChooseFiles)
        filter |= QDir::Files;
    model_->setFilter(filter);
    const int index = filterIndex();
    model_->setNameFilters(index >= 0 ? options_.filters[static_cast<std::size_t>(index)].patterns
                                      : QStringList{});
}

void FileChooser::selectionChanged() {
    // Kept in the order the user picked them, which the selection model does not remember.
    QStringList now;
    const auto rows = view_->selectionModel()->selectedRows(0);
    for (const auto& row : rows) {
        const bool folder = model_->isDir(row);
        if ((folder && options_.canChooseFolders) || (!folder && options_.canChooseFiles))
            now.append(model_->filePath(row));
    }
    QStringList ordered;
    for (const auto& path : std::as_const(chosen_)) {
        if (now.contains(path))
            ordered.append(path);
    }
    for (const auto& path : std::as_const(now)) {
        if (!ordered.contains(path))
            ordered.append(path);
    }
    chosen_ = std::move(ordered);
    buttons_->button(QDialogButtonBox::Open)->setEnabled(!chosen_.isEmpty());
}

bool FileChooser::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    if (Appearance::affects(event))
        applyAppearance();
    return handled;
}

// The standard widgets draw with the palette, so the dark appearance becomes a palette of the
// same system colours the application's own views resolve.
void FileChooser::applyAppearance() {
    const AppearanceName appearance = Appearance::effective(this);
    const bool dark = appearance == AppearanceName::darkAqua;
    QPalette palette;
    const QColor window = dark ? QColor(0x1E, 0x1E, 0x1E) : QColor(0xEC, 0xEC, 0xEC);
    const QColor base = SystemColor::controlBackground().resolve(appearance);
    const QColor text = SystemColor::label().resolve(appearance);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Button, dark ? QColor(0x3A, 0x3A, 0x3A) : QColor(0xFF, 0xFF, 0xFF));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, text);
    palette.setColor(QPalette::PlaceholderText, SystemColor::secondaryLabel().resolve(appearance));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, SystemColor::tertiaryLabel().resolve(appearance));
    palette.setColor(QPalette::Highlight, SystemColor::controlAccent().resolve(appearance));
    palette.setColor(QPalette::HighlightedText, QColor(Qt::white));
    setPalette(palette);
}

} // namespace korvane
