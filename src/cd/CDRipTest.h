#pragma once
// The track picker window: the CD library's drives, the tracks of the disc in the selected
// drive, and "Add tracks" putting the picked audio tracks into the main window's queue. It
// also opens and closes the tray, shows the library's version, stores the default drive and
// follows discs put in or taken out while it is shown. It reads the disc state anew each
// time it is shown and talks to the drives only through the main window's CDRipIntf.

#include <QDialog>

#include <cstdint>

class TjanColorButton;
class CDRipIntf;
class TJvGradient;
class QComboBox;
class QLabel;
class QListWidget;
class QTimer;
class TMainFrm;

class TCDRipTestForm : public QDialog
{
    Q_OBJECT

public:
    static constexpr int ClientWidth = 226;
    static constexpr int ClientHeight = 389;
    // How often a shown window asks the library whether a disc is in the drive.
    static constexpr int MediaPollInterval = 1000;

    explicit TCDRipTestForm(TMainFrm *mainFrm);

    // Components, from top to bottom.
    TJvGradient *JvGradient1 = nullptr;
    QLabel *CDLabel = nullptr;
    QComboBox *DriveSelBox = nullptr;
    TjanColorButton *EjectBtn = nullptr;
    TjanColorButton *SetDefaultBtn = nullptr;
    TjanColorButton *RefreshListBtn = nullptr;
    QListWidget *SrcList = nullptr;
    TjanColorButton *ShowDLLBtn = nullptr;
    TjanColorButton *AddTracksBtn = nullptr;
    QLabel *Status = nullptr;
    QTimer *MediaPoll = nullptr;

    // DiscInfo (the CD library's picker record) holds the disc now in the drive.
    bool discLoaded() const { return DiscLoaded; }
    int driveCount() const { return DriveCount; }
    // The next press of EjectBtn opens the tray.
    bool ejectNext() const { return FEjectNext; }

    // A track list row: "Track 3 [04:07]", or the data message in the brackets.
    static QString trackRowText(int row, bool audio, uint32_t lengthMSF, const QString &dataText);

public Q_SLOTS:
    void FormShow();
    // Reads the table of contents into DiscInfo and refills the track list; on a failed
    // read the list and DiscLoaded stay as they were.
    void LoadDiscInfo();
    void DriveSelBoxChange();
    void btnEjectCDClick();
    void SetDefaultBtnclick();
    void RefreshListBtnclick();
    void btnDLLVerClick();
    void btnCloseClick();
    // One look at the active drive: a disc that came or went since the last look is
    // handled as the system's device arrival or removal.
    void pollMedia();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildComponents();
    void mediaArrived();
    void mediaRemoved();
    void forgetDisc();
    // The library, or none when it is missing or not ready.
    CDRipIntf *readyLibrary() const;
    QString CustomMsg(int n) const;
    void showPlainBox(const QString &text);

    TMainFrm *MainFrm;
    bool DiscLoaded = false;
    int DriveCount = 0;
    bool FEjectNext = true;
    // What the last look at the active drive found.
    bool m_mediaPresent = false;
};
