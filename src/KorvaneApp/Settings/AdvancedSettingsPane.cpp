/*
 * Shows and edits the settings for environments, the shared config file, logs and diagnostics. The
 * constructor makes the widgets that carry changing content, and build() places them in cards and
 * starts an observation. Each run of it goes through stateChanged(), which reads the config file
 * again and then either asks the server for its version or just renders the diagnostics. Log
 * details are refreshed separately, when the pane is built or shown and after a deletion. Work
 * that waits runs as tasks in lifetime_, and their results return to the pane through the same
 * refresh methods.
 */
#include "KorvaneApp/Settings/AdvancedSettingsPane.h"

#include "Concurrency/Attempt.h"
#include "Concurrency/GuiThread.h"
#include "KorvaneApp/Runtime/AppInformation.h"
#include "KorvaneApp/Runtime/DescribeError.h"
#include "KorvaneApp/Runtime/DesktopLogging.h"
#include "KorvaneApp/Runtime/ErrorReporter.h"
#include "KorvaneApp/Runtime/Preferences.h"
#include "KorvaneApp/Settings/ConfigHighlighting.h"
#include "KorvaneApp/Settings/SettingsHost.h"
#include "KorvaneApp/Settings/SettingsRules.h"
#include "KorvaneApp/SignIn/UploadErrorText.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChipPopUpButton.h"
#include "KorvaneApp/Widgets/SurfaceView.h"
#include "KorvaneHome/config/KorvaneHomePaths.h"
#include "KorvaneHome/config/RuntimeConfiguration.h"
#include "KorvaneHome/logging/KorvaneLogger.h"
#include "KorvaneHome/logging/LogFiles.h"
#include "UI/Alerts.h"
#include "UI/Appearance.h"
#include "UI/SystemColor.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QTextCursor>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>
#include <filesystem>

