/*
 * Shows a sheet that lists journeys and adds a set of photos to the one picked. Typing goes
 * through pause_ to the model's search; the model's query and add state come back through render,
 * which copies the answer into journeys_, the rows the table reads. The Add button, Return and a
 * double click all end in startAdd. startNewJourney opens a form over the sheet and has the new
 * journey picked once it is listed. Work that must outlive the sheet captures the model or a
 * callback, while work that touches the sheet runs under lifetime_.
 */
#include "KorvaneApp/JourneysScreen/AddToJourneySheet.h"

#include "Concurrency/Event.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/JourneysScreen/JourneyControls.h"
#include "KorvaneApp/JourneysScreen/JourneyFormSheet.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChromeLabels.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "Text/Locale.h"
#include "UI/Label.h"
#include "UI/Sheets.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace korvane {

namespace {

// Shared by the cell and by accessibleText, so the visible count and the spoken one agree.
std::string countText(const JourneyChoice& choice, const Text::Locale& locale) {
    return journeyChoiceCountText(choice.imageCount, choice.isSecret, locale);
}

} // namespace

JourneyChoiceCell::JourneyChoiceCell(QWidget* parent)
    : QWidget(parent)
    , cover_(new RemoteImageView(this))
    , name_(makeSingleLineLabel("", Brand::font(13, FontWeight::medium()), Brand::textPrimary(), this))
    , count_(makeSingleLineLabel("", Brand::tabularFont(11.5, FontWeight::regular()), Brand::textSecondary(),
                                 this)) {
    setObjectName(QStringLiteral("journey-choice"));
    cover_->setCornerRadius(4);
    cover_->setEmptyColor(Brand::dynamicColor(0xF5F5F5, 0x1A1A1A));
    cover_->setFixedSize(44, 33);
    auto* text = new QVBoxLayout;
    text->setSpacing(1);
    text->addWidget(name_);
    text->addWidget(count_);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(10);
    row->addWidget(cover_, 0, Qt::AlignVCenter);
    row->addLayout(text, 1);
}

// Sets the cover, name and count on each call, with an empty source when there is no cover, so a
// cell configured again shows nothing of its earlier journey.
void JourneyChoiceCell::configure(const JourneyChoice& choice, const Text::Locale& locale) {
    std::optional<RemoteImageView::Source> source;
    if (choice.coverURL) {
        RemoteImageView::Source s;
        const QUrl url(QString::fromStdString(*choice.coverURL), QUrl::StrictMode);
        // A malformed or relative address is not passed on, but the source still carries the
        // blurhash, if there is one.
        if (url.isValid() && !url.isRelative()) {
            s.url = choice.coverURL;
        }
        s.blurhash = choice.coverBlurhash;
        // The remainder keeps the sign of the rotation, so negative turns are brought round: -90
        // becomes 270, and 450 becomes 90. It is taken before the cast, so a large 64-bit value
        // still fits an int.
        int turn = static_cast<int>(choice.coverRotation % 360);
        s.rotation = turn < 0 ? turn + 360 : turn;
        source = s;
    }
    cover_->setSource(source);
    name_->setText(choice.name);
    count_->setText(countText(choice, locale));
    setAccessibleName(QString::fromStdString(choice.name + ", " + countText(choice, locale)));
}

