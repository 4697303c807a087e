#include "Desktop/WebBrowser.h"

#include <QProcess>
#include <memory>
#include <utility>

namespace korvane::Desktop {

void openWebPage(const std::string& url, std::function<void(bool opened)> answer) {
    // Never released before it ends: destroying a running process would kill the browser that
    // xdg-open may be waiting on.
    auto* process = new QProcess;
    process->setProgram(QStringLiteral("xdg-open"));
    process->setArguments({QString::fromStdString(url)});
    // What xdg-open says ("no method available for opening …") stays on our own output.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    auto once = std::make_shared<std::function<void(bool)>>(std::move(answer));
    auto tell = [once](bool opened) {
        if (auto call = std::exchange(*once, nullptr)) {
            call(opened);
        }
    };
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, tell](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart) {
                             return;
                         }
                         tell(false);
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::finished, process,
                     [process, tell](int exitCode, QProcess::ExitStatus status) {
                         tell(status == QProcess::NormalExit && exitCode == 0);
                         process->deleteLater();
                     });
    process->start();
}

} // namespace korvane::Desktop
