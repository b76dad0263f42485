// The window's pictures: every placeholder shows its SVG drawing, drawn at
// the size the picture is given (never a fixed bitmap scaled), with its
// proportions kept; a missing drawing falls back to the text.
#include "AppFixture.h"
#include "app/Picture.h"

#include <QImage>
#include <QPainter>

namespace {

// The rectangle of pixels that differ from the picture's background (its top
// left corner inside the frame).
QRect drawnArea(const QImage& image) {
    const QRgb background = image.pixel(3, 3);
    QRect area;
    for (int y = 2; y < image.height() - 2; ++y)
        for (int x = 2; x < image.width() - 2; ++x)
            if (image.pixel(x, y) != background)
                area |= QRect(x, y, 1, 1);
    return area;
}

QImage renderAt(TPicture& picture, QSize size) {
    picture.resize(size);
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    picture.render(&image);
    return image;
}

TEST_F(AppTest, EveryDevicePictureShowsItsDrawing) {
    auto form = makeForm({QStringLiteral("ADVANCED")});
    const struct {
        TPicture* picture;
        const char* drawing;
    } pictures[] = {
        {form->ui.pictureQLLumo, "lumo.svg"},   {form->ui.Image1, "quillon.svg"},
        {form->ui.Image3, "quillon.svg"},       {form->ui.Image2, "adapter-9600.svg"},
        {form->ui.Image4, "adapter-19200.svg"},
    };
    for (const auto& p : pictures) {
        EXPECT_EQ(p.picture->picture(), QLatin1String(p.drawing)) << p.picture->objectName().toStdString();
        EXPECT_TRUE(p.picture->hasDrawing()) << p.picture->objectName().toStdString();
    }
    EXPECT_FALSE(ProgramIcon().isNull());
    EXPECT_EQ(ProgramIcon().pixmap(QSize(256, 256)).size(), QSize(256, 256));
}

TEST_F(AppTest, DrawingIsRenderedAtThePicturesSizeWithItsProportions) {
    TPicture picture;
    picture.setPicture(QStringLiteral("quillon.svg")); // 120 x 180
    ASSERT_TRUE(picture.hasDrawing());
    EXPECT_EQ(picture.sizeHint(), QSize(120, 180));
    const QRect natural = drawnArea(renderAt(picture, QSize(120, 180)));
    ASSERT_GT(natural.height(), 150);
    // Smaller, larger, and a wide shape: the drawing scales with the height
    // (the limiting side) and stays centred.
    for (const QSize size : {QSize(40, 60), QSize(400, 600), QSize(900, 300)}) {
        const double scale = size.height() / 180.0;
        const QRect area = drawnArea(renderAt(picture, size));
        EXPECT_NEAR(area.height(), natural.height() * scale, 2 + scale) << size.width();
        EXPECT_NEAR(area.width(), natural.width() * scale, 2 + scale) << size.width();
        EXPECT_NEAR(area.center().x(), size.width() / 2.0, 2 + scale) << size.width();
    }
    // Drawn, not scaled up from a small bitmap: at 10 times the size the
    // housing's left edge is still a step of a pixel or two from the
    // background to the dark housing, not a ramp ten pixels wide.
    const QImage big = renderAt(picture, QSize(1200, 1800));
    int ramp = 0;
    for (int x = 100; x < 200; ++x) {
        const int grey = qGray(big.pixel(x, 900));
        if (grey > 80 && grey < 230)
            ++ramp;
    }
    EXPECT_LE(ramp, 3);
}

TEST_F(AppTest, DisabledPictureIsFadedAndMissingDrawingShowsTheText) {
    TPicture picture;
    picture.setPicture(QStringLiteral("lumo.svg"));
    const QImage enabled = renderAt(picture, QSize(120, 180));
    picture.setEnabled(false);
    const QImage faded = renderAt(picture, QSize(120, 180));
    // The red button is paler when disabled.
    const QPoint button(45, 118);
    EXPECT_GT(qGray(faded.pixel(button)), qGray(enabled.pixel(button)) + 30);

    TPicture fallback;
    fallback.setText(QStringLiteral("Quillon"));
    fallback.setPicture(QStringLiteral("no-such-drawing.svg"));
    EXPECT_FALSE(fallback.hasDrawing());
    EXPECT_EQ(fallback.sizeHint(), QLabel(QStringLiteral("Quillon")).sizeHint());
}

TEST_F(AppTest, ProgramIconIsDrawnAtEverySizeAskedFor) {
    const QIcon icon = ProgramIcon();
    for (const int side : {16, 32, 64, 128}) {
        const QImage image = icon.pixmap(QSize(side, side)).toImage();
        ASSERT_EQ(image.size(), QSize(side, side));
        // The drawing covers the middle and leaves the rest transparent, at every size.
        EXPECT_GT(qAlpha(image.pixel(side / 2, side / 2)), 200) << side;
        int transparent = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                transparent += qAlpha(image.pixel(x, y)) == 0;
        EXPECT_GT(transparent, 0) << side;
    }
}

} // namespace
