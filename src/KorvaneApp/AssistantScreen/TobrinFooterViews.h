#pragma once

#include "Concurrency/Lifetime.h"
#include "KorvaneApp/AssistantScreen/TobrinHomeRules.h"
#include "KorvaneApp/AssistantScreen/TobrinHost.h"

#include <QWidget>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class ChatSessionModel;
class Label;
class PillButton;
class TobrinChooseButton;
class TobrinColumn;

// The card under a plan-mode reply that is ready to run: running it switches the conversation to
// edit mode and sends the go-ahead, changing it puts the focus in the composer.
class TobrinPlanCard : public QWidget {
public:
    explicit TobrinPlanCard(TobrinHostRef host, QWidget* parent = nullptr);

    void runPlan();
    void change();

    PillButton* runButton() const { return run_; }
    PillButton* changeButton() const { return change_; }
    Label* header() const { return header_; }
    Label* hint() const { return hint_; }

private:
    TobrinHostRef host_;
    Label* header_;
    Label* hint_;
    PillButton* run_;
    PillButton* change_;
};

// One notice: a tinted symbol, the text and, for a failure worth trying again, "Retry".
class TobrinNoticeRow : public QWidget {
public:
    TobrinNoticeRow(const TobrinHomeRules::Notice& notice, std::function<void()> action,
                    QWidget* parent = nullptr);

    const TobrinHomeRules::Notice& notice() const { return notice_; }
    Label* label() const { return label_; }
    TobrinChooseButton* button() const { return button_; }

private:
    TobrinHomeRules::Notice notice_;
    Label* label_;
    TobrinChooseButton* button_ = nullptr;
};

// The column of notices about the conversation. Its rows act on the session handed to `update`,
// never on the host.
class TobrinNoticesView : public QWidget {
public:
    explicit TobrinNoticesView(TobrinHostRef host, QWidget* parent = nullptr);
    ~TobrinNoticesView() override;

    using QWidget::update;
    // Rebuilds the rows for the session and the store's notice; answers whether there is any.
    bool update(ChatSessionModel& session, const std::optional<std::string>& notice);
    bool hasNotices() const { return hasNotices_; }
    std::vector<TobrinNoticeRow*> rows() const;

    // The running load retry, to wait for; none when idle.
    std::size_t pendingTasks() const { return lifetime_.taskCount(); }

private:
    TobrinHostRef host_;
    TobrinColumn* column_;
    bool hasNotices_ = false;
    Lifetime lifetime_;
};

} // namespace korvane
