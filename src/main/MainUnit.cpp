/*
 * Builds the main window and takes it through creation, first showing, activation and close. The
 * constructor makes the components, reads the options and the language, then attaches the run, the
 * tray and the update check. Each activation applies the size, panel widths and language held in
 * options again, and the first one with arguments queues them and clicks START, unless a log is
 * being verified. The queue list box mirrors the shared queue through its signals. A close during
 * a run first goes through the run's abort and comes back as a second, queued close.
 */
#include "MainUnit.h"

#include "AboutUnit.h"
#include "AppVersion.h"
#include "AskUnit.h"
#include "CDRipTest.h"
#include "ColorUnit.h"
#include "CommandLine.h"
#include "InstanceBlock.h"
#include "JanColorButton.h"
#include "JvGradient.h"
#include "JvSpecialProgress.h"
#include "JvWaitingGradient.h"
#include "LanguageApply.h"
#include "LanguageFile.h"
#include "LocalPath.h"
#include "LogLines.h"
#include "LogShowUnit.h"
#include "MainComponents.h"
#include "ProgramIcon.h"
#include "MainTray.h"
#include "OptionTable.h"
#include "OptionsUnit.h"
#include "PlainText.h"
#include "Registry.h"
#include "MainRunHost.h"
#include "RunControl.h"
#include "RunLogWriter.h"
#include "ShutdownUnit.h"
#include "UpdateCheck.h"
#include "WindowFont.h"
#include "WidestLineDelegate.h"

#include "km/BuildConfig.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

constexpr int SplitterWidth = 5;
constexpr int PanelMinimum = 100; // each side of a splitter keeps at least this
constexpr int QueuePanelDesigned = 160;
constexpr int ResultsPanelDesigned = 140;

// A failure inside a step of creation or activation: its text goes to the error box.
class StepError : public std::runtime_error
{
public:
    explicit StepError(const QString &text) : std::runtime_error(text.toStdString()) {}
};

QWidget *panel(const QString &name, QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(name);
    return w;
}

QListWidget *listBox(const QString &name, QWidget *parent)
{
    auto *l = new QListWidget(parent);
    l->setObjectName(name);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    // The view takes one line's size for all of them, so a long list is laid out without measuring
    // every line.
    l->setUniformItemSizes(true);
    // Log lines and paths are read whole: scroll sideways rather than cut them with "...".
    l->setTextElideMode(Qt::ElideNone);
    l->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return l;
}

// The header row of a column, as high as a button: the three columns' lists then start at
// the same line, whether or not their header holds a button. Measured when laid out, so
// that building the window needs no font yet.
// It also keeps its column at least as wide as itself (and never below PanelMinimum), so a
// column at its narrowest still shows its whole caption and buttons, whatever the language
// and the font: each change of the row's captions or font lays the row out again, and the
// column's minimum follows.
class HeaderRow : public QWidget
{
public:
    // The button is borrowed, not owned, and is read at every size hint, so it has to exist before
    // the first row is laid out. The three rows share ClearBtn, which is why buildComponents makes
    // it ahead of the columns.
    explicit HeaderRow(const QPushButton *measure) : m_measure(measure)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    // Only the height is raised, since the width passed to expandedTo is 0: a row whose contents
    // need 90 by 16 beside a button 24 high asks for 90 by 24.
    QSize sizeHint() const override
    {
        return QWidget::sizeHint().expandedTo({0, m_measure->sizeHint().height()});
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    void fitColumn()
    {
        QWidget *column = parentWidget();
        // headerRow makes the row without a parent, so an event that comes before the row has
        // joined a column finds nothing to fit.
        if (!column || !column->layout())
            return;
        const QMargins m = column->layout()->contentsMargins();
        // In the queue column, with margins 0 and 2, a row 130 wide gives a minimum of 132, while
        // a row 60 wide gives 62 and the column stays at 100.
        column->setMinimumWidth(qMax(PanelMinimum, sizeHint().width() + m.left() + m.right()));
    }

protected:
    bool event(QEvent *e) override
    {
        const bool done = QWidget::event(e);
        // LayoutRequest follows a change in what the row's contents need, such as a new caption,
        // and Polish comes before the first showing. Between them the column's minimum is right at
        // the start and after a change of language.
        if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::Polish)
            fitColumn();
        return done;
    }

private:
    const QPushButton *m_measure;
};

// Returns the inner row for the caller to fill. Adding the holder to the column's layout makes the
// panel its parent, and fitColumn finds the column through that parent.
QHBoxLayout *headerRow(QVBoxLayout *column, const QPushButton *measure)
{
    auto *holder = new HeaderRow(measure);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    column->addWidget(holder);
    return row;
}

} // namespace

