// The colour window, the preset-name prompt and the colour scheme on the program's windows:
// presets saved, loaded and deleted through the window, Apply and the automatic preset, the
// main window's activation and close, and the button colour rule.
#include "AboutUnit.h"
#include "AppWindows.h"
#include "AskUnit.h"
#include "ColorPreset.h"
#include "ColorScheme.h"
#include "ColorUnit.h"
#include "JanColorButton.h"
#include "JanWebLabel.h"
#include "JvGradient.h"
#include "JvLabel.h"
#include "JvSpecialProgress.h"
#include "JvWaitingGradient.h"
#include "LocalPath.h"
#include "OptionsUnit.h"
#include "ProfileIni.h"
#include "Registry.h"
#include "SwatchPanel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include <sys/stat.h>
#include <ostream>

// The tests build the program's windows with createWindows and drive them through button handlers,
// the preset list and window activation. KESTRELMARCH_REGISTRY points to a file in a temporary
// folder before any window is made, so settings stay within one test. A handler that opens a
// dialog blocks, so whenModal has to be called before it: its timer finds the dialog and answers
// it from the nested event loop. Colours go from the swatches or a preset file into a Scheme, and
// Apply or an activation carries them to the windows.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace Qt::StringLiterals;
using namespace ColorPreset;

namespace {

// The polls still waiting; each test's end stops them, as they point into the test.
QList<QPointer<QTimer>> &pendingPolls()
{
    // Entries are not taken out one by one. A poll that deletes itself turns its QPointer null, so
    // the list holds no dangling pointer.
    static QList<QPointer<QTimer>> polls;
    return polls;
}

// The exchange empties the shared list and hands the old one to the loop. Deleting the null
// pointer of a poll already gone does nothing.
void stopPendingPolls()
{
    for (const QPointer<QTimer> &poll : std::exchange(pendingPolls(), {}))
        delete poll.data();
}

// Runs act on the next modal window of type T that opens; gives up after five seconds, so
// that a window that never comes leaves nothing behind.
template <typename T> void whenModal(std::function<void(T *)> act)
{
    // The timer has no parent: it is freed by its own deleteLater or by stopPendingPolls.
    auto *poll = new QTimer;
    pendingPolls().append(poll);
    poll->setInterval(10);
    // The poll is the context object of this single shot, so nothing is called if the poll is gone
    // before the five seconds are over.
    QTimer::singleShot(5000, poll, &QObject::deleteLater);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        // Only the active modal window is looked at. One of another type, or not yet visible,
        // leaves the poll running, so polls for a prompt and for a message box can wait side by
        // side.
        auto *w = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!w || !w->isVisible())
            return;
        // Stopped before act runs, since act may open another modal loop in which this timer would
        // fire again. deleteLater keeps the timer alive while its own slot is still running.
        poll->stop();
        poll->deleteLater();
        act(w);
    });
    poll->start();
}

// Answers the next message box with OK and keeps its text.
void okNextBox(QString *text)
{
    // The text is written only when a box really comes, so a string that stays empty proves that
    // none did. The string must live as long as the poll may still fire.
    whenModal<QMessageBox>([text](QMessageBox *box) {
        *text = box->text();
        box->accept();
    });
}

QColor qc(TColor c)
{
    return ColorScheme::toQColor(c);
}

// With no group given, color() takes the palette's current group, which follows the widget's
// state. That is why the disabled label further down is read with QPalette::Disabled by name.
QColor textColor(const QWidget *w)
{
    return w->palette().color(QPalette::WindowText);
}

// Holds the windows of one test. Creation is left to the test, so that it can store a preset path
// or lay out files first; the plain pointers are good only from create() until TearDown.
class ColorWindowTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Empty until create(), and emptied in TearDown, so the windows are gone before the temporary
    // folder is removed.
    std::optional<AppWindows> app;
    TMainFrm *main = nullptr;
    TColorFrm *colors = nullptr;
    TAskFrm *ask = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The folder is new for each test, so no stored preset path passes from one test to the
        // next.
        qputenv("KESTRELMARCH_REGISTRY", dir.filePath(u"registry.ini"_s).toUtf8());
    }
    void TearDown() override
    {
        // The polls go first, as their actions reach into the windows that are destroyed next.
        stopPendingPolls();
        app.reset();
    }

    // Leaves the path as an earlier run of the program would have. The tests call it before
    // create().
    void storePresetPath(const QString &path)
    {
        Registry reg;
        ASSERT_TRUE(reg.openKey(true));
        reg.writeString(u"OpPresetPath"_s, path);
    }

    // An empty appDir stands for the test's own temporary folder. main, colors and ask are null
    // before this call.
    void create(const QString &appDir = {})
    {
        TMainFrm::Startup s;
        s.appDir = appDir.isEmpty() ? dir.path() : appDir;
        s.arguments = QStringList{};
        app.emplace(createWindows(s));
        main = app->MainFrm.get();
        colors = app->side.ColorFrm;
        ask = app->side.AskFrm;
    }

    QString presetDir() const { return dir.filePath(u"Presets"_s); }

    // Shows the colour window without blocking, as its showing matters (the preset folder).
    void showColors()
    {
        colors->show();
        QApplication::processEvents();
    }

    void select(const QString &file)
    {
        // The match takes the whole entry with its ending, as in "Mine.pre". Asking for exactly
        // one hit also catches a file that is listed twice.
        const QList<QListWidgetItem *> found = colors->ListBox->findItems(file, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << file.toStdString();
        colors->ListBox->setCurrentItem(found.first());
    }

    QStringList listed() const
    {
        QStringList l;
        for (int i = 0; i < colors->ListBox->count(); ++i)
            l << colors->ListBox->item(i)->text();
        return l;
    }

    // Save through the prompt: checks what it offers, types name and presses OK.
    void saveAs(const QString &name, QString *offered = nullptr)
    {
        whenModal<TAskFrm>([name, offered](TAskFrm *prompt) {
            // Read before setText below, which would overwrite the name on offer.
            if (offered)
                *offered = prompt->PresetEdit->text();
            prompt->PresetEdit->setText(name);
            prompt->OKBtn->click();
        });
        // Blocks until the prompt is answered, so once saveAs returns the save has succeeded or
        // failed and can be checked.
        colors->SaveBtnclick();
    }

    static void activate(QWidget *w)
    {
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w, 5000));
    }
    static void reactivate(QWidget *w)
    {
        // A window that is already active gets no new activation, so another one has to take it
        // away first.
        QWidget other;
        other.resize(100, 100);
        activate(&other);
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w, 5000));
    }
};

