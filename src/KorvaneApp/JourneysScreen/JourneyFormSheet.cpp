/*
 * Turns a JourneyDraft into editable fields and back, and runs the caller's save on the result. A
 * change in a field goes through updateState(), which builds a fresh draft with currentDraft() and
 * takes the message, the Save button's state and the sheet's height from it. savePressed() checks
 * that draft, asks first when the journey turns secret, and hands it to submit(), which keeps
 * saving_ set until the save has ended; meanwhile saving_ blocks a second save and reject(). The
 * date field at the top takes its text, its parts and its stepping from one formatted string, the
 * one written() returns.
 */
#include "KorvaneApp/JourneysScreen/JourneyFormSheet.h"

#include "Concurrency/CancellationError.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/JourneysScreen/JourneyControls.h"
#include "KorvaneApp/Runtime/DescribeError.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChromeLabels.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "Text/Locale.h"
#include "UI/Alerts.h"
#include "UI/Label.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QVBoxLayout>

namespace korvane {

namespace {

// The label wraps, so its height depends on its width; fitHeight() has to ask the layout for a
// height at the sheet's width because of labels like this.
Label* helpLabel(const std::string& text, QWidget* parent) {
    auto* label = new Label(text, parent);
    label->setFont(JourneyFont::caption());
    label->setTextColor(Brand::textSecondary());
    label->setLineBreakMode(Label::LineBreakMode::byWordWrapping);
    label->setHorizontalCompressionResistance(250);
    return label;
}

} // namespace

JourneyDayEdit::JourneyDayEdit(Text::TimeZone zone, QWidget* parent)
    : QDateEdit(parent)
    , zone_(std::move(zone)) {
    setCalendarPopup(true);
    // This format shows only when written() has no text, since textFromDateTime() then falls back
    // to the base class. It is the same ISO form that dateTimeFromText() accepts.
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
}

// Gives the day's text together with the position of each part in it. There is none when the zone
// yields no start for the day, and callers must handle that.
std::optional<Text::FieldedDateText> JourneyDayEdit::written(const QDate& day) const {
    // Noon of the day in the zone names that day whatever the zone's offset.
    const auto start = journeyStartOfDay(day, zone_);
    if (!start) {
        return std::nullopt;
    }
    // Twelve hours past the start is still the same day when a clock change makes it 23 or 25
    // hours long. The skeleton names the parts and the locale orders them: US English gives "Mar
    // 5, 2024", with the month at 0, the day at 4 and the year at 7.
    return zone_.formattedWithFields(*start + std::chrono::hours(12), Text::Locale::current(), "yMMMd");
}

// Matches the caret in the line edit against the part positions of the held date's text, so it
// relies on the field showing that same text.
std::optional<Text::DateTextField> JourneyDayEdit::focusedPart() const {
    const auto text = written(date());
    if (!text || text->fields.empty()) {
        return std::nullopt;
    }
    std::vector<Text::DateTextField> parts;
    for (const auto& field : text->fields) {
        // Without the text between the parts, a caret there counts for the part before it:
        // position 6 in "Mar 5, 2024", after the comma, gives the day.
        if (field.kind != Text::DateTextField::Kind::other) {
            parts.push_back(field);
        }
    }
    if (parts.empty()) {
        return std::nullopt;
    }
    const QLineEdit* edit = lineEdit();
    // The whole date selected, as when the field was just reached: its first part.
    if (edit->selectionLength() >= edit->text().size()) {
        return parts.front();
    }
    const int caret = edit->cursorPosition();
    // The part the caret stands in or just after; before the first, the first.
    std::optional<Text::DateTextField> found;
    // The last part beginning at or before the caret wins, which needs the parts in text order. In
    // "Mar 5, 2024" the parts begin at 0, 4 and 7, so a caret at 5 gives the day and one at 3 the
    // month.
    for (const auto& part : parts) {
        if (part.begin <= caret) {
            found = part;
        }
    }
    return found ? found : parts.front();
}

// Formats the date again instead of reusing old positions, because a step can change the text's
// length: from 9 to 10 the day grows from one character to two. A kind missing from the text
// leaves the selection alone.
void JourneyDayEdit::selectPart(Text::DateTextField::Kind kind) {
    const auto text = written(date());
    if (!text) {
        return;
    }
    for (const auto& field : text->fields) {
        if (field.kind == kind) {
            lineEdit()->setSelection(field.begin, field.end - field.begin);
            return;
        }
    }
}

void JourneyDayEdit::stepBy(int steps) {
    // The part of the date the caret is in steps, as in any date field: the day, the month (the
    // day kept, or the month's last when it has fewer) or the year.
    const auto part = focusedPart();
    // The kind is read before setDate() rewrites the text and moves the caret. With no part to go
    // by, the arrows step the day.
    const auto kind = part ? part->kind : Text::DateTextField::Kind::day;
    const QDate day = date();
    switch (kind) {
    case Text::DateTextField::Kind::year:
        // QDate keeps the result a real day: 29 February 2024 stepped by one year becomes 28
        // February 2025.
        setDate(day.addYears(steps));
        break;
    case Text::DateTextField::Kind::month:
        setDate(day.addMonths(steps));
        break;
    default:
        setDate(day.addDays(steps));
        break;
    }
    // The part stays selected, so the next step changes it again.
    selectPart(kind);
}

void JourneyDayEdit::focusInEvent(QFocusEvent* event) {
    // The base class goes first so that the selection it makes does not replace the one made
    // below. After a mouse click the caret stays where it landed, and the arrows step that part.
    QDateEdit::focusInEvent(event);
    // Reached from the keyboard, the date's first part is the one the arrows step.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) {
        if (const auto part = focusedPart()) {
            selectPart(part->kind);
        }
    }
}

