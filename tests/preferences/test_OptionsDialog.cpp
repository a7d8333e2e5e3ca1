// The options dialog against the option store: what it shows, what Save stores and copies
// into the mirrors, the label toggles, the priority names, the language list with its
// build check and Set, the Send To entry, emptying the main log, Colors and Check now.
#include "AboutUnit.h"
#include "AppWindows.h"
#include "ColorUnit.h"
#include "JanWebLabel.h"
#include "LanguageChoice.h"
#include "MainComponents.h"
#include "MessageList.h"
#include "OptionsUnit.h"
#include "ProfileIni.h"
#include "Registry.h"
#include "SendTo.h"
#include "XiTrackBar.h"

#include "km/BuildConfig.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>
#include <ostream>

// GoogleTest finds this overload by argument lookup, so it must stand in the global namespace,
// where QString is, and not in the unnamed one below. It makes failed comparisons print readable
// text.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace Qt::StringLiterals;

namespace {

// Answers every message box that opens while it lives, and records what each said.
class BoxWatcher
{
public:
    struct Box
    {
        QString text;
        QString title;
        QMessageBox::Icon icon;
    };
    // In the order the boxes opened. Tests clear it between steps to count from zero again.
    QList<Box> boxes;
    // May be changed between two clicks; it is read at the moment a box is answered.
    QMessageBox::StandardButton answer = QMessageBox::Ok;

    BoxWatcher()
    {
        // A message box runs its own event loop inside the call that opened it, so the test cannot
        // go on to answer it. The timer fires in that inner loop and does it instead.
        m_poll.setInterval(5);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // A box can still be the active modal widget at the next tick, after it was clicked.
            // The property marks it as done, so that it is recorded and answered once.
            if (!box || box->property("km_answered").toBool())
                return;
            box->setProperty("km_answered", true);
            // Recorded before the click, since the click ends the box and its owner may destroy
            // it.
            boxes.append({box->text(), box->windowTitle(), box->icon()});
            // button() returns null when the box does not offer the wanted answer. Then Ok is
            // tried, and a box without that is rejected, so that no box leaves the test hanging.
            QAbstractButton *b = box->button(answer);
            if (!b)
                b = box->button(QMessageBox::Ok);
            if (b)
                b->click();
            else
                box->reject();
        });
        m_poll.start();
    }

    QStringList texts() const
    {
        QStringList t;
        for (const Box &b : boxes)
            t.append(b.text);
        return t;
    }

private:
    QTimer m_poll;
};

QString msg(int n)
{
    // Expected texts are looked up by number, so a changed wording needs no change in the tests;
    // at() requires that the number is within the list.
    return MessageList::builtInMessages().at(n);
}

void writeText(const QString &path, const QString &text)
{
    // The parent folders are made as well, so a path such as "results.log/inside" turns
    // "results.log" into a folder. Some tests use this to put a folder where a file is expected.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A fatal assertion in a helper leaves just the helper: the test is marked as failed but goes
    // on after the call.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(text.toUtf8());
}

// A language file: its [Language] lines, other sections, and the built-in messages with
// some replaced.
QString languageText(const QString &languageLines, const QString &sections = {},
                     const QList<std::pair<int, QString>> &messages = {})
{
    QString text = u"[Language]\r\n"_s + languageLines + sections;
    // Without replacements the file gets no [CustomMessages] section at all.
    if (!messages.isEmpty()) {
        QStringList list = MessageList::builtInMessages();
        for (const auto &[n, m] : messages)
            list[n] = m;
        text += u"[CustomMessages]\r\n"_s;
        // The key is the message's index padded to five digits, so message 89 is written as "00089
        // = ...". The whole list is written, so the messages not replaced keep their built-in
        // text.
        for (int i = 0; i < list.size(); ++i)
            text += u"%1 = %2\r\n"_s.arg(i, 5, 10, QChar(u'0')).arg(list[i]);
    }
    return text;
}

class OptionsDialogTest : public ::testing::Test
{
protected:
    // Declared first and therefore destroyed last, after the windows that work with files in it.
    QTemporaryDir dir;
    QString appDir;
    // Optional so that a test can end the windows and make new ones on the same files, which
    // stands for a restart of the program.
    std::optional<AppWindows> w;
    // Points into the windows held by w; after w.reset() it is dangling until makeWindows sets it
    // again.
    TOptionsFrm *frm = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The store and the folder for the Send To entry are both redirected into the temporary
        // folder, so that a test neither sees nor changes the user's own. Tests that need another
        // place set the variables again.
        qputenv("KESTRELMARCH_REGISTRY", dir.filePath(u"registry.ini"_s).toUtf8());
        qputenv("XDG_DATA_HOME", dir.filePath(u"data"_s).toUtf8());
        appDir = dir.filePath(u"app/"_s);
        // The dialog shows message 90 at every show when this folder is missing, which would add a
        // box to each test that counts them.
        ASSERT_TRUE(QDir().mkpath(appDir + u"Language"_s));
    }

    void TearDown() override
    {
        // The windows go first, while the redirected folder still applies.
        w.reset();
        qunsetenv("XDG_DATA_HOME");
    }

    void makeWindows()
    {
        // Called by the tests themselves and not by SetUp, because the windows read the store as
        // they start: values that the start must see are stored before this call.
        TMainFrm::Startup s;
        s.appDir = appDir;
        s.arguments = QStringList();
        w = createWindows(s);
        frm = w->side.OptionsFrm;
    }

    // The main window's copy of the options, by reference, so that tests can set it up as well as
    // check it.
    Options &mirrors() { return w->MainFrm->options; }

    // Shows the dialog (its FormShow runs) after hiding it, as the main window does.
    void showDialog()
    {
        // The dialog reads the store when it is shown, and a visible one gets no new show; hiding
        // it first makes each call read again.
        frm->hide();
        frm->show();
    }

    static void storeInts(std::initializer_list<std::pair<const char *, qint32>> values)
    {
        Registry reg;
        // true creates the key when it is missing. That matters beyond the values: a store without
        // the key is a first start, which the dialog treats differently from a key that lacks some
        // values.
        ASSERT_TRUE(reg.openKey(true));
        for (const auto &[name, v] : values)
            reg.writeInteger(QString::fromLatin1(name), v);
    }

    static void storeString(const QString &name, const QString &value)
    {
        Registry reg;
        ASSERT_TRUE(reg.openKey(true));
        reg.writeString(name, value);
    }

    static std::optional<qint32> storedInt(const char *name)
    {
        Registry reg;
        // Opened without creating the key, so that looking does not change what is looked at. No
        // key and no such value both give nullopt.
        if (!reg.openKey(false) || !reg.valueExists(QString::fromLatin1(name)))
            return std::nullopt;
        return reg.readInteger(QString::fromLatin1(name));
    }

    QList<QCheckBox *> boxes() const
    {
        // This order, CB1 to CB6 and then ACB1 to ACB5, is the one in which the expected lists of
        // boxStates are written.
        return {frm->CB1,  frm->CB2,  frm->CB3,  frm->CB4,  frm->CB5, frm->CB6,
                frm->ACB1, frm->ACB2, frm->ACB3, frm->ACB4, frm->ACB5};
    }
    QList<bool> boxStates() const
    {
        QList<bool> s;
        for (QCheckBox *b : boxes())
            s.append(b->isChecked());
        return s;
    }
};

