#include "app/Picture.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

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
    if (!name.isEmpty()) {
        renderer_ = new QSvgRenderer(PicturePath(name), this);
        if (!renderer_->isValid()) {
            delete renderer_;
            renderer_ = nullptr;
        }
    }
    updateGeometry();
    update();
}

bool TPicture::hasDrawing() const {
    return renderer_ != nullptr;
}

QSize TPicture::sizeHint() const {
    if (renderer_ == nullptr)
        return QLabel::sizeHint();
    const QMargins m = contentsMargins();
    return renderer_->defaultSize().grownBy(m);
}

void TPicture::paintEvent(QPaintEvent* event) {
    if (renderer_ == nullptr) {
        QLabel::paintEvent(event);
        return;
    }
    QFrame::paintEvent(event); // the frame only, not the text
    const QRectF area = contentsRect();
    QSizeF size = QSizeF(renderer_->defaultSize());
    if (size.isEmpty() || area.isEmpty())
        return;
    size.scale(area.size(), Qt::KeepAspectRatio);
    const QRectF target(area.center() - QPointF(size.width() / 2, size.height() / 2), size);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.4);
    renderer_->render(&painter, target);
}

QIcon ProgramIcon() {
    QSvgRenderer renderer(PicturePath(QStringLiteral("tarvo-programmer.svg")));
    QIcon icon;
    if (!renderer.isValid())
        return icon;
    for (int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