QString JourneyDayEdit::textFromDateTime(const QDateTime& dateTime) const {
    const auto text = written(dateTime.date());
    return text ? QString::fromStdString(text->text) : QDateEdit::textFromDateTime(dateTime);
}

// Text that is neither the held date's own nor a valid ISO day gives back the held date, so a
// half-typed day never changes the picker.
QDateTime JourneyDayEdit::dateTimeFromText(const QString& text) const {
    // The locale's text is the picker's own: it names the day the picker holds; an ISO day typed
    // in its place is taken as well.
    if (text == textFromDateTime(dateTime())) {
        return dateTime();
    }
    const QDate typed = QDate::fromString(text.trimmed(), Qt::ISODate);
    // Only the day counts here, so midnight is as good a time as another: written() formats from
    // the date alone.
    return typed.isValid() ? QDateTime(typed, QTime(0, 0)) : dateTime();
}

QValidator::State JourneyDayEdit::validate(QString& input, int&) const {
    if (input == textFromDateTime(dateTime()) || QDate::fromString(input.trimmed(), Qt::ISODate).isValid()) {
        return QValidator::Acceptable;
    }
    // Intermediate lets the user pass through unfinished text such as "2024-0" on the way to a
    // full ISO day; Invalid would make the line edit refuse the keystroke.
    return QValidator::Intermediate;
}

JourneyFormSheet::JourneyFormSheet(JourneyFormMode mode, JourneyDraft draft, Save save, QWidget* parent,
                                   JourneyInstant now)
    : QDialog(parent)
    , mode_(mode)
    , original_(std::move(draft))
    , save_(std::move(save)) {
    setObjectName(QStringLiteral("JourneyFormSheet"));
    const JourneyFormTexts texts = journeyFormTexts(mode_);
    setWindowTitle(QString::fromStdString(texts.title));
    title_ =
        makeSingleLineLabel(texts.title, Brand::font(15, FontWeight::semibold()), Brand::textPrimary(), this);
    name_ = new QLineEdit(QString::fromStdString(original_.name), this);
    name_->setPlaceholderText(QStringLiteral("Name"));
    name_->setAccessibleName(QStringLiteral("Name"));
    name_->setFont(JourneyFont::body().qfont());
    description_ = new QPlainTextEdit(QString::fromStdString(original_.description), this);
    description_->setPlaceholderText(QStringLiteral("A few words about it (optional)"));
    description_->setAccessibleName(QStringLiteral("Description"));
    description_->setFont(JourneyFont::body().qfont());
    description_->setFixedHeight(64);
    // Tab would otherwise be typed into the description instead of moving on to the next field.
    description_->setTabChangesFocus(true);
    secret_ = new QCheckBox(QStringLiteral("Secret journey"), this);
    secret_->setChecked(original_.isSecret);
    secret_->setFont(JourneyFont::body().qfont());
    auto* secretHelp =
        helpLabel("Photos in a secret journey leave your library until you unlock it with your "
                  "keyword. Secret journeys can\u2019t be shared.",
                  this);
    // currentDraft() derives the same zone from original_, so the day shown is the day saved.
    // Using another zone in one of the two places could shift the dates by a day.
    const Text::TimeZone zone = journeyDraftZone(original_);
    dates_ = new QCheckBox(QStringLiteral("Collect photos and videos taken between"), this);
    dates_->setFont(JourneyFont::body().qfont());
    // One stored end is enough to tick the box. Both pickers hold a day, so a draft read while it
    // is ticked has both ends set.
    dates_->setChecked(original_.dateFrom || original_.dateTo);
    from_ = new JourneyDayEdit(zone, this);
    from_->setAccessibleName(QStringLiteral("First day"));
    from_->setDate(journeyDayOf(journeyPickerStart(original_.dateFrom, original_, now), zone));
    to_ = new JourneyDayEdit(zone, this);
    to_->setAccessibleName(QStringLiteral("Last day"));
    to_->setDate(journeyDayOf(journeyPickerStart(original_.dateTo, original_, now), zone));
    auto* datesRow = new QHBoxLayout;
    datesRow->setContentsMargins(20, 0, 0, 0);
    datesRow->setSpacing(8);
    datesRow->addWidget(from_);
    datesRow->addWidget(makeSingleLineLabel("to", JourneyFont::body(), Brand::textSecondary(), this));
    datesRow->addWidget(to_);
    datesRow->addStretch();
    auto* datesHelp = helpLabel("Photos and videos from these days join the journey as they arrive.", this);
    problem_ = new Label("", this);
    problem_->setFont(JourneyFont::caption());
    problem_->setTextColor(Brand::danger());
    problem_->setLineBreakMode(Label::LineBreakMode::byWordWrapping);
    problem_->setHorizontalCompressionResistance(250);
    problem_->setObjectName(QStringLiteral("JourneyFormProblem"));
    problem_->hide();
    spinner_ = makeJourneySpinner(this);
    spinner_->hide();
    cancelButton_ =
        new PillButton("Cancel", std::nullopt, PillButton::Tone::secondary, PillButton::Size::regular, this);
    saveButton_ = new PillButton(texts.saveButton, std::nullopt, PillButton::Tone::primary,
                                 PillButton::Size::regular, this);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(spinner_);
    buttons->addStretch();
    buttons->addWidget(cancelButton_);
    buttons->addWidget(saveButton_);

    // The order of the last steps matters: updateState() ends in fitHeight(), which needs the
    // layout made here and the fixed width set next. The signals are connected after the fields
    // are filled, so filling them does not call updateState() on a half-built sheet.
    layOutRows(secretHelp, datesRow, datesHelp, buttons);
    setFixedWidth(460);
    connectFields();
    updateState();
}

