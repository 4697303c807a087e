#include "UI/Alerts.h"

#include "Concurrency/Continuation.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <vector>

namespace korvane {

Async<int> runAlert(AlertOptions options, QWidget* window) {
    QPointer<QMessageBox> box = new QMessageBox(window);
    box->setObjectName(QStringLiteral("KorvaneAlert"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    switch (options.style) {
    case AlertOptions::Style::informational:
        box->setIcon(QMessageBox::Information);
        break;
    case AlertOptions::Style::warning:
        box->setIcon(QMessageBox::Warning);
        break;
    case AlertOptions::Style::critical:
        box->setIcon(QMessageBox::Critical);
        break;
    }
    box->setText(options.message);
    box->setInformativeText(options.informativeText);
    if (options.buttons.isEmpty())
        options.buttons.append(QStringLiteral("OK"));

    std::vector<QAbstractButton*> buttons;
    for (qsizetype i = 0; i < options.buttons.size(); ++i) {
        QMessageBox::ButtonRole role = QMessageBox::ActionRole;
        if (i == 0)
            role = options.firstIsDestructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole;
        else if (i == options.cancelIndex)
            role = QMessageBox::RejectRole;
        QPushButton* button = box->addButton(options.buttons[i], role);
        // With a destructive first choice Return chooses nothing: no button is a default one.
        button->setAutoDefault(!options.firstIsDestructive ||
                               (options.returnChoosesCancel && i == options.cancelIndex));
        buttons.push_back(button);
    }
    const bool cancelIsDefault = options.returnChoosesCancel && options.cancelIndex >= 0 &&
                                 options.cancelIndex < qsizetype(buttons.size());
    if (cancelIsDefault)
        box->setDefaultButton(static_cast<QPushButton*>(buttons[size_t(options.cancelIndex)]));
    else if (options.firstIsDestructive)
        box->setDefaultButton(static_cast<QPushButton*>(nullptr));
    else
        box->setDefaultButton(static_cast<QPushButton*>(buttons.front()));
    if (options.cancelIndex >= 0 && options.cancelIndex < qsizetype(buttons.size())) {
        box->setEscapeButton(buttons[size_t(options.cancelIndex)]);
        if (options.firstIsDestructive)
            buttons[size_t(options.cancelIndex)]->setFocus();
    }

    co_return co_await withContinuation<int>(
        [box, buttons, cancel = options.cancelIndex](Continuation<int> answer) {
            QObject::connect(box, &QMessageBox::finished, box, [box, buttons, cancel, answer](int) {
                QAbstractButton* clicked = box->clickedButton();
                for (size_t i = 0; i < buttons.size(); ++i)
                    if (buttons[i] == clicked) {
                        answer.resume(int(i));
                        return;
                    }
                answer.resume(cancel);
            });
            if (box->parentWidget())
                box->open();
            else
                box->show();
        });
}

} // namespace korvane