AddToJourneySheet::AddToJourneySheet(std::shared_ptr<JourneyPickerModel> model,
                                     std::vector<std::int64_t> photoIds,
                                     std::function<void(const JourneyAddResult&)> onDone, Clock& clock,
                                     Text::Locale locale, QWidget* parent, CreateJourney createJourney)
    : QDialog(parent)
    , model_(std::move(model))
    , photoIds_(std::move(photoIds))
    , locale_(std::move(locale))
    , onDone_(std::move(onDone))
    , createJourney_(std::move(createJourney))
    , pause_(clock, [this](std::string text) { model_->search(text); }) {
    setObjectName(QStringLiteral("AddToJourneySheet"));
    const std::string heading = addToJourneyTitle(photoIds_.size(), locale_);
    setWindowTitle(QString::fromStdString(heading));
    title_ =
        makeSingleLineLabel(heading, Brand::font(15, FontWeight::semibold()), Brand::textPrimary(), this);
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(QStringLiteral("Search journeys"));
    search_->setFont(Brand::font(13, FontWeight::regular()).qfont());
    search_->setClearButtonEnabled(true);
    table_ = new RecyclingTable(this);
    table_->setAccessibleName(QStringLiteral("Journeys"));
    table_->setFixedHeight(300);
    table_->setFrameShape(QFrame::NoFrame);
    status_ = new Label("", this);
    status_->setFont(Brand::font(12, FontWeight::regular()));
    status_->setTextColor(Brand::textSecondary());
    status_->setLineBreakMode(Label::LineBreakMode::byWordWrapping);
    status_->hide();
    spinner_ = makeJourneySpinner(this);
    spinner_->hide();
    auto* cancel =
        new PillButton("Cancel", std::nullopt, PillButton::Tone::secondary, PillButton::Size::regular, this);
    addButton_ =
        new PillButton("Add", std::nullopt, PillButton::Tone::primary, PillButton::Size::regular, this);
    // Starts disabled, as no row is picked yet; updateAddButton decides from then on.
    addButton_->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(spinner_);
    // Without a way to create journeys the button is not made at all, and startNewJourney also
    // returns at once.
    if (createJourney_) {
        newJourney_ = new PillButton("New Journey…", std::nullopt, PillButton::Tone::secondary,
                                     PillButton::Size::regular, this);
        newJourney_->setToolTip(QStringLiteral("Make a new journey to add the photos to"));
        buttons->addWidget(newJourney_);
        connect(newJourney_, &QAbstractButton::clicked, this, [this] { startNewJourney(); });
    }
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(addButton_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    column->addWidget(title_);
    column->addWidget(search_);
    column->addWidget(table_);
    column->addWidget(status_);
    column->addLayout(buttons);
    setFixedWidth(420);

    // The sheet itself is the table's model, so the table calls back into it for its rows until
    // the destructor detaches it.
    table_->setModel(this);
    // Mouse events of a scrolling view go to its viewport, so the filter that looks for double
    // clicks sits there and not on the table.
    table_->viewport()->installEventFilter(this);
    // textEdited reports the user's edits only, not changes made by code.
    connect(search_, &QLineEdit::textEdited, this,
            [this](const QString& text) { pause_.changed(text.toStdString()); });
    // The clear button empties the field without an edit: the same pause, as the sheet reacts
    // to every change of the text.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty()) {
            pause_.changed({});
        }
    });
    // Return in the field reaches the sheet, which adds.
    connect(cancel, &QAbstractButton::clicked, this, [this] { reject(); });
    connect(addButton_, &QAbstractButton::clicked, this, [this] { startAdd(); });
    // render is called from nowhere else. The observer is made after the widgets because render
    // uses the table, spinner, status line and Add button.
    lifetime_.own(std::make_unique<Observing>([this] { render(); }));
    (void)model_->query()->refetch();
    // The sheet is as tall as its content.
    adjustSize();
}

AddToJourneySheet::~AddToJourneySheet() {
    // The table is a child widget, deleted by the QWidget base after the sheet's own members are
    // gone. Detaching it first keeps it from asking a half-destroyed sheet for rows.
    table_->setModel(nullptr);
}

void AddToJourneySheet::configureCell(QWidget* cell, int row) {
    // The cast relies on the table's cells being JourneyChoiceCell, and the row must lie within
    // journeys_; neither is checked here.
    static_cast<JourneyChoiceCell*>(cell)->configure(journeys_[std::size_t(row)], locale_);
}

QString AddToJourneySheet::accessibleText(int row) const {
    const auto& choice = journeys_[std::size_t(row)];
    return QString::fromStdString(choice.name + ", " + countText(choice, locale_));
}

// Return is taken here before QDialog can use it to press a default button. Other keys go on to
// QDialog, so Escape still closes the sheet.
void AddToJourneySheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        startAdd();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool AddToJourneySheet::keyPressed(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // startAdd checks the selection itself, so Return without a picked row does nothing.
        startAdd();
        return true;
    }
    return false;
}

// Brings the sheet in line with the model. It may run for any change in the query or the add, so
// it has to give the right result however often it is called.
void AddToJourneySheet::render() {
    const auto& query = *model_->query();
    std::vector<JourneyChoice> answer = query.data().value_or(std::vector<JourneyChoice>{});
    // The table is reloaded only when the list differs; a change of the spinner or the message
    // alone leaves rows and selection in peace.
    if (answer != journeys_) {
        // The selection follows the journey, not its row.
        std::optional<std::int64_t> selected;
        // Must be read before journeys_ is replaced: the row number means something only in the
        // old list. If journey 7 was in row 0 and comes back in row 3, row 3 is selected below.
        const int row = table_->selectedRow();
        if (row >= 0 && row < int(journeys_.size())) {
            selected = journeys_[std::size_t(row)].id;
        }
        journeys_ = std::move(answer);
        table_->reloadData();
        // A journey made here is picked as soon as it is listed, for Add.
        if (pickWhenListed_ &&
            std::any_of(journeys_.begin(), journeys_.end(),
                        [&](const JourneyChoice& choice) { return choice.id == *pickWhenListed_; })) {
            // The new journey takes precedence over the earlier selection. The exchange forgets it
            // at once, so later answers do not pull the selection back to it.
            selected = std::exchange(pickWhenListed_, std::nullopt);
        }
        if (selected) {
            for (std::size_t i = 0; i < journeys_.size(); ++i) {
                // A selected journey that is no longer listed matches nothing, and no row is
                // selected here.
                if (journeys_[i].id == *selected) {
                    table_->selectRow(int(i));
                    break;
                }
            }
        }
    }
    spinner_->setVisible(query.isFetching() || model_->adding());
    std::optional<std::string> text;
    // One message at a time: a failed add comes before a failed load, and the empty text appears
    // only after a load that succeeded. While the first load runs, the line stays hidden.
    if (model_->addError()) {
        text = *model_->addError();
    } else if (query.status() == QueryStatus::error) {
        text = query.errorMessage().value_or("Couldn't load your journeys");
    } else if (query.status() == QueryStatus::success && journeys_.empty()) {
        text = addToJourneyEmptyText(model_->keyword(), createJourney_ != nullptr);
    }
    status_->setText(text.value_or(""));
    status_->setVisible(text.has_value());
    // Comes last because the list, the selection and the add state may all have changed above.
    updateAddButton();
}