void JourneyFormSheet::layOutRows(QWidget* secretHelp, QLayout* datesRow, QWidget* datesHelp,
                                  QLayout* buttons) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(0);
    // Wrapped help texts ask for their height at the sheet's width: never less than that.
    column->setSizeConstraint(QLayout::SetMinimumSize);
    // Takes a widget or a layout and adds its own gap after it, the column's spacing being 0. The
    // gap stays when the row is hidden: with no message showing, the help text and the buttons are
    // 20 + 10 = 30 apart.
    const auto add = [column](auto* item, int after) {
        if constexpr (std::is_base_of_v<QLayout, std::remove_pointer_t<decltype(item)>>) {
            column->addLayout(item);
        } else {
            column->addWidget(item);
        }
        column->addSpacing(after);
    };
    add(title_, 16);
    add(name_, 10);
    add(description_, 10);
    add(secret_, 4);
    add(secretHelp, 16);
    add(dates_, 8);
    add(datesRow, 6);
    add(datesHelp, 20);
    add(problem_, 10);
    column->addLayout(buttons);
}

void JourneyFormSheet::connectFields() {
    connect(name_, &QLineEdit::textChanged, this, [this] { updateState(); });
    connect(description_, &QPlainTextEdit::textChanged, this, [this] { updateState(); });
    connect(dates_, &QCheckBox::toggled, this, [this] { updateState(); });
    connect(from_, &QDateEdit::dateChanged, this, [this] { updateState(); });
    connect(to_, &QDateEdit::dateChanged, this, [this] { updateState(); });
    connect(secret_, &QCheckBox::toggled, this, [this] { updateState(); });
    // Cancel goes through reject(), so it does nothing while a save runs.
    connect(cancelButton_, &QAbstractButton::clicked, this, [this] { reject(); });
    connect(saveButton_, &QAbstractButton::clicked, this, [this] { savePressed(); });
}

void JourneyFormSheet::showEvent(QShowEvent* event) {
    // The window it went to may have changed its fonts since it was made.
    if (!event->spontaneous()) {
        fitHeight();
    }
    QDialog::showEvent(event);
    // With this focus reason the line edit does not select its text, so typing does not replace
    // the name of a journey being edited.
    name_->setFocus(Qt::OtherFocusReason);
}

