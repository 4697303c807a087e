#include "UI/FileChooser.h"

#include "UI/Appearance.h"
#include "UI/SystemColor.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace korvane {

namespace {

std::function<QString(qint64)>& fileChooserSizeText() {
    static std::function<QString(qint64)> write;
    return write;
}

// Writes the size column in the application's units rather than the model's own, and gives
// every row the desktop theme's icon of its kind.
class FileChooserModel final : public QFileSystemModel {
public:
    explicit FileChooserModel(QObject* parent)
        : QFileSystemModel(parent) {
        // The model's own icons come from the icon theme alone, so where the desktop names none
        // (or its theme lacks "folder") the list showed folders and files alike, without an icon.
        // The widgets' provider takes the theme's icon and falls back to the style's. It lives
        // for the process: the model's gatherer thread may still ask it while the model goes.
        static QFileIconProvider* const icons = new QFileIconProvider;
        setIconProvider(icons);
    }
    QVariant data(const QModelIndex& index, int role) const override {
        const auto& write = fileChooserSizeText();
        if (write && role == Qt::DisplayRole && index.column() == 1 && !isDir(index)) {
            return write(size(index));
        }
        return QFileSystemModel::data(index, role);
    }
};

} // namespace

QString defaultChooserFolder() {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return !pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}

void FileChooser::setSizeText(std::function<QString(qint64)> write) {
    fileChooserSizeText() = std::move(write);
}

FileChooser::FileChooser(FileChooserOptions options, QWidget* parent)
    : QDialog(parent)
    , options_(std::move(options))
    , model_(new FileChooserModel(this))
    , view_(new QTreeView(this))
    , path_(new QLineEdit(this))
    , places_(new QListWidget(this))
    , buttons_(new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this)) {
    setWindowTitle(options_.title);
    setObjectName(QStringLiteral("fileChooser"));
    resize(720, 460);

    setUpListing();

    QHBoxLayout* top = makeTopRow();
    QHBoxLayout* middle = makePlacesAndListing();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);

    addFilterRow(layout);
    if (!options_.confirmTitle.isEmpty()) {
        buttons_->button(QDialogButtonBox::Open)->setText(options_.confirmTitle);
    }
    layout->addWidget(buttons_);
    connectButtons();
    updateOpen();

    connectListing();
    applyFilter();
    const QString start = !options_.directory.isEmpty() && QFileInfo(options_.directory).isDir()
                              ? options_.directory
                              : defaultChooserFolder();
    setDirectory(start);
    applyAppearance();
}

void FileChooser::setUpListing() {
    model_->setReadOnly(true);
    // Names that match no choice are hidden rather than greyed, so the list shows what counts.
    model_->setNameFilterDisables(false);
    model_->setRootPath(QDir::rootPath());

    view_->setModel(model_);
    view_->setSelectionMode(options_.allowsMultipleSelection ? QAbstractItemView::ExtendedSelection
                                                             : QAbstractItemView::SingleSelection);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setUniformRowHeights(true);
    view_->setSortingEnabled(true);
    view_->sortByColumn(0, Qt::AscendingOrder);
    view_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    view_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    view_->header()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    view_->header()->setStretchLastSection(false);
    view_->setColumnHidden(2, true); // the kind column says little the name does not
    // A list of one folder at a time, entered by a double click, not a tree opened row by row.
    view_->setRootIsDecorated(false);
    view_->setItemsExpandable(false);
    view_->setExpandsOnDoubleClick(false);
}

