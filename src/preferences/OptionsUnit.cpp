/*
 * Builds the modal options dialog in code and moves settings between its controls, the store
 * behind Registry and the options object reached through m_links. Each time the program shows the
 * dialog, FormShow refills the language list, reads the stored values into the controls and
 * refreshes the texts that depend on them. Save writes the check boxes, the slider and the
 * shutdown choice together, Set applies and stores the language by itself, and the Send To and log
 * buttons act at once. The language list and SearchFile share one order: item 0 is the built-in
 * English and item n is file n - 1.
 */
#include "OptionsUnit.h"

#include "Browser.h"
#include "ColorScheme.h"
#include "ColorUnit.h"
#include "JanWebLabel.h"
#include "LanguageChoice.h"
#include "LanguageFile.h"
#include "LocalFile.h"
#include "LocalPath.h"
#include "MainComponents.h"
#include "MessageList.h"
#include "OptionTable.h"
#include "PlainText.h"
#include "Registry.h"
#include "RunLogWriter.h"
#include "SendTo.h"
#include "XiTrackBar.h"

#include "km/BuildConfig.h"
#include "WindowFont.h"
#include "WindowPlace.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMetaMethod>
#include <QShowEvent>
#include <QVBoxLayout>

#include <array>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Used as the caption of the message boxes and also handed to SendTo::create, so a change here
// reaches the shortcut too.
const QString Title = u"Kestrelmarch"_s;
const QString BuiltInTranslator = u"Orlund"_s;

// The slider's name (message 90 + position) and background for each position.
struct PriorityLook
{
    int message;
    QColor color;
};
// Indexed by slider position minus 1: position 5 takes entry 4, message 95. The number of entries
// has to match the range 1 to 7 that TB1 is built with.
const std::array<PriorityLook, 7> PriorityLooks{{
    {91, QColor(0, 132, 244)},
    {92, QColor(42, 153, 247)},
    {93, QColor(84, 175, 250)},
    {94, QColor(126, 196, 253)},
    {95, QColor(176, 220, 235)},
    {96, QColor(255, 238, 130)},
    {97, QColor(255, 125, 125)},
}};

