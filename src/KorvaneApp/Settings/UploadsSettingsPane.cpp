/*
 * Shows a tab with a photo-count popup and an auto-start switch, and keeps both in step with the
 * uploads model that the host supplies. build() creates the controls and then sets up an observer
 * that runs refresh(), which copies the model's preferences into them. A user's choice travels the
 * other way: its handler drops the change unless the host is ready and has a model, then starts a
 * task that sets the value on that model. Both handlers store their task in the same lastChange_,
 * so it holds the later of the two.
 */
#include "KorvaneApp/Settings/UploadsSettingsPane.h"

#include "Concurrency/GuiThread.h"
#include "KorvaneApp/Settings/SettingsHost.h"
#include "KorvaneApp/Uploads/UploadsSource.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChipPopUpButton.h"

#include <QPointer>
#include <charconv>

namespace korvane {

// Takes off at most one sign and requires plain digits after it, so "+8" gives 8 and "-3" gives
// -3, while "", "+", "+-8" and "8 " give nothing.
std::optional<long long> UploadsSettingsPane::parseConcurrency(std::string_view title) {
    if (title.empty()) {
        return std::nullopt;
    }
    std::string_view digits = title;
    bool negative = false;
    if (digits.front() == '+' || digits.front() == '-') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    // std::from_chars takes a leading minus but refuses a plus, so only the minus is put back.
    // Converting it together with the digits lets the lowest 64-bit value through, whose digits
    // alone would overflow.
    const std::string text = (negative ? "-" : "") + std::string(digits);
    long long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

UploadsSettingsPane::UploadsSettingsPane(std::shared_ptr<SettingsHost> host)
    : SettingsPage(std::move(host)) {
    setTitle("Uploads");
}

std::shared_ptr<UploadsSource> UploadsSettingsPane::source() const {
    return host()->uploads();
}

void UploadsSettingsPane::build() {
    QPointer<UploadsSettingsPane> weak(this);
    concurrency_ = new ChipPopUpButton(false);
    // concurrencyChanged() reads the number back from the item's text, so each title must stay a
    // plain integer.
    for (int choice : concurrencyChoices) {
        concurrency_->addItem(QString::number(choice));
    }
    concurrency_->setFont(Brand::tabularFont(13, FontWeight::medium()).qfont());
    concurrency_->setAccessibleName(QStringLiteral("Photos at a time"));
    // activated fires for the user's choices and not for setCurrentIndex(), so refresh() can move
    // the selection without writing the value back to the model.
    QObject::connect(concurrency_, qOverload<int>(&QComboBox::activated), this, [weak](int index) {
        if (weak) {
            weak->concurrencyChanged(index);
        }
    });
    autoStart_ = new SettingsSwitch("Start uploading after checking", [weak](bool on) {
        if (weak) {
            weak->setAutoStart(on);
        }
    });
    addCard("Uploading",
            {new SettingsRow("Photos at a time", "8 is the default", concurrency_),
             new SettingsRow("Start uploading after checking", "Skips “Ready to upload”", autoStart_)},
            std::nullopt);
    addNote("More photos at a time finishes sooner on a fast connection; fewer is gentler on slow or shared "
            "Wi-Fi. "
            "Changes apply right away, even mid-upload. Videos upload one at a time, next to your photos.");
    addNote("Korvane still stops at “Ready to upload” when something needs a decision — not enough storage, "
            "or files "
            "it can’t upload.");
    addNote("Saved on this computer only — the CLI keeps its own --concurrency.");
    // Comes after both controls exist, because refresh() dereferences them without a check.
    observing_.emplace([weak] {
        if (weak) {
            weak->refresh();
        }
    });
}

// With the host not ready or without a model, the controls show 8 and off. Being enabled depends
// on the host's readiness alone.
void UploadsSettingsPane::refresh() {
    const bool ready = host()->ready();
    int concurrency = 8;
    bool autoStart = false;
    auto model = ready ? source() : nullptr;
    if (model) {
        concurrency = model->state().preferences.concurrency;
        autoStart = model->state().preferences.autoStart;
    }
    // A stored number that is none of the choices selects nothing.
    concurrency_->setCurrentIndex(concurrency_->findText(QString::number(concurrency)));
    autoStart_->setOn(autoStart);
    concurrency_->setEnabled(ready);
    autoStart_->setEnabled(ready);
}

void UploadsSettingsPane::concurrencyChanged(int index) {
    if (index < 0) {
        return;
    }
    const auto value = parseConcurrency(concurrency_->itemText(index).toStdString());
    if (!value || !host()->ready()) {
        return;
    }
    auto model = source();
    if (!model) {
        return;
    }
    // The narrowing loses nothing: the titles come from concurrencyChoices, whose largest value is
    // 16.
    const int count = static_cast<int>(*value);
    lastChange_ = perform(ErrorCenter::Scope::uploads, "Couldn’t change how many photos upload at a time",
                          [model, count]() -> Async<void> { co_await model->setConcurrency(count); });
}

void UploadsSettingsPane::setAutoStart(bool on) {
    if (!host()->ready()) {
        return;
    }
    auto model = source();
    if (!model) {
        return;
    }
    lastChange_ = perform(ErrorCenter::Scope::uploads, "Couldn’t save your upload settings",
                          [model, on]() -> Async<void> { co_await model->setAutoStart(on); });
}

} // namespace korvane
