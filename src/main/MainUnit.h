#pragma once
// The main window and the holder of the state all windows share: the option mirrors, the
// queue, the message list, the version texts and the log header lines. Its components
// carry their given object names (the language walk finds them by name) and are public,
// so the parts that handle their events can connect to them.

#include "ColorScheme.h"
#include "MessageList.h"
#include "Options.h"
#include "Queue.h"

#include <QMainWindow>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class ClickLabel;
class DropTarget;
class InstanceBlock;
class LogoPicture;
class MainTray;
class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class LogLines;
class QListWidget;
class QMenu;
class QSplitter;
class QSplitterHandle;
class QSystemTrayIcon;
class QTimer;
class RunControl;

class RunLogWriter;
class CDRipIntf;
class CheckRun;
class TrackRipper;
class MainRunHost;
class TJvGradient;
class TJvSpecialProgress;
class TJvWaitingGradient;
class TjanColorButton;
class RunLogs;
class TDiskCaps;
class TOptionsFrm;
class TAboutFrm;
class TShutdownFrm;
class TCDRipTestForm;
class TLogShowFrm;
class TColorFrm;
class TAskFrm;
class UpdateCheck;

class TMainFrm : public QMainWindow
{
    Q_OBJECT

public:
    // What the window takes from its start: the program folder and the command line
    // (without the program itself). Empty means the running program's. Tests set them.
    struct Startup
    {
        QString appDir;
        std::optional<QStringList> arguments;
        // Applies a language file to every existing window and reloads CustomMessages;
        // empty means ApplyLanguage.
        std::function<void(const QString &path)> applyLanguage;
    };

    // The other seven windows, created after this one.
    struct SideWindows
    {
        TOptionsFrm *OptionsFrm = nullptr;
        TAboutFrm *AboutFrm = nullptr;
        TShutdownFrm *ShutdownFrm = nullptr;
        TCDRipTestForm *CDRipTestForm = nullptr;
        TLogShowFrm *LogShowFrm = nullptr;
        TColorFrm *ColorFrm = nullptr;
        TAskFrm *AskFrm = nullptr;
    };

    static constexpr int DesignedWidth = 800;
    static constexpr int DesignedHeight = 600;
    static constexpr int MinimumWidth = 600;
    static constexpr int MinimumHeight = 460;

    explicit TMainFrm(const Startup &startup = {}, QWidget *parent = nullptr);
    ~TMainFrm() override;

    void setSideWindows(const SideWindows &windows)
    {
        m_side = windows;
        m_themedButtons.setColorWindow(windows.ColorFrm);
    }
    const SideWindows &sideWindows() const { return m_side; }
    // The single-instance block: the first activation with arguments brings the window
    // forward through it.
    void setInstanceBlock(InstanceBlock *block) { m_instance = block; }
    // The check run, asked when the window is closed; null while none is attached.
    void setRunControl(RunControl *run) { m_run = run; }
    // The CD library, loaded before any window exists and alive as long as the window:
    // the run's CD track branch rips through it. Without it CD track entries end as
    // extraction failures.
    void setCDRip(CDRipIntf *cdRip);
    CDRipIntf *cdRip() const { return m_cdRip; }

    // Restores the window when it is minimised or hidden and brings it to the front.
    void bringToFront();
    // The system asks the program to end (SIGTERM at a logout, SIGHUP, SIGINT): a close
    // without the question, so a run ends through its abort with its log lines and the
    // deletion of "temp.wav" before the window closes.
    void endRequested();

    QString CustomMsg(int n) const { return CustomMessages.CustomMsg(n); }
    // Sets the title of every existing window but this one and the captions of their named
    // components from the language file at path, then reloads CustomMessages.
    void ApplyLanguage(const QString &path);
    // Writes the title and the non-empty captions of every window into the INI file at path.
    void ExportCaptions(const QString &path);
    // Appends a line to the event log and scrolls to it, leaving nothing selected.
    void LogEvent(const QString &text);
    // During a run the lines logged since the window was last painted; these put them into
    // the list now / empty the log with them.
    void flushEventLog();
    void clearEventLog();
    // A command-line verification has reported: the program ends instead of showing this
    // window.
    bool terminateRequested() const { return m_terminateRequested; }
    // The run's log files, with the header lines of the last activation and the drive test
    // of DiskCaps1.
    RunLogs &runLogs();
    // The button colour rule (ThemedButtons, src/preferences/ColorScheme.h), for a colour
    // button of any window: Enable gives it the face, pressed and hover colours of the
    // colour scheme and enables it; Disable gives it the scheme's disabled colour as all
    // three and disables it. The swatches are read at the call; the text colours are left
    // alone. The side windows that need the rule are handed themedButtons().
    void EnableThemedButton(TjanColorButton *button);
    void DisableThemedButton(TjanColorButton *button);
    const ThemedButtons &themedButtons() const { return m_themedButtons; }
    // The tray (MainTray.h) and the update check (UpdateCheck.h; the options dialog's
    // "Check now" calls updateCheck().checkNow()).
    MainTray &tray() { return *m_tray; }
    UpdateCheck &updateCheck() { return *m_updateCheck; }

    // Shared state.
    MessageList CustomMessages;
    Options options;
    Queue queue;
    QString AppDir; // ends with "/"
    QString VersionText;
    QString VersionDotted;
    QString LogTitle;
    QString LogTildes;
    QString LogDoNotEdit;
    bool FirstActivate = true;
    QString VerifyPath;
    bool HaveVerifyPath = false;
    bool CmdLineVerify = false;

