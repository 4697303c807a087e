#include "UI/Alerts.h"

#include "Concurrency/Continuation.h"
#include "UI/Appearance.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace korvane {

struct AlertControlAccess {
    static void attach(AlertControl& control, QMessageBox* box,
                       const std::vector<QAbstractButton*>& buttons) {
        control.box_ = box;
        control.buttons_.assign(buttons.begin(), buttons.end());
    }
    static std::optional<int> dismissed(const AlertControl& control) { return control.dismissed_; }
};

void AlertControl::setTexts(const QString& message, const QString& informativeText) {
    if (!box_) {
        return;
    }
    if (box_->text() != message) {
        box_->setText(message);
    }
    if (box_->informativeText() != informativeText) {
        box_->setInformativeText(informativeText);
    }
}

void AlertControl::setButtonTitles(const QStringList& titles) {
    for (size_t i = 0; i < buttons_.size() && qsizetype(i) < titles.size(); ++i) {
        if (buttons_[i] && buttons_[i]->text() != titles[qsizetype(i)]) {
            buttons_[i]->setText(titles[qsizetype(i)]);
        }
    }
}

void AlertControl::dismiss(int answer) {
    if (dismissed_) {
        return;
    }
    dismissed_ = answer;
    if (box_) {
        box_->done(QMessageBox::Cancel);
    }
}

bool AlertControl::shown() const {
    return box_ && box_->isVisible();
}

namespace {

constexpr int alertIconSize = 48;

DynamicColor& destructiveColor() {
    static DynamicColor color(DynamicColor::hex(0xD70015), DynamicColor::hex(0xFF453A));
    return color;
}

// Draws a button's title in the destructive colour of its appearance, again at every change.
class DestructiveTint : public QObject {
public:
    explicit DestructiveTint(QPushButton* button)
        : QObject(button)
        , button_(button) {
        apply();
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == button_ && (Appearance::affects(event) || event->type() == QEvent::PaletteChange)) {
            apply();
        }
        return false;
    }

private:
    void apply() {
        const QColor color = destructiveColor().resolve(button_);
        QPalette palette = button_->palette();
        if (palette.color(QPalette::Active, QPalette::ButtonText) == color &&
            palette.color(QPalette::Inactive, QPalette::ButtonText) == color) {
            return;
        }
        palette.setColor(QPalette::Active, QPalette::ButtonText, color);
        palette.setColor(QPalette::Inactive, QPalette::ButtonText, color);
        button_->setPalette(palette);
    }
    QPushButton* button_;
};

