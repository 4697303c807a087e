#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Journeys/JourneyDraft.h"
#include "KorvaneApp/JourneysScreen/JourneysScreenRules.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "Text/TimeZone.h"

#include <QDateEdit>
#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLayout;
class QLineEdit;
class QPlainTextEdit;

namespace korvane {

class Label;

// A day picker whose text is the locale's own medium date (through the platform's ICU
// formatting) in the journey's zone; Up and Down step the part of the date the caret is in (the
// first part when the field was reached from the keyboard) and the calendar picks.
class JourneyDayEdit : public QDateEdit {
public:
    JourneyDayEdit(Text::TimeZone zone, QWidget* parent = nullptr);
    void stepBy(int steps) override;
    // The day, month or year the arrows step now; none when the date's text has no parts.
    std::optional<Text::DateTextField> focusedPart() const;

protected:
    void focusInEvent(QFocusEvent* event) override;
    QString textFromDateTime(const QDateTime& dateTime) const override;
    QDateTime dateTimeFromText(const QString& text) const override;
    QValidator::State validate(QString& input, int& pos) const override;
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }

private:
    std::optional<Text::FieldedDateText> written(const QDate& day) const;
    void selectPart(Text::DateTextField::Kind kind);

    Text::TimeZone zone_;
};

// The sheet in which a journey is made or edited: name, description, secret, and the days whose
// photos and videos join it. It validates as the user types, asks before a journey turns secret,
// runs the caller's save with its spinner turning, shows a failure in itself and closes when the
// save succeeds. Opened as a window-modal sheet. GUI thread only.
class JourneyFormSheet : public QDialog {
public:
    using Save = std::function<Async<void>(JourneyDraft)>;

    JourneyFormSheet(JourneyFormMode mode, JourneyDraft draft, Save save, QWidget* parent = nullptr,
                     JourneyInstant now = std::chrono::system_clock::now());

    JourneyDraft currentDraft() const;
    bool saving() const { return saving_; }

    Label* titleLabel() const { return title_; }
    QLineEdit* nameField() const { return name_; }
    QPlainTextEdit* descriptionField() const { return description_; }
    QCheckBox* secretBox() const { return secret_; }
    QCheckBox* datesBox() const { return dates_; }
    JourneyDayEdit* fromPicker() const { return from_; }
    JourneyDayEdit* toPicker() const { return to_; }
    Label* problemLabel() const { return problem_; }
    PillButton* saveButton() const { return saveButton_; }
    PillButton* cancelButton() const { return cancelButton_; }

    void savePressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void reject() override;
    void showEvent(QShowEvent* event) override;
    // Return saves, as the default button would: the kit's buttons are no push buttons.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void layOutRows(QWidget* secretHelp, QLayout* datesRow, QWidget* datesHelp, QLayout* buttons);
    void connectFields();
    void updateState();
    // As tall as its rows at its width.
    void fitHeight();
    void submit(JourneyDraft draft);

    JourneyFormMode mode_;
    JourneyDraft original_;
    Save save_;
    bool saving_ = false;
    Label* title_;
    QLineEdit* name_;
    QPlainTextEdit* description_;
    QCheckBox* secret_;
    QCheckBox* dates_;
    JourneyDayEdit* from_;
    JourneyDayEdit* to_;
    Label* problem_;
    QWidget* spinner_;
    PillButton* cancelButton_;
    PillButton* saveButton_;
    Lifetime lifetime_;
};

} // namespace korvane
