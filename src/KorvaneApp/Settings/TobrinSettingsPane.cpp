/*
 * Builds the settings pane for AI features and the consent sheet that stands between its switch
 * and enabled AI. A switch only reports what the user wants: a task on the GUI thread's executor
 * sends it through a client, and the observation callbacks copy the resulting state back into the
 * controls. Turning AI on opens the sheet, which saves the consent itself, while turning it off is
 * saved straight from the pane. The account's settings sit in a shared object that running tasks
 * keep alive. The AI preferences are held by reference, so they must outlive the pane, the sheet
 * and their tasks.
 */
#include "KorvaneApp/Settings/TobrinSettingsPane.h"

#include "Concurrency/GuiThread.h"
#include "KorvaneApp/Settings/SettingsHost.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/OpenLink.h"
#include "KorvaneApp/Widgets/PageDocumentView.h"
#include "KorvaneHome/config/RuntimeConfiguration.h"
#include "KorvaneUploadText/UploadCommandTexts.h"
#include "UI/Appearance.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>

namespace korvane {

namespace {

// Left and right margin of the sheet. layOut() also subtracts it twice from the sheet's width to
// find the room for one row, 520 - 2 * 24 = 472, so margin and calculation must use the same
// value.
constexpr int consentSheetInset = 24;

// Built on first use, then shared by the sheet's error line and the pane's two failure notices.
const DynamicColor& dangerColor() {
    static const DynamicColor color = Brand::dynamicColor(0xC8341F, 0xE04A33);
    return color;
}

// An empty host is treated like an absent one, so webURL() gets nullopt instead of an empty
// string. A bare path such as "legal/privacy" is a valid relative QUrl, which is why the scheme is
// tested as well; without one, or with a malformed URL, the click does nothing.
void openWebPage(const std::optional<std::string>& webHost, std::string_view path, QWidget* from) {
    std::optional<std::string> host = webHost && !webHost->empty() ? webHost : std::nullopt;
    const QUrl url(QString::fromStdString(UploadPresenter::Commands::webURL(host, path)), QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty()) {
        openLink(url.toString().toStdString(), from);
    }
}

// A borderless text link in the accent text colour.
class TextLink final : public QAbstractButton {
public:
    // The callback is kept in the signal connection for as long as the link lives, so whatever it
    // captures must stay usable that long. The callers here capture a QPointer and test it.
    TextLink(const std::string& title, double size, std::function<void()> run)
        : font_(Brand::font(size, FontWeight::regular())) {
        setText(QString::fromStdString(title));
        setAccessibleName(text());
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        // A link shows its whole title or is left out of a row, never cut short.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(this, &QAbstractButton::clicked, this, [run = std::move(run)] { run(); });
    }
    // Measures with font_, the same font paintEvent() draws with, because the widget's own font is
    // never set; using another font in one of them would clip the title. A title 100 wide with a
    // line height of 14 gives 104 by 20, and the fixed size policy makes that the real size.
    QSize sizeHint() const override {
        const QFontMetrics metrics(font_.qfont());
        return {metrics.horizontalAdvance(text()) + 4, metrics.height() + 6};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font_.qfont());
        painter.setPen(Brand::accentInk().resolve(this));
        painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
    // The colour is resolved at each paint, so a repaint is enough to follow an appearance change.
    // The event still goes on to the base class, which needs it for its own handling.
    bool event(QEvent* event) override {
        if (Appearance::affects(event)) {
            update();
        }
        return QAbstractButton::event(event);
    }

private:
    Font font_;
};

// The link comes back without a parent: the caller has to add it to a layout, through which a
// widget takes ownership.
QAbstractButton* linkButton(const std::string& title, double size, std::function<void()> run) {
    return new TextLink(title, size, std::move(run));
}

std::optional<std::string> webHostOf(const SettingsHost& host) {
    if (auto configuration = host.configuration()) {
        return configuration->webHost;
    }
    return std::nullopt;
}

} // namespace

// Each factory receives the network service when it is called, so the pane makes a new client for
// every load or save from the service its host has at that moment.
TobrinSettingsClients TobrinSettingsClients::network() {
    TobrinSettingsClients clients;
    clients.ai = [](const std::shared_ptr<NetworkService>& network) -> std::shared_ptr<AIPreferenceClient> {
        return std::make_shared<NetworkServiceAIPreferenceClient>(network);
    };
    clients.settings =
        [](const std::shared_ptr<NetworkService>& network) -> std::shared_ptr<TobrinSettings::Client> {
        return std::make_shared<NetworkServiceTobrinSettingsClient>(network);
    };
    return clients;
}

// ---- consent sheet ----

AIConsentSheet::AIConsentSheet(std::shared_ptr<AIPreferenceClient> client, AIPreferences& preferences,
                               std::optional<std::string> provider, std::optional<std::string> webHost,
                               QWidget* parent)
    : QWidget(parent, Qt::Sheet)
    , client_(std::move(client))
    , preferences_(preferences)
    , provider_(std::move(provider))
    , webHost_(std::move(webHost)) {
    setObjectName(QStringLiteral("AIConsentSheet"));
    setWindowModality(Qt::WindowModal);
    // Closing also destroys the sheet, so callbacks and tasks that may run later hold a QPointer
    // and test it before touching a member.
    setAttribute(Qt::WA_DeleteOnClose);
    // Must come before layOut(), which reads width() to decide where the links go.
    setFixedWidth(520);

    // The order matters from here on: layOut() places error_ and measures both buttons, and
    // followPreferences() sets the state of all three, so they have to exist first.
    QScrollArea* document = makeDocument();
    error_ = makeFootnoteLabel({});
    error_->setPreferredMaxLayoutWidth(560);
    error_->setTextColor(dangerColor());
    error_->hide();
    makeButtons();
    layOut(document);
    followPreferences();
}

// What the user agrees to: every service and what it receives, the custom endpoint when there is
// one, and how to withdraw.
std::vector<std::string> AIConsentSheet::consentTexts() const {
    // Gives six paragraphs without a custom provider and eight with one. The closing paragraph on
    // withdrawal stays last in both cases.
    std::vector<std::string> texts{
        "AI is optional. By choosing Enable AI, you permit Korvane to send the following data to these "
        "services when "
        "needed for AI features, including automatic processing of uploads and scheduled tasks.",
        "OpenAI: photos, prompts, conversations and relevant library results, article text, audio, and photo "
        "metadata such as dates, places and camera details, for analysis, search, assistants, editing, "
        "translation, "
        "transcription and summaries. Photos may also be checked for safety.",
        "Google Gemini: selected photos and prompts for image editing.",
        "Tencent Cloud IAI: photo thumbnails or face crops, person names and face-library identifiers for "
        "face "
        "detection, grouping and matching.",
        "Stripe AI gateway: AI request and response content and your Stripe customer identifier when "
        "requests are "
        "routed through its gateway for attribution and billing.",
    };
    if (provider_) {
        texts.push_back(
            "Custom AI provider: the operator of the endpoint below receives supported AI requests and "
            "their content. Its terms and privacy practices apply. Changing the endpoint requires renewed "
            "consent.");
        // The endpoint is a paragraph of its own, equal to provider_ to the letter, because
        // makeParagraph() recognises it by that comparison. Merged into the sentence before it, it
        // could no longer be selected on its own.
        texts.push_back(*provider_);
    }
    texts.push_back(
        "AI stays off until you consent. You can decline and still upload, browse and organize photos. "
        "Turn AI off in Settings to withdraw permission account-wide, including face recognition. "
        "Existing results remain; data already sent cannot be recalled. Re-enabling does not "
        "automatically replay skipped work.");
    return texts;
}

QScrollArea* AIConsentSheet::makeDocument() {
    auto* document = new FlippedView;
    auto* paragraphs = new QVBoxLayout(document);
    // A gap before the scroller, so the text never runs against it.
    paragraphs->setContentsMargins(0, 0, consentTextGap, 0);
    paragraphs->setSpacing(10);
    for (const std::string& text : consentTexts()) {
        QWidget* paragraph = makeParagraph(text);
        // Keeps the order of consentTexts(); with a custom provider, index 6 is the endpoint.
        paragraphs_.push_back(paragraph);
        paragraphs->addWidget(paragraph);
    }
    // Takes up spare height, so that a short text stays at the top instead of spreading its
    // paragraphs apart.
    paragraphs->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setWidget(document);
    // Lets the document follow the viewport's width, so the paragraphs wrap to it. With the
    // horizontal scroll bar off, anything wider could not be reached.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A fixed height keeps the sheet from growing with the text; a longer text scrolls while the
    // buttons stay in view.
    scroll->setFixedHeight(300);
    return scroll;
}

QWidget* AIConsentSheet::makeParagraph(const std::string& text) {
    // Only the endpoint can be selected, so it can be copied.
    if (provider_ && text == *provider_) {
        auto* endpoint = new QLabel(QString::fromStdString(text));
        endpoint->setFont(Brand::font(13, FontWeight::regular()).qfont());
        endpoint->setWordWrap(true);
        endpoint->setMaximumWidth(440);
        endpoint->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        QPalette palette = endpoint->palette();
        palette.setColor(QPalette::WindowText, Brand::dynamicColor(0x0A0A0A, 0xF5F5F5).resolve(this));
        endpoint->setPalette(palette);
        return endpoint;
    }
    auto* label = new Label(text);
    label->setFont(Brand::font(13, FontWeight::regular()));
    label->setTextColor(Brand::dynamicColor(0x0A0A0A, 0xF5F5F5));
    label->setLineBreakMode(Label::LineBreakMode::byWordWrapping);
    label->setMaximumNumberOfLines(0);
    label->setPreferredMaxLayoutWidth(440);
    return label;
}

// Not now and Enable AI, with Escape and Return.
void AIConsentSheet::makeButtons() {
    QPointer<AIConsentSheet> weak(this);
    decline_ = new SettingsButton("Not now", false, [weak] {
        if (weak) {
            weak->dismiss();
        }
    });
    enable_ = new SettingsButton("Enable AI", false, [weak] {
        // followPreferences() enables this button only when the preferences are loaded and no save
        // is running, so the test keeps a second save from starting beside the first.
        if (!weak || !weak->enable_->isEnabled()) {
            return;
        }
        // The task has its own client and provider and reaches the sheet only through the weak
        // pointer, because the sheet can be closed while the save is under way.
        weak->lastSave_ = spawn(GuiThread::executor(),
                                [weak, client = weak->client_, provider = weak->provider_,
                                 &preferences = weak->preferences_]() -> Async<void> {
                                    co_await preferences.save(true, *client, provider);
                                    // The sheet closes only if the preferences report AI as
                                    // enabled after the save. Otherwise it stays open, with any
                                    // error message in error_, and the user can try again or
                                    // decline.
                                    if (preferences.isEnabled() && weak) {
                                        weak->dismiss();
                                    }
                                });
    });
    enable_->setTone(PillButton::Tone::primary);
    // Both shortcuts go through click(), so a key takes the same path as the mouse. While a save
    // runs both buttons are disabled, and Return and Escape do nothing.
    auto* returnKey = new QShortcut(QKeySequence(Qt::Key_Return), this);
    connect(returnKey, &QShortcut::activated, enable_, [this] {
        if (enable_->isEnabled()) {
            enable_->click();
        }
    });
    auto* escapeKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escapeKey, &QShortcut::activated, decline_, [this] {
        if (decline_->isEnabled()) {
            decline_->click();
        }
    });
}

