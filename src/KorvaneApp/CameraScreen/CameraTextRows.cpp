/*
 * Builds the two rows in which the user types a text for the camera, and keeps their buttons and
 * messages in step with the field. Each keystroke goes through edited(), which rewrites the text
 * by the row's rules, and then refresh(), which derives the whole visible state from the field.
 * The rows do not talk to the camera: they raise onSave, onClear or onCreate for the owner. What
 * the camera last reported is fixed at construction, so a new value, result or pending state needs
 * a new row.
 */
#include "KorvaneApp/CameraScreen/CameraTextRows.h"

#include "KorvaneApp/Camera/CameraRequestValidation.h"
#include "KorvaneApp/CameraScreen/CameraControls.h"
#include "KorvaneApp/CameraScreen/CameraLayout.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "Text/Text.h"
#include "UI/Label.h"
#include "UI/SystemColor.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace korvane {

namespace {

QHBoxLayout* makeRowLayout(QWidget* row) {
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(8);
    return layout;
}

// Stacks the field above its messages. The layout makes the stack the parent of the views, which
// were created without one.
QWidget* fieldStack(const std::vector<QWidget*>& views) {
    auto* stack = new QWidget();
    auto* layout = new QVBoxLayout(stack);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (QWidget* view : views) {
        layout->addWidget(view, 0, Qt::AlignLeft);
    }
    return stack;
}

// Puts the edited text into the field when the edit changed it, keeping the cursor where it was.
void showEdited(QLineEdit* field, const std::string& edited) {
    // Setting even the same text would clear the field's undo history and selection, so an
    // unchanged text is left alone.
    if (edited == field->text().toStdString()) {
        return;
    }
    const int cursor = field->cursorPosition();
    // setText does not emit textEdited, so this does not lead back into edited().
    field->setText(QString::fromStdString(edited));
    // The edit may have shortened the text: with the cursor at 6 and five characters left, it goes
    // to 5.
    field->setCursorPosition(std::min(cursor, static_cast<int>(field->text().size())));
}

Label* footnote(const std::string& text, const DynamicColor& color) {
    return makeCameraTextLabel(text, Brand::textStyleFont(TextStyle::footnote), color);
}

} // namespace

// ---- text row ----

CameraTextRow::CameraTextRow(const std::string& title, const std::string& value,
                             std::function<std::string(const std::string&)> transform,
                             std::function<std::optional<std::string>(const std::string&)> validate,
                             bool clearable, QWidget* parent)
    : QWidget(parent)
    , rules_{value, std::move(transform), std::move(validate)}
    , field_(new QLineEdit(QString::fromStdString(value)))
    , problem_(footnote({}, Brand::danger()))
    , saveButton_(new CameraButton("Save", std::nullopt, PillButton::Tone::secondary)) {
    field_->setAccessibleName(QString::fromStdString(title));
    field_->setFixedWidth(240);
    // textEdited reports the user's typing only, not texts set by the program.
    connect(field_, &QLineEdit::textEdited, this, &CameraTextRow::edited);
    problem_->setFixedWidth(240);
    problem_->hide();
    saveButton_->onPress.subscribe(lifetime_, [this] { save(); });
    // Decided once, as the camera's value does not change during the row's life. Without the
    // button clearButton_ stays null, which the layout below checks.
    if (rules_.showsClear(clearable)) {
        clearButton_ = new CameraButton("Clear", std::nullopt, PillButton::Tone::secondary);
        clearButton_->onPress.subscribe(lifetime_, [this] { onClear(); });
        clearButton_->setAccessibleName(QString::fromStdString("Clear " + Text::lowercased(title)));
    }
    Label* titleLabel =
        makeCameraTextLabel(title, Brand::textStyleFont(TextStyle::body), SystemColor::label());
    titleLabel->setObjectName("title");
    titleLabel->setHorizontalCompressionResistance(250);

    QHBoxLayout* layout = makeRowLayout(this);
    // The title takes the row's spare width, so that it wraps only when the row is narrow.
    layout->addWidget(titleLabel, 1, Qt::AlignVCenter);
    layout->addWidget(makeCameraFlexibleSpace());
    layout->addWidget(fieldStack({field_, problem_}), 0, Qt::AlignVCenter);
    layout->addWidget(saveButton_, 0, Qt::AlignVCenter);
    if (clearButton_) {
        layout->addWidget(clearButton_, 0, Qt::AlignVCenter);
    }
    // Sets the first state: while the field still equals the camera's value, Save is off and no
    // problem shows.
    refresh();
}

