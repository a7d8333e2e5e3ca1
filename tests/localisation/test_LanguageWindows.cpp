// The language on the program's own eight windows: every key of the built-in text reaches
// its component, creation reaches the main window only, activation all eight, and the
// logo's double click exports what they show.
#include "AppWindows.h"
#include "LanguageApply.h"
#include "LanguageFile.h"
#include "MainComponents.h"
#include "OptionsUnit.h"
#include "ProfileIni.h"
#include "Registry.h"
#include "RunControl.h"
#include "ShutdownUnit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace Qt::StringLiterals;

namespace {

// The order counts: it is compared with programWindows() and with the order of the sections in the
// export.
const QStringList WindowNames = {u"MainFrm"_s,     u"OptionsFrm"_s,    u"AboutFrm"_s,
                                 u"ShutdownFrm"_s, u"CDRipTestForm"_s, u"LogShowFrm"_s,
                                 u"ColorFrm"_s,    u"AskFrm"_s};

class LanguageWindows : public ::testing::Test
{
protected:
    QTemporaryDir dir;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Set before a window or a Registry exists, so that settings are read from and written to
        // a file in the test's own folder, and each test starts without any.
        qputenv("KESTRELMARCH_REGISTRY", dir.filePath(u"registry.ini"_s).toUtf8());
    }

    // The empty argument list keeps the test program's own command line out of it, and appDir is
    // the folder in which the tests look for temp.lng and the exported captions.
    TMainFrm::Startup startup() const
    {
        TMainFrm::Startup s;
        s.appDir = dir.path();
        s.arguments = QStringList();
        return s;
    }

    // Activating the main window applies the language to all eight, and the window system delivers
    // the activation later, hence the wait. A failed ASSERT leaves this helper, not the calling
    // test.
    static void activate(QWidget *w)
    {
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w, 5000));
    }

    // The caption of a named component of a window, read the way the walk reads it.
    static std::optional<QString> caption(QWidget *window, const QString &component)
    {
        // The first component of that name counts; the walk goes on after it, but later matches
        // are ignored. No match leaves std::nullopt, which is not the same as an empty caption.
        std::optional<QString> found;
        LanguageApply::forEachCaption(window, [&](QObject *c, const auto &kind) {
            if (!found && c->objectName() == component)
                found = kind.get(c);
        });
        return found;
    }

    QString file(const QString &name) const { return dir.filePath(name); }
};

} // namespace

TEST_F(LanguageWindows, EveryKeyOfTheBuiltInTextReachesItsComponent)
{
    AppWindows windows = createWindows(startup());
    activate(windows.MainFrm.get());

    QStringList names;
    for (QWidget *w : LanguageApply::programWindows())
        names << w->objectName();
    EXPECT_EQ(names, WindowNames);

    // No language file is chosen in the registry here, so the windows show the built-in text. The
    // expected values are read directly from its resource.
    const ProfileIni builtIn(MessageList::builtInResourcePath());
    const QList<QWidget *> all = windows.inOrder();
    int keys = 0;
    for (QWidget *window : all) {
        const QString name = window->objectName();
        for (const QString &key : builtIn.readSection(name)) {
            ++keys;
            const QString value = builtIn.readString(name, key, {});
            // A key named like its section is the window's title, not a component.
            if (key == name) {
                EXPECT_EQ(window->windowTitle(), value) << name.toStdString();
                continue;
            }
            // The side windows get their components with their own work; those that are
            // there already must take their captions, and the main window has all of its.
            const std::optional<QString> shown = caption(window, key);
            // For the main window the check runs even when nothing was found, and std::nullopt
            // then fails against the value.
            if (shown || window == windows.MainFrm.get()) {
                EXPECT_EQ(shown, value) << name.toStdString() << "." << key.toStdString();
            }
        }
    }
    // This makes 105. The loops would pass without a single comparison if the sections came back
    // empty; the fixed sum rules that out.
    EXPECT_EQ(keys, 21 + 30 + 13 + 4 + 7 + 2 + 24 + 4);
    // The main window's title is its own; the built-in text has none for it.
    EXPECT_TRUE(windows.MainFrm->windowTitle().startsWith(u"Kestrelmarch "_s));
    EXPECT_FALSE(QFile::exists(file(u"temp.lng"_s)));
    EXPECT_EQ(windows.MainFrm->CustomMsg(133), u"unknown error during analyzing"_s);
}