void AIConsentSheet::layOut(QScrollArea* document) {
    QPointer<AIConsentSheet> weak(this);
    auto* terms = linkButton("AI processing and data-sharing terms", 11.5, [weak] {
        if (weak) {
            openWebPage(weak->webHost_, "/legal/terms-ai", weak.data());
        }
    });
    auto* privacy = linkButton("AI privacy details", 11.5, [weak] {
        if (weak) {
            openWebPage(weak->webHost_, "/legal/privacy", weak.data());
        }
    });
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto* links = new QHBoxLayout;
    links->setSpacing(12);
    links->addWidget(terms);
    links->addWidget(privacy);
    links->addStretch(1);
    // The links share the buttons' row when the whole of both fits in the sheet's width; with
    // this desktop's wider faces or larger text they take a row of their own above the buttons
    // rather than lose the end of their titles.
    const int rowWidth = width() - 2 * consentSheetInset;
    // Sums the two links with the gap between them, three button gaps and both buttons. Links of
    // 160 and 90 with buttons of 60 and 80 need 160 + 12 + 90 + 24 + 60 + 80 = 426, which fits in
    // 472. Links of 220 and 110 with buttons of 70 and 90 need 526, so the links move to their own
    // row.
    const int wanted = terms->sizeHint().width() + links->spacing() + privacy->sizeHint().width() +
                       3 * buttons->spacing() + decline_->sizeHint().width() + enable_->sizeHint().width();
    const bool linksBesideButtons = wanted <= rowWidth;
    // The links layout must be added exactly once, here or to the column below. Until then neither
    // it nor its links have an owner.
    if (linksBesideButtons) {
        buttons->addLayout(links);
    }
    // Pushes the buttons to the right edge, whether or not the links share the row.
    buttons->addStretch(1);
    buttons->addWidget(decline_);
    buttons->addWidget(enable_);

    auto* title = new Label("Enable AI data sharing?");
    title->setFont(Brand::font(17, FontWeight::semibold()));
    title->setTextColor(Brand::dynamicColor(0x0A0A0A, 0xF5F5F5));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(consentSheetInset, 22, consentSheetInset, 20);
    column->setSpacing(14);
    column->addWidget(title);
    column->addWidget(document);
    column->addWidget(error_);
    if (!linksBesideButtons) {
        column->addLayout(links);
    }
    column->addLayout(buttons);
}

