// The priority slider and the link label.
#include "Browser.h"
#include "JanWebLabel.h"
#include "XiTrackBar.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class RecordingBrowser : public Browser
{
public:
    QStringList opened;

protected:
    bool startDetached(const QString &, const QStringList &args) override
    {
        opened += args;
        return true;
    }
};

} // namespace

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
    const qsizetype before = change.count();
    QTest::keyClick(&bar, Qt::Key_Right);
    EXPECT_EQ(bar.Position(), 4);
    EXPECT_EQ(change.count(), before + 1);
}

TEST(JanWebLabel, AClickOpensTheTargetOnlyWhileEnabled)
{
    RecordingBrowser browser;
    TjanWebLabel link(u"EmailInfoLabel"_s);
    link.setBrowser(&browser);
    link.setText(u"someone@example.org"_s);
    link.setUrlOrEmail(u"mailto:someone@example.org"_s);
    link.resize(160, 20);
    link.show();
    EXPECT_TRUE(link.font().underline());
    EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);

    QSignalSpy opened(&link, &TjanWebLabel::linkOpened);
    QTest::mouseClick(&link, Qt::LeftButton);
    EXPECT_EQ(browser.opened, QStringList{u"mailto:someone@example.org"_s});
    ASSERT_EQ(opened.count(), 1);
    EXPECT_TRUE(opened.first().first().toBool());

    // Disabled: plain text, no click; a target that is no address opens nothing.
    link.setEnabled(false);
    EXPECT_FALSE(link.font().underline());
    QTest::mouseClick(&link, Qt::LeftButton);
    EXPECT_EQ(browser.opened.size(), 1);
    link.setEnabled(true);
    link.setUrlOrEmail(u"--help"_s);
    QTest::mouseClick(&link, Qt::LeftButton);
    EXPECT_EQ(browser.opened.size(), 1);
    ASSERT_EQ(opened.count(), 2);
    EXPECT_FALSE(opened.last().first().toBool());
}