namespace korvane {

namespace {

// A static local, because colorOf() hands out references to these colours and they must outlive
// the call.
const DynamicColor& quotedColor() {
    static const DynamicColor color(QColor(0x34, 0xC7, 0x59), QColor(0x30, 0xD1, 0x58));
    return color;
}
const DynamicColor& keyColor() {
    static const DynamicColor color(QColor(0x30, 0xB0, 0xC7), QColor(0x40, 0xC8, 0xE0));
    return color;
}

// Plain text leaves the switch and takes the label colour at the end, as would a value outside the
// enumeration.
const DynamicColor& colorOf(ConfigTokenKind kind) {
    switch (kind) {
    case ConfigTokenKind::scalar:
        return SystemColor::orange();
    case ConfigTokenKind::quoted:
        return quotedColor();
    case ConfigTokenKind::key:
        return keyColor();
    case ConfigTokenKind::comment:
        return SystemColor::secondaryLabel();
    case ConfigTokenKind::plain:
        break;
    }
    return SystemColor::label();
}

// Gives the container a horizontal layout without outer margins, so that the spacing around it
// comes from the settings row alone. The container owns the layout.
QHBoxLayout* row(QWidget* container, int spacing) {
    auto* layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

// The order matters: a row's place in this table is also its index in the pop-up, and both
// refreshLogs() and levelChanged() convert between the two. refreshLogs() also falls back to index
// 2, so `info` has to stay the third entry.
const std::vector<std::pair<LogLevel, std::string>>& AdvancedSettingsPane::logLevels() {
    static const std::vector<std::pair<LogLevel, std::string>> levels{
        {LogLevel::trace, "Trace — everything, including request bodies"},
        {LogLevel::debug, "Debug — every request and its headers"},
        {LogLevel::info, "Info — failures only (recommended)"},
        {LogLevel::warn, "Warn — problems only"},
        {LogLevel::error, "Error — failures that stopped something"},
        {LogLevel::fatal, "Fatal — only what ends the app"},
        {LogLevel::silent, "Off — write nothing"},
    };
    return levels;
}

// The widgets that later refreshes write to are made here, while build() only configures them and
// puts them into cards. The two paths are first texts: reloadConfig() and refreshLogs() replace
// them with the resolved ones.
AdvancedSettingsPane::AdvancedSettingsPane(std::shared_ptr<SettingsHost> host)
    : SettingsPage(std::move(host)) {
    setTitle("Advanced");
    path_ = makeMonospacedLabel("~/.korvane/config.yml", SettingsColors::secondaryText(), 12);
    source_ = new QTextEdit;
    level_ = new ChipPopUpButton(false);
    folder_ = makeMonospacedLabel("~/.korvane/logs", SettingsColors::secondaryText(), 12);
    files_ = makeFootnoteLabel({});
    diagnostics_ = makeFootnoteLabel({});
}

AdvancedSettingsPane::~AdvancedSettingsPane() = default;

// Worked out by one method for the viewer, the environment list and the Open button, so that they
// all mean the same file.
std::string AdvancedSettingsPane::configPath() const {
    return KorvaneHomePaths{}.configPath();
}

// No configuration gives no host, which checkServer() shows as a dash instead of asking.
std::optional<std::string> AdvancedSettingsPane::currentHost() const {
    if (auto configuration = host()->configuration()) {
        return configuration->apiHost;
    }
    return std::nullopt;
}

// The environment card starts without rows, and reloadConfig() fills it through environments_. The
// log levels must be in the pop-up before refreshLogs() selects one, and the observation comes
// last because stateChanged() writes to widgets in every card but the logs.
void AdvancedSettingsPane::build() {
    environments_ =
        addCard("Environment", {},
                "Defined under environments: in the shared config file. Switching restarts Korvane’s "
                "services and uses that environment’s saved tokens. The CLI reads the same setting, so "
                "korvane follows this choice too. Use korvane --env <name> for a one-off command that "
                "should not move Korvane.");
    addConfigCard();
    addLogsCard();
    addDiagnosticsCard();
    QPointer<AdvancedSettingsPane> weak(this);
    refreshLogs();
    observing_.emplace([weak] {
        if (weak) {
            weak->stateChanged();
        }
    });
}

// The shared config file: its path and its text, redacted, with Open and Reload.
void AdvancedSettingsPane::addConfigCard() {
    QPointer<AdvancedSettingsPane> weak(this);
    QWidget* viewer = makeConfigViewer();
    auto* open = new SettingsButton("Open Config File", false, [weak] {
        if (weak) {
            weak->openConfigFile();
        }
    });
    auto* reload = new SettingsButton("Reload", false, [weak] {
        if (weak) {
            weak->reloadConfig();
        }
    });
    // Heard without the card around it, "Reload" would not say what is loaded again.
    reload->setAccessibleName(QStringLiteral("Reload config file"));
    auto* buttons = new QWidget;
    auto* buttonsLayout = row(buttons, 8);
    buttonsLayout->addWidget(open);
    buttonsLayout->addWidget(reload);
    addCard("Shared config file",
            {new SettingsRow("Config file", std::nullopt, buttons), new SettingsRow(viewer)},
            "Sensitive values such as sftp.password are shown as [REDACTED]. Open the file to edit it "
            "manually, then "
            "restart Korvane to apply changes.");
}

// The config file's path over its text, in a bordered box of fixed height that scrolls.
QWidget* AdvancedSettingsPane::makeConfigViewer() {
    // Read-only, but the text can still be selected by mouse and keyboard, so parts of the config
    // can be copied.
    source_->setReadOnly(true);
    source_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    source_->setFont(Brand::monoFont(11.5, FontWeight::regular()).qfont());
    source_->document()->setDocumentMargin(6);
    source_->setFrameShape(QFrame::NoFrame);
    source_->setLineWrapMode(QTextEdit::WidgetWidth);
    source_->setAccessibleName(QStringLiteral("Configuration file contents"));
    source_->setFixedHeight(180);
    // A wrapping text view asks for the height of its text; this one is 180 points and scrolls.
    QSizePolicy fixed = source_->sizePolicy();
    fixed.setHeightForWidth(false);
    source_->setSizePolicy(fixed);
    // Neither the viewport nor the style sheet paints a background, so the surface behind the text
    // shows through.
    source_->viewport()->setAutoFillBackground(false);
    source_->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    auto* bordered = new SurfaceView;
    bordered->setStrokeColor(SettingsColors::hairline());
    bordered->setCornerRadius(8);
    auto* borderedLayout = new QVBoxLayout(bordered);
    // One point on each side keeps the text view off the border line. The fixed heights depend on
    // it: 180 for the text plus 1 above and 1 below makes the 182 of the box.
    borderedLayout->setContentsMargins(1, 1, 1, 1);
    borderedLayout->addWidget(source_);
    // The border hugs the viewer: a taller row must not open gaps above and below the text.
    bordered->setFixedHeight(182);
    auto* viewer = new QWidget;
    auto* viewerLayout = new QVBoxLayout(viewer);
    viewerLayout->setContentsMargins(0, 0, 0, 0);
    viewerLayout->setSpacing(8);
    viewerLayout->addWidget(path_);
    viewerLayout->addWidget(bordered);
    return viewer;
}

// The log folder, the detail written and the files, which can be deleted.
void AdvancedSettingsPane::addLogsCard() {
    QPointer<AdvancedSettingsPane> weak(this);
    // Added in table order, which makes the pop-up's index usable as an index into logLevels().
    for (const auto& [level, title] : logLevels()) {
        level_->addItem(QString::fromStdString(title));
    }
    level_->setFont(Brand::font(13, FontWeight::medium()).qfont());
    level_->setAccessibleName(QStringLiteral("Log detail"));
    // `activated` is sent for a choice made by the user and not for setCurrentIndex(), so the
    // selection made by refreshLogs() does not come back here and write the preference.
    QObject::connect(level_, qOverload<int>(&QComboBox::activated), this, [weak](int index) {
        if (weak) {
            weak->levelChanged(index);
        }
    });
    // The folder is resolved at the click and not when the card is built. The closure uses nothing
    // of the pane, so it needs no guard.
    auto* showFolder = new SettingsButton("Show Folder", false, [] {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(resolvedLogDirectory())));
    });
    auto* deleteLogs = new SettingsButton("Delete Logs…", true, [weak] {
        if (weak) {
            weak->confirmDeleteLogs();
        }
    });
    auto* folderLine = new QWidget;
    auto* folderLayout = row(folderLine, 10);
    folderLayout->addWidget(folder_);
    folderLayout->addWidget(showFolder);
    auto* filesLine = new QWidget;
    auto* filesLayout = row(filesLine, 10);
    filesLayout->addWidget(files_);
    filesLayout->addWidget(deleteLogs);
    addCard("Logs",
            {new SettingsRow("Log folder", std::nullopt, folderLine),
             new SettingsRow("Detail",
                             "More detail makes the files larger. Passwords and tokens are never written.",
                             level_),
             new SettingsRow("Files", std::nullopt, filesLine)},
            std::nullopt);
}

// The text is left empty here; renderDiagnostics() fills it once the observation runs. Both
// buttons work on the same facts, one by asking the server again and the other by copying the
// text.
void AdvancedSettingsPane::addDiagnosticsCard() {
    QPointer<AdvancedSettingsPane> weak(this);
    diagnostics_->setFont(Brand::monoFont(11.5, FontWeight::regular()));
    diagnostics_->setTextColor(SettingsColors::primaryText());
    auto* checkAgain = new SettingsButton("Check Server Again", false, [weak] {
        if (weak) {
            weak->checkServer();
        }
    });
    auto* copy = new SettingsButton("Copy Diagnostics", false, [weak] {
        if (weak) {
            weak->copyDiagnostics();
        }
    });
    auto* diagnosticsColumn = new QWidget;
    auto* columnLayout = new QVBoxLayout(diagnosticsColumn);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(10);
    columnLayout->addWidget(diagnostics_);
    auto* diagnosticsButtons = new QWidget;
    auto* diagnosticsButtonsLayout = row(diagnosticsButtons, 8);
    diagnosticsButtonsLayout->addStretch(1);
    diagnosticsButtonsLayout->addWidget(checkAgain);
    diagnosticsButtonsLayout->addWidget(copy);
    columnLayout->addWidget(diagnosticsButtons);
    addCard("Diagnostics", {new SettingsRow(diagnosticsColumn)}, std::nullopt);
}

// Log files change on disk without any observed state changing, so they are counted again each
// time the pane is about to show. Before build() the pop-up has no items to select from.
void AdvancedSettingsPane::aboutToShow() {
    if (isBuilt()) {
        refreshLogs();
    }
}

// The colours are fixed in the inserted text, so a change of appearance needs the text inserted
// again. The event still goes on to the base class.
bool AdvancedSettingsPane::event(QEvent* event) {
    // The viewer's colours are resolved for the appearance it is drawn in.
    if (Appearance::affects(event) && sourceHighlighted_) {
        showSource(sourceText_, true);
    }
    return SettingsPage::event(event);
}

// ---- environments and the config file ----

void AdvancedSettingsPane::reloadConfig() {
    const std::string file = configPath();
    path_->setText(file);
    // Without a configuration no name is in use, and every environment gets a "Use" button.
    std::optional<std::string> inUse;
    if (auto configuration = host()->configuration()) {
        inUse = configuration->environmentName;
    }
    // The rows are about to be replaced, so the pointers to their buttons are dropped first;
    // environmentRow() collects the new ones.
    useButtons_.clear();
    const ConfigStore store(file);
    std::vector<EnvironmentSummary> summaries;
    try {
        summaries = store.listEnvironments();
    } catch (...) {
        // An unreadable config lists no environments; the pane still opens.
    }
    std::vector<QWidget*> rows;
    for (const auto& summary : summaries) {
        rows.push_back(environmentRow(summary, inUse));
    }
    if (environments_) {
        // An empty list, whether the config names none or could not be read, shows one explaining
        // row instead of a blank card.
        if (rows.empty()) {
            rows.push_back(new SettingsRow("No environments", "Korvane uses the default server", nullptr));
        }
        environments_->setRows(std::move(rows));
    }
    try {
        const ConfigStore::View view = store.view();
        std::string text;
        if (!view.exists) {
            text = "No config file found. Create " + view.path +
                   " manually with a text editor when you need custom hosts or SFTP settings.";
        } else {
            // An existing but empty file is shown as "{}", an empty mapping, to tell it from a
            // missing file, which gets a sentence of its own.
            text = view.contents.empty() ? std::string("{}") : view.contents;
        }
        showSource(QString::fromStdString(text), true);
    } catch (...) {
        showSource(
            QString::fromStdString(describeError(std::current_exception(), "Unable to read the config file")),
            false);
    }
    // The number of rows may have changed, and with it the height the pane needs.
    fitToContent();
}

// Replaces the viewer's text and remembers it with its mode, so that event() can draw it again in
// new colours. Error messages come with `highlighted` false and are inserted in one piece in the
// label colour.
void AdvancedSettingsPane::showSource(const QString& text, bool highlighted) {
    sourceText_ = text;
    sourceHighlighted_ = highlighted;
    source_->clear();
    QTextCursor cursor(source_->document());
    QTextCharFormat format;
    format.setFont(Brand::monoFont(11.5, FontWeight::regular()).qfont());
    if (!highlighted) {
        format.setForeground(SystemColor::label().resolve(source_));
        cursor.insertText(text, format);
        return;
    }
    // One kind for each UTF-16 unit of the text, so both can be walked with the same index.
    // Neighbours of equal kind are inserted together: the kinds key, key, plain, scalar give the
    // runs 0 to 2, 2 to 3 and 3 to 4, three inserts instead of four. An empty text inserts
    // nothing.
    const std::vector<ConfigTokenKind> kinds = configTokenKinds(text);
    int start = 0;
    while (start < text.size()) {
        int end = start + 1;
        while (end < text.size() &&
               kinds[static_cast<std::size_t>(end)] == kinds[static_cast<std::size_t>(start)]) {
            ++end;
        }
        format.setForeground(colorOf(kinds[static_cast<std::size_t>(start)]).resolve(source_));
        cursor.insertText(text.mid(start, end - start), format);
        start = end;
    }
    // The inserts carry the view's own cursor along to the end; moving it back shows the file from
    // its first line.
    source_->moveCursor(QTextCursor::Start);
}

// Makes either a marker for the environment in use or a button that switches to it. Only the
// buttons go into useButtons_, which useEnvironment() disables during a switch.
QWidget* AdvancedSettingsPane::environmentRow(const EnvironmentSummary& summary,
                                              const std::optional<std::string>& inUse) {
    QWidget* control = nullptr;
    if (inUse && *inUse == summary.name) {
        Label* marker = new Label("✓ In use");
        marker->setFont(Brand::font(12, FontWeight::medium()));
        marker->setTextColor(Brand::dynamicColor(0x433FBF, 0xC4C3FF));
        control = marker;
    } else {
        QPointer<AdvancedSettingsPane> weak(this);
        // The name is copied into the closure, because the summary belongs to a list that ends
        // with reloadConfig().
        auto* use = new SettingsButton("Use", false, [weak, name = summary.name] {
            if (weak) {
                weak->useEnvironment(name);
            }
        });
        use->setAccessibleName(QString::fromStdString("Use " + summary.name));
        useButtons_.push_back(use);
        control = use;
    }
    std::optional<std::string> subtitle;
    // An empty host is treated like a missing one, so the row gets no blank second line.
    if (summary.apiHost && !summary.apiHost->empty()) {
        subtitle = summary.apiHost;
    }
    return new SettingsRow(summary.name, subtitle, control);
}

void AdvancedSettingsPane::useEnvironment(const std::string& name) {
    // One switch at a time: the rows of the next reload carry new, enabled buttons.
    for (SettingsButton* button : useButtons_) {
        button->setEnabled(false);
    }
    // The switch is the host's: it goes on, and its failure is told, when the window closes
    // meanwhile; the pane only shows the configuration it leaves.
    Task<void> switching =
        perform(ErrorCenter::Scope::config, "Unable to switch environment",
                [host = host(), name]() -> Async<void> { co_await host->switchEnvironment(name); });
    // This task uses the pane and is therefore kept in lifetime_, while the switch itself holds
    // only copies of the host and the name. attempt() keeps a failed switch from ending the task
    // before the reload, which is also what brings enabled buttons back.
    lastSwitch_ = lifetime_.spawn([this, switching]() -> Async<void> {
        // Its failure is told by `perform`; the pane shows what the switch left either way.
        (void)co_await attempt(switching);
        reloadConfig();
    });
}

void AdvancedSettingsPane::openConfigFile() {
    const std::string file = configPath();
    std::error_code error;
    // With an error code the check does not throw. A path that cannot be examined gives false as
    // well and is reported like a missing file.
    if (!std::filesystem::exists(file, error)) {
        const std::string message = "Config file not found at " + file;
        host()->errors().report(
            std::make_exception_ptr(UploadErrorText(message)),
            describeError(std::make_exception_ptr(UploadErrorText(message)), "The action did not complete"),
            ErrorCenter::Scope::config);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file)));
}