void AIConsentSheet::followPreferences() {
    QPointer<AIConsentSheet> weak(this);
    observing_.emplace([weak] {
        if (!weak) {
            return;
        }
        AIPreferences& preferences = weak->preferences_;
        // Enabling needs loaded preferences, but declining only needs that no save is running, so
        // the user can leave while they are still loading.
        weak->enable_->setEnabled(preferences.isLoaded() && !preferences.isSaving());
        weak->decline_->setEnabled(!preferences.isSaving());
        const auto& message = preferences.errorMessage();
        weak->error_->setText(message.value_or(std::string()));
        // Hidden as well as emptied, because a layout reserves no room for a hidden widget and the
        // buttons move up.
        weak->error_->setVisible(message.has_value());
    });
}

// makeParagraph() returns two kinds of widget, so both are tried. Any other widget, or null, gives
// an empty string.
std::string AIConsentSheet::paragraphText(const QWidget* paragraph) {
    if (auto* label = dynamic_cast<const Label*>(paragraph)) {
        return label->text();
    }
    if (auto* text = dynamic_cast<const QLabel*>(paragraph)) {
        return text->text().toStdString();
    }
    return {};
}

// Reads the label's interaction flags instead of comparing texts, so it reports what the widget
// really allows.
bool AIConsentSheet::isSelectable(const QWidget* paragraph) {
    auto* text = dynamic_cast<const QLabel*>(paragraph);
    return text && (text->textInteractionFlags() & Qt::TextSelectableByMouse);
}