// The bold variant changes a copy of the label's own font, so the family and size stay as
// plainLabel set them.
QLabel *makeLabel(const QString &name, const QString &caption, QWidget *parent, bool bold = false)
{
    QLabel *l = plainLabel(name, caption, parent);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

QCheckBox *makeBox(const QString &name, QWidget *parent)
{
    auto *box = new QCheckBox(parent);
    box->setObjectName(name);
    return box;
}

// The eleven boxes and the options they show.
struct BoxOption
{
    // Pointers to members, so the table belongs to no particular dialog or Options object; each
    // use binds them to the ones at hand.
    QCheckBox *TOptionsFrm::*box;
    bool Options::*option;
};
// Both the reading at each showing and the saving loop over this table. A new check box needs an
// entry here, or it would neither show its option nor store it.
const BoxOption BoxOptions[] = {
    {&TOptionsFrm::CB1, &Options::OpCheckSubDirs}, {&TOptionsFrm::CB2, &Options::OpOnlySmallest},
    {&TOptionsFrm::CB3, &Options::OpIndivLogFile}, {&TOptionsFrm::CB4, &Options::OpTray},
    {&TOptionsFrm::CB5, &Options::OpSaveWindow},   {&TOptionsFrm::CB6, &Options::OpCheckUpdate},
    {&TOptionsFrm::ACB1, &Options::OpAudioWAV},    {&TOptionsFrm::ACB2, &Options::OpAudioAPE},
    {&TOptionsFrm::ACB3, &Options::OpAudioFLAC},   {&TOptionsFrm::ACB4, &Options::OpAudioSHN},
    {&TOptionsFrm::ACB5, &Options::OpAudioPAC},
};

// Restores the cursor however the handler ends.
struct WaitCursor
{
    // Qt keeps override cursors on a stack, so each set needs exactly one restore.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time when it was destroyed.
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace

// The links have to hold a usable message list already at construction, as buildComponents fetches
// button and list texts through CustomMsg.
TOptionsFrm::TOptionsFrm(QWidget *parent, const Links &links) : QDialog(parent), m_links(links)
{
    setObjectName(u"OptionsFrm"_s);
    setWindowTitle(u"Options"_s);
    // A small caption with a close box; closing stores nothing.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    setFont(tahomaPixelFont(11));
    // The window cannot grow for longer translated texts; the layout has to fit them into this
    // size, with the option labels wrapping.
    setFixedSize(ClientWidth, ClientHeight);
    buildComponents();
}

void TOptionsFrm::buildComponents()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    JvGradient1 = new TJvGradient(u"JvGradient1"_s, this);
    JvGradient1->setColors(Qt::white, QColor(166, 202, 240)); // white to sky blue
    outer->addWidget(JvGradient1);
    QWidget *bg = JvGradient1;

    auto *page = new QVBoxLayout(bg);
    page->setContentsMargins(14, 10, 14, 12);
    page->setSpacing(6);

    MainLabel = makeLabel(u"MainLabel"_s, u"Options"_s, bg, true);
    QFont big = MainLabel->font();
    big.setPixelSize(20);
    MainLabel->setFont(big);
    page->addWidget(MainLabel);

    auto *columns = new QHBoxLayout;
    columns->setSpacing(18);
    page->addLayout(columns, 1);
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    left->setSpacing(3);
    right->setSpacing(3);
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);

    // A box with the label beside it that toggles it, exactly as a click on the box.
    auto boxRow = [&](QVBoxLayout *column, QCheckBox *&box, const QString &boxName,
                      ClickLabel *&label, const QString &labelName, const QString &caption) {
        // The box and label parameters are references to the dialog's member pointers, so these
        // assignments fill the members that BoxOptions and the other methods use later.
        box = makeBox(boxName, bg);
        label = new ClickLabel(labelName, caption, bg);
        label->setWordWrap(true); // a longer translation takes a second line
        connect(label, &ClickLabel::clicked, box, &QAbstractButton::click);
        auto *row = new QHBoxLayout;
        row->setSpacing(4);
        // Keeps the box level with the first line when the label wraps to two.
        row->addWidget(box, 0, Qt::AlignTop);
        row->addWidget(label, 1);
        column->addLayout(row);
    };
    auto header = [&](QVBoxLayout *column, QLabel *&label, const QString &name,
                      const QString &caption, bool first = false) {
        // The gap separates a group from the one above it; the first group of a column has none
        // above.
        if (!first)
            column->addSpacing(8);
        label = makeLabel(name, caption, bg, true);
        column->addWidget(label);
    };

    // Left: the file types, the behaviour and the miscellaneous options.
    header(left, FileTypeLabel, u"FileTypeLabel"_s, u"Filetypes to check"_s, true);
    boxRow(left, ACB1, u"ACB1"_s, WAVLabel, u"WAVLabel"_s, u"WAV (Microsoft Wave)"_s);
    boxRow(left, ACB2, u"ACB2"_s, APELabel, u"APELabel"_s, u"APE (Monkey's Audio)"_s);
    boxRow(left, ACB3, u"ACB3"_s, FLACLabel, u"FLACLabel"_s, u"FLAC (Free Lossless Audio Codec)"_s);
    boxRow(left, ACB4, u"ACB4"_s, SHNLabel, u"SHNLabel"_s, u"SHN (SHorteN)"_s);
    boxRow(left, ACB5, u"ACB5"_s, PACLabel, u"PACLabel"_s, u"PAC (LPAC)"_s);

    header(left, BehaviourLabel, u"BehaviourLabel"_s, u"Behaviour options"_s);
    boxRow(left, CB1, u"CB1"_s, SubDirLabel, u"SubDirLabel"_s, u"Also check subdirectories"_s);
    boxRow(left, CB2, u"CB2"_s, SmallestLabel, u"SmallestLabel"_s,
           u"Only check the smallest file of each directory"_s);
    boxRow(left, CB3, u"CB3"_s, LogLabel, u"LogLabel"_s,
           u"Create log in every checked directory"_s);
    left->addSpacing(4);
    auto *priorityRow = new QHBoxLayout;
    PriorityLabel = makeLabel(u"PriorityLabel"_s, u"Process priority"_s, bg);
    PriorLabel = makeLabel(u"PriorLabel"_s, {}, bg);
    PriorLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    priorityRow->addWidget(PriorityLabel);
    priorityRow->addWidget(PriorLabel, 1);
    left->addLayout(priorityRow);
    // The range is the one PriorityLooks covers, one entry for each position.
    TB1 = new TXiTrackBar(u"TB1"_s, 1, 7, bg);
    TB1->setFixedHeight(32);
    left->addWidget(TB1);

    header(left, MiscLabel, u"MiscLabel"_s, u"Miscellaneous options"_s);
    boxRow(left, CB4, u"CB4"_s, MinimizeLabel, u"MinimizeLabel"_s, u"Minimize to system tray"_s);
    ColorsBtn = new TjanColorButton(u"ColorsBtn"_s, u"Colors"_s, bg);
    left->addWidget(ColorsBtn, 0, Qt::AlignLeft);
    left->addStretch(1);

    // Right: the system settings, the language and the start-up and shutdown options.
    header(right, SystemLabel, u"SystemLabel"_s, u"System settings"_s, true);
    // Starts with the caption for creating the shortcut; updateCreateBtn picks the one that fits
    // when the dialog is shown.
    CreateBtn = new TjanColorButton(u"CreateBtn"_s, CustomMsg(89), bg);
    EmptyLogBtn = new TjanColorButton(u"EmptyLogBtn"_s, u"Empty log file"_s, bg);
    right->addWidget(CreateBtn);
    right->addWidget(EmptyLogBtn);

    header(right, SelectLangLabel, u"SelectLangLabel"_s, u"Language settings"_s);
    auto *lang = new QGridLayout;
    lang->setHorizontalSpacing(6);
    lang->setVerticalSpacing(3);
    LanguageLabel = makeLabel(u"LanguageLabel"_s, u"Language:"_s, bg);
    LanguageBox = new QComboBox(bg);
    LanguageBox->setObjectName(u"LanguageBox"_s);
    LanguageBox->setEditable(false);
    SetBtn = new TjanColorButton(u"SetBtn"_s, u"Set"_s, bg);
    TranslatorLabel = makeLabel(u"TranslatorLabel"_s, u"Translator:"_s, bg);
    TranslatorInfoLabel = makeLabel(u"TranslatorInfoLabel"_s, {}, bg);
    EmailLabel = makeLabel(u"EmailLabel"_s, u"E-mail:"_s, bg);
    EmailInfoLabel = new TjanWebLabel(u"EmailInfoLabel"_s, bg);
    lang->addWidget(LanguageLabel, 0, 0);
    auto *pick = new QHBoxLayout;
    pick->addWidget(LanguageBox, 1);
    pick->addWidget(SetBtn);
    lang->addLayout(pick, 0, 1);
    lang->addWidget(TranslatorLabel, 1, 0);
    lang->addWidget(TranslatorInfoLabel, 1, 1);
    lang->addWidget(EmailLabel, 2, 0);
    lang->addWidget(EmailInfoLabel, 2, 1);
    lang->setColumnStretch(1, 1);
    right->addLayout(lang);
    CorrectLabel = makeLabel(u"CorrectLabel"_s, {}, bg);
    CorrectLabel->setAlignment(Qt::AlignCenter);
    right->addWidget(CorrectLabel);
    // A child of the dialog, so it is destroyed with it. Its file list has to stay in step with
    // LanguageBox, because the handlers turn an item number straight into a file index.
    SearchFile = new LanguageSearch(u"SearchFile"_s, this);

    header(right, StartupLabel, u"StartupLabel"_s, u"Startup and shutdown options"_s);
    boxRow(right, CB6, u"CB6"_s, CheckLabel, u"CheckLabel"_s, u"Check for updates at startup"_s);
    CheckNowBtn = new TjanColorButton(u"CheckNowBtn"_s, u"Check now"_s, bg);
    auto *checkNowRow = new QHBoxLayout;
    checkNowRow->addSpacing(20);
    checkNowRow->addWidget(CheckNowBtn);
    checkNowRow->addStretch(1);
    right->addLayout(checkNowRow);
    right->addSpacing(4);
    ActuallyLabel = makeLabel(u"ActuallyLabel"_s, u"When shutdown is selected, actually do:"_s, bg);
    right->addWidget(ActuallyLabel);
    SDCombo = new QComboBox(bg);
    SDCombo->setObjectName(u"SDCombo"_s);
    right->addWidget(SDCombo);
    boxRow(right, CB5, u"CB5"_s, SaveSizeLabel, u"SaveSizeLabel"_s,
           u"Save main window size on exit"_s);
    right->addStretch(1);

    // A doubled ampersand shows as one; a single one would mark a shortcut key.
    SaveBtn = new TjanColorButton(u"SaveBtn"_s, u"Save && close"_s, bg);
    QFont bold = SaveBtn->font();
    bold.setBold(true);
    SaveBtn->setFont(bold);
    right->addWidget(SaveBtn, 0, Qt::AlignRight);

    fillShutdownList();

    // No default button: Enter saves nothing. A push button in a dialog would otherwise
    // become the default one whenever it had the focus, or at the first showing.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);

    // No check box is connected to a handler: their states are read when Save is clicked, so
    // closing the dialog drops them.
    connect(SaveBtn, &QPushButton::clicked, this, &TOptionsFrm::SaveBtnclick);
    connect(TB1, &TXiTrackBar::Change, this, &TOptionsFrm::TB1Change);
    connect(EmptyLogBtn, &QPushButton::clicked, this, &TOptionsFrm::EmptyLogBtnclick);
    connect(ColorsBtn, &QPushButton::clicked, this, &TOptionsFrm::ColorsBtnclick);
    connect(CheckNowBtn, &QPushButton::clicked, this, &TOptionsFrm::CheckNowBtnclick);
    connect(CreateBtn, &QPushButton::clicked, this, &TOptionsFrm::CreateBtnclick);
    // The activated signal comes from a choice by the user and not from setCurrentIndex, so code
    // that changes the selection has to call LanguageBoxSelect itself, as FormShow does.
    connect(LanguageBox, &QComboBox::activated, this, &TOptionsFrm::LanguageBoxSelect);
    connect(SetBtn, &QPushButton::clicked, this, &TOptionsFrm::SetBtnclick);
}

