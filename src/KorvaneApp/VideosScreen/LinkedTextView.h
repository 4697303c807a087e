#pragma once

#include "KorvaneApp/Widgets/ReadOnlyTextView.h"

#include <functional>
#include <string>

namespace korvane {

// A centred, read-only text 448 points wide with one inline link; following the link runs the
// action (the link's address is never opened). The text can be selected.
class LinkedTextView : public ReadOnlyTextView {
public:
    LinkedTextView(const std::string& prefix, const std::string& link, const std::string& suffix,
                   std::function<void()> action, QWidget* parent = nullptr);

    static constexpr int textWidth = 448;
    // The internal address the link carries.
    static const QUrl& uploadLink();

protected:
    bool event(QEvent* event) override;

private:
    void build();

    std::string prefix_;
    std::string link_;
    std::string suffix_;
    std::function<void()> action_;
};

} // namespace korvane