    // Components, in the window's order from top to bottom.
    TJvGradient *JvGradient1 = nullptr;
    LogoPicture *Logo = nullptr;
    QLabel *TitleLabel = nullptr;
    QFrame *Bevel1 = nullptr;
    QLabel *SourceLabel = nullptr;
    TjanColorButton *SelectBtn = nullptr;
    TjanColorButton *FileSelectBtn = nullptr;
    TjanColorButton *AudioBtn = nullptr;
    TjanColorButton *OptionBtn = nullptr;
    QCheckBox *ShutdownCB = nullptr;
    ClickLabel *ShutdownLabel = nullptr;
    TjanColorButton *VerifyBtn = nullptr;
    TjanColorButton *StartBtn = nullptr;
    TJvWaitingGradient *WaitingPB = nullptr;
    QSplitter *AlapPanel = nullptr;
    QWidget *BalPanel = nullptr;
    QLabel *QueueLabel = nullptr;
    TjanColorButton *ClearBtn = nullptr;
    QWidget *QueuePanel = nullptr;
    QListWidget *QueueList = nullptr;
    TjanColorButton *RemoveBtn = nullptr;
    QLabel *InfoLabel = nullptr;
    QLabel *CTRLLabel = nullptr;
    QSplitterHandle *Splitter1 = nullptr;
    QWidget *KozepPanel = nullptr;
    QLabel *EventLogLabel = nullptr;
    TjanColorButton *ShowLogBtn = nullptr;
    QLabel *TimerLabel = nullptr;
    LogLines *List = nullptr; // the event log
    QWidget *DebugPanel = nullptr;
    QListWidget *DebugList = nullptr;
    QSplitterHandle *Splitter2 = nullptr;
    QWidget *JobbPanel = nullptr;
    QLabel *ResultsLabel = nullptr;
    QListWidget *SumList = nullptr;
    TJvSpecialProgress *GPB = nullptr;
    TJvSpecialProgress *PB = nullptr;
    TjanColorButton *AboutBtn = nullptr;
    QLabel *StatusLabel = nullptr;
    TjanColorButton *ExitBtn = nullptr;
    QListWidget *EngBox = nullptr; // hidden: the built-in English language text
    QSystemTrayIcon *Tray = nullptr;
    QMenu *TrayPopup = nullptr;
    QAction *MenuShow1 = nullptr;
    QAction *MenuExit1 = nullptr;
    QTimer *Timer1 = nullptr;
    TDiskCaps *DiskCaps1 = nullptr;
    DropTarget *DropFiles = nullptr; // the whole window; the run switches it off

    // The queue and results panel widths as the close stores them.
    int queuePanelWidth() const;
    int resultsPanelWidth() const;

public Q_SLOTS:
    // The run, or with a run in progress its abort request.
    void StartBtnClick();
    void ExitBtnClick();
    // Exports the captions to "captions.lng" in the program folder, for translators.
    void LogoDblClick();
    void AboutBtnclick();
    void OptionBtnclick();
    void AudioBtnclick();
    void ShowLogBtnclick();
    void VerifyBtnclick();
    // The shutdown box and its label: the new state is stored at once.
    void ShutdownCBClick();
    void ShutdownLabelClick();
    // The queue's handlers (MainQueue.cpp).
    void SelectBtnclick();
    void FileSelectBtnclick();
    void RemoveBtnclick();
    void ClearBtnclick();
    void DropFilesDropFiles(const QList<QUrl> &urls);

public:
    // True when the key was used up and the list box must not see it.
    bool QueueListKeyDown(int key, Qt::KeyboardModifiers shift);

Q_SIGNALS:
    // The window has closed: the program ends.
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildComponents();
    void buildLogs();
    void buildQueueHandlers();
    bool queueLocked() const; // a run is in progress: the queue is the run's alone
    void buildRun();
    void FormCreate();
    void FormShow();
    void FormActivate();
    bool FormCloseQuery();
    void closeAfterRun();
    void FormClose();
    void FormResize();
    void Splitter2Moved();

    // The activation's colour preset step (MainColors.cpp).
    void loadStoredPreset();
    void applyStartLanguage();
    void applyWindowSize(int width, int height);
    void handOverCommandLine();
    void showErrorBox(const QString &text);

    QStringList m_arguments;
    std::function<void(const QString &)> m_applyLanguage;
    SideWindows m_side;
    ThemedButtons m_themedButtons;
    InstanceBlock *m_instance = nullptr;
    RunControl *m_run = nullptr;
    bool m_shown = false;
    bool m_inActivate = false;
    bool m_closeAfterRun = false;
    bool m_closed = false;
    bool m_terminateRequested = false;
    std::unique_ptr<RunLogWriter> m_runLogs;
    std::unique_ptr<MainRunHost> m_runHost;
    std::unique_ptr<CheckRun> m_checkRun;
    CDRipIntf *m_cdRip = nullptr;
    std::unique_ptr<TrackRipper> m_trackRipper; // the run's CD track branch
    MainTray *m_tray = nullptr;               // a child of the window
    UpdateCheck *m_updateCheck = nullptr;     // a child of the window
    QString m_lastActivateError;
    QString m_languageReadError; // the chosen language's read failure, reported once
    QString m_presetLoadError; // a broken stored preset is reported once
    QStringList m_pendingLog;  // event-log lines not yet in List (during a run)
};
