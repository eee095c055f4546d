// The image button: colour slots and their error code, check-box mode,
// double clicks, hover rules and the image shown in each state.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QMouseEvent>
#include <QTest>

#include "WidgetTestSupport.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/SysColors.h"

namespace {

QPixmap Solid(int w, int h, QColor c) {
    QPixmap p(w, h);
    p.fill(c);
    return p;
}

void Enter(QWidget& w) {
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), w.mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(&w, &enter);
}

TEST(ImageButton, ColourSlotsAndErrors) {
    CImageButton button;  // no window shown yet: the colour is only stored
    EXPECT_EQ(button.SetColor(6, RGB(1, 2, 3)), 3u);
    for (BYTE i = 0; i <= 5; ++i) {
        COLORREF c = 0;
        ASSERT_EQ(button.GetColor(i, &c), 0u);
        EXPECT_EQ(c, GetSysColor(i % 2 == 0 ? COLOR_BTNFACE : COLOR_BTNTEXT)) << int(i);
    }
    EXPECT_EQ(button.SetColor(CImageButton::kBkNormal, RGB(10, 20, 30), TRUE), 0u);
    COLORREF c = 0;
    EXPECT_EQ(button.GetColor(CImageButton::kBkNormal, &c), 0u);
    EXPECT_EQ(c, RGB(10, 20, 30));
    EXPECT_EQ(button.GetColor(9, &c), 3u);
    EXPECT_EQ(button.SetAlign(3), 4u);
    EXPECT_EQ(button.SetAlign(2), 0u);

    // The normal background shows the colour of slot 2.
    button.resize(60, 24);
    button.SetStyleFlag(TRUE);
    const QImage shot = button.grab().toImage();
    EXPECT_EQ(shot.pixelColor(30, 2), QColor(10, 20, 30));
}

TEST(ImageButton, CheckBoxModeAndPlainClicks) {
    QWidget parent;
    CImageButton plain(&parent);
    CImageButton check(&parent, true);
    plain.setGeometry(0, 0, 60, 24);
    check.setGeometry(0, 30, 60, 24);
    parent.show();

    EXPECT_EQ(plain.SetCheck(1), 0u);
    EXPECT_EQ(plain.GetCheck(), 0) << "not a check box: unchanged";
    EXPECT_EQ(check.SetCheck(5), 0u);
    EXPECT_EQ(check.GetCheck(), 1);

    QSignalSpy checkClicks(&check, &QAbstractButton::clicked);
    QTest::mouseClick(&check, Qt::LeftButton);
    EXPECT_EQ(check.GetCheck(), 0) << "a click toggles";
    EXPECT_EQ(checkClicks.count(), 1);

    // A plain button without menu or address: the parent still hears the click.
    QSignalSpy clicks(&plain, &QAbstractButton::clicked);
    QTest::mouseClick(&plain, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(plain.GetCheck(), 0);

    // A double click acts as two clicks.
    clicks.clear();
    const QPoint at(5, 5);
    QTest::mousePress(&plain, Qt::LeftButton, {}, at);
    QTest::mouseRelease(&plain, Qt::LeftButton, {}, at);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, plain.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(&plain, &dbl);
    QTest::mouseRelease(&plain, Qt::LeftButton, {}, at);
    EXPECT_EQ(clicks.count(), 2);
}

TEST(ImageButton, HoverRules) {
    struct Case {
        BOOL flat;
        BOOL alwaysTrack;
        bool hovered;
    };
    // Offscreen no window of the application is active: a flat button lights
    // up only with always-track; a raised one never does.
    const Case cases[] = {{TRUE, TRUE, true}, {TRUE, FALSE, QApplication::activeWindow() != nullptr}, {FALSE, TRUE, false}};
    for (const Case& c : cases) {
        CImageButton button;
        button.resize(50, 20);
        button.SetStyleFlag(c.flat);
        button.SetAlwaysTrack(c.alwaysTrack);
        button.show();
        Enter(button);
        EXPECT_EQ(button.IsHovered(), c.hovered) << c.flat << c.alwaysTrack;
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&button, &leave);
        EXPECT_FALSE(button.IsHovered());
    }
}

TEST(ImageButton, NormalImageMissingShowsHoverImageInEveryState) {
    CImageButton button;
    button.resize(40, 30);
    button.SetAlwaysTrack(TRUE);
    EXPECT_EQ(button.SetIcon(Solid(16, 16, Qt::red)), 0u);
    button.show();
    const QPoint centre(20, 15);
    EXPECT_EQ(button.grab().toImage().pixelColor(centre), QColor(Qt::red)) << "at rest";
    Enter(button);
    ASSERT_TRUE(button.IsHovered());
    EXPECT_EQ(button.grab().toImage().pixelColor(centre), QColor(Qt::red)) << "hovered";

    // With a normal image the two states differ.
    button.SetIcon(Solid(16, 16, Qt::red), Solid(16, 16, Qt::blue));
    button.CancelHover();
    EXPECT_EQ(button.grab().toImage().pixelColor(centre), QColor(Qt::blue));
    EXPECT_EQ(button.SetIcon(QPixmap()), 1u);
}

}  // namespace