// The order of the steps matters. FormCreate applies the language to the components and may start
// a verification, so the components and logs come first. m_tray and m_updateCheck are still null
// while FormCreate runs, so nothing reached from it may call tray() or updateCheck(). For the
// arguments, an empty list that was set means none; only an unset one falls back to the program's
// own command line, less the program name.
TMainFrm::TMainFrm(const Startup &startup, QWidget *parent)
    : QMainWindow(parent),
      m_arguments(startup.arguments ? *startup.arguments : QCoreApplication::arguments().mid(1)),
      m_applyLanguage(startup.applyLanguage)
{
    AppDir = startup.appDir.isEmpty() ? LocalPath::programFolder() : startup.appDir;
    // File names are appended to AppDir directly, so "/opt/km" has to become "/opt/km/" here.
    if (!AppDir.endsWith(u'/'))
        AppDir += u'/';
    if (!m_applyLanguage)
        m_applyLanguage = [this](const QString &path) { ApplyLanguage(path); };
    buildComponents();
    buildLogs();
    connect(Logo, &LogoPicture::doubleClicked, this, &TMainFrm::LogoDblClick);
    FormCreate();
    buildRun();
    m_tray = new MainTray(*this);
    m_updateCheck = new UpdateCheck(CustomMessages, AppDir, VersionDotted, this);
}

void TMainFrm::ApplyLanguage(const QString &path)
{
    // Has to come first: it reloads CustomMessages, so the abort caption below is already in the
    // new language.
    LanguageApply::applyLanguageFile(path, CustomMessages);
    // The language gives START its caption; while a run goes on (an activation during a
    // run, when a box it waited for closes) the button is the run's abort button.
    if (m_run && m_run->runInProgress())
        StartBtn->setText(CustomMsg(25));
}

void TMainFrm::ExportCaptions(const QString &path)
{
    LanguageApply::exportCaptions(path);
}

void TMainFrm::LogoDblClick()
{
    // Called as a slot, and an exception must not travel out through Qt's signal delivery, so a
    // failed export ends in a box here.
    try {
        ExportCaptions(AppDir + LanguageFile::captionsFileName());
    } catch (const std::exception &e) {
        showErrorBox(QString::fromStdString(e.what()));
    }
}

// Defaulted here and not in the header, because the unique_ptr members point to classes the header
// only declares, and deleting them needs the full types.
TMainFrm::~TMainFrm() = default;

