#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Camera/CameraModel.h"
#include "KorvaneApp/CameraScreen/CameraPage.h"
#include "KorvaneApp/CameraScreen/CameraRootRules.h"
#include "UI/CommandRouting.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QFrame;
class QVBoxLayout;

namespace korvane {

class CameraHeaderBar;

// A page that shows one album search and can take another in place (the album page).
class CameraAlbumPageView {
public:
    virtual ~CameraAlbumPageView() = default;
    virtual const CameraAlbumSearch& search() const = 0;
    // Takes `search` and loads what it needs.
    virtual void applySearch(CameraAlbumSearch search) = 0;
};

// The makers of the camera screen's pages; each makes a new page every time it is called.
struct CameraRootPages {
    std::function<QWidget*()> connect;
    std::function<QWidget*()> hub;
    std::function<QWidget*(const CameraAlbumSearch&)> album;
    std::function<QWidget*(const std::string& contentId)> photo;
    std::function<QWidget*()> live;
    std::function<QWidget*()> settings;
    std::function<QWidget*()> info;
    std::function<QWidget*()> controls;
    // Asks the user to confirm, presented from `from`; `action` runs when the user confirms and its
    // failure stays with the question. The screen asks it when a camera's certificate changed.
    std::function<Async<bool>(QWidget* from, CameraConfirmation question,
                              std::function<Async<void>()> action)>
        confirm;
};

// The camera screen of the main window: a header bar (shown only while a camera is connected,
// 52 points high) above one page at a time, chosen by the model's phase and route alone. Pages
// never navigate themselves: they set the route and this screen swaps the page. The page's own
// commands (Refresh) are the screen's, wherever the keyboard is. GUI thread only.
class CameraRootView : public QWidget, public CommandResponder {
public:
    CameraRootView(std::shared_ptr<CameraModel> model, CameraRootPages pages, QWidget* parent = nullptr);
    ~CameraRootView() override;

    static constexpr int headerHeight = 52;

    CameraHeaderBar* header() const { return header_; }
    QWidget* divider() const;
    // The page shown now (none before the first update).
    QWidget* child() const { return child_; }
    const std::optional<CameraRootPage>& page() const { return page_; }

    // What the page shown answers.
    bool respondsTo(const QString& name) const override;
    bool validate(const Command& command) const override;
    void perform(const Command& command) override;

protected:
    // The window's ground under the header and the pages.
    void paintEvent(QPaintEvent* event) override;

private:
    void render();
    QWidget* make(const CameraRootPage& page);
    void install(QWidget* child);
    CommandResponder* pageResponder(const QString& name) const;
    // Offers to trust the camera's new certificate, once for each change the state names.
    void offerCertificate(const std::optional<CameraCertificateChange>& change);

    std::shared_ptr<CameraModel> model_;
    CameraRootPages pages_;
    CameraHeaderBar* header_;
    QFrame* divider_;
    QWidget* content_;
    QVBoxLayout* contentLayout_;
    std::optional<CameraRootPage> page_;
    QWidget* child_ = nullptr;
    std::optional<CameraCertificateChange> offeredChange_;
    Lifetime lifetime_;
};

// What the screen shows for a camera page while no camera is connected: "No camera connected",
// the last failure when there was one, and "Connect a camera", which goes back to the connect
// page. Reads the state once, when made.
class CameraUnconnectedPage : public QWidget {
public:
    explicit CameraUnconnectedPage(std::shared_ptr<CameraModel> model, QWidget* parent = nullptr);

private:
    std::shared_ptr<CameraModel> model_;
    Lifetime lifetime_;
};

// The page of a camera route whose page the application does not have yet.
QWidget* makeCameraStandInPage(const std::string& title);

} // namespace korvane