TEST_F(LanguageWindows, MarkupInALanguageFileIsShownAsItIs)
{
    // Every caption and two messages of the built-in text become markup: a heading, and a
    // picture of this folder, which a label taking it for rich text would load.
    const ProfileIni builtIn(MessageList::builtInResourcePath());
    const QString markup = u"<h1 style=\"color:red\">%1</h1><img src=\"%2\">"_s;
    const QString picture = file(u"picture.png"_s);
    QByteArray text = "[Language]\r\nName=Markup\r\n";
    for (const QString &section : WindowNames) {
        text += "[" + section.toUtf8() + "]\r\n";
        for (const QString &key : builtIn.readSection(section))
            text += key.toUtf8() + "=" + markup.arg(key, picture).toUtf8() + "\r\n";
    }
    text += "[CustomMessages]\r\n";
    QStringList messages = MessageList::builtInMessages();
    messages[100] = markup.arg(u"100"_s, picture);
    messages[110] = markup.arg(u"110"_s, picture);
    // Message lines count by position, so all of them are written in order, not just the two
    // changed ones. The number is padded to five digits: 100 gives 00100.
    for (int i = 0; i < messages.size(); ++i)
        text += u"%1=%2\r\n"_s.arg(i, 5, 10, QChar(u'0')).arg(messages[i]).toUtf8();
    const QString path = file(u"markup.lng"_s);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    {
        // The inner scopes end the use of the file and the registry before the windows are created
        // and read them.
        Registry reg;
        ASSERT_TRUE(reg.openKey(true));
        reg.writeString(u"OpLangPath"_s, path);
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"Language"_s));
    AppWindows windows = createWindows(startup());
    activate(windows.MainFrm.get()); // applies the file to all eight windows

    int captions = 0;
    for (QWidget *window : windows.inOrder()) {
        const QString name = window->objectName();
        const QStringList keys = builtIn.readSection(name);
        LanguageApply::forEachCaption(window, [&](QObject *c, const auto &kind) {
            if (!keys.contains(c->objectName(), Qt::CaseInsensitive))
                return;
            ++captions;
            EXPECT_EQ(kind.get(c), markup.arg(c->objectName(), picture))
                << name.toStdString() << "." << c->objectName().toStdString();
        });
        // Every label, named or not, given its text by the file or by the program.
        for (QLabel *label : window->findChildren<QLabel *>()) {
            // QLabel starts with Qt::AutoText, which guesses from the text whether it is rich, so
            // a label left at its default fails here. Labels that show a picture are passed over.
            if (label->pixmap().isNull()) {
                EXPECT_EQ(label->textFormat(), Qt::PlainText)
                    << name.toStdString() << "." << label->objectName().toStdString();
            }
        }
    }
    // Guards against a walk that matched hardly any names and so compared next to nothing.
    EXPECT_GT(captions, 80);

    // Two boxes that show a message of the file.
    struct Box
    {
        QString text;
        Qt::TextFormat format;
    };
    QList<Box> boxes;
    // A modal box holds its caller in an event loop of its own, so the test could not go on to
    // close it. The timer fires inside that loop, records the box and rejects it, which lets the
    // call return.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&boxes] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            boxes.append({box->text(), box->textFormat()});
            box->reject();
        }
    });
    poll.start(10);
    windows.side.OptionsFrm->EmptyLogBtnclick(); // asks first
    // Calls the timer's handler directly instead of waiting for it to fire. The size check below
    // allows a single box from these 15 calls.
    for (int tick = 0; tick < 15; ++tick)
        windows.side.ShutdownFrm->StopTimerTimer(); // no power actions in a test: message 110
    poll.stop();
    ASSERT_EQ(boxes.size(), 2);
    for (const Box &b : boxes)
        EXPECT_EQ(b.format, Qt::PlainText) << b.text.toStdString();
    EXPECT_EQ(boxes[0].text, messages[100]);
    EXPECT_EQ(boxes[1].text, messages[110]);
}

TEST_F(LanguageWindows, CreationReachesTheMainWindowAndActivationAllEight)
{
    const QString path = file(u"test.lng"_s);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[MainFrm]\r\nStartBtn=LOS\r\nMenuExit1=Beenden\r\n"
                "[OptionsFrm]\r\nOptionsFrm=Optionen\r\n"
                "[CustomMessages]\r\n00000=Erste\r\n");
    }
    {
        Registry reg;
        ASSERT_TRUE(reg.openKey(true));
        reg.writeString(u"OpLangPath"_s, path);
    }
    AppWindows windows = createWindows(startup());
    TMainFrm &main = *windows.MainFrm;
    EXPECT_EQ(main.StartBtn->text(), u"LOS"_s) << "applied at creation";
    EXPECT_EQ(main.MenuExit1->text(), u"Beenden"_s);
    EXPECT_EQ(main.CustomMsg(0), u"Erste"_s);
    // The side windows did not exist then: made after it, they show their own titles.
    QWidget *options = windows.inOrder()[1];
    QWidget *shutdown = windows.inOrder()[3];
    EXPECT_EQ(options->windowTitle(), u"Options"_s);
    EXPECT_EQ(shutdown->windowTitle(), u"Shutdown initiated"_s);

    activate(&main);
    EXPECT_EQ(options->windowTitle(), u"Optionen"_s);
    // A side window without a title in the file does not keep its own but gets the fallback name,
    // whereas a component without a key stays as it is.
    EXPECT_EQ(shutdown->windowTitle(), u"Kestrelmarch"_s) << "no section for it";
    EXPECT_TRUE(main.windowTitle().startsWith(u"Kestrelmarch "_s));
    EXPECT_EQ(main.ShowLogBtn->text(), u"Show complete log"_s) << "no key: kept";
    EXPECT_TRUE(QFile::exists(path)) << "a chosen language file is never deleted";
    EXPECT_FALSE(QFile::exists(file(u"temp.lng"_s)));
}