// The alert's box with its icon and texts, not yet open.
QPointer<QMessageBox> makeAlertBox(const AlertOptions& options, QWidget* window) {
    QPointer<QMessageBox> box = new QMessageBox(window);
    box->setObjectName(QStringLiteral("KorvaneAlert"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    if (options.style == AlertOptions::Style::critical) {
        box->setIcon(QMessageBox::Warning);
    } else {
        // The application speaks, not the desktop's warning sign: a question to rename a chat
        // is no hazard.
        const QIcon icon = QGuiApplication::windowIcon();
        if (!icon.isNull()) {
            box->setIconPixmap(icon.pixmap(QSize(alertIconSize, alertIconSize), box->devicePixelRatioF()));
        }
    }
    box->setText(options.message);
    box->setInformativeText(options.informativeText);
    box->ensurePolished();
    if (auto* message = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        QFont font = message->font();
        font.setWeight(QFont::DemiBold);
        message->setFont(font);
    }
    // The box is otherwise as wide as its message, and a short message squeezes the
    // explanation under it into a narrow column.
    if (auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        informative->setMinimumWidth(
            alertTextColumnWidth(options.informativeText, QFontMetrics(informative->font())));
        if (options.selectableText) {
            informative->setTextInteractionFlags(Qt::TextSelectableByMouse);
        }
    }
    return box;
}

// The buttons in the order given (an "OK" when none is), with their roles, the default one and the
// one Escape chooses.
std::vector<QAbstractButton*> addAlertButtons(QMessageBox& box, AlertOptions& options) {
    if (options.buttons.isEmpty()) {
        options.buttons.append(QStringLiteral("OK"));
    }
    std::vector<QAbstractButton*> buttons;
    for (qsizetype i = 0; i < options.buttons.size(); ++i) {
        QMessageBox::ButtonRole role = QMessageBox::ActionRole;
        if (i == 0) {
            role = options.firstIsDestructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole;
        } else if (i == options.cancelIndex) {
            role = QMessageBox::RejectRole;
        }
        QPushButton* button = box.addButton(options.buttons[i], role);
        if (i == 0 && options.firstIsDestructive) {
            new DestructiveTint(button);
        }
        // With a destructive first choice Return chooses nothing: no button is a default one.
        button->setAutoDefault(!options.firstIsDestructive ||
                               (options.returnChoosesCancel && i == options.cancelIndex));
        buttons.push_back(button);
    }
    const bool cancelIsDefault = options.returnChoosesCancel && options.cancelIndex >= 0 &&
                                 options.cancelIndex < qsizetype(buttons.size());
    if (cancelIsDefault) {
        box.setDefaultButton(static_cast<QPushButton*>(buttons[size_t(options.cancelIndex)]));
    } else if (options.firstIsDestructive) {
        box.setDefaultButton(static_cast<QPushButton*>(nullptr));
    } else {
        box.setDefaultButton(static_cast<QPushButton*>(buttons.front()));
    }
    if (options.cancelIndex >= 0 && options.cancelIndex < qsizetype(buttons.size())) {
        box.setEscapeButton(buttons[size_t(options.cancelIndex)]);
        if (options.firstIsDestructive) {
            buttons[size_t(options.cancelIndex)]->setFocus();
        }
    }
    return buttons;
}

// Opens the box and waits for the index of the button chosen: `cancel` when it closes otherwise,
// the control's answer when it was dismissed.
Async<int> awaitAlertAnswer(QPointer<QMessageBox> box, std::vector<QAbstractButton*> buttons, int cancel,
                            std::shared_ptr<AlertControl> control) {
    co_return co_await withContinuation<int>([box, buttons, cancel, control](Continuation<int> answer) {
        QObject::connect(box, &QMessageBox::finished, box, [box, buttons, cancel, answer, control](int) {
            if (const std::optional<int> dismissed =
                    control ? AlertControlAccess::dismissed(*control) : std::nullopt) {
                answer.resume(*dismissed);
                return;
            }
            QAbstractButton* clicked = box->clickedButton();
            for (size_t i = 0; i < buttons.size(); ++i) {
                if (buttons[i] == clicked) {
                    answer.resume(int(i));
                    return;
                }
            }
            answer.resume(cancel);
        });
        if (box->parentWidget()) {
            box->open();
        } else {
            box->show();
        }
    });
}

// The alert's box with its texts and buttons, and waits for its answer; `prepare` runs before it
// opens.
Async<int> presentAlert(AlertOptions options, QWidget* window, std::function<void(QMessageBox&)> prepare,
                        std::shared_ptr<AlertControl> control = nullptr) {
    QPointer<QMessageBox> box = makeAlertBox(options, window);
    std::vector<QAbstractButton*> buttons = addAlertButtons(*box, options);
    if (prepare) {
        prepare(*box);
    }
    if (control) {
        // Taken down before it could show: it never does.
        if (const std::optional<int> dismissed = AlertControlAccess::dismissed(*control)) {
            box->deleteLater();
            co_return *dismissed;
        }
        AlertControlAccess::attach(*control, box, buttons);
    }
    co_return co_await awaitAlertAnswer(box, std::move(buttons), options.cancelIndex, std::move(control));
}

} // namespace

void setAlertDestructiveColor(DynamicColor color) {
    destructiveColor() = std::move(color);
}

const DynamicColor& alertDestructiveColor() {
    return destructiveColor();
}

int alertTextColumnWidth(const QString& text, const QFontMetrics& metrics) {
    constexpr int narrowest = 260;
    constexpr int widest = 420;
    int natural = 0;
    for (const QString& line : text.split(u'\n')) {
        natural = std::max(natural, metrics.horizontalAdvance(line));
    }
    // A little over the text's own width, so that a line that fits is never wrapped by rounding.
    return std::clamp(natural + 4, narrowest, widest);
}

Async<int> runAlert(AlertOptions options, QWidget* window, std::shared_ptr<AlertControl> control) {
    return presentAlert(std::move(options), window, {}, std::move(control));
}

Async<AlertFieldAnswer> runFieldAlert(AlertOptions options, AlertField field, QWidget* window) {
    // Kept past the box: its text is read once the box has closed.
    auto text = std::make_shared<QString>(field.text);
    const int button = co_await presentAlert(std::move(options), window, [&field, text](QMessageBox& box) {
        auto* edit = new QLineEdit(field.text, &box);
        edit->setObjectName(QStringLiteral("KorvaneAlertField"));
        edit->setPlaceholderText(field.placeholder);
        edit->setMinimumWidth(field.minimumWidth);
        edit->selectAll();
        QObject::connect(edit, &QLineEdit::textChanged, edit, [text](const QString& now) { *text = now; });
        if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
            // Below the texts, above the buttons, in the texts' column (past the icon's column
            // and the gap beside it, when the alert has an icon).
            int textColumn = 1;
            if (auto* message = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
                int row = 0, rowSpan = 0, columnSpan = 0;
                if (const int at = grid->indexOf(message); at >= 0) {
                    grid->getItemPosition(at, &row, &textColumn, &rowSpan, &columnSpan);
                }
            }
            const int textColumns = std::max(1, grid->columnCount() - textColumn);
            const int buttonsRow = grid->rowCount() - 1;
            QLayoutItem* buttons = grid->itemAtPosition(buttonsRow, 0);
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            if (buttons) {
                grid->getItemPosition(grid->indexOf(buttons), &row, &column, &rowSpan, &columnSpan);
                grid->removeItem(buttons);
                grid->addWidget(edit, buttonsRow, textColumn, 1, textColumns);
                grid->addItem(buttons, buttonsRow + 1, column, rowSpan, columnSpan);
            } else {
                grid->addWidget(edit, grid->rowCount(), textColumn, 1, textColumns);
            }
        }
        box.setFocusProxy(edit);
        QMetaObject::invokeMethod(
            edit, [edit] { edit->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
    });
    co_return AlertFieldAnswer{button, *text};
}

} // namespace korvane