// Lays out the window from top to bottom with built-in English captions, which the language
// replaces later, and then makes the connections. Some steps lean on earlier ones: the bold font
// copies the window's font, and the splitter's handles can be named only after its columns are in.
void TMainFrm::buildComponents()
{
    setObjectName(u"MainFrm"_s);
    setWindowTitle(u"Kestrelmarch"_s);
    const QIcon icon = programIcon();
    setWindowIcon(icon);
    setFont(tahomaPixelFont(11));
    setMinimumSize(MinimumWidth, MinimumHeight);
    resize(DesignedWidth, DesignedHeight);

    JvGradient1 = new TJvGradient(u"JvGradient1"_s, this);
    setCentralWidget(JvGradient1);
    auto *outer = new QVBoxLayout(JvGradient1);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The logo, with the version text on its lower left.
    Logo = new LogoPicture(JvGradient1);
    outer->addWidget(Logo);
    auto *logoLayout = new QVBoxLayout(Logo);
    logoLayout->setContentsMargins(16, 0, 0, 14);
    logoLayout->addStretch();
    TitleLabel = plainLabel(u"TitleLabel"_s, {}, Logo);
    QPalette titlePalette = TitleLabel->palette();
    titlePalette.setColor(QPalette::WindowText, QColor(0xdf, 0xe7, 0xf2));
    TitleLabel->setPalette(titlePalette);
    logoLayout->addWidget(TitleLabel, 0, Qt::AlignLeft | Qt::AlignBottom);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(8, 8, 8, 6);
    body->setSpacing(6);
    outer->addLayout(body, 1);

    // The source row inside its bevel.
    Bevel1 = new QFrame(JvGradient1);
    Bevel1->setObjectName(u"Bevel1"_s);
    Bevel1->setFrameShape(QFrame::StyledPanel);
    Bevel1->setFrameShadow(QFrame::Sunken);
    auto *sourceRow = new QHBoxLayout(Bevel1);
    sourceRow->setContentsMargins(8, 5, 8, 5);
    sourceRow->setSpacing(6);
    SourceLabel = plainLabel(u"SourceLabel"_s, u"Select source:"_s, Bevel1);
    // Copied after setFont above, so the bold captions keep the window's font family and pixel
    // size.
    QFont bold = font();
    bold.setBold(true);
    SourceLabel->setFont(bold);
    SelectBtn = new TjanColorButton(u"SelectBtn"_s, u"Directory"_s, Bevel1);
    FileSelectBtn = new TjanColorButton(u"FileSelectBtn"_s, u"File(s)"_s, Bevel1);
    AudioBtn = new TjanColorButton(u"AudioBtn"_s, u"Track(s) from audio CD"_s, Bevel1);
    sourceRow->addWidget(SourceLabel);
    sourceRow->addSpacing(4);
    sourceRow->addWidget(SelectBtn);
    sourceRow->addWidget(FileSelectBtn);
    sourceRow->addWidget(AudioBtn);
    sourceRow->addStretch();
    body->addWidget(Bevel1);

    // Options, the shutdown box, and on the right Verify and START.
    auto *actionRow = new QHBoxLayout;
    actionRow->setSpacing(6);
    OptionBtn = new TjanColorButton(u"OptionBtn"_s, u"Options"_s, JvGradient1);
    // The box is drawn no larger than its square, so its own caption is never seen.
    ShutdownCB = new QCheckBox(u"Minimize to system tray"_s, JvGradient1);
    ShutdownCB->setObjectName(u"ShutdownCB"_s);
    ShutdownCB->setFixedSize(
        style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, ShutdownCB) + 1,
        style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, ShutdownCB) + 1);
    ShutdownLabel = new ClickLabel(u"ShutdownLabel"_s, u"Shutdown when finished"_s, JvGradient1);
    VerifyBtn = new TjanColorButton(u"VerifyBtn"_s, u"Verify log file"_s, JvGradient1);
    StartBtn = new TjanColorButton(u"StartBtn"_s, u"START"_s, JvGradient1);
    StartBtn->setFont(bold);
    StartBtn->setMinimumWidth(110);
    actionRow->addWidget(OptionBtn);
    actionRow->addSpacing(10);
    actionRow->addWidget(ShutdownCB);
    actionRow->addWidget(ShutdownLabel);
    actionRow->addStretch();
    actionRow->addWidget(VerifyBtn);
    actionRow->addWidget(StartBtn);
    body->addLayout(actionRow);

    WaitingPB = new TJvWaitingGradient(JvGradient1);
    WaitingPB->setObjectName(u"WaitingPB"_s);
    WaitingPB->setRange(0, 0);
    WaitingPB->setTextVisible(false);
    WaitingPB->setFixedHeight(8);
    body->addWidget(WaitingPB, 0, Qt::AlignHCenter);

    // The work area: queue | event log | results.
    AlapPanel = new QSplitter(Qt::Horizontal, JvGradient1);
    AlapPanel->setObjectName(u"AlapPanel"_s);
    AlapPanel->setHandleWidth(SplitterWidth);
    AlapPanel->setChildrenCollapsible(false);
    AlapPanel->setOpaqueResize(true);
    body->addWidget(AlapPanel, 1);

    // Made without a parent because the row that will hold it does not exist yet; adding it to the
    // queue column's header gives it one.
    ClearBtn = new TjanColorButton(u"ClearBtn"_s, u"Clear"_s);

    BalPanel = panel(u"BalPanel"_s, AlapPanel);
    auto *bal = new QVBoxLayout(BalPanel);
    bal->setContentsMargins(0, 0, 2, 0);
    bal->setSpacing(4);
    auto *balHead = headerRow(bal, ClearBtn);
    QueueLabel = plainLabel(u"QueueLabel"_s, u"Queue"_s, BalPanel);
    QueueLabel->setFont(bold);
    balHead->addWidget(QueueLabel);
    balHead->addStretch();
    balHead->addWidget(ClearBtn);
    QueuePanel = panel(u"QueuePanel"_s, BalPanel);
    auto *queueBox = new QVBoxLayout(QueuePanel);
    queueBox->setContentsMargins(0, 0, 0, 0);
    queueBox->setSpacing(4);
    QueueList = listBox(u"QueueList"_s, QueuePanel);
    RemoveBtn = new TjanColorButton(u"RemoveBtn"_s, u"Remove"_s, QueuePanel);
    RemoveBtn->setToolTip(u"Remove selected item"_s);
    auto *hint = new QHBoxLayout;
    hint->setSpacing(4);
    InfoLabel = plainLabel(u"InfoLabel"_s, u"Move:"_s, QueuePanel);
    CTRLLabel = plainLabel(u"CTRLLabel"_s, u"CTRL+Up/Down"_s, QueuePanel);
    hint->addWidget(InfoLabel);
    hint->addWidget(CTRLLabel);
    hint->addStretch();
    queueBox->addWidget(QueueList, 1);
    queueBox->addWidget(RemoveBtn);
    queueBox->addLayout(hint);
    bal->addWidget(QueuePanel, 1);

    KozepPanel = panel(u"KozepPanel"_s, AlapPanel);
    auto *kozep = new QVBoxLayout(KozepPanel);
    kozep->setContentsMargins(2, 0, 2, 0);
    kozep->setSpacing(4);
    auto *kozepHead = headerRow(kozep, ClearBtn);
    EventLogLabel = plainLabel(u"EventLogLabel"_s, u"Event log"_s, KozepPanel);
    EventLogLabel->setFont(bold);
    ShowLogBtn = new TjanColorButton(u"ShowLogBtn"_s, u"Show complete log"_s, KozepPanel);
    TimerLabel = plainLabel(u"TimerLabel"_s, {}, KozepPanel);
    TimerLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    kozepHead->addWidget(EventLogLabel);
    kozepHead->addWidget(ShowLogBtn);
    kozepHead->addStretch();
    kozepHead->addWidget(TimerLabel);
    List = new LogLines(KozepPanel);
    List->setObjectName(u"List"_s);
    kozep->addWidget(List, 1);
    DebugPanel = panel(u"DebugPanel"_s, KozepPanel);
    auto *debugBox = new QVBoxLayout(DebugPanel);
    debugBox->setContentsMargins(0, 0, 0, 0);
    DebugList = listBox(u"DebugList"_s, DebugPanel);
    debugBox->addWidget(DebugList);
    DebugPanel->hide();
    kozep->addWidget(DebugPanel);

    JobbPanel = panel(u"JobbPanel"_s, AlapPanel);
    auto *jobb = new QVBoxLayout(JobbPanel);
    jobb->setContentsMargins(2, 0, 0, 0);
    jobb->setSpacing(4);
    auto *jobbHead = headerRow(jobb, ClearBtn);
    ResultsLabel = plainLabel(u"ResultsLabel"_s, u"Results summary"_s, JobbPanel);
    ResultsLabel->setFont(bold);
    jobbHead->addWidget(ResultsLabel);
    jobbHead->addStretch();
    SumList = listBox(u"SumList"_s, JobbPanel);
    jobb->addWidget(SumList, 1);

    // Each column's minimum follows its header row from the window's first showing on.
    for (QWidget *w : {BalPanel, KozepPanel, JobbPanel}) {
        // The order of this loop is the columns' order from left to right. The stretch factors,
        // the handle numbers and the sizes list in FormActivate all count on queue 0, log 1,
        // results 2.
        w->setMinimumWidth(PanelMinimum);
        AlapPanel->addWidget(w);
    }
    // When the window grows or shrinks, the middle column takes the difference and the side
    // columns keep their widths as far as the minimums allow.
    AlapPanel->setStretchFactor(0, 0);
    AlapPanel->setStretchFactor(1, 1);
    AlapPanel->setStretchFactor(2, 0);
    // The middle column gets what the designed width leaves: 800 - 160 - 140 - 10 for the two
    // handles - 16 for the body's left and right margins of 8 = 474.
    AlapPanel->setSizes(
        {QueuePanelDesigned,
         DesignedWidth - QueuePanelDesigned - ResultsPanelDesigned - 2 * SplitterWidth - 16,
         ResultsPanelDesigned});
    // QSplitter's handle 0 lies before the first column and stays hidden, so the two that can be
    // dragged are 1 and 2.
    Splitter1 = AlapPanel->handle(1);
    Splitter1->setObjectName(u"Splitter1"_s);
    Splitter2 = AlapPanel->handle(2);
    Splitter2->setObjectName(u"Splitter2"_s);

    // The progress bars and the bottom row.
    GPB = new TJvSpecialProgress(JvGradient1);
    GPB->setObjectName(u"GPB"_s);
    GPB->setTextVisible(false);
    GPB->setFixedHeight(5);
    GPB->setRange(0, 100);
    GPB->setValue(0);
    body->addWidget(GPB);
    PB = new TJvSpecialProgress(JvGradient1);
    PB->setObjectName(u"PB"_s);
    PB->setFixedHeight(16);
    PB->setRange(0, 100);
    PB->setFormat(u"%p%"_s);
    PB->setAlignment(Qt::AlignCenter);
    PB->hide();
    body->addWidget(PB);
    auto *bottom = new QHBoxLayout;
    AboutBtn = new TjanColorButton(u"AboutBtn"_s, u"About"_s, JvGradient1);
    StatusLabel = plainLabel(u"StatusLabel"_s, {}, JvGradient1);
    StatusLabel->setAlignment(Qt::AlignCenter);
    ExitBtn = new TjanColorButton(u"ExitBtn"_s, u"Exit"_s, JvGradient1);
    bottom->addWidget(AboutBtn);
    bottom->addWidget(StatusLabel, 1);
    bottom->addWidget(ExitBtn);
    body->addLayout(bottom);

    EngBox = listBox(u"EngBox"_s, JvGradient1);
    EngBox->hide();
    EngBox->addItems(MessageList::builtInText());

    // The tray icon stays inactive until the window goes to the tray.
    Tray = new QSystemTrayIcon(icon, this);
    Tray->setObjectName(u"Tray"_s);
    // The icon does not take ownership of its context menu, so the menu is a child of the window
    // and is deleted with it.
    TrayPopup = new QMenu(this);
    TrayPopup->setObjectName(u"TrayPopup"_s);
    MenuShow1 = TrayPopup->addAction(u"Show"_s);
    MenuShow1->setObjectName(u"MenuShow1"_s);
    TrayPopup->setDefaultAction(MenuShow1);
    MenuExit1 = TrayPopup->addAction(u"Exit"_s);
    MenuExit1->setObjectName(u"MenuExit1"_s);
    Tray->setContextMenu(TrayPopup);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(u"Timer1"_s);
    Timer1->setInterval(1000);

    connect(ExitBtn, &QPushButton::clicked, this, &TMainFrm::ExitBtnClick);
    connect(AboutBtn, &QPushButton::clicked, this, &TMainFrm::AboutBtnclick);
    connect(OptionBtn, &QPushButton::clicked, this, &TMainFrm::OptionBtnclick);
    connect(AudioBtn, &QPushButton::clicked, this, &TMainFrm::AudioBtnclick);
    connect(ShowLogBtn, &QPushButton::clicked, this, &TMainFrm::ShowLogBtnclick);
    connect(VerifyBtn, &QPushButton::clicked, this, &TMainFrm::VerifyBtnclick);
    // Connected to clicked and not to toggled, so setting the box from code stores nothing, while
    // a click passed on by ShutdownLabelClick is stored like one on the box itself.
    connect(ShutdownCB, &QCheckBox::clicked, this, &TMainFrm::ShutdownCBClick);
    connect(ShutdownLabel, &ClickLabel::clicked, this, &TMainFrm::ShutdownLabelClick);
    connect(AlapPanel, &QSplitter::splitterMoved, this, &TMainFrm::Splitter2Moved);

    // The queue list box shows the queue's display texts, whoever changes them, and follows
    // each change line by line: a long queue is never refilled or measured again as a whole.
    connect(&queue, &Queue::displaysInserted, this, [this](qsizetype index, qsizetype count) {
        // The texts are read back from the queue, so the signal has to come after the queue has
        // changed. Index 3 with count 2 copies texts 3 and 4 to rows 3 and 4.
        const QStringList lines = queue.QueueList().mid(index, count);
        QueueList->insertItems(int(index), lines);
        WidestLineDelegate::fitLines(QueueList, lines);
    });
    connect(&queue, &Queue::displayRemoved, this, [this](qsizetype index) {
        // takeItem hands the item over to the caller, or gives null for a row that does not exist.
        // The unique_ptr deletes it, but only after its text has been used to update the width.
        const std::unique_ptr<QListWidgetItem> item(QueueList->takeItem(int(index)));
        if (item)
            WidestLineDelegate::dropLines(QueueList, {item->text()});
    });
    connect(&queue, &Queue::displayMoved, this, [this](qsizetype from, qsizetype to) {
        // The item is taken out before it is put back, so to counts rows without it: in A B C D a
        // move from 1 to 3 leaves A C D and then gives A C D B. The lines stay the same, so no
        // width has to be fitted.
        QueueList->insertItem(int(to), QueueList->takeItem(int(from)));
    });
    connect(&queue, &Queue::displaysReset, this, [this] {
        // Read before clear() loses it. With row 4 current and three lines left after the reset,
        // row 2, the last, becomes current; with no current row (-1) none is set.
        const int row = QueueList->currentRow();
        QueueList->clear();
        WidestLineDelegate::resetLines(QueueList);
        QueueList->addItems(queue.QueueList());
        WidestLineDelegate::fitLines(QueueList, queue.QueueList());
        if (row >= 0 && QueueList->count() > 0)
            QueueList->setCurrentRow(qMin(row, QueueList->count() - 1));
    });
    buildQueueHandlers();
}