void AIConsentSheet::dismiss() {
    // Observation ends before closing because Qt defers the deletion: the object lives on for a
    // moment, and no callback should update its controls then.
    observing_.reset();
    close();
}

// ---- pane ----

TobrinSettingsPane::TobrinSettingsPane(std::shared_ptr<SettingsHost> host, TobrinSettingsClients clients,
                                       AIPreferences& preferences)
    : SettingsPage(std::move(host))
    , clients_(clients.ai ? std::move(clients) : TobrinSettingsClients::network())
    , preferences_(preferences) {
    setTitle("Tobrin & AI");
}

bool TobrinSettingsPane::signedIn() const {
    return host()->user().has_value();
}

void TobrinSettingsPane::build() {
    QPointer<TobrinSettingsPane> weak(this);
    // These four switches go through change() to the account's settings. The AI switch below has
    // its own handler because it acts on the preferences and may need the consent sheet.
    auto settingSwitch = [&](const std::string& label, TobrinSettings::Switch which) {
        return new SettingsSwitch(label, [weak, which](bool on) {
            if (weak) {
                weak->change(which, on);
            }
        });
    };
    aiSwitch_ = new SettingsSwitch("AI features", [weak](bool on) {
        if (weak) {
            weak->aiSwitched(on);
        }
    });
    ratings_ = settingSwitch("Star Ratings", TobrinSettings::Switch::starRatings);
    comments_ = settingSwitch("Comments", TobrinSettings::Switch::comments);
    memory_ = settingSwitch("Use memory", TobrinSettings::Switch::memory);
    fromChats_ = settingSwitch("Learn from my chats", TobrinSettings::Switch::learnFromChats);

    addCard(std::nullopt, {new SettingsRow("AI features", "Analysis, search and Tobrin", aiSwitch_)},
            std::nullopt);
    aiNotice_ = makeFootnoteLabel({});
    aiNotice_->setPreferredMaxLayoutWidth(560);
    aiNotice_->setTextColor(dangerColor());
    tryAgain_ = new SettingsButton("Try Again", false, [weak] {
        if (weak) {
            weak->reload();
        }
    });
    // Notice and button share one container, so refreshView() shows or hides both with a single
    // call.
    aiNoticeRow_ = new QWidget;
    auto* noticeLayout = new QHBoxLayout(aiNoticeRow_);
    noticeLayout->setContentsMargins(0, 0, 0, 0);
    noticeLayout->setSpacing(12);
    noticeLayout->addWidget(aiNotice_, 1);
    noticeLayout->addWidget(tryAgain_, 0, Qt::AlignVCenter);
    stack()->addWidget(aiNoticeRow_);

    auto* links = new QWidget;
    auto* linksLayout = new QHBoxLayout(links);
    linksLayout->setContentsMargins(0, 0, 0, 0);
    linksLayout->setSpacing(16);
    linksLayout->addWidget(linkButton("AI privacy details", 12, [weak] {
        if (weak) {
            openWebPage(webHostOf(*weak->host()), "/legal/privacy", weak.data());
        }
    }));
    linksLayout->addWidget(linkButton("AI processing and data-sharing terms", 12, [weak] {
        if (weak) {
            openWebPage(webHostOf(*weak->host()), "/legal/terms-ai", weak.data());
        }
    }));
    linksLayout->addStretch(1);
    stack()->addWidget(links);

    addCard("On new photos",
            {new SettingsRow("Star Ratings", std::nullopt, ratings_),
             new SettingsRow("Comments", std::nullopt, comments_)},
            std::nullopt);
    addCard("Tobrin",
            {new SettingsRow("Use memory", "Tobrin reads and saves memories in chats", memory_),
             new SettingsRow("Learn from my chats", "What you wrote in the last 30 days", fromChats_)},
            std::nullopt);
    memoryNotice_ =
        addNote("AI features are off, so your profile won’t be regenerated until you turn them on.");
    saveNotice_ = addNote({});
    saveNotice_->setTextColor(dangerColor());

    // Set up last, because refreshView() uses every switch and notice created above without
    // checking for null.
    observing_.emplace([weak] {
        if (weak) {
            weak->refreshView();
        }
    });
}

