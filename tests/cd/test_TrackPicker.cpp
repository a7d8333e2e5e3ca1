// The track picker over disc images: the drive list and the default drive, the track rows
// with their lengths, data rows that can't be picked, Add tracks filling the main queue,
// the status texts, the tray button, the library's version and discs that come and go.
#include "CDRipIntf.h"
#include "CDRipTest.h"
#include "DiscImages.h"
#include "MainComponents.h"
#include "MainUnit.h"
#include "MessageList.h"
#include "OptionTable.h"
#include "QueueRules.h"
#include "Registry.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>

// GoogleTest finds this through the namespace of QString, the global one, so it has to stay
// outside the unnamed namespace below. Failed comparisons then print readable text.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace Qt::StringLiterals;

namespace {

// Expected texts are taken from the message table by number. Some tests also compare with a
// literal, which pins the wording of the message itself.
QString msg(int n)
{
    return MessageList::builtInMessages().at(n);
}

QString fmt(int n, const QList<MessageArg> &args)
{
    return FormatMessage(msg(n), args);
}

// Clicks the button and returns the text of the message box that the click opens (which
// it answers with OK), or nothing when no box opened.
std::optional<QString> clickForBox(QPushButton *button)
{
    // A modal box keeps click() from returning, so nothing after it could answer the box. The
    // timer goes on firing in the box's own event loop and finds it there. When no box opens,
    // click() returns and the empty text tells the caller so.
    std::optional<QString> text;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            text = box->text();
            box->accept();
        }
    });
    poll.start();
    button->click();
    return text;
}

// The values serve as drive indexes, so their order must match the list of CUE files that SetUp
// installs.
enum Drive
{
    AudioDrive, // two audio tracks: 2 s and 5 s
    MixedDrive, // a data track, then an audio track of 3 s
    EmptyDrive  // an image that isn't there: no disc
};

class TrackPickerTest : public ::testing::Test
{
protected:
    // The images are made once for all tests of the suite. A test that renames a CUE file must
    // therefore rename it back before it ends.
    static inline std::unique_ptr<QTemporaryDir> s_images;
    static inline DiscImage s_audio, s_mixed;

    static void SetUpTestSuite()
    {
        s_images = std::make_unique<QTemporaryDir>();
        const QString f = s_images->path();
        using T = ImageTrack;
        // A CD second has 75 sectors: 150 sectors are 2 s, 375 are 5 s, and the 225 of the mixed
        // disc are 3 s. The row texts in the tests rest on these lengths.
        s_audio = makeDiscImage(f, u"audio"_s,
                                {{T::Audio, 150, u"sine 440"_s}, {T::Audio, 375, u"sine 880"_s}});
        s_mixed = makeDiscImage(f, u"mixed"_s, {{T::Data, 150, {}}, {T::Audio, 225, u"sine 660"_s}});
    }
    static void TearDownTestSuite() { s_images.reset(); }