TEST_F(OptionsDialogTest, EveryCaptionOfTheBuiltInTextNamesAComponent)
{
    makeWindows();
    const ProfileIni english(MessageList::builtInResourcePath());
    const QStringList keys = english.readSection(u"OptionsFrm"_s);
    ASSERT_EQ(keys.size(), 30);
    for (const QString &key : keys) {
        // The form's own caption stands under the form's name, and findChild looks among the
        // children alone, so it would not find it.
        if (key == u"OptionsFrm"_s)
            continue;
        const QObject *component = frm->findChild<QObject *>(key);
        ASSERT_NE(component, nullptr) << key.toStdString();
        // A component without a text property gives an empty string here, so the comparison below
        // fails for it too.
        const QString shown = component->property("text").toString();
        // CreateBtn's caption is set from the Send To entry at every show.
        if (key != u"CreateBtn"_s) {
            EXPECT_EQ(shown, english.readString(u"OptionsFrm"_s, key, {})) << key.toStdString();
        }
    }
    // The components without a caption of their own are there under their names too.
    for (const char *name :
         {"JvGradient1", "ACB1", "ACB5", "CB1", "CB6", "LanguageBox", "TB1", "PriorLabel",
          "SDCombo", "TranslatorInfoLabel", "EmailInfoLabel", "CorrectLabel", "SearchFile"})
        EXPECT_NE(frm->findChild<QObject *>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(frm->size(), QSize(TOptionsFrm::ClientWidth, TOptionsFrm::ClientHeight));
}

TEST_F(OptionsDialogTest, FirstStartShowsTheDefaultsAndResetsTheMirrors)
{
    makeWindows();
    // Mirrors that differ from the defaults, as a session might have left them.
    mirrors().OpCheckSubDirs = false;
    mirrors().OpTray = true;
    mirrors().OpPriority = 7;
    mirrors().OpShutdownType = 2;
    mirrors().OpAudioPAC = false;
    mirrors().OpSaveWindow = false;
    // Not an option of this dialog, so it has to survive the reset.
    mirrors().LastDir = u"/kept/"_s;
    BoxWatcher watcher;
    showDialog();

    // In the order of boxes(): CB1, CB5, CB6 and the five audio boxes are ticked.
    EXPECT_EQ(boxStates(),
              (QList<bool>{true, false, false, false, true, true, true, true, true, true, true}));
    EXPECT_EQ(frm->TB1->Position(), 4);
    EXPECT_EQ(frm->PriorLabel->text(), u"normal"_s);
    EXPECT_EQ(frm->TB1->BackColor(), QColor(126, 196, 253));
    EXPECT_EQ(frm->SDCombo->currentIndex(), 0);
    EXPECT_EQ(frm->SDCombo->currentText(), u"Shutdown"_s);
    EXPECT_EQ(frm->LanguageBox->count(), 1);
    EXPECT_EQ(frm->LanguageBox->currentText(), u"English"_s);
    EXPECT_EQ(frm->TranslatorInfoLabel->text(), u"Orlund"_s);
    EXPECT_EQ(frm->EmailInfoLabel->text(), QString::fromUtf8(KM_AUTHOR_EMAIL));
    EXPECT_EQ(frm->EmailInfoLabel->UrlOrEmail(), u"mailto:"_s + QString::fromUtf8(KM_AUTHOR_EMAIL));
    EXPECT_TRUE(frm->EmailInfoLabel->isEnabled());
    EXPECT_EQ(frm->CorrectLabel->text(), u"Built-in language"_s);
    EXPECT_EQ(frm->CreateBtn->text(), u"Create \"send to\" shortcut"_s);
    // True means that the next click on CreateBtn creates the entry; false, that it removes it.
    EXPECT_TRUE(frm->createNext());
    EXPECT_FALSE(frm->EmptyLogBtn->isEnabled());
    EXPECT_TRUE(watcher.boxes.isEmpty()) << watcher.texts().join(u'|').toStdString();

    // The mirrors take the same defaults at once; the others stay.
    Options defaults;
    // Compared with a fresh Options object and not with a literal, so the dialog and the struct
    // must agree on the default.
    EXPECT_EQ(mirrors().OpCheckSubDirs, defaults.OpCheckSubDirs);
    EXPECT_EQ(mirrors().OpTray, false);
    EXPECT_EQ(mirrors().OpPriority, 4);
    EXPECT_EQ(mirrors().OpShutdownType, 0);
    EXPECT_EQ(mirrors().OpAudioPAC, true);
    EXPECT_EQ(mirrors().OpSaveWindow, true);
    EXPECT_EQ(mirrors().LastDir, u"/kept/"_s);
    // Showing never creates the key.
    EXPECT_FALSE(QFile::exists(dir.filePath(u"registry.ini"_s)));
}

TEST_F(OptionsDialogTest, ShowsTheStoredValuesAndSaveStoresTheThirteen)
{
    // Nearly every value differs from its default, so a value that was not read would show up as
    // its default. OpShutdown belongs to no control of this dialog and is there to see that Save
    // leaves it alone.
    storeInts({{"OpCheckSubDirs", 0},
               {"OpOnlySmallest", 1},
               {"OpIndivLogFile", 1},
               {"OpTray", 1},
               {"OpPriority", 6},
               {"OpShutdownType", 2},
               {"OpAudioWAV", 0},
               {"OpAudioAPE", 1},
               {"OpAudioFLAC", 0},
               {"OpAudioSHN", 1},
               {"OpAudioPAC", 0},
               {"OpSaveWindow", 0},
               {"OpCheckUpdate", 0},
               {"OpShutdown", 1}});
    makeWindows();
    mirrors().OpTray = false; // a show with the key leaves the mirrors alone
    showDialog();
    // Read against the stored values: CB1 to CB4 follow OpCheckSubDirs, OpOnlySmallest,
    // OpIndivLogFile and OpTray, CB5 is OpSaveWindow, CB6 is OpCheckUpdate, and the last five are
    // the audio types in the order WAV, APE, FLAC, SHN, PAC.
    EXPECT_EQ(boxStates(), (QList<bool>{false, true, true, true, false, false, false, true, false,
                                        true, false}));
    EXPECT_EQ(frm->TB1->Position(), 6);
    EXPECT_EQ(frm->PriorLabel->text(), u"highest"_s);
    EXPECT_EQ(frm->TB1->BackColor(), QColor(255, 238, 130));
    EXPECT_EQ(frm->SDCombo->currentText(), u"Log off"_s);
    EXPECT_FALSE(mirrors().OpTray);
    // No language stored: the built-in entry.
    EXPECT_EQ(frm->LanguageBox->currentIndex(), 0);

    // Closing without Save stores nothing and changes no mirror.
    frm->CB1->click();
    frm->TB1->setPosition(1);
    frm->close();
    EXPECT_EQ(storedInt("OpCheckSubDirs"), 0);
    EXPECT_EQ(storedInt("OpPriority"), 6);
    // The changes given up by closing are gone because the show reads the store again, not because
    // closing undoes them.
    showDialog();
    EXPECT_FALSE(frm->CB1->isChecked());
    EXPECT_EQ(frm->TB1->Position(), 6);

    frm->CB1->click();
    frm->ACB1->click();
    frm->CB6->click();
    frm->TB1->setPosition(2);
    // The label and the colour follow the slider at once, without a save.
    EXPECT_EQ(frm->PriorLabel->text(), u"lowest"_s);
    EXPECT_EQ(frm->TB1->BackColor(), QColor(42, 153, 247));
    frm->SDCombo->setCurrentIndex(1);
    frm->SaveBtn->click();
    EXPECT_FALSE(frm->isVisible());
    EXPECT_EQ(frm->result(), QDialog::Accepted);

    // The thirteen values that Save writes, changed or not, and OpShutdown, which must keep its 1.
    const std::pair<const char *, qint32> expected[] = {
        {"OpCheckSubDirs", 1}, {"OpOnlySmallest", 1}, {"OpIndivLogFile", 1}, {"OpTray", 1},
        {"OpPriority", 2},     {"OpAudioWAV", 1},     {"OpAudioAPE", 1},     {"OpAudioFLAC", 0},
        {"OpAudioSHN", 1},     {"OpAudioPAC", 0},     {"OpShutdownType", 1}, {"OpSaveWindow", 0},
        {"OpCheckUpdate", 1},  {"OpShutdown", 1}};
    for (const auto &[name, value] : expected)
        EXPECT_EQ(storedInt(name), value) << name;
    // The language path is not among the saved values; the Set button stores it.
    EXPECT_FALSE(storedInt("OpLangPath").has_value());
    Registry reg;
    ASSERT_TRUE(reg.openKey(false));
    EXPECT_FALSE(reg.valueExists(u"OpLangPath"_s));

    EXPECT_TRUE(mirrors().OpCheckSubDirs);
    // This mirror was false and the box was never clicked: Save copies the state of all the
    // controls, not just of those that changed.
    EXPECT_TRUE(mirrors().OpTray);
    EXPECT_TRUE(mirrors().OpAudioWAV);
    EXPECT_FALSE(mirrors().OpAudioFLAC);
    EXPECT_EQ(mirrors().OpPriority, 2);
    EXPECT_EQ(mirrors().OpShutdownType, 1);
    EXPECT_FALSE(mirrors().OpSaveWindow);
    EXPECT_TRUE(mirrors().OpCheckUpdate);
}

TEST_F(OptionsDialogTest, TheOptionsButtonShowsItModally)
{
    storeInts({{"OpPriority", 2}, {"OpTray", 0}});
    makeWindows();
    bool modal = false;
    int shownPosition = 0;
    // The click below does not return until the dialog is closed, so the steps to take in it are
    // queued beforehand and run in its inner event loop.
    QTimer::singleShot(50, [&] {
        modal = QApplication::activeModalWidget() == frm;
        shownPosition = frm->TB1->Position();
        frm->CB4->click();
        frm->SaveBtn->click();
    });
    w->MainFrm->OptionBtnclick();
    // Checked after the dialog has closed, with values recorded while it was open.
    EXPECT_TRUE(modal);
    EXPECT_EQ(shownPosition, 2);
    EXPECT_FALSE(frm->isVisible());
    EXPECT_TRUE(mirrors().OpTray);
    EXPECT_EQ(storedInt("OpTray"), 1);
}

TEST_F(OptionsDialogTest, StoredValuesOutsideTheirRange)
{
    makeWindows();
    struct Case
    {
        qint32 priority;
        int shown;
    };
    // Values are limited to 1 through 7. 256 must give 7: cut down to 8 bits before the limit it
    // would be 0 and end up as 1.
    for (const Case c : {Case{0, 1}, Case{9, 7}, Case{-5, 1}, Case{300, 7}, Case{256, 7}}) {
        storeInts({{"OpPriority", c.priority}});
        showDialog();
        EXPECT_EQ(frm->TB1->Position(), c.shown) << c.priority;
        // Save writes back what the slider shows, so a stored 300 becomes 7 in the store and in
        // the mirror.
        frm->SaveBtn->click();
        EXPECT_EQ(storedInt("OpPriority"), c.shown) << c.priority;
        EXPECT_EQ(mirrors().OpPriority, c.shown) << c.priority;
    }
    // A shutdown choice outside the list: no selection, and a save keeps it at none.
    for (qint32 stored : {5, -1}) {
        storeInts({{"OpShutdownType", stored}});
        showDialog();
        EXPECT_EQ(frm->SDCombo->currentIndex(), -1) << stored;
        frm->SaveBtn->click();
        // With nothing selected the combo's index is -1, and that is what is stored, also when 5
        // was there before.
        EXPECT_EQ(storedInt("OpShutdownType"), -1) << stored;
        // The mirror holds the same -1 as an unsigned byte: 256 - 1 = 255.
        EXPECT_EQ(mirrors().OpShutdownType, 255) << stored;
        // A second show proves that the saved -1 reads back as no selection and does not fall to
        // the first item.
        showDialog();
        EXPECT_EQ(frm->SDCombo->currentIndex(), -1) << stored;
        frm->close();
    }
}

TEST_F(OptionsDialogTest, AKeyWithoutSaveWindowShowsItTicked)
{
    storeInts({{"OpShutdown", 1}}); // the key made by the shutdown box alone
    makeWindows();
    // For a value missing from an existing key the two readers differ: the main window starts with
    // false, while the dialog shows the box ticked. Saving brings the store and the mirror to the
    // dialog's view.
    EXPECT_FALSE(mirrors().OpSaveWindow);
    showDialog();
    EXPECT_TRUE(frm->CB5->isChecked());
    frm->SaveBtn->click();
    EXPECT_EQ(storedInt("OpSaveWindow"), 1);
    EXPECT_TRUE(mirrors().OpSaveWindow);
}

TEST_F(OptionsDialogTest, EnterSavesNothingAndClosesNothing)
{
    makeWindows();
    showDialog();
    // Qt makes push buttons in a dialog auto-default unless told otherwise, and Enter would then
    // press one of them.
    for (QPushButton *b : frm->findChildren<QPushButton *>())
        EXPECT_FALSE(b->isDefault() || b->autoDefault()) << b->objectName().toStdString();
    frm->CB4->setFocus();
    // A pending change, so that an unwanted save would be seen in OpTray below.
    frm->CB4->click();
    // Tried from a box and from the Save button itself, since a focused button is the likeliest to
    // react to Enter.
    for (QWidget *focus :
         {static_cast<QWidget *>(frm->CB4), static_cast<QWidget *>(frm->SaveBtn)}) {
        focus->setFocus();
        // Return on the main keyboard and Enter on the keypad are different key codes in Qt.
        QTest::keyClick(focus, Qt::Key_Return);
        QTest::keyClick(focus, Qt::Key_Enter);
        EXPECT_TRUE(frm->isVisible()) << focus->objectName().toStdString();
    }
    EXPECT_FALSE(mirrors().OpTray);
    EXPECT_FALSE(storedInt("OpTray").has_value());
}

TEST_F(OptionsDialogTest, LabelsToggleTheirBoxesAsAClickOnTheBox)
{
    makeWindows();
    showDialog();
    const std::pair<QWidget *, QCheckBox *> pairs[] = {
        {frm->SubDirLabel, frm->CB1},   {frm->SmallestLabel, frm->CB2}, {frm->LogLabel, frm->CB3},
        {frm->MinimizeLabel, frm->CB4}, {frm->SaveSizeLabel, frm->CB5}, {frm->CheckLabel, frm->CB6},
        {frm->WAVLabel, frm->ACB1},     {frm->APELabel, frm->ACB2},     {frm->FLACLabel, frm->ACB3},
        {frm->SHNLabel, frm->ACB4},     {frm->PACLabel, frm->ACB5},
    };
    for (const auto &[label, box] : pairs) {
        const QList<bool> before = boxStates();
        QTest::mouseClick(label, Qt::LeftButton);
        QList<bool> expected = before;
        const qsizetype i = boxes().indexOf(box);
        // Just the entry of the label's own box flips, so a label wired to the wrong box fails
        // even though one box did change.
        expected[i] = !expected[i];
        EXPECT_EQ(boxStates(), expected) << label->objectName().toStdString();
        // A click on the box undoes the label's click, which shows that both have the same effect
        // and gives the next pair the same start.
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_EQ(boxStates(), before) << label->objectName().toStdString();
    }
    const QList<bool> before = boxStates();
    // These two labels belong to the combo and the slider; a click on them must change no box.
    for (QWidget *plain :
         {static_cast<QWidget *>(frm->LanguageLabel), static_cast<QWidget *>(frm->PriorityLabel)})
        QTest::mouseClick(plain, Qt::LeftButton);
    EXPECT_EQ(boxStates(), before);
}

TEST_F(OptionsDialogTest, SaveThatCannotStoreKeepsTheChoicesUntilTheEnd)
{
    // A plain file in the place of a folder makes every path below it impossible to create,
    // whatever rights the user running the tests has.
    writeText(dir.filePath(u"plain"_s), u"x"_s);
    struct Case
    {
        const char *what;
        QString store;
        QMessageBox::Icon icon;
        bool staysOpen;
    };
    const Case cases[] = {
        // The key cannot be opened for writing: message 87, and the dialog closes.
        {"no right to write", dir.filePath(u"plain/registry.ini"_s), QMessageBox::NoIcon, false},
        // The key opens, a value cannot be written (the store's name leaves no room for its
        // side file's): the store's error, and the dialog stays open.
        {"a value cannot be written", dir.filePath(QString(251, u'r') + u".ini"_s),
         QMessageBox::Critical, true},
    };
    // 251 letters and ".ini" make 255 characters, the usual limit for a file name on Linux. The
    // store itself can exist and be opened, but a file named after it with anything added cannot
    // be made.
    writeText(cases[1].store, {});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        qputenv("KESTRELMARCH_REGISTRY", c.store.toUtf8());
        makeWindows();
        BoxWatcher watcher;
        showDialog();
        frm->CB4->click();
        frm->TB1->setPosition(7);
        frm->SaveBtn->click();
        ASSERT_EQ(watcher.boxes.size(), 1);
        EXPECT_EQ(watcher.boxes[0].icon, c.icon);
        EXPECT_EQ(watcher.boxes[0].title, u"Kestrelmarch"_s);
        // OpCheckSubDirs is the value named in the error, though it was not changed: the save
        // fails at that value and shows one box, not one for each value.
        if (c.staysOpen)
            EXPECT_TRUE(watcher.boxes[0].text.contains(u"OpCheckSubDirs"_s));
        else
            EXPECT_EQ(watcher.boxes[0].text, msg(87));
        EXPECT_EQ(frm->isVisible(), c.staysOpen);
        // The mirrors take the choices in both cases, so they hold for this session although the
        // store did not get them.
        EXPECT_TRUE(mirrors().OpTray);
        EXPECT_EQ(mirrors().OpPriority, 7);
        // Ends these windows before the variable is pointed at the next store.
        w.reset();
    }
}