void AdvancedSettingsPane::stateChanged() {
    // Read under observation: every start-up change runs this again.
    (void)host()->ready();
    reloadConfig();
    // The file is read on every change, but the server is asked only when Diagnostics finds that
    // the current host needs it. Otherwise the text is rendered again, since the environment name
    // may have changed while the host did not.
    if (Diagnostics::needsProbe(checkedHost_, currentHost())) {
        checkServer();
    } else {
        renderDiagnostics();
    }
}

// ---- logs ----

void AdvancedSettingsPane::refreshLogs() {
    const std::string directory = resolvedLogDirectory();
    folder_->setText(directory);
    const LogLevel level = host()->preferences().logLevel().value_or(LogLevel::info);
    // Index 2 is `info`, used when the stored level is not in the table. A stored `debug` matches
    // at 1 and replaces it; with nothing stored, the level is `info` and the loop finds 2 itself.
    int index = 2;
    for (std::size_t i = 0; i < logLevels().size(); ++i) {
        if (logLevels()[i].first == level) {
            index = static_cast<int>(i);
        }
    }
    level_->setCurrentIndex(index);
    // Both stay zero if listing throws, so the summary is still written.
    std::size_t count = 0;
    std::int64_t bytes = 0;
    try {
        const LogFiles::Listing listing = LogFiles::list(directory);
        count = listing.files.size();
        bytes = listing.totalBytes();
    } catch (...) {
        // An unreadable log folder counts as empty on the pane.
    }
    files_->setText(SettingsRules::logFilesSummary(count, bytes));
}

