// The language walk over real windows that the test builds, named as the program's are.
#include "LanguageApply.h"
#include "LanguageFile.h"
#include "MessageList.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the global namespace,
// where QString lives. Without it a failed comparison would print the string as a list of
// characters.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace Qt::StringLiterals;

// A component of our own that shows a caption, as a panel does.
class CaptionPanel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)

public:
    using QWidget::QWidget;
    // The test's own class is unknown to the walk, so its text has to be reached through the
    // declared property and not through a cast. Q_OBJECT in a source file is also why the moc
    // output is included at the end.
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption) { m_caption = caption; }

private:
    QString m_caption;
};

namespace {

const QString MainTitle = u"Kestrelmarch 2.0 beta (build 457) - Orlund"_s;

// Works for widgets whose constructor takes a text and a parent. The parent owns the result, and
// it joins the parent's layout only if one is set already, so a layout must be installed before
// the first call.
template <typename T>
T *named(QWidget *parent, const QString &name, const QString &text = QString())
{
    auto *w = new T(text, parent);
    w->setObjectName(name);
    if (parent->layout())
        parent->layout()->addWidget(w);
    return w;
}

// The eight windows, made in this order (not the order of the built-in text), each with a
// few of its components.
class Windows : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    MessageList messages;
    // Owns, besides its own components, the dialogs created with it as owner. Only windows without
    // a parent go into others, so each window has one owner responsible for deleting it.
    std::unique_ptr<QMainWindow> main;
    std::vector<std::unique_ptr<QWidget>> others; // parentless windows
    // The expected result of programWindows. The message box, the file dialog and the loose menu
    // are created without an entry here, which marks them as windows to be left out.
    QStringList creationOrder;
    QFileDialog *fileDialog = nullptr; // owned by the main window

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Has to come first: two of the dialogs take the main window as their owner, and the tests
        // expect it at the head of the list.
        makeMainWindow();
        // Two of the dialogs are owned by the main window, as the program's may be.
        makeDialog(u"ShutdownFrm"_s, main.get(), {u"PreLabel"_s, u"SecLabel"_s}, {u"CancelBtn"_s});
        makeDialog(u"OptionsFrm"_s, main.get(), {u"MainLabel"_s, u"WAVLabel"_s},
                   {u"SetBtn"_s, u"SaveBtn"_s});
        makeDialog(u"AboutFrm"_s, nullptr, {u"ThanksLabel"_s}, {u"CloseBtn"_s});
        makeDialog(u"CDRipTestForm"_s, nullptr, {u"CDLabel"_s}, {u"EjectBtn"_s});
        makeDialog(u"LogShowFrm"_s, nullptr, {}, {u"CloseBtn"_s});
        makeDialog(u"ColorFrm"_s, nullptr, {u"SampleLabel"_s}, {u"TestBtn1"_s});
        makeDialog(u"AskFrm"_s, nullptr, {u"EnterLabel"_s}, {u"CancelBtn"_s, u"OKBtn"_s});
        // None is a window of the program: one has no name, one is Qt's own and named after
        // its class, the last is a menu.
        others.emplace_back(new QMessageBox(QMessageBox::Information, u"box"_s, u"text"_s));
        // Gets no name from the test. Qt names it "QFileDialog" itself, so a filter that only
        // looked for a missing name would let it through.
        fileDialog = new QFileDialog(main.get());
        fileDialog->setWindowTitle(u"Open"_s);
        others.emplace_back(new QMenu(u"loose menu"_s));
        others.back()->setObjectName(u"LooseMenu"_s);
    }

    void makeMainWindow()
    {
        main = std::make_unique<QMainWindow>();
        main->setObjectName(u"MainFrm"_s);
        main->setWindowTitle(MainTitle);
        auto *central = new QWidget(main.get());
        // The layout is set before the children are made, because named looks for it on each call.
        central->setLayout(new QVBoxLayout);
        main->setCentralWidget(central);
        // The walk test expects the components in the order they are created here, so moving a
        // line means changing that list too.
        named<QPushButton>(central, u"StartBtn"_s, u"start"_s);
        named<QPushButton>(central, u"ClearBtn"_s, u"clear"_s);
        named<QCheckBox>(central, u"ShutdownCB"_s, u"tray"_s);
        named<QLabel>(central, u"EventLogLabel"_s, u"log"_s);
        named<QLabel>(central, u"StatusLabel"_s, u"idle"_s); // set by code, no key
        named<QLabel>(central, u"EmptyLabel"_s);
        auto *logo = named<QLabel>(central, u"Logo"_s);
        QPixmap picture(8, 8);
        picture.fill(Qt::red);
        logo->setPixmap(picture);
        // The qt_ prefix is the one Qt gives its internal parts; the walk and the export have to
        // leave such names alone.
        named<QLabel>(central, u"qt_internal_label"_s, u"Qt's own"_s);
        auto *box = named<QGroupBox>(central, u"SourceBox"_s);
        box->setTitle(u"box"_s);
        named<QLabel>(box, u"InBoxLabel"_s, u"in box"_s);
        auto *tabs = new QTabWidget(central);
        tabs->setObjectName(u"Tabs"_s);
        // The page becomes a child of the tab widget through addTab. Its caption is the text of
        // its tab, so the walk reports "page" under FirstPage and nothing for Tabs itself.
        auto *page = new QWidget;
        page->setObjectName(u"FirstPage"_s);
        tabs->addTab(page, u"page"_s);
        auto *panel = new CaptionPanel(central);
        panel->setObjectName(u"InfoPanel"_s);
        panel->setCaption(u"panel"_s);
        // The menu has no title, so it is visited with an empty caption. Its entries are actions
        // and not widgets, which is why the walk's callback takes a QObject.
        auto *tray = new QMenu(main.get());
        tray->setObjectName(u"TrayPopup"_s);
        tray->addAction(u"show"_s)->setObjectName(u"MenuShow1"_s);
        tray->addAction(u"exit"_s)->setObjectName(u"MenuExit1"_s);
        creationOrder << u"MainFrm"_s;
    }

    QDialog *makeDialog(const QString &name, QWidget *owner, const QStringList &labels,
                        const QStringList &buttons)
    {
        auto *w = new QDialog(owner);
        // With an owner, the dialog is deleted by that window and must not be stored here as well.
        if (!owner)
            others.emplace_back(w);
        w->setObjectName(name);
        // A placeholder that differs both from the built-in titles and from the default title, so
        // a test can tell that the title was really set.
        w->setWindowTitle(u"untitled"_s);
        w->setLayout(new QVBoxLayout);
        for (const QString &label : labels)
            named<QLabel>(w, label, u"label"_s);
        for (const QString &button : buttons)
            named<QPushButton>(w, button, u"button"_s);
        creationOrder << name;
        return w;
    }

    // Searches only what programWindows returns, so a window missing from that list fails the
    // test. The main window is returned then, so that callers can go on without a null check.
    QWidget *window(const QString &name) const
    {
        for (QWidget *w : LanguageApply::programWindows()) {
            if (w->objectName() == name)
                return w;
        }
        ADD_FAILURE() << "no window " << name.toStdString();
        return main.get();
    }

    // The caption of a component, read the way the walk reads it.
    QString caption(const QString &windowName, const QString &component) const
    {
        // Tells a component the walk passed over from one whose caption is empty.
        QString found = u"<not visited>"_s;
        // The lambda is generic because each kind of caption comes with its own get and set.
        LanguageApply::forEachCaption(window(windowName), [&](QObject *c, const auto &kind) {
            if (c->objectName() == component)
                found = kind.get(c);
        });
        return found;
    }

    QString writeFile(const QString &name, const QByteArray &bytes) const
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }

    // A file that cannot be opened gives the same empty result as an empty file.
    QByteArray readFile(const QString &path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

TEST_F(Windows, ProgramWindowsInCreationOrder)
{
    QStringList names;
    for (QWidget *w : LanguageApply::programWindows())
        names << w->objectName();
    EXPECT_EQ(names, creationOrder);
    // Checks the assumption behind the test: the file dialog does have a name, so it was not left
    // out for lack of one.
    ASSERT_EQ(fileDialog->objectName(), u"QFileDialog"_s);
}

// The callback must see each component with its window and in tree order, so InBoxLabel follows
// the SourceBox that contains it.
TEST_F(Windows, WalkVisitsNamedCaptionsOfEachKindOnly)
{
    QStringList visited;
    LanguageApply::forEachCaption(main.get(), [&](QObject *c, const auto &kind) {
        visited << c->objectName() + u'=' + kind.get(c);
    });
    // Not the logo (a picture), Qt's own parts, the tab widget, nor the dialogs the main
    // window owns; the empty label is visited (it has a caption, an empty one).
    EXPECT_EQ(visited, (QStringList{u"StartBtn=start"_s, u"ClearBtn=clear"_s, u"ShutdownCB=tray"_s,
                                    u"EventLogLabel=log"_s, u"StatusLabel=idle"_s, u"EmptyLabel="_s,
                                    u"SourceBox=box"_s, u"InBoxLabel=in box"_s, u"FirstPage=page"_s,
                                    u"InfoPanel=panel"_s, u"TrayPopup="_s, u"MenuShow1=show"_s,
                                    u"MenuExit1=exit"_s}));
}

TEST_F(Windows, BuiltInLanguage)
{
    LanguageApply::applyBuiltInLanguage(dir.path(), messages);

    EXPECT_EQ(window(u"OptionsFrm"_s)->windowTitle(), u"Options"_s);
    EXPECT_EQ(caption(u"OptionsFrm"_s, u"SetBtn"_s), u"Set"_s);
    // The doubled ampersand is Qt's way to show a single one; undoubled, it would mark a shortcut
    // key.
    EXPECT_EQ(caption(u"OptionsFrm"_s, u"SaveBtn"_s), u"Save && close"_s);
    EXPECT_EQ(caption(u"OptionsFrm"_s, u"MainLabel"_s), u"Options"_s);
    EXPECT_EQ(main->windowTitle(), MainTitle);
    EXPECT_EQ(caption(u"MainFrm"_s, u"StartBtn"_s), u"START"_s);
    EXPECT_EQ(caption(u"MainFrm"_s, u"ShutdownCB"_s), u"Minimize to system tray"_s);
    EXPECT_EQ(caption(u"MainFrm"_s, u"EventLogLabel"_s), u"Event log"_s);
    EXPECT_EQ(caption(u"MainFrm"_s, u"MenuShow1"_s), u"Show"_s);
    // Text set by code has no key in the language, so it must come through unchanged.
    EXPECT_EQ(caption(u"MainFrm"_s, u"StatusLabel"_s), u"idle"_s);
    EXPECT_EQ(window(u"ShutdownFrm"_s)->windowTitle(), u"Shutdown initiated"_s);
    EXPECT_EQ(caption(u"ShutdownFrm"_s, u"CancelBtn"_s), u"Cancel"_s);
    EXPECT_EQ(fileDialog->windowTitle(), u"Open"_s);
    EXPECT_EQ(caption(u"AskFrm"_s, u"OKBtn"_s), u"OK"_s);
    EXPECT_EQ(window(u"CDRipTestForm"_s)->windowTitle(), u"Select audio tracks"_s);
    EXPECT_EQ(caption(u"ColorFrm"_s, u"TestBtn1"_s), u"Test button 1"_s);
    // Setting a text on a QLabel discards its picture, so a picture that is still there shows the
    // walk did not touch the label.
    EXPECT_FALSE(main->findChild<QLabel *>(u"Logo"_s)->pixmap().isNull());
    EXPECT_EQ(main->findChild<QLabel *>(u"qt_internal_label"_s)->text(), u"Qt's own"_s);

    EXPECT_EQ(messages.CustomMessages.size(), MessageList::Count);
    EXPECT_EQ(messages.CustomMsg(0), u"Tempfile successfully deleted."_s);
    EXPECT_EQ(messages.CustomMsg(11), u"hour"_s);
    EXPECT_EQ(messages.CustomMsg(133), u"unknown error during analyzing"_s);
    // "temp.lng" lived only for the application.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(Windows, SectionsAndKeysTheFileLacksOrTheWindowsLack)
{
    // Mixes keys that must work with keys that must be ignored: the main window's own title, the
    // logo, a qt_ name, a label that belongs to another window's section, and a button that does
    // not exist.
    const QString path = writeFile(u"partial.lng"_s, "[MainFrm]\r\n"
                                                     "MainFrm=not the main title\r\n"
                                                     "StartBtn=LOS\r\n"
                                                     "Logo=a text over the picture\r\n"
                                                     "qt_internal_label=not ours\r\n"
                                                     "SourceBox=Quelle\r\n"
                                                     "FirstPage=Seite\r\n"
                                                     "InfoPanel=Tafel\r\n"
                                                     "TrayPopup=Menue\r\n"
                                                     "MenuExit1=Beenden\r\n"
                                                     "PreLabel=belongs to another window\r\n"
                                                     "[OptionsFrm]\r\n"
                                                     "OptionsFrm=Optionen\r\n"
                                                     "NoSuchBtn=ignored\r\n");
    main->findChild<QLabel *>(u"StatusLabel"_s)->setText(u"busy"_s);
    // Both captions are changed as the program would do while running. StartBtn has a key and is
    // reset to LOS, whereas StatusLabel has none and keeps "busy".
    main->findChild<QPushButton *>(u"StartBtn"_s)->setText(u"ABORT"_s);
    LanguageApply::applyLanguageFile(path, messages);

    EXPECT_EQ(main->windowTitle(), MainTitle);
    EXPECT_EQ(window(u"OptionsFrm"_s)->windowTitle(), u"Optionen"_s);
    // A section without a key for a button leaves that button's caption as it was.
    EXPECT_EQ(caption(u"OptionsFrm"_s, u"SetBtn"_s), u"button"_s);
    // No [ShutdownFrm]: the default title, the captions as they were.
    EXPECT_EQ(window(u"ShutdownFrm"_s)->windowTitle(), u"Kestrelmarch"_s);
    EXPECT_EQ(caption(u"ShutdownFrm"_s, u"PreLabel"_s), u"label"_s);
    EXPECT_EQ(window(u"AskFrm"_s)->windowTitle(), u"Kestrelmarch"_s);
    // A caption set by code: reset where the file has a key, kept where it has none.
    EXPECT_EQ(caption(u"MainFrm"_s, u"StartBtn"_s), u"LOS"_s);
    EXPECT_EQ(caption(u"MainFrm"_s, u"StatusLabel"_s), u"busy"_s);
    const auto [sourceBox, firstPage, infoPanel, tray, exit] =
        std::tuple{caption(u"MainFrm"_s, u"SourceBox"_s), caption(u"MainFrm"_s, u"FirstPage"_s),
                   caption(u"MainFrm"_s, u"InfoPanel"_s), caption(u"MainFrm"_s, u"TrayPopup"_s),
                   caption(u"MainFrm"_s, u"MenuExit1"_s)};
    EXPECT_EQ(sourceBox, u"Quelle"_s);
    EXPECT_EQ(firstPage, u"Seite"_s);
    EXPECT_EQ(infoPanel, u"Tafel"_s);
    EXPECT_EQ(tray, u"Menue"_s);
    EXPECT_EQ(exit, u"Beenden"_s);
    EXPECT_EQ(main->findChild<QLabel *>(u"Logo"_s)->text(), QString());
    EXPECT_EQ(main->findChild<QLabel *>(u"qt_internal_label"_s)->text(), u"Qt's own"_s);
    // No [CustomMessages]: the list is empty and lookups fall back to English.
    EXPECT_TRUE(messages.CustomMessages.isEmpty());
    EXPECT_EQ(messages.CustomMsg(28), u"START"_s);
}

TEST_F(Windows, WindowsCodePageCaptions)
{
    // These bytes are not valid UTF-8. In Windows-1250 and Windows-1252 alike they stand for the
    // letters below. The quotes and the euro sign, bytes 93, 94 and 80, are control codes in
    // Latin-1, so they show that a Windows code page is used.
    const QString path = writeFile(u"magyar.lng"_s, "[OptionsFrm]\r\n"
                                                    "OptionsFrm=Be\xE1ll\xEDt\xE1sok\r\n"
                                                    "SetBtn=\xC9rv\xE9nyes\xEDt\r\n"
                                                    "[AskFrm]\r\n"
                                                    "OKBtn=\x93OK\x94 \x80\r\n");
    LanguageApply::applyLanguageFile(path, messages);
    EXPECT_EQ(window(u"OptionsFrm"_s)->windowTitle(), u"Beállítások"_s);
    EXPECT_EQ(caption(u"OptionsFrm"_s, u"SetBtn"_s), u"Érvényesít"_s);
    EXPECT_EQ(caption(u"AskFrm"_s, u"OKBtn"_s), u"“OK” €"_s);
}

TEST_F(Windows, BadLanguageFiles)
{
    // The length is given because the data begins with a null byte, where a constructor without a
    // length would stop.
    QByteArray binary("\x00\xFF[\x01=\n\x80\x81", 9);
    // Since 31 is odd, the low byte runs through all 256 values before it repeats, so line ends,
    // brackets and equal signs turn up in arbitrary places.
    for (int i = 0; i < 2000; ++i)
        binary.append(char(i * 31));
    const struct
    {
        const char *name;
        // No value means that no file is written, which keeps a missing file apart from an empty
        // one.
        std::optional<QByteArray> bytes;
    } cases[] = {
        {"missing", std::nullopt},
        {"empty", QByteArray()},
        {"binary", binary},
        {"long value", "[OptionsFrm]\r\nSetBtn=" + QByteArray(5000, 'y') + "\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.bytes ? writeFile(QString::fromLatin1(c.name), *c.bytes)
                                     : dir.filePath(u"nothing.lng"_s);
        // Puts an old message in the list before each case. If a bad file left the list alone,
        // message 0 would read "old" and not the English fallback.
        messages.replace({u"00000=old"_s});
        LanguageApply::applyLanguageFile(path, messages);
        EXPECT_EQ(main->windowTitle(), MainTitle);
        EXPECT_EQ(window(u"AboutFrm"_s)->windowTitle(), u"Kestrelmarch"_s);
        EXPECT_EQ(caption(u"MainFrm"_s, u"StartBtn"_s), u"start"_s);
        // The value of 5000 characters is cut to 2047; in the other cases the caption stays
        // "button", 6 characters long. The long case has to stay last, because its caption would
        // remain in place for any case after it.
        EXPECT_EQ(caption(u"OptionsFrm"_s, u"SetBtn"_s).size(),
                  c.bytes && c.bytes->size() > 5000 ? 2047 : 6);
        EXPECT_EQ(messages.CustomMsg(0), u"Tempfile successfully deleted."_s);
    }
}

TEST_F(Windows, TempFileThatCannotBeWritten)
{
    // A directory with the temporary file's name makes the write fail.
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"temp.lng"_s));
    messages.replace({u"00000=kept"_s});
    // A plain try block and not EXPECT_THROW, since the message is examined too: it has to name
    // the path.
    try {
        LanguageApply::applyBuiltInLanguage(dir.path(), messages);
        FAIL() << "no error";
    } catch (const LanguageFileError &e) {
        EXPECT_TRUE(e.message().contains(dir.filePath(u"temp.lng"_s))) << e.what();
    }
    // The error comes before anything is changed, so the old messages and captions remain in use.
    EXPECT_EQ(messages.CustomMsg(0), u"kept"_s);
    EXPECT_EQ(caption(u"MainFrm"_s, u"StartBtn"_s), u"start"_s);
}

TEST_F(Windows, ExportHoldsEveryWindowAndReplacesTheLastExport)
{
    // Gives the windows known captions first, so the export can be compared with the built-in
    // texts.
    LanguageApply::applyBuiltInLanguage(dir.path(), messages);
    const QString path = dir.filePath(LanguageFile::captionsFileName());
    LanguageApply::exportCaptions(path);

    const QString first = QString::fromUtf8(readFile(path));
    QStringList sections;
    for (const QString &line : first.split(u"\r\n"_s)) {
        // Drops the brackets: one character at the front, and two off the length for both ends.
        if (line.startsWith(u'['))
            sections << line.mid(1, line.size() - 2);
    }
    EXPECT_EQ(sections, creationOrder);
    // The main window's title is written to the file although applying a file ignores that key.
    EXPECT_TRUE(
        first.startsWith(u"[MainFrm]\r\nMainFrm="_s + MainTitle + u"\r\nStartBtn=START\r\n"_s));
    EXPECT_TRUE(
        first.contains(u"\r\n[OptionsFrm]\r\nOptionsFrm=Options\r\nMainLabel=Options\r\n"_s));
    EXPECT_TRUE(first.contains(u"\r\nSaveBtn=Save && close\r\n"_s));
    EXPECT_TRUE(first.contains(u"\r\n[ShutdownFrm]\r\nShutdownFrm=Shutdown initiated\r\n"
                               "PreLabel=The system will shut down in\r\n"_s));
    EXPECT_FALSE(first.contains(u"EmptyLabel"_s)); // no empty captions
    EXPECT_FALSE(first.contains(u"Logo"_s));
    EXPECT_FALSE(first.contains(u"qt_"_s));
    EXPECT_FALSE(first.contains(u"[CustomMessages]"_s));
    EXPECT_FALSE(first.contains(u"[Language]"_s));
    EXPECT_FALSE(first.contains(u';'));

    // Shown captions, code's texts included; a caption now empty keeps its earlier value.
    main->findChild<QPushButton *>(u"StartBtn"_s)->setText(u"ABORT"_s);
    // The second export merges into the existing file: an empty caption is not written, so the
    // line "ClearBtn=Clear" from the first export has to survive.
    main->findChild<QPushButton *>(u"ClearBtn"_s)->setText(QString());
    main->findChild<QLabel *>(u"EmptyLabel"_s)->setText(u"now filled"_s);
    LanguageApply::exportCaptions(path);
    const QString second = QString::fromUtf8(readFile(path));
    EXPECT_TRUE(second.contains(u"\r\nStartBtn=ABORT\r\n"_s));
    EXPECT_FALSE(second.contains(u"START"_s));
    EXPECT_TRUE(second.contains(u"\r\nClearBtn=Clear\r\n"_s));
    EXPECT_TRUE(second.contains(u"\r\nEmptyLabel=now filled\r\n"_s));
    EXPECT_EQ(second.count(u"[MainFrm]"_s), 1);
    // START and ABORT have the same length, so the file may grow only by the new EmptyLabel line,
    // 23 characters. A duplicated or lost line anywhere would break the sum.
    EXPECT_EQ(second.size(), first.size() +
                                 QStringLiteral("ABORT\r\nEmptyLabel=now filled\r\n").size() -
                                 QStringLiteral("START\r\n").size());

    // An export applied again gives every window what it showed.
    for (QWidget *w : LanguageApply::programWindows()) {
        // Overwrites the captions and titles, so what is read after the import can only have come
        // from the file.
        LanguageApply::forEachCaption(w, [](QObject *c, const auto &kind) { kind.set(c, u"x"_s); });
        w->setWindowTitle(u"x"_s);
    }
    LanguageApply::applyLanguageFile(path, messages);
    EXPECT_EQ(caption(u"MainFrm"_s, u"StartBtn"_s), u"ABORT"_s);
    EXPECT_EQ(caption(u"MainFrm"_s, u"MenuExit1"_s), u"Exit"_s);
    EXPECT_EQ(caption(u"ColorFrm"_s, u"SampleLabel"_s), u"SAMPLE"_s);
    EXPECT_EQ(window(u"LogShowFrm"_s)->windowTitle(), u"Main log file"_s);
    EXPECT_EQ(main->windowTitle(), u"x"_s); // the main window's title is never set
}

#include "test_LanguageApply.moc"