// The options are read first because size, placement and language depend on them. A failure skips
// the steps after it and is shown in a box, and the window is still created.
void TMainFrm::FormCreate()
{
    const VersionTexts version = versionTexts(QString::fromLatin1(KM_VERSION));
    VersionText = version.VersionText;
    VersionDotted = version.VersionDotted;
    HaveVerifyPath = false;
    CmdLineVerify = false;
    try {
        Registry reg;
        const StartupRead read = readStartupOptions(reg, options, AppDir);
        // Either value may be stored without the other, and the missing one keeps the present
        // size: a stored width of 900 alone gives 900 by 600.
        if (read.haveWidth || read.haveHeight) {
            applyWindowSize(read.haveWidth ? options.OpWinWidth : width(),
                            read.haveHeight ? options.OpWinHeight : height());
        }
        if (!options.OpWindowMax) {
            // Centred on the screen; a maximised window is left to the system's placement.
            if (const QScreen *s = QGuiApplication::primaryScreen()) {
                // The size without the window's frame is used, as the window has not been shown
                // yet. On a free area of 1920 by 1040 at the origin, 800 by 600 goes to 560, 220.
                QRect frame(QPoint(), size());
                frame.moveCenter(s->availableGeometry().center());
                move(frame.topLeft());
            }
        }
        FirstActivate = true;
        applyStartLanguage();
        if (firstArgumentIsLog(m_arguments)) {
            // first() needs a list that is not empty, so firstArgumentIsLog has to answer false
            // when there are no arguments.
            VerifyPath = m_arguments.first();
            HaveVerifyPath = true;
            CmdLineVerify = true;
            // The log verification runs from here, minimised, and ends the program.
            setWindowState(Qt::WindowMinimized);
            VerifyBtnclick();
        }
        DebugPanel->hide();
    } catch (const std::exception &e) {
        showErrorBox(QString::fromStdString(e.what()));
    }
}