    QTemporaryDir dir;
    QString app;
    std::unique_ptr<CDRipIntf> cd;
    std::unique_ptr<TMainFrm> main;
    // The main window is the picker's parent and deletes it, so this pointer must not be deleted
    // here and is void once main is gone.
    TCDRipTestForm *frm = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The settings store is moved into the test's own folder, so a default drive stored by one
        // test is not seen by the next.
        qputenv("KESTRELMARCH_REGISTRY", dir.filePath(u"registry.ini"_s).toUtf8());
        app = dir.filePath(u"app/"_s);
        installCdLibrary(app, {s_audio.cuePath, s_mixed.cuePath, dir.filePath(u"gone.cue"_s)},
                         {u"Audio Drive"_s, u"Mixed Drive"_s, u"Empty Drive"_s});
    }

    void TearDown() override
    {
        // Some tests call this themselves between rounds, and the framework calls it again at the
        // end. The check and the cleared pointers make the second call do nothing.
        if (frm)
            frm->hide();
        frm = nullptr;
        // The window goes before the library object, because it holds a pointer to it.
        main.reset();
        cd.reset();
    }

    // The main window with its picker, the library loaded from libraryPath (default: the
    // program folder's) unless it is empty.
    void makeWindow(std::optional<QString> libraryPath = std::nullopt)
    {
        TMainFrm::Startup s;
        s.appDir = app;
        s.arguments = QStringList();
        main = std::make_unique<TMainFrm>(s);
        // Three cases: no argument takes the program folder's library, a path takes that file, and
        // an empty string leaves the window without any library object.
        if (!libraryPath || !libraryPath->isEmpty()) {
            cd = std::make_unique<CDRipIntf>(libraryPath.value_or(app + u"CDRip3.dll"_s));
            cd->start();
            main->setCDRip(cd.get());
        }
        frm = new TCDRipTestForm(main.get());
        TMainFrm::SideWindows side;
        side.CDRipTestForm = frm;
        // This is how the main window gets to know the picker that its Audio button opens.
        main->setSideWindows(side);
    }

    // Call this before the picker is shown, since showing it is what picks the stored drive.
    void storeDefault(int index)
    {
        Registry reg;
        ASSERT_TRUE(writeDefaultDev(reg, index));
    }

    static int storedDefault()
    {
        Registry reg;
        std::optional<int> v;
        if (reg.openKey(false) && reg.valueExists(u"OpDefaultDev"_s))
            v = reg.readInteger(u"OpDefaultDev"_s);
        // -99 stands for "nothing stored". No test stores it, so it can't be mistaken for a drive
        // index.
        return v.value_or(-99);
    }

    QStringList rows() const
    {
        QStringList r;
        for (int i = 0; i < frm->SrcList->count(); ++i)
            r << frm->SrcList->item(i)->text();
        return r;
    }

    void chooseDrive(int index)
    {
        // Setting the index from code does not emit activated(), which Qt keeps for the user's
        // choice. The next line emits it by hand so that the picker reacts as to a real selection.
        frm->DriveSelBox->setCurrentIndex(index);
        Q_EMIT frm->DriveSelBox->activated(index);
    }

    // This is the first half of the status line for three drives, "Found 3 CD/DVD drive(s), ".
    // Tests add the message for the state of the disc.
    static QString prefix() { return fmt(115, {3}) + u", "_s; }
};

TEST_F(TrackPickerTest, ListsTheDrivesAndTheTracksWithTheirLengths)
{
    makeWindow();
    frm->show();
    ASSERT_EQ(frm->DriveSelBox->count(), 3);
    EXPECT_EQ(frm->DriveSelBox->itemText(0), u"Audio Drive"_s);
    EXPECT_EQ(frm->DriveSelBox->itemText(2), u"Empty Drive"_s);
    EXPECT_EQ(frm->DriveSelBox->currentIndex(), 0);
    EXPECT_EQ(frm->driveCount(), 3);
    EXPECT_EQ(rows(), (QStringList{u"Track 1 [00:02]"_s, u"Track 2 [00:05]"_s}));
    EXPECT_TRUE(frm->discLoaded());
    // Drive numbers in the status count from 1, so index 0 is shown as drive #1.
    EXPECT_EQ(frm->Status->text(), prefix() + fmt(118, {1}));
    EXPECT_EQ(frm->Status->text(),
              u"Found 3 CD/DVD drive(s), an audio disc is loaded in drive #1."_s);
}