void AddToJourneySheet::updateAddButton() {
    const int row = table_->selectedRow();
    addButton_->setEnabled(row >= 0 && row < int(journeys_.size()) && !model_->adding());
}

bool AddToJourneySheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const int row = table_->rowAtPoint(static_cast<QMouseEvent*>(event)->position().toPoint());
        // A double click below the last row is not an add and goes on to the default handling.
        if (row >= 0 && row < int(journeys_.size())) {
            table_->selectRow(row);
            startAdd();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void AddToJourneySheet::startAdd() {
    const int row = table_->selectedRow();
    // Repeats the Add button's conditions because Return and double clicks get here without the
    // button. The test of adding() also stops a second add while one is running.
    if (row < 0 || row >= int(journeys_.size()) || model_->adding()) {
        return;
    }
    // Copied, not referenced: a new answer may replace journeys_ while the add is under way.
    const JourneyChoice choice = journeys_[std::size_t(row)];
    // The add is the model's and finishes if the sheet closes first; the sheet only follows it.
    auto add = [model = model_, ids = photoIds_, choice]() -> Async<std::optional<JourneyAddResult>> {
        co_return co_await model->add(ids, choice);
    };
    // Two tasks on purpose: this one holds the model, the identifiers and the choice but not the
    // sheet, and the one under lifetime_ only waits for its result and may touch the sheet.
    auto adding = spawn(GuiThread::executor(), std::move(add));
    lifetime_.spawn([this, adding]() -> Async<void> {
        const auto result = co_await adding;
        // Without a result the sheet stays open, so the user can read the error that render shows
        // and try again.
        if (!result) {
            co_return;
        }
        if (onDone_) {
            // The callback gets the result before accept closes the sheet.
            onDone_(*result);
        }
        accept();
    });
}

QDialog* AddToJourneySheet::journeyForm() const {
    return form_.data();
}

void AddToJourneySheet::startNewJourney() {
    // One form at a time, and none during an add, which closes the sheet when it succeeds.
    if (!createJourney_ || form_ || model_->adding()) {
        return;
    }
    // The journey is made whether or not the sheet is still open when the service answers; only
    // an open sheet lists and picks it.
    auto made = std::make_shared<Event<std::int64_t>>();
    made->subscribe(lifetime_, [this](std::int64_t id) {
        // Listed with the others once the service answers again, whatever was searched for.
        pickWhenListed_ = id;
        // Clearing by code still reaches pause_ through textChanged, but only after the pause. The
        // lines below ask for the full list at once: by a refetch when no keyword is set, else by
        // searching for nothing.
        search_->clear();
        if (model_->keyword().empty()) {
            (void)model_->query()->refetch();
        } else {
            model_->search("");
        }
    });
    // The form's callback holds the create function and the event, not the sheet, so it can finish
    // after the sheet is gone. The event fires only once create has returned an identifier; if
    // create throws, nothing is announced and the exception passes to the form's caller.
    auto* form = new JourneyFormSheet(JourneyFormMode::create, JourneyDraft::blank(),
                                      [create = createJourney_, made](JourneyDraft draft) -> Async<void> {
                                          (*made)(co_await create(std::move(draft)));
                                      });
    // Set before the form runs, so that another click on New Journey finds it and returns.
    form_ = form;
    lifetime_.spawn([this, form]() -> Async<void> {
        co_await runSheet(form, this);
        // Back in the sheet, Add is where the keyboard goes when the new journey is picked.
        if (addButton_->isEnabled()) {
            addButton_->setFocus(Qt::OtherFocusReason);
        }
    });
}

void AddToJourneySheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The colour is resolved at each paint, so a repaint after a change of appearance picks up the
    // right one.
    painter.fillRect(rect(), Brand::surface().resolve(this));
}

} // namespace korvane