void TobrinSettingsPane::aboutToShow() {
    reload();
}

void TobrinSettingsPane::reload() {
    if (!signedIn()) {
        settings_->reset();
        return;
    }
    std::shared_ptr<const void> run = host()->run();
    // Values from the same run stay visible while they are fetched again. For another run they are
    // dropped first, so one account's settings never appear under the next. On the first load
    // there is no earlier run to match, so the reset happens then too. The pane keeps only a weak
    // reference and does not prolong the run.
    if (loadedRun_.lock() != run) {
        settings_->reset();
    }
    loadedRun_ = run;
    const std::shared_ptr<NetworkService> network = host()->network();
    // Both factories must be set. The constructor falls back to the network pair only when the ai
    // factory is empty, and then it replaces both.
    auto ai = clients_.ai(network);
    auto settings = clients_.settings(network);
    QPointer<TobrinSettingsPane> weak(this);
    // The answers may come after the pane is gone (the window closed mid-load): the values they
    // fill are shared with the task, so they are never written after being freed.
    lastTask_ = spawn(GuiThread::executor(),
                      [weak, values = settings_, ai, settings, &preferences = preferences_]() -> Async<void> {
                          // The preferences load first, and the settings request is left out if
                          // the pane has gone by then. The preferences are captured by reference,
                          // so unlike the shared values they depend on their owner outliving the
                          // task.
                          co_await preferences.load(*ai);
                          if (weak) {
                              co_await values->load(*settings);
                          }
                      });
}

void TobrinSettingsPane::change(TobrinSettings::Switch which, bool on) {
    // Without a run nothing is sent.
    if (!host()->run()) {
        return;
    }
    auto client = clients_.settings(host()->network());
    QPointer<TobrinSettingsPane> weak(this);
    // The pane is tested only before the save starts. Once set() is under way it works on the
    // shared values and can finish without the pane.
    lastTask_ = spawn(GuiThread::executor(), [weak, values = settings_, client, which, on]() -> Async<void> {
        if (weak) {
            co_await values->set(which, on, *client);
        }
    });
}