// The text is looked up at each call, so a caption already set keeps its old language until it is
// set again; SetBtnclick does that after a change.
QString TOptionsFrm::CustomMsg(int n) const
{
    return m_links.messages->CustomMsg(n);
}

void TOptionsFrm::showEvent(QShowEvent *event)
{
    // A spontaneous event comes from the window system, for instance when a minimised window is
    // restored. Reloading then would overwrite choices not yet saved, so only a showing by the
    // program centres and fills the dialog.
    if (!event->spontaneous())
        centreOnScreen(this);
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

// The language list has to be filled before the options are read, since the stored language is
// found among its items. An exception from either step skips the rest of the reading, but the
// dialog is still brought into a consistent state and the error is shown at the end.
void TOptionsFrm::FormShow()
{
    QString error;
    try {
        fillLanguageList();
        error = readOptionsIntoControls();
    } catch (const std::exception &e) {
        error = QString::fromStdString(e.what());
    }
    // Needed here because the slider's signals are blocked while the stored position is set.
    UpdatePriorityLabel();
    // Fills in the translator details for the selection just made, and turns "no selection" into
    // item 0.
    LanguageBoxSelect();
    // After a failed read the Send To caption and the log button keep what they showed.
    if (error.isEmpty()) {
        updateCreateBtn();
        updateEmptyLogBtn();
    }
    // Offered only while the main window's update check listens.
    CheckNowBtn->setEnabled(
        isSignalConnected(QMetaMethod::fromSignal(&TOptionsFrm::manualUpdateCheckRequested)));
    // Comes last, so the controls are already set when the box opens.
    if (!error.isEmpty())
        showErrorBox(error);
}

// Every file found gets an item, even one without a name, which appears as "Unknown". Skipping one
// would shift the items after it away from their files in SearchFile.
void TOptionsFrm::fillLanguageList()
{
    LanguageBox->clear();
    LanguageBox->addItem(u"English"_s);
    SearchFile->RootDirectory = LanguageChoice::languageFolder(m_links.appDir);
    // A failed search leaves the file list empty, which matches the single English item; the rest
    // of FormShow still runs.
    if (!SearchFile->Search()) {
        showPlainBox(CustomMsg(90));
        return;
    }
    for (const QString &path : SearchFile->Files())
        LanguageBox->addItem(LanguageChoice::readDetails(path).name);
}

QString TOptionsFrm::readOptionsIntoControls()
{
    // Starts from what the controls show, so a read that a value of the wrong type ends
    // changes only the controls of the values before it.
    Options shown;
    for (const BoxOption &b : BoxOptions)
        shown.*b.option = (this->*b.box)->isChecked();
    // The Registry object lives inside the lambda and is destroyed before any control is changed.
    const DialogRead read = [&] {
        Registry FRegistry;
        return readDialogOptions(FRegistry, shown, *m_links.options);
    }();

    for (const BoxOption &b : BoxOptions)
        (this->*b.box)->setChecked(shown.*b.option);

    // The slider takes the nearer end of its range for a stored position outside it, and
    // the list no selection for a stored choice outside its three: both need the stored
    // number, not its low byte.
    if (read.priority) {
        // Blocked so that Change does not run TB1Change for a position the user did not pick. A
        // stored 257 shows as position 7; its low byte alone would be 1, the other end of the
        // slider.
        TB1->blockSignals(true);
        TB1->setPosition(*read.priority);
        TB1->blockSignals(false);
    }
    if (SDCombo->count() == 0)
        fillShutdownList();
    // The stored number is the item index, 0 to 2. A stored 256 gives no selection, while its low
    // byte, 0, would wrongly pick the first item.
    if (const std::optional<qint32> type = read.shutdownType)
        SDCombo->setCurrentIndex(*type >= 0 && *type < SDCombo->count() ? *type : -1);
    // After an error the list keeps the state fillLanguageList left it in.
    if (read.error.isEmpty())
        selectStoredLanguage(read.keyOpened, read.langPathState, read.langPath);
    return read.error;
}

// Selects English when the key was not opened or the state is 0, nothing when the state is
// negative, and otherwise looks for the stored file. The comparison goes by the language name
// inside that file, not by its path.
void TOptionsFrm::selectStoredLanguage(bool keyOpened, int langPathState, const QString &langPath)
{
    if (!keyOpened) {
        LanguageBox->setCurrentIndex(0);
        return;
    }
    if (langPathState < 0) {
        LanguageBox->setCurrentIndex(-1);
        return;
    }
    if (langPathState == 0) {
        LanguageBox->setCurrentIndex(0);
        return;
    }
    // The first item with the stored file's name; none when no item has it.
    const QString name = LanguageChoice::readDetails(langPath).name;
    // MatchFixedString compares the whole text without regard to case. The -1 that findText
    // returns for no match clears the selection, and LanguageBoxSelect then falls back to item 0.
    LanguageBox->setCurrentIndex(LanguageBox->findText(name, Qt::MatchFixedString));
}

void TOptionsFrm::SaveBtnclick()
{
    // Starts from the current options, so those without a control here keep their values. The
    // language is not among the choices collected, as Set stores it.
    Options chosen = *m_links.options;
    for (const BoxOption &b : BoxOptions)
        chosen.*b.option = (this->*b.box)->isChecked();
    // The slider's positions, 1 to 7, fit the narrow type.
    chosen.OpPriority = quint8(TB1->Position());
    bool opened = false;
    try {
        Registry FRegistry;
        // The mirrors take the choices whether or not the store could be written.
        opened = writeDialogOptions(FRegistry, *m_links.options, chosen, SDCombo->currentIndex());
    } catch (const RegistryError &e) {
        showErrorBox(e.message()); // the dialog stays open
        return;
    }
    // A store that could not be opened is reported but does not hold the dialog open, because the
    // choices already apply to the running program.
    if (!opened)
        showPlainBox(CustomMsg(87));
    accept();
}

// Changes the look only; the priority is taken over when Save is clicked.
void TOptionsFrm::TB1Change()
{
    UpdatePriorityLabel();
}

// Runs at each showing, at each move of the slider and after Set, when the same position needs its
// name in the new language.
void TOptionsFrm::UpdatePriorityLabel()
{
    const int position = TB1->Position();
    // Guards the array index below; a position outside the table leaves the label and colour as
    // they were.
    if (position < 1 || position > int(PriorityLooks.size()))
        return;
    const PriorityLook &look = PriorityLooks[size_t(position - 1)];
    PriorLabel->setText(CustomMsg(look.message));
    TB1->setBackColor(look.color);
}

void TOptionsFrm::EmptyLogBtnclick()
{
    // Any answer but Yes, closing the box included, leaves the log alone.
    if (plainMessageBox(this, QMessageBox::Question, Title, CustomMsg(100),
                        QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // Joined without a separator, so appDir has to end with "/".
    const QString path = m_links.appDir + RunLogWriter::resultsLogName();
    if (!LocalFile::exists(path))
        return;
    // The log is emptied by deleting the file.
    if (LocalFile::remove(path)) {
        plainMessageBox(this, QMessageBox::Information, Title, CustomMsg(101));
        // With the file gone there is nothing left to empty; updateEmptyLogBtn enables the button
        // again at a later showing if a new log exists.
        m_links.buttons->DisableThemedButton(EmptyLogBtn);
    } else {
        plainMessageBox(this, QMessageBox::Warning, Title, CustomMsg(102));
    }
}

void TOptionsFrm::ColorsBtnclick()
{
    // Without a colour dialog the button does nothing.
    if (m_colors)
        m_colors->exec();
}

void TOptionsFrm::CheckNowBtnclick()
{
    // The outcome is reported by the update check; the dialog stays open.
    Q_EMIT manualUpdateCheckRequested();
}

void TOptionsFrm::updateCreateBtn()
{
    // FCreateNext says what the next click will do: create the shortcut when there is none
    // (caption 89), remove it otherwise (caption 88).
    FCreateNext = !SendTo().exists();
    CreateBtn->setText(CustomMsg(FCreateNext ? 89 : 88));
}

void TOptionsFrm::updateEmptyLogBtn()
{
    if (LocalFile::exists(m_links.appDir + RunLogWriter::resultsLogName()))
        m_links.buttons->EnableThemedButton(EmptyLogBtn);
    else
        m_links.buttons->DisableThemedButton(EmptyLogBtn);
}

// Goes by FCreateNext, the state the caption promises, and does not look for the shortcut again. A
// failure returns early with flag and caption unchanged, so the next click tries the same action
// again.
void TOptionsFrm::CreateBtnclick()
{
    const SendTo shortcut;
    if (FCreateNext) {
        if (!shortcut.create(LocalPath::programFile(), Title)) {
            showPlainBox(CustomMsg(98));
            return;
        }
    } else if (!shortcut.remove()) {
        showPlainBox(CustomMsg(99));
        return;
    }
    // Reached only after success; the flag and the caption have to change together.
    FCreateNext = !FCreateNext;
    CreateBtn->setText(CustomMsg(FCreateNext ? 89 : 88));
}

int TOptionsFrm::selectedLanguage() const
{
    // No selection, -1, counts as the built-in language, item 0.
    return qMax(LanguageBox->currentIndex(), 0);
}

QString TOptionsFrm::correctText(int item) const
{
    if (item == 0)
        return CustomMsg(105);
    const QString &path = SearchFile->Files().at(item - 1);
    const int build = LanguageChoice::programBuild(m_links.versionDotted);
    return CustomMsg(LanguageChoice::readDetails(path).build == build ? 105 : 104);
}

void TOptionsFrm::LanguageBoxSelect()
{
    const int item = LanguageBox->currentIndex();
    // Covers no selection, the built-in item and an item without a file, so the index item - 1
    // below stays within the list.
    if (item <= 0 || item > SearchFile->Files().size()) {
        TranslatorInfoLabel->setText(BuiltInTranslator);
        const QString email = QString::fromUtf8(KM_AUTHOR_EMAIL);
        EmailInfoLabel->setText(email);
        EmailInfoLabel->setUrlOrEmail("mailto:"_L1 + email);
        EmailInfoLabel->setEnabled(true);
        // Does not emit activated, so this handler is not entered again.
        LanguageBox->setCurrentIndex(0);
        // Choosing the built-in language shows message 106; the 105 that correctText gives for
        // item 0 appears after Set.
        CorrectLabel->setText(CustomMsg(106));
        return;
    }
    const LanguageChoice::Details d = LanguageChoice::readDetails(SearchFile->Files().at(item - 1));
    TranslatorInfoLabel->setText(d.translator);
    EmailInfoLabel->setText(d.email);
    // Has to be the same word readDetails puts in for a missing value; otherwise the placeholder
    // would be treated as an address.
    const bool haveEmail = d.email != "Unknown"_L1;
    // Only a plain address is linked: the file could add fields to the mail.
    EmailInfoLabel->setUrlOrEmail(haveEmail ? Browser::mailtoAddress(d.email) : QString());
    EmailInfoLabel->setEnabled(haveEmail);
    CorrectLabel->setText(correctText(item));
}

// Applies the language first, so the messages and captions fetched afterwards come out in it. An
// exception while applying skips the storing, and LangPath keeps its former value.
void TOptionsFrm::SetBtnclick()
{
    const WaitCursor wait;
    try {
        const int item = selectedLanguage();
        // An item beyond the file list is treated as built-in, which keeps the lookup in the next
        // line in range.
        const bool builtIn = item == 0 || item > SearchFile->Files().size();
        const QString path = builtIn ? QString() : SearchFile->Files().at(item - 1);
        const auto &apply = m_links.applyLanguage;
        if (builtIn)
            LanguageFile::applyBuiltInText(m_links.appDir, apply);
        else
            apply(path);
        bool opened = false;
        {
            // The inner block ends this Registry object's life before a message box can open and
            // before the second one is created below.
            Registry reg;
            // LangPath takes the choice however the store went; a value that cannot be
            // written ends Set with its error.
            opened = writeLangPath(reg, *m_links.options, path);
        }
        if (!opened)
            showPlainBox(CustomMsg(87));

        // The texts that code sets, back in the new language.
        CorrectLabel->setText(correctText(builtIn ? 0 : item));
        // The shortcut itself has not changed, so the flag still picks the right caption.
        CreateBtn->setText(CustomMsg(FCreateNext ? 89 : 88));
        UpdatePriorityLabel();
        // Refilling clears the selection, so the stored choice is read back and selected again,
        // with the same range check as at showing.
        fillShutdownList();
        Registry reg;
        const std::optional<qint32> stored = readShutdownTypeAfterSet(reg);
        SDCombo->setCurrentIndex(stored && *stored >= 0 && *stored < SDCombo->count() ? *stored
                                                                                      : -1);
    } catch (const std::exception &e) {
        showErrorBox(QString::fromStdString(e.what()));
    }
}

// The order of the three texts is fixed by the stored number, which is used as the item index.
// Clearing drops the selection, so a caller that needs one has to set it afterwards.
void TOptionsFrm::fillShutdownList()
{
    SDCombo->clear();
    SDCombo->addItems({CustomMsg(127), CustomMsg(128), CustomMsg(129)});
}

// For errors caught as exceptions or returned by a read; expected failures, such as a store that
// cannot be opened, go through showPlainBox without an icon.
void TOptionsFrm::showErrorBox(const QString &text)
{
    plainMessageBox(this, QMessageBox::Critical, Title, text);
}

void TOptionsFrm::showPlainBox(const QString &text)
{
    plainMessageBox(this, QMessageBox::NoIcon, Title, text);
}