// The chosen language file, or the built-in English text written out as "temp.lng" for
// the time it is applied. A chosen file that cannot be read (a FIFO, a huge file) leaves
// the language as it is and is reported once, so that neither the start nor an activation
// stops at it.
void TMainFrm::applyStartLanguage()
{
    if (!options.LangPath.isEmpty()) {
        try {
            m_applyLanguage(options.LangPath);
            // A successful read forgets the old failure, so the same failure is reported again if
            // it comes back later.
            m_languageReadError.clear();
        } catch (const LanguageFileError &e) {
            if (e.message() != m_languageReadError) {
                // Stored before the box opens, because the box lets events run and its closing can
                // activate the window, which applies the language again. Other exceptions are not
                // caught here and go to the handler in FormCreate or FormActivate.
                m_languageReadError = e.message();
                showErrorBox(e.message());
            }
        }
        return;
    }
    LanguageFile::applyBuiltInText(AppDir, m_applyLanguage);
}

// Width and height from the options, kept usable on this screen: below the minimum (0 or
// negative included) the minimum, beyond the screen's free area that area.
void TMainFrm::applyWindowSize(int w, int h)
{
    QSize target(qMax(w, MinimumWidth), qMax(h, MinimumHeight));
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (s) {
        const QSize avail = s->availableGeometry().size();
        // The minimum is applied last and so wins on a screen smaller than it. With 1920 by 1040
        // free, a stored 0 by 0 becomes 600 by 460 and 5000 by 3000 becomes 1920 by 1040.
        target = target.boundedTo(avail).expandedTo(minimumSize());
    }
    if (size() != target)
        resize(target);
    if (s && isVisible() && !isMaximized()) {
        // Keep the title bar reachable after a large stored size.
        const QRect area = s->availableGeometry();
        QRect g = frameGeometry();
        if (!area.contains(g.topLeft()) || g.right() > area.right() || g.bottom() > area.bottom()) {
            // The inner qMax keeps the bounds in order when the frame is wider than the area; the
            // left edge then wins, as the top does below. In an area from 0 to 1919, a frame 1000
            // wide at 1200 moves to 919.
            g.moveLeft(qBound(area.left(), g.left(), qMax(area.left(), area.right() - g.width())));
            g.moveTop(qBound(area.top(), g.top(), qMax(area.top(), area.bottom() - g.height())));
            move(g.topLeft());
        }
    }
}