void AdvancedSettingsPane::levelChanged(int index) {
    // A combo box uses -1 for no selection, which would otherwise become a huge index after the
    // cast.
    if (index < 0 || index >= static_cast<int>(logLevels().size())) {
        return;
    }
    const LogLevel level = logLevels()[static_cast<std::size_t>(index)].first;
    // Stored for later launches and then given to the running logger, so the new detail applies at
    // once. Without a logger only the preference changes.
    host()->preferences().setLogLevel(level);
    if (const auto logger = host()->logger()) {
        logger->setLevel(level);
    }
}

void AdvancedSettingsPane::confirmDeleteLogs() {
    QWidget* sheetWindow = window();
    // A pane that is its own window has no settings window to attach the alert to, so nothing is
    // asked and nothing deleted.
    if (!sheetWindow || sheetWindow == this) {
        return;
    }
    AlertOptions options;
    options.style = AlertOptions::Style::warning;
    options.message = QStringLiteral("Delete logs?");
    options.informativeText =
        QStringLiteral("Removes the log files for Korvane and the Korvane CLI, which share this "
                       "folder. Diagnostics from past sessions will be gone.");
    options.buttons = {QStringLiteral("Delete Logs"), QStringLiteral("Cancel")};
    options.firstIsDestructive = true;
    options.cancelIndex = 1;
    // The window may be gone before the task runs; the alert then gets a null parent instead of a
    // dangling one.
    QPointer<QWidget> target(sheetWindow);
    lastDeletion_ = lifetime_.spawn([this, target, options, host = host()]() -> Async<void> {
        const int answer = co_await runAlert(options, target.data());
        // The answer is the index of the button: 0 is "Delete Logs", and any other value leaves
        // the files alone.
        if (answer != 0) {
            co_return;
        }
        try {
            const LogFiles::PurgeResult result = LogFiles::purge(resolvedLogDirectory());
            // Files that could not be deleted come back in the result and do not throw. They are
            // reported together, for example "Could not delete a.log, b.log.", while an exception
            // from the purge is reported by the catch below.
            if (!result.failed.empty()) {
                std::string names;
                for (const auto& failed : result.failed) {
                    names += (names.empty() ? "" : ", ") + failed.name;
                }
                const auto error =
                    std::make_exception_ptr(UploadErrorText("Could not delete " + names + "."));
                host->errors().report(error, describeError(error, "The action did not complete"),
                                      ErrorCenter::Scope::logs);
            }
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            host->errors().report(error, describeError(error, "Unable to read the log files"),
                                  ErrorCenter::Scope::logs);
        }
        // Runs after a full, a partial or a failed deletion alike, so the summary shows what is
        // really left in the folder.
        refreshLogs();
    });
}

