// The component stand-ins the colour scheme paints: the colour button's colours by state,
// the percent bar's filled part, and the waiting bar, which moves only while busy.
#include "JanColorButton.h"
#include "JvGradient.h"
#include "JvSpecialProgress.h"
#include "JvWaitingGradient.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Each test sets plain colours on one widget, then checks the colours it reports or the pixels of
// a picture taken with grab(). Sizes and values are chosen so that the sampled points lie well
// inside a known area. The pointer is imitated by sending enter and leave events, and motion is
// judged by comparing two pictures.
TEST(ColorButton, ColoursFollowTheButtonsState)
{
    TjanColorButton b(u"B"_s, u"Press"_s);
    b.setColor(Qt::blue);
    b.setHotColor(Qt::cyan);
    b.setDownColor(Qt::yellow);
    b.setFontColor(Qt::white);
    b.setHotFontColor(Qt::green);
    b.setDownFontColor(Qt::black);
    EXPECT_EQ(b.objectName(), u"B"_s);
    EXPECT_FALSE(b.autoDefault()) << "Enter in a dialog presses no colour button";
    EXPECT_EQ(b.currentFace(), QColor(Qt::blue));
    EXPECT_EQ(b.currentText(), QColor(Qt::white));

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&b, &enter);
    EXPECT_EQ(b.currentFace(), QColor(Qt::cyan));
    EXPECT_EQ(b.currentText(), QColor(Qt::green));
    // The pointer is still over the button, so switching hot tracking off has to take effect
    // without a new mouse event.
    b.setHotTrack(false);
    EXPECT_EQ(b.currentFace(), QColor(Qt::blue)) << "without hot tracking";
    b.setHotTrack(true);

    // The pointer has not left either, so this also shows that the down colours win over the hot
    // ones.
    b.setDown(true);
    EXPECT_EQ(b.currentFace(), QColor(Qt::yellow));
    EXPECT_EQ(b.currentText(), QColor(Qt::black));
    b.setDown(false);

    // Disabled, the button shows its face whatever the mouse does.
    b.setEnabled(false);
    EXPECT_EQ(b.currentFace(), QColor(Qt::blue));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&b, &leave);
    b.setEnabled(true);
    EXPECT_EQ(b.currentFace(), QColor(Qt::blue));

    // The face is painted in the face colour (the sheen lightens only the upper half).
    b.resize(100, 30);
    const QImage shot = b.grab().toImage();
    const QColor middle = shot.pixelColor(50, 20);
    // The distances of the three channels from pure blue are added up; a sum of up to 40 passes.
    EXPECT_LE(std::abs(middle.blue() - 255) + middle.red() + middle.green(), 40)
        << middle.name().toStdString();
}

TEST(PercentBar, FillsItsShareWithTheGradientOverTheBackground)
{
    TJvSpecialProgress bar;
    bar.setTextVisible(false);
    bar.setColor(Qt::white);
    bar.setStartColor(Qt::red);
    // Equal end colours make the whole filled part plain red, wherever in the gradient a sample
    // falls.
    bar.setEndColor(Qt::red);
    bar.setRange(0, 200);
    bar.setValue(50);
    // At 202 pixels, 50 of 200 fills about a quarter, some 50 pixels: x = 20 lies inside and x =
    // 150 outside.
    bar.resize(202, 10);
    const QImage shot = bar.grab().toImage();
    EXPECT_EQ(shot.pixelColor(20, 5), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(150, 5), QColor(Qt::white));
    bar.setValue(200);
    EXPECT_EQ(bar.grab().toImage().pixelColor(195, 5), QColor(Qt::red));
}

TEST(WaitingBar, TheBandMovesOnlyWhileBusy)
{
    TJvWaitingGradient bar;
    bar.setColor(Qt::white);
    bar.setStartColor(Qt::white);
    bar.setEndColor(Qt::black);
    bar.resize(400, 8);
    bar.setRange(0, 1);
    bar.show();
    const QImage still = bar.grab().toImage();
    QTest::qWait(150);
    EXPECT_EQ(bar.grab().toImage(), still) << "not busy: the band stands";
    // A range of 0 to 0 means busy. The wait ends at the first changed picture.
    bar.setRange(0, 0);
    ASSERT_TRUE(bar.busy());
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar.grab().toImage() != still; }, 2000));
}

TEST(Gradient, FillsFromStartToEnd)
{
    TJvGradient g(u"G"_s);
    g.setColors(Qt::black, Qt::white);
    g.resize(10, 101);
    const QImage shot = g.grab().toImage();
    EXPECT_LT(shot.pixelColor(5, 0).lightness(), 10);
    EXPECT_GT(shot.pixelColor(5, 100).lightness(), 245);
    // Row 50 of 101 is the exact middle between black and white.
    EXPECT_NEAR(shot.pixelColor(5, 50).lightness(), 128, 12);
}