std::string CameraTextRow::text() const {
    return field_->text().toStdString();
}

void CameraTextRow::edited() {
    showEdited(field_, rules_.edited(text()));
    refresh();
}

// Recomputes everything from the current text, so it can be called at any time. The tooltip
// repeats the problem shown under the field, and both are emptied when there is none.
void CameraTextRow::refresh() {
    const std::string current = text();
    const std::optional<std::string> problem = rules_.problem(current);
    saveButton_->setEnabled(rules_.canSave(current));
    problem_->setText(problem.value_or(std::string()));
    problem_->setVisible(problem.has_value());
    field_->setToolTip(QString::fromStdString(problem.value_or(std::string())));
}

void CameraTextRow::save() {
    const std::string current = text();
    // The same test as canSave, made again on the text at the moment of the press.
    if (current == rules_.value || rules_.problem(current)) {
        return;
    }
    // rules_.value keeps the old text, so the row goes on counting the field as changed until the
    // owner replaces it.
    onSave(current);
}

// ---- folder row ----

CameraCreateFolderRow::CameraCreateFolderRow(const std::optional<std::string>& created, bool pending,
                                             QWidget* parent)
    : QWidget(parent)
    , created_(created)
    , pending_(pending)
    , field_(new QLineEdit())
    , problem_(footnote(newDirectoryNameRule, Brand::danger()))
    , done_(footnote({}, SystemColor::secondaryLabel()))
    , create_(new CameraButton("Create folder", std::nullopt, PillButton::Tone::secondary)) {
    field_->setPlaceholderText("Camera default");
    field_->setAccessibleName("New folder name");
    field_->setFixedWidth(140);
    connect(field_, &QLineEdit::textEdited, this, &CameraCreateFolderRow::edited);
    create_->onPress.subscribe(lifetime_, [this] { create(); });
    Label* titleLabel =
        makeCameraTextLabel("New folder", Brand::textStyleFont(TextStyle::body), SystemColor::label());
    titleLabel->setObjectName("title");

    QHBoxLayout* layout = makeRowLayout(this);
    // The title takes the row's spare width, so that it wraps only when the row is narrow.
    layout->addWidget(titleLabel, 1, Qt::AlignVCenter);
    layout->addWidget(makeCameraFlexibleSpace());
    layout->addWidget(fieldStack({field_, problem_, done_}), 0, Qt::AlignVCenter);
    layout->addWidget(create_, 0, Qt::AlignVCenter);
    // Needed before the first edit, because the rule text and the confirmation are both laid out
    // and one of them may have to be hidden from the start.
    refresh();
}

std::string CameraCreateFolderRow::text() const {
    return field_->text().toStdString();
}

void CameraCreateFolderRow::edited() {
    showEdited(field_, CameraFolderName::edited(text()));
    refresh();
}

// The problem label always holds the rule's text and is only shown or hidden, while the
// confirmation is composed anew each time.
void CameraCreateFolderRow::refresh() {
    const std::string name = text();
    const bool acceptable = CameraFolderName::acceptable(name);
    problem_->setVisible(!acceptable);
    field_->setToolTip(acceptable ? QString() : QString::fromUtf8(newDirectoryNameRule));
    // The message names the folder that was created, not the name in the field: with "ABCDE"
    // created and "XYZ_1" typed, and both well formed, it still reads "Created ABCDE".
    const std::optional<std::string> done = CameraFolderName::doneText(created_, name);
    done_->setText(done.value_or(std::string()));
    done_->setVisible(done.has_value());
    // A pending request turns the button off whatever the name is.
    create_->setEnabled(CameraFolderName::canCreate(name, pending_));
}

void CameraCreateFolderRow::create() {
    const std::string name = text();
    // An empty name is not held back here; whether it passes is left to the same rule as any other
    // name.
    if (CameraFolderName::acceptable(name)) {
        onCreate(name);
    }
}

} // namespace korvane
