// The priority slider and the link label.
#include "JanWebLabel.h"
#include "XiTrackBar.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The cases run in order on one slider, so each starts where the last ended. The repeated 4, and
// the 7 after 9 was clamped to 7, show that an unchanged position still raises Change once.
// Narrowing to eight bits before clamping would fail: 256 would become 0 and show 1, and -300
// would become 212 and show 7.
TEST(XiTrackBar, SettingThePositionClampsAndAlwaysRaisesChange)
{
    TXiTrackBar bar(u"TB1"_s, 1, 7);
    EXPECT_EQ(bar.objectName(), u"TB1"_s);
    EXPECT_EQ(bar.orientation(), Qt::Horizontal);
    EXPECT_EQ(bar.tickPosition(), QSlider::TicksBelow);
    QSignalSpy change(&bar, &TXiTrackBar::Change);
    const std::pair<int, int> cases[] = {{4, 4}, {4, 4}, {0, 1},   {-300, 1},
                                         {9, 7}, {7, 7}, {256, 7}, {3, 3}};
    for (const auto &[set, shown] : cases) {
        const qsizetype before = change.count();
        bar.setPosition(set);
        EXPECT_EQ(bar.Position(), shown) << set;
        EXPECT_EQ(change.count(), before + 1) << set;
    }
    // A key press moves it one step, with its change.
    bar.setFocus();
    // The last case left the slider at 3, so one step right must give 4.
    const qsizetype before = change.count();
    QTest::keyClick(&bar, Qt::Key_Right);
    EXPECT_EQ(bar.Position(), 4);
    EXPECT_EQ(change.count(), before + 1);
}

TEST(JanWebLabel, AClickOpensTheTargetOnlyWhileEnabled)
{
    QList<QUrl> opened;
    TjanWebLabel link(u"EmailInfoLabel"_s);
    // The opener records the URL instead of launching anything, and its true result is the success
    // that linkOpened is expected to report.
    link.setOpener([&](const QUrl &url) {
        opened.append(url);
        return true;
    });
    link.setText(u"someone@example.org"_s);
    link.setUrlOrEmail(u"mailto:someone@example.org"_s);
    link.resize(160, 20);
    link.show();
    EXPECT_TRUE(link.font().underline());
    EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);

    QSignalSpy reported(&link, &TjanWebLabel::linkOpened);
    QTest::mouseClick(&link, Qt::LeftButton);
    EXPECT_EQ(opened, QList<QUrl>{QUrl(u"mailto:someone@example.org"_s)});
    ASSERT_EQ(reported.count(), 1);
    EXPECT_TRUE(reported.first().first().toBool());

    // Disabled: plain text, and a click opens nothing.
    link.setEnabled(false);
    EXPECT_FALSE(link.font().underline());
    EXPECT_EQ(link.cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(&link, Qt::LeftButton);
    // Both lists still hold the entry from the enabled click, so a size of 1 means the second
    // click added nothing.
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(reported.count(), 1);
}