// ---- diagnostics ----

std::string AdvancedSettingsPane::diagnosticsText() const {
    Diagnostics::Facts facts;
    facts.appVersion = appVersion();
    facts.buildNumber = appBuildNumber();
    facts.server = server_;
    facts.runtime = Diagnostics::runtimeText();
    facts.platform = Diagnostics::platformText();
    if (auto configuration = host()->configuration()) {
        facts.environmentName = configuration->environmentName;
        facts.apiHost = configuration->apiHost;
    }
    return Diagnostics::text(facts);
}

void AdvancedSettingsPane::renderDiagnostics() {
    diagnostics_->setText(diagnosticsText());
    fitToContent();
}

void AdvancedSettingsPane::copyDiagnostics() {
    QGuiApplication::clipboard()->setText(QString::fromStdString(diagnosticsText()));
}

void AdvancedSettingsPane::checkServer() {
    const std::optional<std::string> host = currentHost();
    // Recorded before asking, for two uses: needsProbe() compares it with the current host, and a
    // returning answer is checked against it. The flag tells "asked, but there was no host" from
    // "not asked yet".
    checkedHost_ = {true, host};
    if (!host) {
        server_ = {"—", std::nullopt};
        renderDiagnostics();
        return;
    }
    server_ = {"Checking…", std::nullopt};
    renderDiagnostics();
    // The host is copied into the task, because the answer must be compared with the one that was
    // asked. If a check of host A is still running when host B is checked, checkedHost_ holds B,
    // and A's answer is dropped instead of replacing B's row.
    lastProbe_ = lifetime_.spawn([this, host = *host]() -> Async<void> {
        ServerVersionProbe::Row row = co_await ServerVersionProbe::fetch(host);
        // An answer for a host that is no longer current is dropped.
        if (!checkedHost_.asked || checkedHost_.host != host) {
            co_return;
        }
        server_ = std::move(row);
        renderDiagnostics();
    });
}

} // namespace korvane
