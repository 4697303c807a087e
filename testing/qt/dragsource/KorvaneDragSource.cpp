// The program's tests' stand-in for a file manager's window: a small window titled "Files to
// drag" in the bottom-right corner of the screen that, when the left button goes down in it,
// drags the paths named on its command line as file URLs, as a copy. It prints "dragging" as the
// drag begins and "dropped copy" or "dropped none" by what the window under the pointer took
// when the button came up. Its window then goes, but the program stays until it is stopped: the
// window that took the drop reads the dragged URLs from it after the button came up.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

class DragSource final : public QWidget {
public:
    explicit DragSource(QList<QUrl> urls)
        : urls_(std::move(urls)) {
        setWindowTitle(QStringLiteral("Files to drag"));
        resize(160, 120);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0xe8, 0xe8, 0xe8));
        painter.drawText(rect(), Qt::AlignCenter, QString::number(urls_.size()) + QStringLiteral(" items"));
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || dragging_) {
            return;
        }
        dragging_ = true;
        auto* data = new QMimeData;
        data->setUrls(urls_);
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        std::puts("dragging");
        std::fflush(stdout);
        // The drag's own loop: this program exists only to hold it.
        const Qt::DropAction taken = drag->exec(Qt::CopyAction);
        std::puts(taken == Qt::CopyAction ? "dropped copy" : "dropped none");
        std::fflush(stdout);
        hide();
    }

private:
    QList<QUrl> urls_;
    bool dragging_ = false;
};

} // namespace

int main(int argc, char** argv) {
    // Only an X display carries a drag between two programs here.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    QList<QUrl> urls;
    for (int i = 1; i < argc; ++i) {
        urls.append(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i])));
    }
    DragSource source(std::move(urls));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    source.move(screen.right() - source.width(), screen.bottom() - source.height());
    source.show();
    return application.exec();
}
