#pragma once

#include "KorvaneApp/Runtime/ScreenRoute.h"
#include "KorvaneCore/assistant/AssistantContextRefData.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <utility>

namespace korvane {

class ChatSessionModel;
struct ChatLink;

// What every view of the assistant's conversation reaches the session through, and asks of the
// chat pane for what only it can do. None of the requests answers or reports a failure.
class TobrinHost : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~TobrinHost() override;

    // The store's current chat session, to use at once (the store owns it); read inside an
    // observation, it tells the observer when the store moves to another session.
    virtual ChatSessionModel* session() = 0;
    // Whether an account is signed in: signed out, nothing of the account's is asked for.
    virtual bool signedIn() = 0;
    // Shows the application's screen for a photo, journey, video or spot.
    virtual void openScreen(const ScreenRoute& route) = 0;
    // Opens a page of the service's web site in the default browser.
    virtual void openWeb(const ChatLink& link) = 0;
    // Opens a link clicked in rendered text.
    virtual void openLink(const QUrl& url) = 0;
    // Adds the reference to the next message's context, then focuses the composer.
    virtual void addContext(const AssistantContextRefData& ref) = 0;
    // Lets the user choose images or PDF files to attach.
    virtual void attachFiles() = 0;
    virtual void focusComposer() = 0;
    // Shows or hides the library pane.
    virtual void toggleLibrary() = 0;
};

// How a view holds its host: weakly. Once the host is gone every request is dropped unseen.
class TobrinHostRef {
public:
    TobrinHostRef() = default;
    explicit TobrinHostRef(TobrinHost* host)
        : host_(host) {}

    TobrinHost* get() const { return host_.data(); }
    explicit operator bool() const { return !host_.isNull(); }

    // Runs `request` with the host while there is one; does nothing otherwise.
    template <typename Request> void ask(Request&& request) const {
        if (TobrinHost* host = host_.data()) {
            std::forward<Request>(request)(*host);
        }
    }

private:
    QPointer<TobrinHost> host_;
};

} // namespace korvane