// Gives every swatch a colour of its own, so that one landing in the wrong place shows: swatch 1
// is 30, 180, 11 and swatch 8 is 240, 40, 18, all within a byte.
Scheme distinctScheme()
{
    Scheme s;
    for (int n = 1; n <= SwatchCount; ++n)
        s.at(n) = rgbColor(30 * n, 200 - 20 * n, 10 + n);
    return s;
}

} // namespace

TEST_F(ColorWindowTest, ShowingMakesThePresetFolderAndListsItsFiles)
{
    create();
    for (int n = 1; n <= SwatchCount; ++n)
        EXPECT_EQ(colors->swatchColor(n), clBtnFace) << "nothing put into swatch " << n;
    // The flag goes up with the showing, not with the creation, and stays down when the preset
    // folder cannot be made.
    EXPECT_FALSE(colors->schemeSaved());
    showColors();
    EXPECT_TRUE(QFileInfo(presetDir()).isDir());
    EXPECT_EQ(colors->presetDir(), presetDir());
    EXPECT_TRUE(colors->schemeSaved());
    EXPECT_TRUE(listed().isEmpty());

    for (const char *name : {"b.pre", "A.pre", "last used", ".hidden.pre"})
        QFile(presetDir() + u'/' + QString::fromLatin1(name)).open(QIODevice::WriteOnly);
    QDir(presetDir()).mkdir(u"folder"_s);
    // Showing a window that is already visible raises no show event, so it has to be hidden first
    // for the folder to be read again. Other tests do the same after putting files there.
    colors->hide();
    showColors();
    // Hidden files and files without the .pre ending are listed, the folder is not, and the order
    // is not that of creation.
    EXPECT_EQ(listed(), (QStringList{u".hidden.pre"_s, u"A.pre"_s, u"b.pre"_s, u"last used"_s}));
}

TEST_F(ColorWindowTest, APresetFolderThatCannotBeMadeIsMessage108)
{
    create();
    QFile(presetDir()).open(QIODevice::WriteOnly); // a file where the folder should be
    QString text;
    // The box opens while the window is being shown, so its answer has to be waiting before that.
    okNextBox(&text);
    showColors();
    EXPECT_EQ(text, u"An error occurred while creating the preset directory!"_s);
    EXPECT_FALSE(colors->schemeSaved());
    EXPECT_TRUE(listed().isEmpty());
}