// Up a folder, the path typed, and a new folder where folders may be made.
QHBoxLayout* FileChooser::makeTopRow() {
    auto* up = new QToolButton(this);
    up->setObjectName(QStringLiteral("parentFolder"));
    up->setText(tr("Parent Folder"));
    up->setToolTip(tr("Show the folder that holds this one"));
    connect(up, &QToolButton::clicked, this, [this] {
        QDir folder(directory());
        if (folder.cdUp()) {
            setDirectory(folder.absolutePath());
        }
    });
    path_->setObjectName(QStringLiteral("path"));
    path_->setPlaceholderText(tr("Type a folder’s path"));
    path_->setClearButtonEnabled(true);
    connect(path_, &QLineEdit::returnPressed, this, [this] { pathEntered(); });
    auto* top = new QHBoxLayout;
    top->addWidget(up);
    top->addWidget(path_, 1);
    if (options_.canCreateFolders) {
        auto* create = new QToolButton(this);
        create->setObjectName(QStringLiteral("newFolder"));
        create->setText(tr("New Folder"));
        create->setToolTip(tr("Make a folder in this one"));
        connect(create, &QToolButton::clicked, this, [this] { createFolder(); });
        top->addWidget(create);
    }
    return top;
}

QHBoxLayout* FileChooser::makePlacesAndListing() {
    places_->setObjectName(QStringLiteral("places"));
    places_->setFixedWidth(170);
    places_->setIconSize(QSize(16, 16));
    addPlaces();
    connect(places_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { setDirectory(item->data(Qt::UserRole).toString()); });
    auto* middle = new QHBoxLayout;
    middle->addWidget(places_);
    middle->addWidget(view_, 1);
    return middle;
}

// Which of the kinds of file on offer the list shows, where there is a choice.
void FileChooser::addFilterRow(QVBoxLayout* layout) {
    if (options_.filters.empty()) {
        return;
    }
    show_ = new QComboBox(this);
    for (const auto& filter : options_.filters) {
        show_->addItem(filter.title);
    }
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

void FileChooser::connectButtons() {
    connect(buttons_, &QDialogButtonBox::accepted, this, [this] {
        // Folders only and nothing picked in the list: the folder entered is the choice.
        if (chosen_.isEmpty() && !options_.canChooseFiles) {
            chosen_ = QStringList{directory()};
        }
        if (!chosen_.isEmpty()) {
            accept();
        }
    });
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void FileChooser::connectListing() {
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { selectionChanged(); });
    connect(view_, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        // A folder is entered; a file is the choice.
        if (model_->isDir(index)) {
            setDirectory(model_->filePath(index));
        } else if (options_.canChooseFiles) {
            accept();
        }
    });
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
    view_->clearSelection();
    path_->setText(QDir::toNativeSeparators(path));
    for (int row = 0; row < places_->count(); ++row) {
        QListWidgetItem* place = places_->item(row);
        place->setSelected(place->data(Qt::UserRole).toString() == path);
    }
    updateOpen();
}

void FileChooser::pathEntered() {
    QString typed = path_->text().trimmed();
    if (typed == QStringLiteral("~") || typed.startsWith(QStringLiteral("~/"))) {
        typed = QDir::homePath() + typed.mid(1);
    }
    const QFileInfo entry(QDir(directory()).absoluteFilePath(typed));
    if (entry.isDir()) {
        setDirectory(entry.absoluteFilePath());
    } else if (entry.isFile() && options_.canChooseFiles) {
        chosen_ = QStringList{entry.absoluteFilePath()};
        accept();
    } else {
        // Nothing there to show: the field keeps what was typed so it can be corrected.
        path_->selectAll();
    }
}

// Asks for a name, offering one not yet taken in the folder shown, makes the folder and enters
// it, so that with folders only it is what Open chooses. A name that would reach outside the
// folder shown, or one taken already, makes nothing.
void FileChooser::createFolder() {
    const QDir here(directory());
    const QString base = tr("untitled folder");
    QString offered = base;
    for (int n = 2; here.exists(offered); ++n) {
        offered = base + QLatin1Char(' ') + QString::number(n);
    }
    auto* ask = new QInputDialog(this);
    ask->setObjectName(QStringLiteral("newFolderName"));
    ask->setAttribute(Qt::WA_DeleteOnClose);
    ask->setWindowTitle(tr("New Folder"));
    ask->setLabelText(tr("Name of the new folder:"));
    ask->setOkButtonText(tr("Create"));
    ask->setTextValue(offered);
    connect(ask, &QInputDialog::textValueSelected, this,
            [this, folder = here.absolutePath()](const QString& typed) {
                const QString name = typed.trimmed();
                const bool plain = !name.isEmpty() && name != QStringLiteral(".") &&
                                   name != QStringLiteral("..") && !name.contains(QLatin1Char('/'));
                const QDir parent(folder);
                if (!plain || parent.exists(name) || !parent.mkdir(name)) {
                    QApplication::beep();
                    return;
                }
                setDirectory(parent.absoluteFilePath(name));
            });
    ask->open();
}