JourneyDraft JourneyFormSheet::currentDraft() const {
    // Starting from the original keeps whatever the draft holds that this sheet has no field for.
    JourneyDraft draft = original_;
    draft.name = name_->text().toStdString();
    draft.description = description_->toPlainText().toStdString();
    draft.isSecret = secret_->isChecked();
    if (dates_->isChecked()) {
        const Text::TimeZone zone = journeyDraftZone(original_);
        draft.dateFrom = journeyStartOfDay(from_->date(), zone);
        // Both ends are stored as the start of their day in the journey's zone, so they are equal
        // when the two pickers show the same day.
        draft.dateTo = journeyStartOfDay(to_->date(), zone);
    } else {
        // Unticking the box drops both ends from the draft, but the pickers keep their days, so
        // ticking it again brings the same range back.
        draft.dateFrom.reset();
        draft.dateTo.reset();
    }
    return draft;
}

void JourneyFormSheet::updateState() {
    from_->setEnabled(dates_->isChecked() && !saving_);
    to_->setEnabled(dates_->isChecked() && !saving_);
    const JourneyFormState state = journeyFormState(currentDraft(), saving_);
    // This replaces whatever the label showed, a failed save's message included, so that message
    // lasts until the next edit.
    problem_->setText(state.problem.value_or(""));
    problem_->setVisible(state.problem.has_value());
    saveButton_->setEnabled(state.saveEnabled);
    fitHeight();
}

void JourneyFormSheet::fitHeight() {
    // The wrapped help texts and the message are as tall as the sheet's width makes them, which
    // the layout's own minimum (and a size made from its hint, as wide as the texts unwrapped)
    // leaves out: the rows above them would be squeezed under one another.
    layout()->activate();
    const int height = layout()->totalHeightForWidth(width());
    // The resize is skipped when the layout has no usable height to give or the sheet already
    // fits.
    if (height > 0 && height != this->height()) {
        resize(width(), height);
    }
}

// Escape and the window's close button reach this through QDialog as well, so the sheet stays open
// until a running save can show how it ended.
void JourneyFormSheet::reject() {
    if (saving_) {
        return;
    }
    QDialog::reject();
}

// The line edit lets Return through to the dialog, while the description keeps it as a new line.
// The base class is left out because it would look for a default push button.
void JourneyFormSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        savePressed();
        return;
    }
    QDialog::keyPressEvent(event);
}

void JourneyFormSheet::savePressed() {
    JourneyDraft draft = currentDraft();
    // Return comes here even when the Save button is disabled, so validity and a running save are
    // checked again.
    if (draft.validationMessage() || saving_) {
        return;
    }
    // Only a journey that was not secret before is asked about, and only with the sheet on screen;
    // otherwise the draft is saved directly.
    if (draft.isSecret && !original_.isSecret && isVisible()) {
        AlertOptions options;
        options.message = QStringLiteral("Make this a secret journey?");
        options.informativeText = QStringLiteral(
            "Its photos leave your library until you type your secret keyword into the journey search box.");
        options.buttons = {QString::fromStdString(journeyFormTexts(mode_).secretConfirmButton),
                           QStringLiteral("Cancel")};
        // Must match the place of "Cancel" in the list above. The confirming button is at 0, the
        // result tested below.
        options.cancelIndex = 1;
        lifetime_.spawn([this, options, draft]() -> Async<void> {
            if (co_await runAlert(options, this) == 0) {
                submit(draft);
            }
        });
        return;
    }
    submit(std::move(draft));
}

void JourneyFormSheet::submit(JourneyDraft draft) {
    // Set before updateState(), which reads it to disable the pickers and to work out whether Save
    // is enabled.
    saving_ = true;
    spinner_->show();
    problem_->hide();
    updateState();
    // The save is the caller's and finishes if the sheet closes first; the sheet only shows how
    // it ended.
    auto save = [save = save_, draft]() -> Async<void> { co_await save(draft); };
    // This task holds copies of the save and the draft and no pointer to the sheet, so it can
    // outlive it. The second task below uses the sheet and therefore belongs to lifetime_.
    auto saving = spawn(GuiThread::executor(), std::move(save));
    lifetime_.spawn([this, saving]() -> Async<void> {
        std::exception_ptr failure;
        try {
            co_await saving;
        } catch (const CancellationError&) {
            // A cancellation leaves before the lines that touch the widgets and is not shown as a
            // failure.
            throw;
        } catch (...) {
            // Every way the save fails is shown in the sheet.
            failure = std::current_exception();
        }
        saving_ = false;
        spinner_->hide();
        if (!failure) {
            accept();
            co_return;
        }
        // Must come before the message is set, because it sets the label from the draft's own
        // validation and would wipe the failure text.
        updateState();
        const std::string message = describeError(failure, journeyFormTexts(mode_).failureFallback);
        problem_->setText(message);
        problem_->show();
        fitHeight();
        postAccessibilityAnnouncement(message, true);
    });
}

void JourneyFormSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The colour is resolved for this widget at each paint, not stored.
    painter.fillRect(rect(), Brand::surface().resolve(this));
}

} // namespace korvane