void TMainFrm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A window coming back from the tray gets a show event again. FormShow must not run then, as
    // it would empty the queue.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TMainFrm::FormShow()
{
    setWindowTitle(u"Kestrelmarch "_s + VersionText + u" - Orlund"_s);
    TitleLabel->setText(VersionText);
    Tray->setToolTip(u"Kestrelmarch "_s + VersionText);
    {
        const QSignalBlocker block(ShutdownCB);
        ShutdownCB->setChecked(options.OpShutdown);
    }
    WaitingPB->hide();
    // The arguments are queued at the first activation, after this showing, so they are not lost
    // here.
    queue.clear();
    if (options.OpCheckUpdate)
        m_updateCheck->startupCheck();
}

void TMainFrm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Becoming inactive sends the same event, hence isActiveWindow(). m_inActivate stops a box
    // opened inside FormActivate from starting it again when it closes, and after the close
    // nothing is applied any more.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_inActivate &&
        !m_closed) {
        m_inActivate = true;
        FormActivate();
        m_inActivate = false;
    }
}

// Applies what options holds at every activation, so a changed value shows when the window next
// becomes active. The window's size comes before the panels, which share out its width, and the
// command line comes last, when language and log header are ready for a run.
void TMainFrm::FormActivate()
{
    try {
        loadStoredPreset();
        if (options.OpWindowMax) {
            if (!isMaximized())
                showMaximized();
        } else {
            if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
                showNormal();
            applyWindowSize(options.OpWinWidth, options.OpWinHeight);
        }
        // Let the splitter take the window's new width before the panels are sized.
        if (layout())
            layout()->activate();
        if (JvGradient1->layout())
            JvGradient1->layout()->activate();
        QList<int> sizes = AlapPanel->sizes();
        const int room = sizes.value(0) + sizes.value(1) + sizes.value(2);
        const int middle = KozepPanel->minimumWidth();
        // Keeps a side column between its own minimum and what the other side and the middle's
        // minimum leave. With room 774, other 140 and middle 250 the limit is 384, so a stored 500
        // becomes 384. In too small a room the column's own minimum wins.
        auto fitted = [&](const QWidget *panel, int wanted, int other) {
            const int least = panel->minimumWidth();
            return qBound(least, wanted, qMax(least, room - other - middle));
        };
        // A stored 0 leaves the column as it is. The queue column is fitted first and the results
        // column against its new width, so the queue column has the first claim when both are
        // large.
        if (options.OpWinSplit1 != 0)
            sizes[0] = fitted(BalPanel, options.OpWinSplit1, sizes[2]);
        if (options.OpWinSplit2 != 0)
            sizes[2] = fitted(JobbPanel, options.OpWinSplit2, sizes[0]);
        // The middle takes the rest, so the sum stays the splitter's own: room 774 with 200 and
        // 180 at the sides leaves 394.
        sizes[1] = room - sizes[0] - sizes[2];
        if (options.OpWinSplit1 != 0 || options.OpWinSplit2 != 0)
            AlapPanel->setSizes(sizes);

        // Has to come before the header lines below, because LogDoNotEdit takes its text from the
        // messages loaded here.
        applyStartLanguage();

        const QString titled = u"KESTRELMARCH v"_s + VersionText;
        LogTitle = titled + u" - by Orlund - "_s + QString::fromLatin1(KM_AUTHOR_EMAIL);
        // As long as the title without its author part: a version text of "1.2" gives 17 tildes.
        LogTildes = QString(titled.size(), u'~');
        LogDoNotEdit = u"-=== "_s + CustomMsg(65) + u" ===-"_s;

        handOverCommandLine();
        // An activation that gets this far clears the stored failure, so the same text would be
        // shown again if it came back.
        m_lastActivateError.clear();
    } catch (const std::exception &e) {
        // The box's own closing activates the window again: the same failure is shown once,
        // not in an endless row of boxes.
        const QString text = QString::fromStdString(e.what());
        if (text != m_lastActivateError) {
            m_lastActivateError = text;
            showErrorBox(text);
        }
    }
}

