#include "app/Picture.h"

#include <QIconEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <memory>
#include <utility>

// The pictures are compiled into the library; a static library's resources
// are registered by hand.
static void InitPictureResources() {
    static bool done = false;
    if (!done) {
        Q_INIT_RESOURCE(pictures);
        done = true;
    }
}

QString PicturePath(const QString& name) {
    InitPictureResources();
    return name.contains(QLatin1Char('/')) ? name : QStringLiteral(":/pictures/") + name;
}

TPicture::TPicture(QWidget* parent) : QLabel(parent) {
    InitPictureResources();
}

TPicture::~TPicture() = default;

void TPicture::setPicture(const QString& name) {
    picture_ = name;
    delete renderer_;
    renderer_ = nullptr;
    read_ = false; // read when first needed: a hidden picture costs nothing
    updateGeometry();
    update();
}

QSvgRenderer* TPicture::drawing() const {
    if (!read_) {
        read_ = true;
        if (!picture_.isEmpty()) {
            auto* self = const_cast<TPicture*>(this);
            renderer_ = new QSvgRenderer(PicturePath(picture_), self);
            if (!renderer_->isValid()) {
                delete renderer_;
                renderer_ = nullptr;
            }
        }
    }
    return renderer_;
}

bool TPicture::hasDrawing() const {
    return drawing() != nullptr;
}

QSize TPicture::sizeHint() const {
    QSvgRenderer* renderer = drawing();
    if (renderer == nullptr)
        return QLabel::sizeHint();
    const QMargins m = contentsMargins();
    return renderer->defaultSize().grownBy(m);
}

void TPicture::paintEvent(QPaintEvent* event) {
    QSvgRenderer* renderer = drawing();
    if (renderer == nullptr) {
        QLabel::paintEvent(event);
        return;
    }
    QFrame::paintEvent(event); // the frame only, not the text
    const QRectF area = contentsRect();
    QSizeF size = QSizeF(renderer->defaultSize());
    if (size.isEmpty() || area.isEmpty())
        return;
    size.scale(area.size(), Qt::KeepAspectRatio);
    const QRectF target(area.center() - QPointF(size.width() / 2, size.height() / 2), size);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.4);
    renderer->render(&painter, target);
}

namespace {

// An icon drawn from an SVG drawing at the size asked for, when it is asked
// for. The window system asks for a few sizes when the window is created (on
// X11 16, 32, 64 and 128 pixels); nothing is read or drawn before that, nor at
// all on a platform that shows no window icons.
class SvgIconEngine : public QIconEngine {
public:
    explicit SvgIconEngine(QString path) : path_(std::move(path)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        if (QSvgRenderer* r = renderer())
            r->render(painter, rect);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        if (size.isEmpty())
            return {};
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        painter.end();
        return pixmap;
    }

    QIconEngine* clone() const override { return new SvgIconEngine(path_); }
    bool isNull() override { return renderer() == nullptr; }

private:
    QSvgRenderer* renderer() {
        if (!read_) {
            read_ = true;
            renderer_ = std::make_unique<QSvgRenderer>(path_);
            if (!renderer_->isValid())
                renderer_.reset();
        }
        return renderer_.get();
    }

    QString path_;
    bool read_ = false;
    std::unique_ptr<QSvgRenderer> renderer_;
};

} // namespace

QIcon ProgramIcon() {
    return QIcon(new SvgIconEngine(PicturePath(QStringLiteral("tarvo-programmer.svg"))));
}
