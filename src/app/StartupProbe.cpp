#include "app/StartupProbe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

// Watches every object's events for the first expose of a window. A widget
// window paints its content while it handles that expose event, so the
// report waits for the next turn of the event loop.
class ExposeWatch : public QObject {
public:
    ExposeWatch(int fd, QObject* parent) : QObject(parent), fd_(fd) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && !seen_) {
            auto* window = qobject_cast<QWindow*>(watched);
            if (window != nullptr && window->isExposed()) {
                seen_ = true;
                const QSize size = window->size();
                QTimer::singleShot(0, this, [this, size] { report(size); });
            }
        }
        return false;
    }

private:
    void report(QSize size) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        char line[96];
        const int n = std::snprintf(line, sizeof line, "exposed %lld %dx%d\n",
                                    static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                                    size.width(), size.height());
        if (n > 0) {
            [[maybe_unused]] const ssize_t written = ::write(fd_, line, static_cast<size_t>(n));
        }
        QCoreApplication::instance()->removeEventFilter(this);
    }

    int fd_;
    bool seen_ = false;
};

} // namespace

void InstallStartupProbe() {
    const QByteArray value = qgetenv("TARVO_STARTUP_PROBE");
    QCoreApplication* app = QCoreApplication::instance();
    if (value.isEmpty() || app == nullptr)
        return;
    bool ok = false;
    const int fd = value.toInt(&ok);
    if (!ok || fd < 0)
        return;
    app->installEventFilter(new ExposeWatch(fd, app));
}
