// The About box: its components with their designed texts and colours, the links opening
// their pages and the author's mail, the language file's captions, and Close.
#include "AboutUnit.h"

#include "JanColorButton.h"
#include "JanWebLabel.h"
#include "JvgLabel.h"

#include "km/BuildConfig.h"

#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Each test builds its own TAboutFrm on the stack and reads its public component pointers, so no
// test depends on another. Clicks on the links go to a callback set on every label, which notes
// the address and opens nothing. Closing is tried from a timer that fires inside the dialog's own
// event loop.
TEST(AboutFrm, TheBoxAsDesigned)
{
    TAboutFrm frm;
    EXPECT_EQ(frm.objectName(), u"AboutFrm"_s);
    EXPECT_EQ(frm.windowTitle(), u"About..."_s);
    EXPECT_EQ(frm.size(), QSize(TAboutFrm::ClientWidth, TAboutFrm::ClientHeight));
    EXPECT_EQ(frm.KVANLabel->caption(), u"Kestrelmarch"_s);
    EXPECT_EQ(frm.JvLabel2->text(), u"Monkey's Audio: "_s);
    EXPECT_EQ(frm.JvLabel13->text(), u"LPAC:"_s);
    EXPECT_EQ(frm.ThanksLabel->text(), u"THANKS TO:"_s);
    EXPECT_EQ(frm.CloseBtn->text(), u"Close"_s);
    EXPECT_EQ(frm.Image1->pixmap().size(), QSize(190, 71));
    EXPECT_EQ(frm.JvLabel2->palette().color(QPalette::WindowText), QColor(Qt::yellow));
    EXPECT_EQ(frm.davWebLabel2->palette().color(QPalette::WindowText), QColor(Qt::yellow));
    EXPECT_TRUE(frm.davWebLabel2->font().underline());
    EXPECT_TRUE(frm.davWebLabel1->font().bold());
    EXPECT_EQ(frm.davWebLabel1->text(), QString::fromUtf8(KM_AUTHOR_EMAIL));
    // Every named component carries its name, for the language walk.
    for (const char *name : {"IntroLabel", "SafetyLabel", "LogoLabel", "AudiophileLabel",
                             "SendToLabel", "VelderLabel", "ConsoleLabel", "TrackBarLabel",
                             "MultiLingLabel", "BetaTestersLabel", "JvLabel8", "JvLabel6"})
        EXPECT_TRUE(frm.findChild<QWidget *>(QString::fromLatin1(name))) << name;
}

TEST(AboutFrm, TheLinksOpenTheirPagesAndTheMail)
{
    TAboutFrm frm;
    frm.show();
    QStringList opened;
    const QList<TjanWebLabel *> links = frm.findChildren<TjanWebLabel *>();
    ASSERT_EQ(links.size(), 9); // five program pages, the mail, two credits, the toolkit
    for (TjanWebLabel *l : links) {
        // The callback holds a reference to the local list, so no link may be clicked once the
        // test body has ended.
        l->setOpener([&opened](const QUrl &u) {
            opened << u.toString();
            return true;
        });
        QTest::mouseClick(l, Qt::LeftButton);
    }
    // Nine clicks must give nine addresses: a link that opens nothing, or opens twice, is caught
    // here.
    ASSERT_EQ(opened.size(), 9);
    EXPECT_TRUE(opened.contains(u"mailto:"_s + QString::fromUtf8(KM_AUTHOR_EMAIL) +
                                u"?subject=Kestrelmarch"_s));
    // The program links show the address they open.
    for (TjanWebLabel *l :
         {frm.davWebLabel2, frm.davWebLabel3, frm.davWebLabel5, frm.davWebLabel6, frm.davWebLabel4})
        EXPECT_EQ(l->UrlOrEmail(), l->text());
    // All nine addresses are checked, so one given without its scheme fails.
    for (const QString &u : opened)
        EXPECT_TRUE(u.startsWith(u"http"_s) || u.startsWith(u"mailto:"_s)) << u.toStdString();
}

TEST(AboutFrm, CloseEndsTheBoxWithOK)
{
    TAboutFrm frm;
    // exec() blocks, so the click has to be queued first; the zero timer fires as soon as the
    // dialog's loop runs. A button that did not end the dialog would leave exec() waiting.
    QTimer::singleShot(0, frm.CloseBtn, &QPushButton::click);
    EXPECT_EQ(frm.exec(), QDialog::Accepted);
    EXPECT_FALSE(frm.isVisible());
}