TEST_F(LanguageWindows, LogoDoubleClickExportsEveryWindow)
{
    AppWindows windows = createWindows(startup());
    TMainFrm &main = *windows.MainFrm;
    activate(&main);

    QTest::mouseDClick(main.Logo, Qt::LeftButton);
    const QString path = file(LanguageFile::captionsFileName());
    const ProfileIni exported(path);
    EXPECT_EQ(exported.sections(), WindowNames);
    // Unlike the built-in text, the export has a title key for the main window too.
    EXPECT_EQ(exported.readString(u"MainFrm"_s, u"MainFrm"_s, {}), main.windowTitle());
    EXPECT_EQ(exported.readString(u"MainFrm"_s, u"StartBtn"_s, {}), u"START"_s);
    EXPECT_EQ(exported.readString(u"MainFrm"_s, u"MenuShow1"_s, {}), u"Show"_s);
    EXPECT_EQ(exported.readString(u"OptionsFrm"_s, u"OptionsFrm"_s, {}), u"Options"_s);
    EXPECT_EQ(exported.readString(u"ShutdownFrm"_s, u"ShutdownFrm"_s, {}), u"Shutdown initiated"_s);
    EXPECT_FALSE(exported.sectionExists(u"CustomMessages"_s));
    EXPECT_FALSE(QFile::exists(file(u"temp.lng"_s)))
        << "the export is not the built-in text's file";

    // The next activation applies the built-in text again and leaves the export alone.
    main.StartBtn->setText(u"ABORT"_s);
    // The button now shows ABORT, so START afterwards proves that the text was applied again. The
    // other window takes the activation away first; without that, main would already be active and
    // nothing would be triggered.
    QWidget other;
    activate(&other);
    activate(&main);
    EXPECT_EQ(main.StartBtn->text(), u"START"_s);
    EXPECT_TRUE(QFile::exists(path));

    // No activation comes between this line and the export, so the file must take the caption the
    // button shows, not the language's text.
    main.StartBtn->setText(u"ABORT"_s);
    QTest::mouseDClick(main.Logo, Qt::LeftButton);
    EXPECT_EQ(ProfileIni(path).readString(u"MainFrm"_s, u"StartBtn"_s, {}), u"ABORT"_s);
}

TEST_F(LanguageWindows, ExportThatCannotBeWrittenIsReportedAndTheWindowGoesOn)
{
    AppWindows windows = createWindows(startup());
    TMainFrm &main = *windows.MainFrm;
    activate(&main);
    // With a folder under the export's name, the file cannot be created.
    ASSERT_TRUE(QDir(dir.path()).mkdir(LanguageFile::captionsFileName()));

    QString boxText;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            boxText = box->text();
            box->reject();
        }
    });
    poll.start();
    // With poll as its context, the single shot is dropped if poll is destroyed first.
    QTimer::singleShot(5000, &poll, &QTimer::stop); // a box that never comes fails below
    main.LogoDblClick();
    poll.stop();
    EXPECT_TRUE(boxText.contains(file(LanguageFile::captionsFileName()))) << boxText.toStdString();
    EXPECT_TRUE(main.isVisible());
}

TEST_F(LanguageWindows, StartKeepsItsAbortCaptionWhileARunGoesOn)
{
    // Plays a run that the test can switch off. requestAbort drops its callback, as nothing here
    // could come to an end. The object is declared before the windows and so outlives them, which
    // matters because main is given its address.
    struct Running : RunControl
    {
        bool running = true;
        bool runInProgress() const override { return running; }
        void requestAbort(std::function<void()>) override {}
    } run;
    AppWindows windows = createWindows(startup());
    TMainFrm &main = *windows.MainFrm;
    main.setRunControl(&run);
    activate(&main);
    main.StartBtn->setText(main.CustomMsg(25)); // as the run sets it
    // Shows that the next activation did apply the language: Exit comes back while Start keeps
    // ABORT. Without this line, skipping the whole update would pass as well.
    main.ExitBtn->setText(u"changed"_s);

    QWidget other;
    activate(&other);
    activate(&main);
    EXPECT_EQ(main.StartBtn->text(), u"ABORT"_s);
    EXPECT_EQ(main.ExitBtn->text(), u"Exit"_s);

    // With the run over, the same activation gives Start its caption from the language again.
    run.running = false;
    activate(&other);
    activate(&main);
    EXPECT_EQ(main.StartBtn->text(), u"START"_s);
    main.setRunControl(nullptr);
}