void TobrinSettingsPane::aiSwitched(bool on) {
    if (!host()->run()) {
        return;
    }
    auto client = clients_.ai(host()->network());
    if (on) {
        // AI is on only once the service has the consent: the switch goes straight back.
        aiSwitch_->setOn(false);
        // Taken from the loaded settings, so the sheet can name a custom endpoint and pass the
        // same one on with the consent. It stays empty when no values are loaded or no custom
        // provider is set.
        std::optional<std::string> provider;
        if (settings_->values()) {
            provider = settings_->values()->consentProvider;
        }
        // Closes an earlier sheet, so that two never ask at once with different clients or
        // providers.
        if (sheet_) {
            sheet_->close();
        }
        // The settings window is the parent, so the sheet blocks that window and is destroyed with
        // it if still open.
        sheet_ = new AIConsentSheet(client, preferences_, provider, webHostOf(*host()), window());
        sheet_->show();
        return;
    }
    // Withdrawing consent needs no sheet and no provider. The task does not use the pane, so it
    // needs no weak pointer and completes even if the pane is gone.
    lastTask_ = spawn(GuiThread::executor(), [client, &preferences = preferences_]() -> Async<void> {
        co_await preferences.save(false, *client, std::nullopt);
    });
}

void TobrinSettingsPane::refreshView() {
    const bool isSignedIn = signedIn();
    const auto& values = settings_->values();
    // Signed out, the settings of the former account are neither shown nor offered.
    const bool loaded = isSignedIn && values.has_value();
    const bool aiOn = preferences_.isEnabled();
    const auto& saving = settings_->saving();
    // Saving is tracked per switch: while Comments is being saved, only that switch is locked by
    // it.
    auto notSaving = [&](TobrinSettings::Switch which) { return !saving.contains(which); };

    // The position comes from the preferences, not from the last click, so a change that was not
    // accepted falls back here.
    aiSwitch_->setOn(aiOn);
    // Turning AI on requires loaded settings, because the sheet has to name a custom endpoint;
    // turning it off does not. If the settings fail to load while AI is on, the switch can still
    // be turned off, but then stays disabled until they load.
    aiSwitch_->setEnabled(isSignedIn && preferences_.isLoaded() && !preferences_.isSaving() &&
                          (aiOn || loaded));
    const auto& message = preferences_.errorMessage();
    aiNotice_->setText(message.value_or(std::string()));
    aiNoticeRow_->setVisible(message.has_value());

    // Testing loaded first is what makes values-> valid in the lines below, since it implies that
    // the optional holds a value. Ratings and comments also require AI to be on, while the memory
    // switches work without it.
    ratings_->setOn(loaded && values->starRatings);
    ratings_->setEnabled(isSignedIn && aiOn && loaded && notSaving(TobrinSettings::Switch::starRatings));
    comments_->setOn(loaded && values->comments);
    comments_->setEnabled(isSignedIn && aiOn && loaded && notSaving(TobrinSettings::Switch::comments));
    memory_->setOn(loaded && values->memory);
    memory_->setEnabled(isSignedIn && loaded && notSaving(TobrinSettings::Switch::memory));
    fromChats_->setOn(loaded && values->learnFromChats);
    // Learning from chats depends on memory. With memory off and learning on, the switch shows on
    // but cannot be changed.
    fromChats_->setEnabled(isSignedIn && loaded && values->memory &&
                           notSaving(TobrinSettings::Switch::learnFromChats));

    // Waits for the preferences to load, so the note does not say AI is off before that is known.
    memoryNotice_->setVisible(preferences_.isLoaded() && !aiOn);
    // One line serves several messages, in order of precedence: signed out shows nothing, a failed
    // load hides any save error, and a save error shows only when neither applies.
    if (!isSignedIn) {
        saveNotice_->setText({});
        saveNotice_->hide();
    } else if (settings_->loadFailed()) {
        saveNotice_->setText("Couldn’t load these settings.");
        saveNotice_->show();
    } else {
        saveNotice_->setText(settings_->saveError().value_or(std::string()));
        saveNotice_->setVisible(settings_->saveError().has_value());
    }
    // Comes last because the notices shown or hidden above change the height the pane needs.
    fitToContent();
}

} // namespace korvane