TEST_F(ColorWindowTest, SaveLoadRoundTripThroughTheWindow)
{
    create();
    showColors();
    // Before anything was put into the swatches, Save writes the system button face.
    QString offered = u"not asked"_s;
    saveAs(u"plain"_s, &offered);
    EXPECT_EQ(offered, QString()) << "nothing selected: an empty name is offered";
    EXPECT_EQ(readPreset(presetDir() + u"/plain.pre"_s), uniformScheme(clBtnFace));
    // The raw text is read as well, because readPreset gives the same value for clBtnFace and for
    // $8000000F.
    EXPECT_EQ(
        ProfileIni(presetDir() + u"/plain.pre"_s).readString(sectionName(), u"GradientStart"_s, {}),
        u"clBtnFace"_s);

    // A picked colour, saved under a new name.
    colors->chooseColor = [](const QColor &) {
        // This function takes the place of the colour dialog, so a pick returns at once and no
        // modal window needs an answer.
        return std::optional<QColor>(QColor(0x12, 0x34, 0x56));
    };
    colors->ButtonHoverBtnclick();
    // As a TColor this is 0x00563412, with red in the low byte.
    EXPECT_EQ(colors->swatchColor(ButtonHover), rgbColor(0x12, 0x34, 0x56));
    EXPECT_FALSE(colors->schemeSaved());
    EXPECT_EQ(colors->TestBtn1->hotColor(), QColor(0x12, 0x34, 0x56)) << "the preview follows";
    // Copied before the save, so that the file and the later load are compared with what was
    // picked and not with whatever the window holds by then.
    const Scheme picked = colors->scheme();
    saveAs(u"Mine"_s);
    EXPECT_TRUE(colors->schemeSaved());
    EXPECT_EQ(listed(), (QStringList{u"Mine.pre"_s, u"plain.pre"_s}));
    EXPECT_EQ(readPreset(presetDir() + u"/Mine.pre"_s), picked);
    EXPECT_EQ(main->options.PresetPath, presetDir() + u"/Mine.pre"_s) << "saved is current";

    // Default, then Load brings the saved colours back and makes the file current.
    colors->DefaultBtnclick();
    EXPECT_EQ(colors->scheme(), builtInScheme());
    EXPECT_FALSE(colors->schemeSaved());
    // The built-in gradient start is $00F7EEDB; read from the low byte up that is red DB, green
    // EE, blue F7.
    EXPECT_EQ(colors->TestGrad->startColor(), QColor(0xDB, 0xEE, 0xF7));
    select(u"Mine.pre"_s);
    colors->LoadBtnclick();
    EXPECT_EQ(colors->scheme(), picked);
    EXPECT_TRUE(colors->schemeSaved());
    EXPECT_EQ(main->options.PresetPath, presetDir() + u"/Mine.pre"_s);

    // A double click below the entries loads the selected file all the same.
    colors->SetDefaultColors();
    // At this size the two entries leave room below them, so a point 5 pixels above the bottom of
    // the viewport lies on no item.
    colors->resize(478, 438);
    select(u"plain.pre"_s);
    QWidget *viewport = colors->ListBox->viewport();
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, QPoint(10, viewport->height() - 5));
    EXPECT_EQ(colors->scheme(), uniformScheme(clBtnFace));
    select(u"Mine.pre"_s);
    colors->LoadBtnclick();

    // With a file selected Save offers its name; taking it writes the same file again.
    colors->chooseColor = [](const QColor &) { return std::optional<QColor>(QColor(Qt::red)); };
    colors->TextBtnclick();
    select(u"Mine.pre"_s);
    // No poll waits for a message box here, so writing over the selected preset must go through
    // without a question.
    saveAs(u"Mine"_s, &offered);
    EXPECT_EQ(offered, u"Mine"_s);
    EXPECT_EQ(readPreset(presetDir() + u"/Mine.pre"_s).at(Text), rgbColor(255, 0, 0));
    EXPECT_EQ(listed().size(), 2);
}

TEST_F(ColorWindowTest, CancelledPickAndPromptChangeNothing)
{
    create();
    showColors();
    colors->SetDefaultColors();
    // An empty optional is what a cancelled colour dialog gives. The swatches must stay as they
    // were.
    colors->chooseColor = [](const QColor &) { return std::optional<QColor>(); };
    colors->GradEndBtnclick();
    EXPECT_EQ(colors->scheme(), builtInScheme());
    whenModal<TAskFrm>([](TAskFrm *prompt) {
        prompt->PresetEdit->setText(u"never"_s);
        prompt->CancelBtn->click();
    });
    colors->SaveBtnclick();
    EXPECT_FALSE(QFile::exists(presetDir() + u"/never.pre"_s));
    EXPECT_TRUE(listed().isEmpty());
}

TEST_F(ColorWindowTest, TheAutomaticPresetsNameIsRefusedWithMessage111)
{
    create();
    showColors();
    QFile(presetDir() + u"/last used"_s).open(QIODevice::WriteOnly);
    colors->hide();
    showColors();
    select(u"last used"_s);
    QString offered, message;
    // Both flags start at the opposite of what is expected, so they fail too if the prompt never
    // opens and the action never runs.
    bool stayedOpen = false;
    bool enterClosed = true;
    whenModal<TAskFrm>([&](TAskFrm *prompt) {
        offered = prompt->PresetEdit->text();
        prompt->PresetEdit->setText(u"LAST Used"_s);
        // Armed from inside the outer action. The outer poll has already stopped, so only the new
        // one is at work while the click blocks in the message box.
        okNextBox(&message);
        prompt->OKBtn->click(); // the box opens and is answered inside this click
        stayedOpen = prompt->isVisible();
        EXPECT_EQ(prompt->PresetEdit->text(), u"LAST Used"_s);
        // Enter with an empty name closes nothing; OK is disabled in the scheme's colour.
        prompt->PresetEdit->clear();
        EXPECT_FALSE(prompt->OKBtn->isEnabled());
        QTest::keyClick(prompt->PresetEdit, Qt::Key_Return);
        enterClosed = !prompt->isVisible();
        // The reserved name counts only as a whole, so this one is accepted, and the usual ending
        // is added to it: "last used.pre" becomes the file "last used.pre.pre".
        prompt->PresetEdit->setText(u"last used.pre"_s);
        EXPECT_TRUE(prompt->OKBtn->isEnabled());
        QTest::keyClick(prompt->PresetEdit, Qt::Key_Return);
    });
    colors->SaveBtnclick();
    EXPECT_EQ(offered, u"last used"_s);
    EXPECT_EQ(message, u"This name is reserved. Please choose another one!"_s);
    EXPECT_TRUE(stayedOpen);
    EXPECT_FALSE(enterClosed);
    EXPECT_TRUE(QFile::exists(presetDir() + u"/last used.pre.pre"_s)) << "taken as typed";
}

