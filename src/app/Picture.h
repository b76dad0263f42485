#pragma once
// A picture of the window: a label that draws an SVG drawing at whatever size
// the layout gives it, so it stays sharp at any scale and pixel density. The
// drawing keeps its proportions and is centred; a disabled picture is drawn
// faded. Without a drawing (or with one that cannot be read) the label shows
// its text as any label does.

#include <QIcon>
#include <QLabel>
#include <QString>

class QSvgRenderer;

class TPicture : public QLabel {
    Q_OBJECT
    // The drawing: a file name in the program's pictures (":/pictures/"), or
    // any path a QSvgRenderer can read. Set by the window definition.
    Q_PROPERTY(QString picture READ picture WRITE setPicture)
public:
    explicit TPicture(QWidget* parent = nullptr);
    ~TPicture() override;

    QString picture() const { return picture_; }
    void setPicture(const QString& name);
    // Whether a drawing was read and is drawn in place of the text.
    bool hasDrawing() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The drawing, read on first use (size hint, paint, hasDrawing); nullptr
    // without one.
    QSvgRenderer* drawing() const;

    QString picture_;
    mutable bool read_ = false;
    mutable QSvgRenderer* renderer_ = nullptr;
};

// The resource path of one of the program's pictures.
QString PicturePath(const QString& name);

// The program's icon (window and task bar), drawn from its SVG at each size
// the window system asks for, when it asks.
QIcon ProgramIcon();
