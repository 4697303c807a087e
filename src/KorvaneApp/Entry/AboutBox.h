#pragma once

#include <QDialog>
#include <string>

class QLabel;

namespace korvane {

class Label;
class LinkButton;

// "About Korvane": the application's icon, its name, version and build, the licence line of
// what it ships and its links (the product's web site, the typefaces' licence), each opened in
// the browser. A window of its own, sized to what it says, shown without holding anything else
// up. GUI thread only.
class AboutBox final : public QDialog {
public:
    static constexpr const char* fontLicenceURL = "https://openfontlicense.org";
    static std::string versionLine();
    static std::string licenceLine();

    explicit AboutBox(std::string webSite, QWidget* parent = nullptr);

    QLabel* icon() const { return icon_; }
    Label* name() const { return name_; }
    Label* version() const { return version_; }
    Label* licence() const { return licence_; }
    LinkButton* webSiteLink() const { return webSite_; }
    LinkButton* licenceLink() const { return licenceLink_; }

protected:
    bool event(QEvent* event) override;

private:
    void paintIcon();

    QLabel* icon_;
    Label* name_;
    Label* version_;
    Label* licence_;
    LinkButton* webSite_;
    LinkButton* licenceLink_;
};

} // namespace korvane