TEST_F(ColorWindowTest, APresetNameThatLeavesTheFolderIsAFailedSave)
{
    create();
    showColors();
    writePreset(presetDir() + u"/kept.pre"_s, distinctScheme());
    colors->hide();
    showColors();
    // Set by hand, so that a failed save which still changed the current preset would show at the
    // end.
    main->options.PresetPath = presetDir() + u"/kept.pre"_s;
    colors->SetDefaultColors();
    for (const QString &name : {u"../escape"_s, u"../../x"_s, u".."_s}) {
        QString text;
        okNextBox(&text);
        // Two polls now wait together. The one for the message box was armed first but ignores the
        // prompt, so the prompt is answered first and the error box after it.
        saveAs(name);
        EXPECT_TRUE(text.contains(u"Cannot save the preset"_s)) << text.toStdString();
        EXPECT_FALSE(colors->schemeSaved()) << name.toStdString();
    }
    // Seen from the preset folder, "../escape" would land beside it in the temporary folder, and
    // "../../x" beside the temporary folder itself. Both places are looked at.
    EXPECT_FALSE(QFile::exists(dir.filePath(u"escape.pre"_s)));
    EXPECT_FALSE(QFile::exists(QFileInfo(dir.path()).dir().filePath(u"x.pre"_s)));
    EXPECT_TRUE(QDir(dir.path()).entryList({u"*.pre"_s}, QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(QDir(presetDir()).entryList(QDir::Files | QDir::Hidden), QStringList{u"kept.pre"_s});
    EXPECT_EQ(main->options.PresetPath, presetDir() + u"/kept.pre"_s);
}

TEST_F(ColorWindowTest, ThePromptsOkFollowsTheNameInTheSchemesColours)
{
    create();
    colors->SetDefaultColors();
    // The prompt has not been shown yet: the change of text alone has to switch the button.
    ask->PresetEdit->setText(u"x"_s);
    EXPECT_TRUE(ask->OKBtn->isEnabled());
    EXPECT_EQ(ask->OKBtn->color(), qc(clSkyBlue));
    EXPECT_EQ(ask->OKBtn->hotColor(), qc(0x00FFEBC1));
    // Removes the only character, so the name becomes empty through an edit as a user makes it.
    ask->PresetEdit->backspace();
    EXPECT_FALSE(ask->OKBtn->isEnabled());
    // All three faces take the disabled colour, so neither the pointer nor a press could make the
    // button look alive.
    for (const QColor &c : {ask->OKBtn->color(), ask->OKBtn->hotColor(), ask->OKBtn->downColor()})
        EXPECT_EQ(c, qc(clSilver));
    ask->PresetEdit->setText(u"   "_s);
    EXPECT_TRUE(ask->OKBtn->isEnabled()) << "blanks are a name";
    // Shown with a name already there, OK starts enabled.
    ask->PresetEdit->setText(u"kept"_s);
    whenModal<TAskFrm>([](TAskFrm *prompt) {
        EXPECT_TRUE(prompt->OKBtn->isEnabled());
        EXPECT_TRUE(prompt->PresetEdit->hasFocus());
        prompt->OKBtn->click();
    });
    // Run directly and not through Save, so that the result of exec() can be checked. The name
    // must still be readable after the prompt has closed.
    EXPECT_EQ(ask->exec(), QDialog::Accepted);
    EXPECT_EQ(ask->PresetEdit->text(), u"kept"_s);
}

TEST_F(ColorWindowTest, DropCopiesAColourOnlyFromAnotherSwatch)
{
    create();
    colors->SetDefaultColors();
    colors->LoadPreset({}); // nothing at an empty path
    EXPECT_FALSE(colors->schemeSaved());
    EXPECT_TRUE(colors->Panel4DragOver(colors->Panel1));
    // This button belongs to the same window but is no swatch, so it is refused just like a null
    // source.
    EXPECT_FALSE(colors->Panel4DragOver(colors->GradStartBtn));
    EXPECT_FALSE(colors->Panel4DragOver(nullptr));
    showColors();
    EXPECT_TRUE(colors->schemeSaved());
    // The target comes first and the source second: swatch 3, the button face, takes the silver of
    // swatch 8.
    colors->Panel1DragDrop(colors->Panel3, colors->Panel8);
    EXPECT_EQ(colors->swatchColor(ButtonFace), clSilver);
    EXPECT_EQ(colors->swatchColor(ButtonDisabled), clSilver) << "a drop copies";
    EXPECT_EQ(colors->TestBtn2->color(), qc(clSilver));
    EXPECT_FALSE(colors->schemeSaved());
    showColors();
    // The flag is raised by a new showing only, hence the hide before it.
    colors->hide();
    colors->show();
    ASSERT_TRUE(colors->schemeSaved());
    colors->Panel1DragDrop(colors->Panel5, colors->Panel5); // onto itself
    EXPECT_EQ(colors->swatchColor(ButtonDown), 0x00FFEBC1u);
    EXPECT_FALSE(colors->schemeSaved()) << "counts as a change";
    const Scheme before = colors->scheme();
    // The list is no swatch, so a drop from it leaves the scheme as it is.
    colors->Panel1DragDrop(colors->Panel5, colors->ListBox);
    EXPECT_EQ(colors->scheme(), before);
}

TEST_F(ColorWindowTest, DeleteRemovesTheFileAndItsEntryOnly)
{
    create();
    showColors();
    writePreset(presetDir() + u"/a.pre"_s, distinctScheme());
    writePreset(presetDir() + u"/b.pre"_s, builtInScheme());
    colors->hide();
    showColors();
    select(u"a.pre"_s);
    colors->LoadBtnclick();
    colors->DelBtnclick();
    EXPECT_FALSE(QFile::exists(presetDir() + u"/a.pre"_s));
    EXPECT_EQ(listed(), QStringList{u"b.pre"_s});
    EXPECT_EQ(main->options.PresetPath, presetDir() + u"/a.pre"_s) << "the current path stays";

    // A file gone behind the list's back: message 109, the entry stays.
    select(u"b.pre"_s);
    QFile::remove(presetDir() + u"/b.pre"_s);
    QString text;
    okNextBox(&text);
    // The entry goes only after the file has been removed, so a failed delete leaves it in the
    // list.
    colors->DelBtnclick();
    EXPECT_EQ(text, u"File I/O error!"_s);
    EXPECT_EQ(listed(), QStringList{u"b.pre"_s});

    // Load and Delete with nothing selected do nothing.
    colors->ListBox->clearSelection();
    // clearSelection() leaves the current item in place, so that has to be cleared as well before
    // nothing counts as chosen.
    colors->ListBox->setCurrentItem(nullptr);
    const Scheme before = colors->scheme();
    colors->LoadBtnclick();
    colors->DelBtnclick();
    EXPECT_EQ(colors->scheme(), before);
    EXPECT_EQ(listed(), QStringList{u"b.pre"_s});
}

TEST_F(ColorWindowTest, ApplyRecoloursEveryWindowButTheAboutBox)
{
    create();
    showColors();
    const Scheme s = distinctScheme();
    writePreset(presetDir() + u"/d.pre"_s, s);
    colors->LoadPreset(presetDir() + u"/d.pre"_s);

    // Components of the kinds the walk knows, put onto windows that have none of their own
    // yet, and onto the About box.
    auto *optionsLabel = new QLabel(u"x"_s, app->side.OptionsFrm);
    optionsLabel->setObjectName(u"SomeLabel"_s);
    auto *optionsGradient = new TJvGradient(u"G"_s, app->side.OptionsFrm);
    auto *enabled = new TjanColorButton(u"On"_s, u"On"_s, app->side.OptionsFrm);
    auto *disabled = new TjanColorButton(u"Off"_s, u"Off"_s, app->side.OptionsFrm);
    // Switched off before Apply, because the colours a button gets depend on its state at that
    // moment.
    disabled->setEnabled(false);
    auto *aboutLabel = new QLabel(u"about"_s, app->side.AboutFrm);
    auto *aboutButton = new TjanColorButton(u"CloseBtn"_s, u"Close"_s, app->side.AboutFrm);
    // The About box colours are noted before Apply, as they are compared with themselves
    // afterwards and not with fixed values.
    const QColor aboutText = textColor(aboutLabel);
    const QColor aboutFace = aboutButton->color();
    main->StartBtn->setEnabled(false); // as during a run
    auto *disabledLabel = new QLabel(u"off"_s, app->side.OptionsFrm);
    disabledLabel->setEnabled(false);
    // Noted from the Disabled group before Apply; the same group must give the same colour
    // afterwards.
    const QColor disabledGrey =
        disabledLabel->palette().color(QPalette::Disabled, QPalette::WindowText);

    colors->ApplyBtnclick();
    EXPECT_FALSE(QFile::exists(ColorPreset::autoPresetPath(presetDir())))
        << "a loaded scheme is applied without writing the automatic preset";

    EXPECT_EQ(textColor(optionsLabel), qc(s.at(Text)));
    EXPECT_EQ(textColor(main->QueueLabel), qc(s.at(Text)));
    EXPECT_EQ(textColor(colors->TestLabel2), qc(s.at(Text)));
    // The link label is a kind of standard label; a disabled label stays greyed.
    auto *link = app->side.OptionsFrm->findChild<TjanWebLabel *>();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(textColor(link), qc(s.at(Text)));
    EXPECT_EQ(disabledLabel->palette().color(QPalette::Disabled, QPalette::WindowText),
              disabledGrey);
    EXPECT_EQ(optionsGradient->startColor(), qc(s.at(GradientStart)));
    EXPECT_EQ(optionsGradient->endColor(), qc(s.at(GradientEnd)));
    EXPECT_EQ(main->JvGradient1->endColor(), qc(s.at(GradientEnd)));
    EXPECT_EQ(colors->TestGrad->startColor(), qc(s.at(GradientStart)));
    for (TjanColorButton *b : {enabled, main->ExitBtn, colors->ApplyBtn}) {
        EXPECT_EQ(b->color(), qc(s.at(ButtonFace))) << b->objectName().toStdString();
        EXPECT_EQ(b->hotColor(), qc(s.at(ButtonHover)));
        EXPECT_EQ(b->downColor(), qc(s.at(ButtonDown)));
        EXPECT_EQ(b->fontColor(), qc(s.at(ButtonText)));
        EXPECT_EQ(b->hotFontColor(), qc(s.at(ButtonText)));
        EXPECT_EQ(b->downFontColor(), QColor(Qt::black)) << "the pressed text stays black";
    }
    // A disabled button gets one swatch, ButtonDisabled, for its normal, hot and down face. Its
    // text keeps the ordinary ButtonText colour.
    for (TjanColorButton *b : {disabled, main->StartBtn, colors->TestDisabledBtn}) {
        EXPECT_EQ(b->color(), qc(s.at(ButtonDisabled))) << b->objectName().toStdString();
        EXPECT_EQ(b->hotColor(), qc(s.at(ButtonDisabled)));
        EXPECT_EQ(b->downColor(), qc(s.at(ButtonDisabled)));
        EXPECT_EQ(b->fontColor(), qc(s.at(ButtonText)));
    }
    // The watermark is no standard label; the labels on the logo keep their light colour.
    EXPECT_EQ(colors->SampleLabel->fontColor(), QColor(0xB4, 0xB4, 0xB4));
    EXPECT_NE(textColor(main->TitleLabel), qc(s.at(Text)));
    // The About box keeps its design colours.
    EXPECT_EQ(textColor(aboutLabel), aboutText);
    EXPECT_EQ(aboutButton->color(), aboutFace);

    // The main window's elements set by name.
    for (QWidget *panel : {main->BalPanel, main->KozepPanel, main->JobbPanel, main->QueuePanel}) {
        EXPECT_TRUE(panel->autoFillBackground());
        EXPECT_EQ(panel->palette().color(QPalette::Window), qc(s.at(GradientEnd)));
    }
    EXPECT_EQ(main->WaitingPB->startColor(), qc(s.at(GradientStart)));
    EXPECT_EQ(main->WaitingPB->endColor(), qc(s.at(GradientEnd)));
    // The background is the gradient's start colour, so only the part towards GradientEnd stands
    // out.
    EXPECT_EQ(main->WaitingPB->color(), qc(s.at(GradientStart)));
    // These two bars run the other way round from WaitingPB: from GradientEnd, which is also their
    // background, to GradientStart.
    for (TJvSpecialProgress *bar : {main->PB, main->GPB}) {
        EXPECT_EQ(bar->color(), qc(s.at(GradientEnd)));
        EXPECT_EQ(bar->startColor(), qc(s.at(GradientEnd)));
        EXPECT_EQ(bar->endColor(), qc(s.at(GradientStart)));
    }
    // The run enabling START again gives it the enabled faces.
    main->EnableThemedButton(main->StartBtn);
    EXPECT_EQ(main->StartBtn->color(), qc(s.at(ButtonFace)));
}

TEST_F(ColorWindowTest, ApplyOfAnUnsavedSchemeKeepsItInTheAutomaticPreset)
{
    create();
    showColors();
    // Default puts colours into the swatches without a file behind them, so the scheme counts as
    // unsaved and Apply has to write one.
    colors->DefaultBtnclick();
    colors->ApplyBtnclick();
    const QString automatic = presetDir() + u"/last used"_s;
    EXPECT_EQ(readPreset(automatic), builtInScheme());
    EXPECT_EQ(main->options.PresetPath, automatic);
    EXPECT_FALSE(colors->schemeSaved()) << "every Apply of an unsaved scheme writes it again";
    colors->chooseColor = [](const QColor &) { return std::optional<QColor>(QColor(Qt::green)); };
    colors->TextBtnclick();
    colors->ApplyBtnclick();
    // The second Apply wrote over the same file. The first one had left the built-in black there.
    EXPECT_EQ(readPreset(automatic).at(Text), rgbColor(0, 255, 0));
    EXPECT_EQ(textColor(main->QueueLabel), QColor(Qt::green));
    colors->hide();
    showColors();
    EXPECT_EQ(listed(), QStringList{u"last used"_s});

    // The close stores the path with the window geometry.
    main->options.OpSaveWindow = true;
    main->close();
    Registry reg;
    // Read through a Registry of its own after the close, so the check sees what was stored and
    // not what the window still holds in memory.
    ASSERT_TRUE(reg.openKey(false));
    EXPECT_EQ(reg.readString(u"OpPresetPath"_s), automatic);
}

TEST_F(ColorWindowTest, AFailedWriteOfTheAutomaticPresetStopsApply)
{
    create();
    showColors();
    colors->SetDefaultColors();
    QDir(presetDir()).mkdir(u"last used"_s); // a folder where the file should go
    const QColor before = main->ExitBtn->color();
    QString text;
    okNextBox(&text);
    colors->ApplyBtnclick();
    EXPECT_TRUE(text.contains(u"last used"_s)) << text.toStdString();
    // Apply writes the file before it touches a window or the current path, so a failure there
    // must leave both alone.
    EXPECT_EQ(main->ExitBtn->color(), before);
    EXPECT_EQ(main->options.PresetPath, QString());
}

TEST_F(ColorWindowTest, ActivationReloadsAndAppliesTheStoredPreset)
{
    const QString path = dir.filePath(u"Presets/kept.pre"_s);
    // The colour window makes this folder only when it is shown, which has not happened yet, and
    // writePreset throws when the folder is missing.
    QDir(dir.path()).mkdir(u"Presets"_s);
    writePreset(path, distinctScheme());
    storePresetPath(path);
    create();
    activate(main);
    EXPECT_EQ(colors->scheme(), distinctScheme());
    EXPECT_EQ(main->ExitBtn->color(), qc(distinctScheme().at(ButtonFace)));
    EXPECT_EQ(textColor(main->QueueLabel), qc(distinctScheme().at(Text)));

    // Picked and not applied, the colours last until the next activation reloads the file.
    colors->chooseColor = [](const QColor &) { return std::optional<QColor>(QColor(Qt::blue)); };
    colors->ButtonFaceBtnclick();
    // Apply was not pressed, yet the button turns blue.
    main->EnableThemedButton(main->ClearBtn);
    EXPECT_EQ(main->ClearBtn->color(), QColor(Qt::blue)) << "the rule reads the swatches now";
    reactivate(main);
    EXPECT_EQ(colors->scheme(), distinctScheme());
    EXPECT_EQ(main->ClearBtn->color(), qc(distinctScheme().at(ButtonFace)));
}

TEST_F(ColorWindowTest, ASavedAndAppliedSchemeOutlivesTheNextActivation)
{
    create();
    activate(main);
    showColors();
    colors->chooseColor = [](const QColor &) { return std::optional<QColor>(QColor(Qt::red)); };
    colors->ButtonFaceBtnclick();
    saveAs(u"Red"_s);
    colors->ApplyBtnclick();
    EXPECT_FALSE(QFile::exists(ColorPreset::autoPresetPath(presetDir())));
    colors->hide();
    // Saving made Red.pre the current preset, so this activation reads that file again. Had the
    // current path stayed as it was, the red would not come back from disk.
    reactivate(main);
    EXPECT_EQ(colors->swatchColor(ButtonFace), rgbColor(255, 0, 0));
    EXPECT_EQ(main->ExitBtn->color(), QColor(Qt::red));
}

TEST_F(ColorWindowTest, AStoredPresetWhoseFileIsGoneGivesTheBuiltInSwatchesOnly)
{
    storePresetPath(dir.filePath(u"Presets/gone.pre"_s));
    create();
    // Noted before the first activation, since that is when a stored preset would be applied.
    const QColor face = main->ExitBtn->color();
    const QColor text = textColor(main->QueueLabel);
    activate(main);
    // A missing file fills the swatches but paints nothing. The scheme then counts as unsaved, the
    // state in which Apply writes the automatic preset.
    EXPECT_EQ(colors->scheme(), builtInScheme());
    EXPECT_FALSE(colors->schemeSaved());
    EXPECT_EQ(main->ExitBtn->color(), face) << "no window is recoloured";
    EXPECT_EQ(textColor(main->QueueLabel), text);
    EXPECT_EQ(colors->TestBtn1->color(), TjanColorButton::designFace()) << "nor the preview";
    EXPECT_FALSE(QFile::exists(dir.filePath(u"Presets/last used"_s)));
}

TEST_F(ColorWindowTest, NoStoredPresetLeavesEverythingAlone)
{
    create();
    const QColor face = main->ExitBtn->color();
    activate(main);
    // With no path stored there is nothing to load, so the swatches still hold the button face
    // they were created with.
    EXPECT_EQ(colors->scheme(), uniformScheme(clBtnFace));
    EXPECT_EQ(main->ExitBtn->color(), face);
    // With no scheme set yet the rule only switches the button: a run's end must not turn
    // the designed buttons into the system button face.
    const QColor clearFace = main->ClearBtn->color();
    // Both calls must change the enabled state even though there is no scheme to colour the button
    // with.
    main->DisableThemedButton(main->ClearBtn);
    EXPECT_FALSE(main->ClearBtn->isEnabled());
    main->EnableThemedButton(main->ClearBtn);
    EXPECT_TRUE(main->ClearBtn->isEnabled());
    EXPECT_EQ(main->ClearBtn->color(), clearFace);
    EXPECT_NE(main->ClearBtn->color(), qc(clBtnFace));
    // Once a scheme is set, the rule colours the button with it.
    colors->SetDefaultColors();
    main->DisableThemedButton(main->ClearBtn);
    EXPECT_EQ(main->ClearBtn->color(), qc(colors->scheme().at(8))); // the disabled swatch
    EXPECT_EQ(main->ClearBtn->color(), qc(0x00C0C0C0));
}

TEST_F(ColorWindowTest, ABrokenStoredPresetIsReportedOnceAndTheActivationGoesOn)
{
    const QString path = dir.filePath(u"broken.pre"_s);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A good GradientStart stands before the bad Text. The swatches must not take over even
        // that one, so the file is read whole before anything is used.
        f.write("[Kestrelmarch Color Preset]\r\nGradientStart=clRed\r\nText=purple\r\n");
    }
    storePresetPath(path);
    create();
    QString text;
    okNextBox(&text);
    // activate() is not used here: the box opens during the activation and would take it away from
    // the main window while the helper waits for it.
    main->show();
    main->activateWindow();
    // Waits for the box itself, as its text is filled in only when the poll has found and answered
    // it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !text.isEmpty(); }, 5000));
    EXPECT_TRUE(text.contains(u"purple"_s)) << text.toStdString();
    EXPECT_EQ(colors->scheme(), uniformScheme(clBtnFace)) << "nothing of the file is used";
    EXPECT_FALSE(main->LogDoNotEdit.isEmpty()) << "the activation went on";
    // The same failure at the next activation: no second box.
    QString again;
    // Armed although no box is expected: if one came it would be answered and noted, and would not
    // block the test.
    okNextBox(&again);
    reactivate(main);
    // Leaves a late box time to open; the poll looks every 10 ms.
    QTest::qWait(300);
    EXPECT_TRUE(again.isEmpty());
}

TEST_F(ColorWindowTest, PresetFilesThatCannotBeReadWholeAreNeitherListedNorWaitedFor)
{
    create();
    showColors();
    const QString folder = presetDir();
    // Opening a FIFO for reading waits until somebody writes to it, so code that opened this one
    // like a plain file would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + u"/pipe.pre"_s).constData(), 0600), 0);
    // The link leads to a device that never ends, so reading it to the end would not return.
    ASSERT_TRUE(QFile::link(u"/dev/zero"_s, folder + u"/zero.pre"_s));
    writePreset(folder + u"/a.pre"_s, distinctScheme());
    const QString huge = folder + u"/huge.pre"_s;
    writePreset(huge, builtInScheme());
    // Grown to 2 MiB, twice what a preset may have. It is still a regular file and therefore
    // listed; its size is refused only when it is loaded.
    ASSERT_TRUE(QFile::resize(huge, 2 * 1024 * 1024));
    colors->hide();
    showColors();
    EXPECT_EQ(listed(), (QStringList{u"a.pre"_s, u"huge.pre"_s}));

    colors->SetDefaultColors();
    // Emptied so that a failed load which still made the file current would show.
    main->options.PresetPath.clear();
    select(u"huge.pre"_s);
    QString text;
    okNextBox(&text);
    colors->LoadBtnclick();
    EXPECT_EQ(text, u"Cannot read \"%1\": it is larger than 1 MiB"_s.arg(huge));
    EXPECT_EQ(colors->scheme(), builtInScheme());
    EXPECT_TRUE(main->options.PresetPath.isEmpty());

    // The automatic preset as a FIFO: Apply says why it cannot keep the scheme and stops.
    const QString automatic = autoPresetPath(folder);
    ASSERT_EQ(::mkfifo(QFile::encodeName(automatic).constData(), 0600), 0);
    text.clear();
    okNextBox(&text);
    colors->ApplyBtnclick();
    EXPECT_TRUE(text.contains(u"\"%1\": it is not a regular file"_s.arg(automatic)))
        << text.toStdString();
    EXPECT_TRUE(main->options.PresetPath.isEmpty());
    // The FIFO must still be there: a write that put a new file in its place by renaming would
    // have made this a regular file.
    EXPECT_FALSE(QFileInfo(automatic).isFile());
}

TEST_F(ColorWindowTest, PresetsWorkInAProgramFolderWhoseNameIsNotUtf8)
{
    // The byte FF never occurs in UTF-8. The literal is split because the d that follows would
    // otherwise be read as another digit of the hex escape.
    const QByteArray bad = QFile::encodeName(dir.path()) + "/bad\xff" "dir";
    ASSERT_EQ(::mkdir(bad.constData(), 0700), 0);
    create(LocalPath::decode(bad));
    showColors();
    struct stat st;
    // The plain system calls take the raw bytes of the path, so these checks do not rest on the
    // decoding that is being tested.
    ASSERT_EQ(::stat((bad + "/Presets").constData(), &st), 0) << "the preset folder is made";
    colors->SetDefaultColors();
    saveAs(u"mine"_s);
    EXPECT_EQ(listed(), QStringList{u"mine.pre"_s});
    ASSERT_EQ(::stat((bad + "/Presets/mine.pre").constData(), &st), 0);
    // The red text put in here gives the load something to undo; without it the final comparison
    // would hold even if nothing were read.
    colors->SetDefaultColors();
    colors->chooseColor = [](const QColor &) { return std::optional<QColor>(QColor(Qt::red)); };
    colors->TextBtnclick();
    select(u"mine.pre"_s);
    colors->LoadBtnclick();
    EXPECT_EQ(colors->scheme(), builtInScheme());
    colors->DelBtnclick();
    EXPECT_TRUE(listed().isEmpty());
    // The file has to be gone under its raw name as well, not just from the list.
    EXPECT_NE(::stat((bad + "/Presets/mine.pre").constData(), &st), 0);
    ::rmdir((bad + "/Presets").constData());
    // The windows go before the folder they were started in is removed.
    app.reset();
    ::rmdir(bad.constData());
}

TEST(ThemedButtons, EnableAndDisableColours)
{
    const Scheme s = distinctScheme();
    TjanColorButton b(u"B"_s, u"B"_s);
    // A text colour found in no swatch of this scheme, so any write to it by the rule would show.
    b.setFontColor(Qt::red);
    b.setEnabled(false);
    ColorScheme::enableThemedButton(&b, s);
    EXPECT_TRUE(b.isEnabled());
    EXPECT_EQ(b.color(), qc(s.at(ButtonFace)));
    EXPECT_EQ(b.downColor(), qc(s.at(ButtonDown)));
    EXPECT_EQ(b.hotColor(), qc(s.at(ButtonHover)));
    EXPECT_EQ(b.fontColor(), QColor(Qt::red)) << "the text colours are left alone";
    ColorScheme::disableThemedButton(&b, s);
    EXPECT_FALSE(b.isEnabled());
    for (const QColor &c : {b.color(), b.downColor(), b.hotColor()})
        EXPECT_EQ(c, qc(s.at(ButtonDisabled)));
    // The face actually shown is asked for as well, since a disabled button uses its normal colour
    // and not the hot or down one.
    EXPECT_EQ(b.currentFace(), qc(s.at(ButtonDisabled)));
}

TEST(ThemedButtons, SystemAndSpecialColoursFollowThePalette)
{
    // The expected colours come from the running palette and not from fixed numbers, so the test
    // holds under any desktop theme.
    const QPalette p = QApplication::palette();
    EXPECT_EQ(qc(clBtnFace), p.color(QPalette::Active, QPalette::Button));
    EXPECT_EQ(qc(clWindowText), p.color(QPalette::Active, QPalette::WindowText));
    EXPECT_EQ(qc(0x80000005), p.color(QPalette::Active, QPalette::Base)); // clWindow
    EXPECT_EQ(qc(clNone).alpha(), 0);
    EXPECT_EQ(qc(0x00F0CAA6), QColor(0xA6, 0xCA, 0xF0)) << "red in the low byte";
    // The way back has to swap the bytes again: red A6, green CA, blue F0 become 0x00F0CAA6.
    EXPECT_EQ(ColorScheme::fromQColor(QColor(0xA6, 0xCA, 0xF0)), clSkyBlue);
}