// Home first, then the user's usual folders that exist, then the whole disk.
void FileChooser::addPlaces() {
    const auto add = [this](const QString& name, const QString& path,
                            QStyle::StandardPixmap icon = QStyle::SP_DirIcon) {
        if (path.isEmpty() || !QFileInfo(path).isDir()) {
            return;
        }
        const QString absolute = QDir(path).absolutePath();
        for (int row = 0; row < places_->count(); ++row) {
            if (places_->item(row)->data(Qt::UserRole).toString() == absolute) {
                return;
            }
        }
        auto* item = new QListWidgetItem(style()->standardIcon(icon), name, places_);
        item->setData(Qt::UserRole, absolute);
        item->setToolTip(QDir::toNativeSeparators(absolute));
    };
    add(tr("Home"), QDir::homePath(), QStyle::SP_DirHomeIcon);
    add(tr("Pictures"), QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    add(tr("Movies"), QStandardPaths::writableLocation(QStandardPaths::MoviesLocation));
    add(tr("Desktop"), QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    add(tr("Downloads"), QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    add(tr("Computer"), QDir::rootPath(), QStyle::SP_ComputerIcon);
}

void FileChooser::updateOpen() {
    buttons_->button(QDialogButtonBox::Open)->setEnabled(!chosen_.isEmpty() || !options_.canChooseFiles);
}

int FileChooser::filterIndex() const {
    return show_ ? show_->currentIndex() : -1;
}

void FileChooser::setFilterIndex(int index) {
    if (show_) {
        show_->setCurrentIndex(index);
    }
}

void FileChooser::applyFilter() {
    QDir::Filters filter = QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives;
    if (options_.canChooseFiles) {
        filter |= QDir::Files;
    }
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
        if ((folder && options_.canChooseFolders) || (!folder && options_.canChooseFiles)) {
            now.append(model_->filePath(row));
        }
    }
    QStringList ordered;
    for (const auto& path : std::as_const(chosen_)) {
        if (now.contains(path)) {
            ordered.append(path);
        }
    }
    for (const auto& path : std::as_const(now)) {
        if (!ordered.contains(path)) {
            ordered.append(path);
        }
    }
    chosen_ = std::move(ordered);
    updateOpen();
}

bool FileChooser::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    if (Appearance::affects(event)) {
        applyAppearance();
    }
    return handled;
}

// The standard widgets draw with the palette, so the dark appearance becomes a palette of the
// same system colours the application's own views resolve.
void FileChooser::applyAppearance() {
    const AppearanceName appearance = Appearance::effective(this);
    const bool dark = appearance == AppearanceName::dark;
    QPalette palette;
    const QColor window = dark ? QColor(0x1E, 0x1E, 0x1E) : QColor(0xEC, 0xEC, 0xEC);
    const QColor base = SystemColor::controlBackground().resolve(appearance);
    const QColor text = SystemColor::label().resolve(appearance);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Button, dark ? QColor(0x3A, 0x3A, 0x3A) : QColor(0xFF, 0xFF, 0xFF));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(role, text);
    }
    palette.setColor(QPalette::PlaceholderText, SystemColor::secondaryLabel().resolve(appearance));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, SystemColor::tertiaryLabel().resolve(appearance));
    }
    palette.setColor(QPalette::Highlight, SystemColor::controlAccent().resolve(appearance));
    palette.setColor(QPalette::HighlightedText, QColor(Qt::white));
    setPalette(palette);
}

} // namespace korvane