// The length packs minutes, seconds and frames into one byte each, from the high end: 0x040700 is
// 4 min 7 s. In 0x0C0540 the 0x40 are frames and are dropped, leaving 12:05. A data row shows
// message 114 in place of its length.
TEST_F(TrackPickerTest, RowTexts)
{
    struct Case
    {
        int row;
        bool audio;
        uint32_t length;
        QString text;
    } cases[] = {
        {1, true, 0x040700, u"Track 1 [04:07]"_s},
        {12, true, 0x0C0540, u"Track 12 [12:05]"_s}, // the frames are not shown
        {3, true, 0x000000, u"Track 3 [00:00]"_s},
        {99, true, 0x4A0000, u"Track 99 [74:00]"_s},
        {2, false, 0x010203, u"Track 2 [data]"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TCDRipTestForm::trackRowText(c.row, c.audio, c.length, msg(114)), c.text);
}

TEST_F(TrackPickerTest, TheStoredDefaultDriveIsShownAndADataRowCannotBePicked)
{
    storeDefault(MixedDrive);
    makeWindow();
    frm->show();
    EXPECT_EQ(frm->DriveSelBox->currentIndex(), MixedDrive);
    // Showing the picker must select the stored drive in the library too, not only in the box.
    EXPECT_EQ(cd->CR_GetActiveCDROM(), MixedDrive);
    EXPECT_EQ(frm->Status->text(), prefix() + fmt(119, {2}));
    ASSERT_EQ(rows(), (QStringList{u"Track 1 [data]"_s, u"Track 2 [00:03]"_s}));
    EXPECT_FALSE(frm->SrcList->item(0)->flags() & Qt::ItemIsSelectable);
    EXPECT_TRUE(frm->SrcList->item(1)->flags() & Qt::ItemIsSelectable);

    // The data row lacks the selectable flag, so selecting everything passes over it.
    frm->SrcList->selectAll();
    EXPECT_FALSE(frm->SrcList->item(0)->isSelected());
    EXPECT_TRUE(frm->SrcList->item(1)->isSelected());
    // A click on the data row selects nothing either.
    frm->SrcList->clearSelection();
    // The rectangle is in the viewport's coordinates, so the click has to go to the viewport and
    // not to the list itself.
    const QRect dataRow = frm->SrcList->visualItemRect(frm->SrcList->item(0));
    QTest::mouseClick(frm->SrcList->viewport(), Qt::LeftButton, {}, dataRow.center());
    EXPECT_TRUE(frm->SrcList->selectedItems().isEmpty());
}

// The picker appends behind what is already queued. Each entry carries the drive counted from 0 in
// its path and from 1 in its shown text.
TEST_F(TrackPickerTest, AddTracksQueuesTheSelectedTracksOfTheSelectedDrive)
{
    makeWindow();
    main->queue.append(u"a.flac"_s, u"/music/a.flac"_s);
    frm->show();
    frm->SrcList->item(0)->setSelected(true);
    frm->SrcList->item(1)->setSelected(true);
    frm->AddTracksBtn->click();
    EXPECT_EQ(frm->result(), QDialog::Accepted);
    EXPECT_FALSE(frm->isVisible());
    EXPECT_EQ(main->queue.QueuePaths(),
              (QStringList{u"/music/a.flac"_s, u"0:1.cda"_s, u"0:2.cda"_s}));
    EXPECT_EQ(main->queue.QueueList(),
              (QStringList{u"a.flac"_s, cdTrackPickerText(0, 1), cdTrackPickerText(0, 2)}));
    // The picker writes "track" in lower case, unlike the display text made from a bare entry,
    // which has "Track".
    EXPECT_EQ(main->queue.QueueList().at(2), u"CD1:\\track2.cda"_s);

    // Again, only the mixed disc's audio track: the same entries may be queued twice.
    frm->show();
    chooseDrive(MixedDrive);
    frm->SrcList->selectAll();
    frm->AddTracksBtn->click();
    // mid(3) skips the entries queued so far. Track 2 of the mixed disc is its only audio track,
    // so selecting all adds one entry.
    EXPECT_EQ(main->queue.QueuePaths().mid(3), QStringList{u"1:2.cda"_s});
    EXPECT_EQ(main->queue.QueueList().mid(3), QStringList{u"CD2:\\track2.cda"_s});

    // Nothing selected: nothing added, and closing any other way adds nothing.
    frm->show();
    frm->AddTracksBtn->click();
    frm->show();
    frm->SrcList->selectAll();
    frm->reject();
    // Three entries from the first part and one from the mixed disc; the empty selection and the
    // rejected dialog added none.
    EXPECT_EQ(main->queue.count(), 4);
}

TEST_F(TrackPickerTest, TheMainWindowsAudioButtonOpensThePickerModally)
{
    makeWindow();
    bool wasModal = false;
    // The Audio button's click does not return while the picker is open. This shot is queued
    // beforehand and fires in the picker's own event loop, where it looks at the modal window,
    // picks a track and closes it.
    QTimer::singleShot(0, [&] {
        wasModal = QApplication::activeModalWidget() == frm;
        frm->SrcList->item(1)->setSelected(true);
        frm->AddTracksBtn->click();
    });
    main->AudioBtn->click();
    EXPECT_TRUE(wasModal);
    EXPECT_FALSE(frm->isVisible());
    ASSERT_EQ(main->QueueList->count(), 1);
    EXPECT_EQ(main->QueueList->item(0)->text(), u"CD1:\\track2.cda"_s);
    EXPECT_EQ(main->queue.QueuePaths(), QStringList{u"0:2.cda"_s});
}

// Valid indexes are 0 to 2, so 3 is the first one past the end; 7 lies far beyond it and -1 below
// it.
TEST_F(TrackPickerTest, AStoredDefaultOutsideTheListFallsBackToTheFirstDrive)
{
    for (int stored : {3, 7, -1}) {
        SCOPED_TRACE(stored);
        storeDefault(stored);
        makeWindow();
        cd->SelectCDROM(MixedDrive); // so that the fall-back must make drive 0 active
        frm->show();
        EXPECT_EQ(frm->DriveSelBox->currentIndex(), 0);
        EXPECT_EQ(cd->CR_GetActiveCDROM(), 0);
        EXPECT_EQ(frm->Status->text(), prefix() + fmt(118, {1}));
        EXPECT_EQ(rows().size(), 2);
        // Each round needs a new window and library object, so the old ones are taken down here.
        TearDown();
    }
}

// A drive without a disc is still shown as the chosen default; only the list stays empty.
TEST_F(TrackPickerTest, NoDiscInTheDefaultDrive)
{
    storeDefault(EmptyDrive);
    makeWindow();
    frm->show();
    EXPECT_EQ(frm->Status->text(), prefix() + fmt(121, {3}));
    EXPECT_EQ(frm->Status->text(), u"Found 3 CD/DVD drive(s), disc is not loaded in drive #3."_s);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_FALSE(frm->discLoaded());
}

TEST_F(TrackPickerTest, SetAsDefaultStoresTheSelectedDrive)
{
    makeWindow();
    frm->show();
    chooseDrive(EmptyDrive);
    // Without a box the result is empty and differs from the message, so this also checks that a
    // box opened.
    EXPECT_EQ(clickForBox(frm->SetDefaultBtn), msg(124));
    EXPECT_EQ(storedDefault(), EmptyDrive);
    // Showing the picker again reads the stored default, which proves that the value was written
    // and not just remembered by the box.
    frm->hide();
    frm->show();
    EXPECT_EQ(frm->DriveSelBox->currentIndex(), EmptyDrive);

    // A store that can't be written: message 125 and nothing stored.
    QFile blocker(dir.filePath(u"file"_s));
    // A plain file now stands where the store's folder would have to be, so
    // "file/sub/registry.ini" can't be created.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("KESTRELMARCH_REGISTRY", dir.filePath(u"file/sub/registry.ini"_s).toUtf8());
    // A drive other than the stored one is chosen, so a value written by mistake would show up in
    // the last check.
    chooseDrive(MixedDrive);
    EXPECT_EQ(clickForBox(frm->SetDefaultBtn), msg(125));
    // The store's path has to point back at the first file before the old value can be read.
    qputenv("KESTRELMARCH_REGISTRY", dir.filePath(u"registry.ini"_s).toUtf8());
    EXPECT_EQ(storedDefault(), EmptyDrive);
}

TEST_F(TrackPickerTest, ShowDllVersion)
{
    makeWindow();
    frm->show();
    frm->ShowDLLBtn->click();
    const int v = cd->CR_GetCDRipVersion();
    // The library gives its version as a whole number in hundredths: 310 is shown as "3.10".
    ASSERT_EQ(v, 310);
    EXPECT_EQ(frm->Status->text(), fmt(40, {u"3.10"_s}));
    EXPECT_EQ(frm->Status->text(), u"CDRip3.DLL version 3.10"_s);
}

TEST_F(TrackPickerTest, WithoutALibraryNothingIsListed)
{
    // The first round has a library object whose file doesn't exist, the second has no library
    // object at all. Both must look the same to the user.
    for (const QString &library : {dir.filePath(u"none.dll"_s), QString()}) {
        SCOPED_TRACE(library.toStdString());
        makeWindow(library);
        frm->show();
        EXPECT_EQ(frm->Status->text(), msg(42));
        EXPECT_EQ(frm->DriveSelBox->count(), 0);
        EXPECT_TRUE(rows().isEmpty());
        frm->ShowDLLBtn->click();
        EXPECT_TRUE(frm->Status->text().isEmpty());
        // The drive buttons have no drive to act on.
        frm->EjectBtn->click();
        frm->RefreshListBtn->click();
        frm->pollMedia();
        EXPECT_TRUE(frm->Status->text().isEmpty());
        EXPECT_TRUE(frm->ejectNext());
        // Without drives there is nothing to watch, so the timer stays off although the window is
        // shown.
        EXPECT_FALSE(frm->MediaPoll->isActive());
        TearDown();
    }
}

// A change of drive makes it the active one and replaces rows, disc state and DiscInfo, but leaves
// the status line written when the window was shown.
TEST_F(TrackPickerTest, ChangingTheDriveReadsItsDisc)
{
    makeWindow();
    frm->show();
    const QString status = frm->Status->text();
    chooseDrive(EmptyDrive);
    EXPECT_EQ(cd->CR_GetActiveCDROM(), EmptyDrive);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_FALSE(frm->discLoaded());
    EXPECT_EQ(cd->DiscInfo.NumTracks, 0);
    chooseDrive(MixedDrive);
    EXPECT_EQ(rows(), (QStringList{u"Track 1 [data]"_s, u"Track 2 [00:03]"_s}));
    EXPECT_TRUE(frm->discLoaded());
    EXPECT_EQ(frm->Status->text(), status);
}

// One button both opens and closes the tray. ejectNext() tells what the next click does: true
// opens it, false closes it.
TEST_F(TrackPickerTest, EjectThenCloseTheTrayReloadsTheList)
{
    makeWindow();
    frm->show();
    frm->EjectBtn->click();
    EXPECT_EQ(frm->Status->text(), msg(122));
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(frm->discLoaded()); // until the drive reports the disc gone
    EXPECT_FALSE(frm->ejectNext());
    frm->EjectBtn->click();
    EXPECT_EQ(frm->Status->text(), msg(123));
    EXPECT_EQ(rows().size(), 2);
    EXPECT_TRUE(frm->ejectNext());
    // Each showing starts with the tray to be opened.
    frm->EjectBtn->click();
    frm->hide();
    frm->show();
    EXPECT_TRUE(frm->ejectNext());
    EXPECT_EQ(rows().size(), 2);
}

TEST_F(TrackPickerTest, RefreshListRereadsTheDisc)
{
    makeWindow();
    frm->show();
    frm->EjectBtn->click(); // empties the list
    frm->Status->setText(u"kept"_s);
    frm->RefreshListBtn->click();
    EXPECT_EQ(rows().size(), 2);
    // The refresh fills the list again but must not touch the status line.
    EXPECT_EQ(frm->Status->text(), u"kept"_s);

    // With the disc gone the list stays as it was.
    ASSERT_TRUE(QFile::rename(s_audio.cuePath, s_audio.cuePath + u".away"_s));
    frm->RefreshListBtn->click();
    // The image is put back before the check, so that a failing expectation can't leave the shared
    // disc missing for other tests.
    ASSERT_TRUE(QFile::rename(s_audio.cuePath + u".away"_s, s_audio.cuePath));
    EXPECT_EQ(rows().size(), 2);
}

TEST_F(TrackPickerTest, DiscsTakenOutAndPutInAreFollowed)
{
    makeWindow();
    frm->show();
    ASSERT_EQ(rows().size(), 2);
    // pollMedia() acts only on a change between disc and no disc, so this call must leave the
    // status text alone.
    frm->pollMedia(); // nothing changed
    EXPECT_EQ(frm->Status->text(), prefix() + fmt(118, {1}));

    ASSERT_TRUE(QFile::rename(s_audio.cuePath, s_audio.cuePath + u".away"_s));
    frm->pollMedia();
    EXPECT_EQ(frm->Status->text(), msg(113));
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_FALSE(frm->discLoaded());
    // The library's own disc information is emptied as well, so nothing can go on working with
    // tracks of the disc taken out.
    EXPECT_EQ(cd->DiscInfo.NumTracks, 0);

    ASSERT_TRUE(QFile::rename(s_audio.cuePath + u".away"_s, s_audio.cuePath));
    frm->pollMedia();
    EXPECT_EQ(frm->Status->text(), msg(112));
    EXPECT_EQ(rows().size(), 2);
    EXPECT_TRUE(frm->discLoaded());

    // The shown window polls by itself; a hidden one doesn't, and shows the disc anew.
    EXPECT_TRUE(frm->MediaPoll->isActive());
    ASSERT_TRUE(QFile::rename(s_audio.cuePath, s_audio.cuePath + u".away"_s));
    // The short interval lets the picker's own timer notice the missing disc soon; the test no
    // longer calls pollMedia() itself.
    frm->MediaPoll->setInterval(20);
    EXPECT_TRUE(QTest::qWaitFor([&] { return frm->Status->text() == msg(113); }, 5000));
    frm->hide();
    EXPECT_FALSE(frm->MediaPoll->isActive());
    ASSERT_TRUE(QFile::rename(s_audio.cuePath + u".away"_s, s_audio.cuePath));
    frm->show();
    // The disc came back while nothing polled, so the full status line appears and not the "disc
    // put in" message 112.
    EXPECT_EQ(frm->Status->text(), prefix() + fmt(118, {1}));
    EXPECT_EQ(rows().size(), 2);
}

// Rows left from the earlier showing would let the user queue tracks of a disc that is no longer
// there, so showing again must drop them even though the new read finds no disc.
TEST_F(TrackPickerTest, ShowingAgainForgetsTheRowsOfADiscThatHasGone)
{
    makeWindow();
    frm->show();
    ASSERT_EQ(rows().size(), 2);
    frm->hide();
    ASSERT_TRUE(QFile::rename(s_audio.cuePath, s_audio.cuePath + u".away"_s));
    frm->show();
    ASSERT_TRUE(QFile::rename(s_audio.cuePath + u".away"_s, s_audio.cuePath));
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(frm->Status->text(), prefix() + fmt(121, {1}));
    // With no rows there is nothing to select, and Add tracks must leave the queue empty.
    frm->SrcList->selectAll();
    frm->AddTracksBtn->click();
    EXPECT_EQ(main->queue.count(), 0);
}

} // namespace