// Queues the arguments once: FirstActivate is cleared after that, so later activations add
// nothing. When a log is being verified, its path stays out of the queue and START is not clicked.
void TMainFrm::handOverCommandLine()
{
    if (m_arguments.isEmpty() || !FirstActivate)
        return;
    if (m_instance)
        m_instance->CheckPreviousInstance(1);
    if (CmdLineVerify)
        return;
    for (const QueuedArgument &a : queuedArguments(m_arguments, currentFolder()))
        queue.append(a.display, a.entry);
    FirstActivate = false;
    // As a click on START does; queued, so that the activation ends before the run holds
    // the main thread.
    QMetaObject::invokeMethod(StartBtn, &QPushButton::click, Qt::QueuedConnection);
}

void TMainFrm::bringToFront()
{
    if (isHidden())
        show();
    // Only the minimised bit is removed, so a window that was maximised before comes back
    // maximised.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

bool TMainFrm::FormCloseQuery()
{
    if (!m_run || !m_run->runInProgress())
        return true;
    const QMessageBox::StandardButton answer =
        plainMessageBox(this, QMessageBox::Question, CustomMsg(67), CustomMsg(66),
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return answer == QMessageBox::Yes;
}

void TMainFrm::closeEvent(QCloseEvent *event)
{
    // A further close event after the real one is accepted without storing the geometry or
    // emitting closed() a second time.
    if (m_closed) {
        event->accept();
        return;
    }
    if (m_closeAfterRun && m_run && m_run->runInProgress()) {
        event->ignore(); // already asked; the window goes when the run has stopped
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    // Checked again because the run can end while the question is open; the close then goes
    // straight on. Otherwise the answer was Yes and the run is aborted first.
    if (m_run && m_run->runInProgress()) {
        event->ignore();
        closeAfterRun();
        return;
    }
    FormClose();
    m_closed = true;
    event->accept();
    Q_EMIT closed();
}

void TMainFrm::closeAfterRun()
{
    // Stop the run through its abort path first; it still uses the window's lists.
    m_closeAfterRun = true;
    // The close is queued so that it runs after the abort's own calls have returned. It passes
    // through closeEvent again, so the run has to count as ended by then; with m_closeAfterRun
    // set, a close during a run is ignored without a question.
    m_run->requestAbort(
        [this] { QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection); });
}

// Starts the abort directly instead of calling close(), which would ask the user. A repeated
// request during the same abort does nothing more.
void TMainFrm::endRequested()
{
    if (m_closed)
        return;
    if (m_run && m_run->runInProgress()) {
        if (!m_closeAfterRun)
            closeAfterRun();
        return;
    }
    close();
}

void TMainFrm::FormClose()
{
    if (!options.OpSaveWindow)
        return;
    Registry reg;
    WindowGeometry g;
    g.split1 = queuePanelWidth();
    g.split2 = resultsPanelWidth();
    g.width = width();
    g.height = height();
    g.maximised = isMaximized();
    writeWindowGeometry(reg, options, g);
}

int TMainFrm::queuePanelWidth() const
{
    return BalPanel->width();
}

int TMainFrm::resultsPanelWidth() const
{
    return JobbPanel->width();
}

void TMainFrm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TMainFrm::FormResize()
{
    // The bar is 25 pixels narrower than the window, 775 at the designed 800, and its width is
    // never set below 0.
    WaitingPB->setFixedWidth(qMax(0, width() - 25));
}

void TMainFrm::Splitter2Moved()
{
    // splitterMoved comes for both handles. The lines are painted on the list's viewport, so it is
    // the viewport that has to be repainted.
    List->viewport()->update();
}

void TMainFrm::ExitBtnClick()
{
    close();
}

void TMainFrm::AboutBtnclick()
{
    // The side windows are created after this one, so their pointers are null until
    // setSideWindows; a click before that does nothing.
    if (m_side.AboutFrm)
        m_side.AboutFrm->exec();
}

void TMainFrm::OptionBtnclick()
{
    if (!m_side.OptionsFrm)
        return;
    if (auto *sd = m_side.OptionsFrm->findChild<QComboBox *>(u"SDCombo"_s)) {
        // Refilled at each opening so that the texts are in the current language. This also sets
        // the combo box back to its first row, so a stored choice has to be selected after this
        // point.
        sd->clear();
        sd->addItems({CustomMsg(127), CustomMsg(128), CustomMsg(129)});
    }
    m_side.OptionsFrm->exec();
}

void TMainFrm::AudioBtnclick()
{
    if (m_side.CDRipTestForm)
        m_side.CDRipTestForm->exec();
}

void TMainFrm::ShowLogBtnclick()
{
    if (!m_side.LogShowFrm)
        return;
    // show() returns at once, unlike exec(), so the log does not hold up this handler, and a click
    // while it is open brings it to the front.
    m_side.LogShowFrm->show();
    m_side.LogShowFrm->raise();
    m_side.LogShowFrm->activateWindow();
}

void TMainFrm::ShutdownCBClick()
{
    Registry reg;
    // By the time clicked arrives the box has already changed, so isChecked() is the new state.
    writeShutdown(reg, options, ShutdownCB->isChecked()); // silent when it cannot be stored
}

void TMainFrm::ShutdownLabelClick()
{
    // click() changes the box and emits clicked, so ShutdownCBClick stores the state for the label
    // too.
    ShutdownCB->click();
}

// Returns when the box is closed, and other events are handled meanwhile. Callers that could come
// back here with the same failure therefore store its text before the call.
void TMainFrm::showErrorBox(const QString &text)
{
    plainMessageBox(this, QMessageBox::Critical, u"Kestrelmarch"_s, text);
}