TEST_F(OptionsDialogTest, AStoredValueOfTheWrongTypeEndsTheReadWithItsError)
{
    makeWindows();
    showDialog();
    // These three pin the state left by a normal show; the checks at the end rely on it to tell an
    // item that was read again from one that kept its old value.
    ASSERT_TRUE(frm->ACB1->isChecked());
    ASSERT_EQ(frm->CreateBtn->text(), msg(89));
    ASSERT_FALSE(frm->EmptyLogBtn->isEnabled());
    frm->close();
    // Since then: the Send To entry and a main log exist, and the store holds a text where
    // OpTray's number belongs, between two stored values.
    ASSERT_TRUE(SendTo().create(QCoreApplication::applicationFilePath(), u"Kestrelmarch"_s));
    writeText(appDir + u"results.log"_s, u"log"_s);
    // OpCheckSubDirs comes before OpTray in the order of reading and OpAudioWAV after it, so the
    // two boxes show where the reading stopped.
    storeInts({{"OpCheckSubDirs", 0}, {"OpAudioWAV", 0}});
    storeString(u"OpTray"_s, u"yes"_s);

    BoxWatcher watcher;
    showDialog();
    ASSERT_EQ(watcher.boxes.size(), 1);
    EXPECT_EQ(watcher.boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(watcher.boxes[0].text.contains(u"OpTray"_s)) << watcher.boxes[0].text.toStdString();
    EXPECT_FALSE(frm->CB1->isChecked()) << "read before the error";
    // The store holds 0 for it, so a tick means that the value from the first show is still there.
    EXPECT_TRUE(frm->ACB1->isChecked()) << "not read after it";
    EXPECT_EQ(frm->CorrectLabel->text(), msg(106)) << "the language details are still shown";
    // The Send To caption and the log button are not looked at again.
    EXPECT_EQ(frm->CreateBtn->text(), msg(89));
    EXPECT_FALSE(frm->EmptyLogBtn->isEnabled());
}

TEST_F(OptionsDialogTest, LanguageListFromEveryFileInTheFolderInPathOrder)
{
    const QString lang = appDir + u"Language/"_s;
    writeText(lang + u"b.lng"_s,
              languageText(u"Name=Beta\r\nTranslator=Bea\r\nTranslatorEmail=bea@example.org\r\n"
                           "Build=457\r\n"_s));
    // No Name line, so it is listed as "Unknown"; the spaces around the equals sign must not end
    // up in the translator's name.
    writeText(lang + u"Alpha.lng"_s, languageText(u"Translator = Al\r\nBuild=abc\r\n"_s));
    writeText(lang + u"sub/c.LNG"_s, languageText(u"Name=Gamma\r\nBuild=428\r\n"_s));
    // Differs from "Beta" in case alone, which the selection of the stored language at the end
    // depends on.
    writeText(lang + u"Zed.lng"_s, languageText(u"Name=beta\r\n"_s));
    // A folder whose name looks like a language file: it is searched like any other folder, not
    // listed itself.
    writeText(lang + u"d.lng/e.lng"_s, languageText(u"Name=Epsilon\r\n"_s));
    writeText(lang + u"readme.txt"_s, languageText(u"Name=Not a language\r\n"_s));
    // Sorted without regard to case: by character code, "Zed.lng" would come before "b.lng". The
    // extension matches without case as well, hence "c.LNG".
    const QStringList paths{lang + u"Alpha.lng"_s, lang + u"b.lng"_s, lang + u"d.lng/e.lng"_s,
                            lang + u"sub/c.LNG"_s, lang + u"Zed.lng"_s};
    ASSERT_EQ(LanguageChoice::findLanguageFiles(lang), paths);
    // A missing folder gives nullopt and not an empty list, so that a caller can tell it from a
    // folder without language files.
    EXPECT_FALSE(LanguageChoice::findLanguageFiles(appDir + u"Missing/"_s).has_value());

    makeWindows();
    BoxWatcher watcher;
    showDialog();
    EXPECT_TRUE(watcher.boxes.isEmpty());
    QStringList names;
    for (int i = 0; i < frm->LanguageBox->count(); ++i)
        names.append(frm->LanguageBox->itemText(i));
    // The built-in entry is item 0, so the file at index i of the list is item i + 1. Both "Beta"
    // and "beta" are kept.
    EXPECT_EQ(names, (QStringList{u"English"_s, u"Unknown"_s, u"Beta"_s, u"Epsilon"_s, u"Gamma"_s,
                                  u"beta"_s}));
    EXPECT_EQ(frm->SearchFile->Files(), paths);

    // The details of each selection; nothing is applied or stored.
    struct Case
    {
        int item;
        QString translator, email;
        bool linked;
        int verdict;
    };
    const Case cases[] = {
        {2, u"Bea"_s, u"bea@example.org"_s, true, 105},
        {1, u"Al"_s, u"Unknown"_s, false, 104}, // no e-mail; a build that is no number
        {4, u"Unknown"_s, u"Unknown"_s, false, 104},
        {0, u"Orlund"_s, QString::fromUtf8(KM_AUTHOR_EMAIL), true, 106},
    };
    for (const Case &c : cases) {
        // Qt does not send the combo's activated signal for an index set from code, so the handler
        // for a user's choice is called by hand.
        frm->LanguageBox->setCurrentIndex(c.item);
        frm->LanguageBoxSelect();
        EXPECT_EQ(frm->TranslatorInfoLabel->text(), c.translator) << c.item;
        EXPECT_EQ(frm->EmailInfoLabel->text(), c.email) << c.item;
        EXPECT_EQ(frm->EmailInfoLabel->isEnabled(), c.linked) << c.item;
        if (c.linked) {
            EXPECT_EQ(frm->EmailInfoLabel->UrlOrEmail(), u"mailto:"_s + c.email) << c.item;
        }
        EXPECT_EQ(frm->CorrectLabel->text(), msg(c.verdict)) << c.item;
    }
    // Looking through the entries changes just the details; applying one takes the Set button.
    EXPECT_TRUE(mirrors().LangPath.isEmpty());
    EXPECT_FALSE(storedInt("OpLangPath").has_value());

    // The stored language selects the first item with its name, without case; one whose
    // name no item has, or whose file is gone, leaves the built-in entry selected.
    const std::pair<QString, int> stored[] = {
        {lang + u"Zed.lng"_s, 2},
        {lang + u"sub/c.LNG"_s, 4},
        {dir.filePath(u"elsewhere.lng"_s), 0},
        {lang + u"gone.lng"_s, 0},
    };
    // A readable language file outside the folder: its name is found, but no item carries it.
    writeText(dir.filePath(u"elsewhere.lng"_s), languageText(u"Name=Elsewhere\r\n"_s));
    // "Zed.lng" gives item 2 and not its own item 5: the match is on the name "beta" without case,
    // and "Beta" from "b.lng" comes first.
    for (const auto &[path, item] : stored) {
        storeString(u"OpLangPath"_s, path);
        showDialog();
        EXPECT_EQ(frm->LanguageBox->currentIndex(), item) << path.toStdString();
    }
}

TEST_F(OptionsDialogTest, TheTranslatorsMailLinkOpensOnlyAPlainAddress)
{
    const QString lang = appDir + u"Language/"_s;
    writeText(lang + u"a.lng"_s,
              languageText(u"Name=Plain\r\nTranslatorEmail=bea@example.org\r\n"_s));
    // In a mailto link the part after the question mark is read as fields of the message, so such
    // text is more than an address.
    writeText(
        lang + u"b.lng"_s,
        languageText(u"Name=Fields\r\nTranslatorEmail=a@b.c?attach=/home/u/.ssh/id_rsa\r\n"_s));
    makeWindows();
    showDialog();
    QList<QUrl> opened;
    // Replaces the opening of the link, so that no mail program starts and the requested addresses
    // can be compared. The captured list outlives the clicks.
    frm->EmailInfoLabel->setOpener([&opened](const QUrl &u) {
        opened << u;
        return true;
    });
    const std::pair<int, QList<QUrl>> cases[] = {
        {2, {}}, // the address is shown, but a click opens nothing
        {1, {QUrl(u"mailto:bea@example.org"_s)}},
    };
    // The refused address comes first; the plain one after it shows that the click and the opener
    // do work.
    for (const auto &[item, expected] : cases) {
        opened.clear();
        frm->LanguageBox->setCurrentIndex(item);
        frm->LanguageBoxSelect();
        QTest::mouseClick(frm->EmailInfoLabel, Qt::LeftButton);
        EXPECT_EQ(opened, expected) << item;
    }
    EXPECT_EQ(frm->EmailInfoLabel->text(), u"bea@example.org"_s);
}

TEST_F(OptionsDialogTest, LanguageFilesThatCannotBeReadWholeNeitherHangNorApply)
{
    const QString lang = appDir + u"Language/"_s;
    // Reading a pipe without a writer would block, and the link on the next line leads to data
    // without an end. The test finishing at all is part of the check.
    ASSERT_EQ(::mkfifo(QFile::encodeName(lang + u"pipe.lng"_s).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(u"/dev/zero"_s, lang + u"zero.lng"_s));
    const QString huge = lang + u"huge.lng"_s;
    // The padding alone is 1024 * 1024 bytes, exactly 1 MiB, so the lines before it push the file
    // over the limit. Their "Huge" texts would be visible if a part of the file were applied.
    writeText(huge, languageText(u"Name=Huge\r\n"_s, u"[OptionsFrm]\r\nSetBtn=Huge\r\n"_s)
                        + QString(1024 * 1024, u';'));
    writeText(lang + u"fine.lng"_s, languageText(u"Name=Fine\r\n"_s));
    // The pipe and the device are left out because they are no regular files; the huge one is
    // regular and is refused later, when it is read.
    EXPECT_EQ(LanguageChoice::findLanguageFiles(lang),
              (QStringList{lang + u"fine.lng"_s, huge}));

    makeWindows();
    BoxWatcher watcher;
    showDialog();
    EXPECT_TRUE(watcher.boxes.isEmpty());
    // The built-in entry, "fine.lng" and "huge.lng".
    ASSERT_EQ(frm->LanguageBox->count(), 3);
    EXPECT_EQ(frm->LanguageBox->itemText(2), u"Unknown"_s) << "read as a file without details";

    // Set on the huge file: its read error in the error box, and nothing changes.
    frm->LanguageBox->setCurrentIndex(2);
    frm->LanguageBoxSelect();
    frm->SetBtn->click();
    ASSERT_EQ(watcher.boxes.size(), 1);
    EXPECT_EQ(watcher.boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(watcher.boxes[0].text,
              u"Cannot read \"%1\": it is larger than 1 MiB"_s.arg(huge));
    EXPECT_EQ(frm->SetBtn->text(), u"Set"_s);
    EXPECT_TRUE(mirrors().LangPath.isEmpty());
    EXPECT_FALSE(storedInt("OpLangPath").has_value());

    // Stored as the language, it is said once at the start, which goes on in the language
    // shown before.
    w.reset();
    storeString(u"OpLangPath"_s, huge);
    makeWindows();
    // One box from Set and one from the start, so the failed load is not reported a second time.
    EXPECT_EQ(watcher.boxes.size(), 2);
    EXPECT_EQ(watcher.boxes.last().text, watcher.boxes[0].text);
    EXPECT_EQ(frm->SetBtn->text(), u"Set"_s);
    EXPECT_EQ(w->MainFrm->CustomMsg(90), msg(90));
}

TEST_F(OptionsDialogTest, WithoutALanguageFolderEachShowSaysSo)
{
    ASSERT_TRUE(QDir(appDir + u"Language"_s).removeRecursively());
    makeWindows();
    BoxWatcher watcher;
    showDialog();
    showDialog();
    // The message comes with every show, not just the first.
    EXPECT_EQ(watcher.texts(), (QStringList{msg(90), msg(90)}));
    EXPECT_EQ(frm->LanguageBox->count(), 1);
    EXPECT_EQ(frm->LanguageBox->currentText(), u"English"_s);
}

TEST_F(OptionsDialogTest, SetAppliesTheLanguageToEveryWindowAndStoresIt)
{
    const QString hu = appDir + u"Language/hu.lng"_s;
    // The [OptionsFrm] section changes captions by component name, and the numbered messages
    // change texts set by code. CreateBtn is given in both ways to see which one wins.
    writeText(hu, languageText(u"Name=Magyar\r\nBuild=1\r\n"_s,
                               u"[OptionsFrm]\r\nOptionsFrm=Beallitasok\r\nSetBtn=Beallit\r\n"
                               "CreateBtn=from the file\r\n"_s,
                               {{89, u"Parancsikon letrehozasa"_s},
                                {94, u"normalis"_s},
                                {104, u"Nem ehhez a buildhez!"_s},
                                {127, u"Leallitas"_s},
                                {128, u"Ujrainditas"_s},
                                {129, u"Kijelentkezes"_s}}));
    storeInts({{"OpShutdownType", 2}});
    makeWindows();
    showDialog();
    // Refilling the combo with new texts loses its selection, which Set restores from the store.
    // With 0 chosen here and 2 stored, the result tells the two sources apart.
    frm->SDCombo->setCurrentIndex(0); // not saved: Set gives back the stored choice
    frm->LanguageBox->setCurrentIndex(1);
    frm->LanguageBoxSelect();
    frm->SetBtn->click();

    EXPECT_EQ(frm->windowTitle(), u"Beallitasok"_s);
    EXPECT_EQ(frm->SetBtn->text(), u"Beallit"_s);
    // The file has no text for this window, yet its title changes from the built-in "About...":
    // Set reaches windows that the file does not mention.
    EXPECT_EQ(w->side.AboutFrm->windowTitle(), u"Kestrelmarch"_s);
    // The numbered message wins over the caption in the file, as this text depends on whether the
    // entry exists.
    EXPECT_EQ(frm->CreateBtn->text(), u"Parancsikon letrehozasa"_s);
    EXPECT_EQ(frm->PriorLabel->text(), u"normalis"_s);
    EXPECT_EQ(frm->CorrectLabel->text(), u"Nem ehhez a buildhez!"_s);
    // The old items are replaced, not added to.
    EXPECT_EQ(frm->SDCombo->count(), 3);
    EXPECT_EQ(frm->SDCombo->itemText(0), u"Leallitas"_s);
    EXPECT_EQ(frm->SDCombo->currentIndex(), 2);
    EXPECT_EQ(w->MainFrm->CustomMsg(94), u"normalis"_s);
    EXPECT_EQ(mirrors().LangPath, hu);
    {
        Registry reg;
        ASSERT_TRUE(reg.openKey(false));
        EXPECT_EQ(reg.readString(u"OpLangPath"_s), hu);
    }
    // The next show selects it from the store.
    showDialog();
    EXPECT_EQ(frm->LanguageBox->currentText(), u"Magyar"_s);

    // Back to the built-in language: texts that came from the file must give way again in all the
    // places checked above.
    frm->LanguageBox->setCurrentIndex(0);
    frm->LanguageBoxSelect();
    frm->SetBtn->click();
    EXPECT_EQ(frm->windowTitle(), u"Options"_s);
    EXPECT_EQ(frm->SetBtn->text(), u"Set"_s);
    EXPECT_EQ(w->side.AboutFrm->windowTitle(), u"About..."_s);
    EXPECT_EQ(frm->PriorLabel->text(), u"normal"_s);
    EXPECT_EQ(frm->CorrectLabel->text(), msg(105));
    EXPECT_TRUE(mirrors().LangPath.isEmpty());
    // Set writes the built-in text to this file on the way, and must remove it again.
    EXPECT_FALSE(QFile::exists(appDir + u"temp.lng"_s));
    Registry reg;
    ASSERT_TRUE(reg.openKey(false));
    ASSERT_TRUE(reg.valueExists(u"OpLangPath"_s));
    EXPECT_EQ(reg.readString(u"OpLangPath"_s), QString());
}

TEST_F(OptionsDialogTest, SetWhenTheBuiltInTextOrTheStoreCannotBeWritten)
{
    const QString de = appDir + u"Language/de.lng"_s;
    writeText(de, languageText(u"Name=Deutsch\r\n"_s, u"[OptionsFrm]\r\nSetBtn=Setzen\r\n"_s));
    storeString(u"OpLangPath"_s, de);
    makeWindows();
    // The start has already taken the language from the store, before the dialog was ever shown.
    ASSERT_EQ(mirrors().LangPath, de);
    BoxWatcher watcher;
    showDialog();
    ASSERT_EQ(frm->LanguageBox->currentIndex(), 1);
    frm->SetBtn->click();
    ASSERT_EQ(frm->SetBtn->text(), u"Setzen"_s);

    // "temp.lng" cannot be written (a folder has its name): the error is shown and nothing
    // changes.
    ASSERT_TRUE(QDir().mkpath(appDir + u"temp.lng/x"_s));
    frm->LanguageBox->setCurrentIndex(0);
    frm->SetBtn->click();
    ASSERT_EQ(watcher.boxes.size(), 1);
    EXPECT_EQ(watcher.boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(watcher.boxes[0].text.contains(u"temp.lng"_s));
    EXPECT_EQ(frm->SetBtn->text(), u"Setzen"_s);
    // The error comes before anything is applied, so window, mirror and store still agree on the
    // old language.
    EXPECT_EQ(mirrors().LangPath, de);
    {
        Registry reg;
        ASSERT_TRUE(reg.openKey(false));
        EXPECT_EQ(reg.readString(u"OpLangPath"_s), de);
    }
    // No override cursor may be left over, on a failing path either: it would stay over the whole
    // program.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A store that cannot be written: message 87, and the language holds until the end.
    writeText(dir.filePath(u"plain"_s), u"x"_s);
    // The windows stay open; the new path takes effect because the variable is read again when the
    // key is next opened.
    qputenv("KESTRELMARCH_REGISTRY", dir.filePath(u"plain/registry.ini"_s).toUtf8());
    // The first obstacle is removed, so that this Set gets as far as the store. The built-in entry
    // is still selected.
    ASSERT_TRUE(QDir(appDir + u"temp.lng"_s).removeRecursively());
    frm->SetBtn->click();
    ASSERT_EQ(watcher.boxes.size(), 2);
    EXPECT_EQ(watcher.boxes[1].text, msg(87));
    EXPECT_EQ(frm->SetBtn->text(), u"Set"_s);
    EXPECT_TRUE(mirrors().LangPath.isEmpty());
    // Without the key there is no stored shutdown choice to go back to, so nothing is selected.
    EXPECT_EQ(frm->SDCombo->currentIndex(), -1) << "the key did not open";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(OptionsDialogTest, SetWhoseValueCannotBeWrittenEndsThere)
{
    const QString de = appDir + u"Language/de.lng"_s;
    writeText(de, languageText(u"Name=Deutsch\r\n"_s, u"[OptionsFrm]\r\nSetBtn=Setzen\r\n"_s,
                               {{127, u"Herunterfahren"_s}}));
    // The key opens, but the store's name leaves no room for its side file's.
    const QString store = dir.filePath(QString(251, u'r') + u".ini"_s);
    writeText(store, {});
    qputenv("KESTRELMARCH_REGISTRY", store.toUtf8());
    makeWindows();
    BoxWatcher watcher;
    showDialog();
    frm->LanguageBox->setCurrentIndex(1);
    frm->SetBtn->click();
    ASSERT_EQ(watcher.boxes.size(), 1);
    EXPECT_EQ(watcher.boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(watcher.boxes[0].text.contains(u"OpLangPath"_s));
    // The language is applied to the windows and the mirror before it is stored, so a failed write
    // does not take it back.
    EXPECT_EQ(frm->SetBtn->text(), u"Setzen"_s) << "the language is applied";
    EXPECT_EQ(mirrors().LangPath, de);
    // Message 127 would read "Herunterfahren" here; the combo is refilled after the write and so
    // is not reached.
    EXPECT_EQ(frm->SDCombo->itemText(0), u"Shutdown"_s) << "the rest of Set is skipped";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(OptionsDialogTest, SendToEntryCreatedAndRemoved)
{
    makeWindows();
    const SendTo shortcut;
    // A precondition for all that follows: the entry goes into the temporary folder and not into
    // the user's own.
    ASSERT_EQ(shortcut.folder(), dir.filePath(u"data/applications"_s));
    BoxWatcher watcher;
    showDialog();
    ASSERT_TRUE(frm->createNext());

    frm->CreateBtn->click();
    ASSERT_TRUE(shortcut.exists());
    // Compares the size with the full entry text for this program, so an empty or cut file would
    // be noticed.
    EXPECT_EQ(QFile(shortcut.shortcutPath()).size(),
              SendTo::entryText(QCoreApplication::applicationFilePath(), u"Kestrelmarch"_s).size());
    EXPECT_EQ(frm->CreateBtn->text(), msg(88));
    EXPECT_FALSE(frm->createNext());

    // Deleted behind the dialog's back: the removal fails and the button keeps offering it.
    ASSERT_TRUE(QFile::remove(shortcut.shortcutPath()));
    frm->CreateBtn->click();
    EXPECT_EQ(watcher.texts(), QStringList{msg(99)});
    // After a failure the button keeps its state and does not look at the file system; the next
    // show does that.
    EXPECT_EQ(frm->CreateBtn->text(), msg(88));

    // The next show asks the file system again.
    showDialog();
    EXPECT_EQ(frm->CreateBtn->text(), msg(89));
    // An entry that starts some other program: its presence under this name decides the caption,
    // not its content, and the button removes it all the same.
    writeText(shortcut.shortcutPath(), u"[Desktop Entry]\nExec=/bin/other\n"_s);
    showDialog();
    EXPECT_EQ(frm->CreateBtn->text(), msg(88));
    frm->CreateBtn->click();
    EXPECT_FALSE(shortcut.exists());
    EXPECT_EQ(frm->CreateBtn->text(), msg(89));
    frm->CreateBtn->click();
    EXPECT_TRUE(shortcut.exists());
    // Still the one box from the failed removal: creating and removing say nothing when they
    // succeed.
    EXPECT_EQ(watcher.boxes.size(), 1);

    // An applications folder that cannot be made: creating fails with its message.
    writeText(dir.filePath(u"plain"_s), u"x"_s);
    // The data folder is now a plain file, so no "applications" folder can be made in it. The
    // dialog picks up the new place at its next show.
    qputenv("XDG_DATA_HOME", dir.filePath(u"plain"_s).toUtf8());
    showDialog();
    EXPECT_EQ(frm->CreateBtn->text(), msg(89));
    frm->CreateBtn->click();
    // value(1) gives an empty string when there is no second box, so a missing message fails the
    // check without a crash.
    EXPECT_EQ(watcher.texts().value(1), msg(98));
    EXPECT_EQ(frm->CreateBtn->text(), msg(89));
    EXPECT_TRUE(frm->createNext());
}

TEST_F(OptionsDialogTest, EmptyLogFile)
{
    const QString log = appDir + u"results.log"_s;
    // Written before the show, because that is when the button's state is decided.
    writeText(log, u"a log\r\n"_s);
    makeWindows();
    BoxWatcher watcher;
    showDialog();
    EXPECT_TRUE(frm->EmptyLogBtn->isEnabled());

    watcher.answer = QMessageBox::No;
    frm->EmptyLogBtn->click();
    EXPECT_TRUE(QFile::exists(log));
    // After a No the question is the only box, and the log is still there.
    ASSERT_EQ(watcher.texts(), QStringList{msg(100)});
    EXPECT_EQ(watcher.boxes[0].icon, QMessageBox::Question);

    watcher.answer = QMessageBox::Yes;
    frm->EmptyLogBtn->click();
    EXPECT_FALSE(QFile::exists(log));
    // The first question is still in the list, so this Yes added two boxes: the question again and
    // the report that the log was emptied.
    ASSERT_EQ(watcher.texts(), (QStringList{msg(100), msg(100), msg(101)}));
    EXPECT_EQ(watcher.boxes[2].icon, QMessageBox::Information);
    EXPECT_FALSE(frm->EmptyLogBtn->isEnabled());
    showDialog();
    EXPECT_FALSE(frm->EmptyLogBtn->isEnabled());

    // Gone since the show: no message, the button stays.
    writeText(log, u"a log\r\n"_s);
    showDialog();
    // Removed after the show, so the button is still enabled although there is nothing left to
    // delete.
    ASSERT_TRUE(QFile::remove(log));
    watcher.boxes.clear();
    frm->EmptyLogBtn->click();
    EXPECT_EQ(watcher.texts(), QStringList{msg(100)});
    EXPECT_TRUE(frm->EmptyLogBtn->isEnabled());

    // One that cannot be deleted (a folder of that name with something in it).
    writeText(log + u"/inside"_s, u"x"_s);
    showDialog();
    watcher.boxes.clear();
    frm->EmptyLogBtn->click();
    ASSERT_EQ(watcher.texts(), (QStringList{msg(100), msg(102)}));
    EXPECT_EQ(watcher.boxes[1].icon, QMessageBox::Warning);
    EXPECT_TRUE(frm->EmptyLogBtn->isEnabled());
}

TEST_F(OptionsDialogTest, ColorsOpensTheColourWindowAndCheckNowAsksTheUpdateCheck)
{
    makeWindows();
    showDialog();
    bool colourWindowShown = false;
    // Queued before the click, which does not return while the colour window is open; reject()
    // ends that window's loop and lets the test go on.
    QTimer::singleShot(50, [&] {
        auto *colours = w->side.ColorFrm;
        colourWindowShown = colours->isVisible() && QApplication::activeModalWidget() == colours;
        colours->reject();
    });
    frm->ColorsBtn->click();
    EXPECT_TRUE(colourWindowShown);

    // With nothing to answer a check the button is not offered.
    QObject::disconnect(frm, &TOptionsFrm::manualUpdateCheckRequested, nullptr, nullptr);
    // The windows come with a receiver for this signal. Whether there is one is looked at during a
    // show, so each change of the connection needs a new one.
    showDialog();
    EXPECT_FALSE(frm->CheckNowBtn->isEnabled());
    int checks = 0;
    QObject::connect(frm, &TOptionsFrm::manualUpdateCheckRequested, [&] { ++checks; });
    showDialog();
    ASSERT_TRUE(frm->CheckNowBtn->isEnabled());
    frm->CheckNowBtn->click();
    EXPECT_EQ(checks, 1);
    // Asking for a check does not close the dialog, unlike Save.
    EXPECT_TRUE(frm->isVisible());
}

} // namespace