TEST_F(TrackPickerTest, TheStatusLineShowsEveryLineOfItsText)
{
    makeWindow();
    frm->show();
    // The layout has to run before the label's width means anything.
    QApplication::processEvents();
    const int twoLines = 2 * frm->Status->fontMetrics().lineSpacing();
    // With two-digit drive numbers the status can take three lines of the window's width
    // (how many depends on the font: the text is made long enough for three here).
    QString threeLines = fmt(115, {12}) + u", "_s + fmt(119, {12});
    for (int i = 0; i < 8; ++i) {
        frm->Status->setText(threeLines);
        // The 4 extra pixels keep a small margin around the text from counting as a third line.
        if (frm->Status->heightForWidth(frm->Status->width()) > twoLines + 4)
            break;
        threeLines += u' ' + fmt(119, {12});
    }
    // If the text still fits in two lines, the loop gave up and the checks below would prove
    // nothing, so the test stops here.
    ASSERT_GT(frm->Status->heightForWidth(frm->Status->width()), twoLines + 4);
    // The three texts are a long one, one of ordinary length and a short message. The label must
    // grow for the first and still keep room for two lines for the last.
    for (const QString &text : {threeLines, fmt(115, {12}) + u", "_s + fmt(120, {12}), msg(42)}) {
        frm->Status->setText(text);
        // The new text changes the label's height only when the layout runs, so events are handled
        // before measuring.
        QApplication::processEvents();
        const int needed = frm->Status->heightForWidth(frm->Status->width());
        EXPECT_GE(frm->Status->height(), needed) << text.toStdString();
        EXPECT_GE(frm->Status->height(), twoLines) << text.toStdString();
        // A label that grows must still end within the height of JvGradient1.
        EXPECT_LE(frm->Status->geometry().bottom(), frm->JvGradient1->height()) << text.toStdString();
    }
}
