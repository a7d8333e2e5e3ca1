#include "CDRipTest.h"

#include "CDRipIntf.h"
#include "MainComponents.h"
#include "MainUnit.h"
#include "OptionTable.h"
#include "PlainText.h"
#include "Registry.h"
#include "SectorMath.h"
#include "WindowPlace.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QShowEvent>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString Title = u"Kestrelmarch"_s;

// The hourglass on the window while a handler talks to the drive, however the handler ends.
class WindowWaitCursor
{
public:
    explicit WindowWaitCursor(QWidget *w) : m_w(w) { m_w->setCursor(Qt::WaitCursor); }
    ~WindowWaitCursor() { m_w->unsetCursor(); }
    WindowWaitCursor(const WindowWaitCursor &) = delete;
    WindowWaitCursor &operator=(const WindowWaitCursor &) = delete;

private:
    QWidget *m_w;
};

// A drive that has just been closed or asked again may need a moment before it reports
// its disc; the window waits once, without letting other handlers in.
void settle(int ms)
{
    QThread::msleep(static_cast<unsigned long>(ms));
}

QString twoDigits(uint32_t n)
{
    return u"%1"_s.arg(n, 2, 10, QChar(u'0'));
}

} // namespace

TCDRipTestForm::TCDRipTestForm(TMainFrm *mainFrm) : QDialog(mainFrm), MainFrm(mainFrm)
{
    setObjectName(u"CDRipTestForm"_s);
    setWindowTitle(u"Select audio tracks"_s);
    // A border with a close box only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    setFont(mainFrm->font()); // the program's small font
    setFixedSize(ClientWidth, ClientHeight);
    buildComponents();

    // The system's device-change message has no counterpart for the library's drives (disc
    // images among them, and audio discs that no file system mounts), so a shown window
    // asks the library about the active drive once a second instead; a disc that came or
    // went since the last look is handled as that message's arrival or removal. A hidden
    // window does not poll: each showing reads the drive anew.
    MediaPoll = new QTimer(this);
    MediaPoll->setObjectName(u"MediaPoll"_s);
    MediaPoll->setInterval(MediaPollInterval);
    connect(MediaPoll, &QTimer::timeout, this, &TCDRipTestForm::pollMedia);
}

void TCDRipTestForm::buildComponents()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    JvGradient1 = new TJvGradient(this);
    JvGradient1->setObjectName(u"JvGradient1"_s);
    JvGradient1->setColors(Qt::white, QColor(166, 202, 240)); // white to sky blue
    outer->addWidget(JvGradient1);
    QWidget *bg = JvGradient1;

    auto *page = new QVBoxLayout(bg);
    page->setContentsMargins(10, 8, 10, 8);
    page->setSpacing(5);

    CDLabel = plainLabel(u"CDLabel"_s, u"CD/DVD Drive:"_s, bg);
    page->addWidget(CDLabel);

    DriveSelBox = new QComboBox(bg); // a list to choose from, no typing
    DriveSelBox->setObjectName(u"DriveSelBox"_s);
    DriveSelBox->setEditable(false);
    DriveSelBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    DriveSelBox->setMinimumContentsLength(8);
    // Only the user's choice counts as a change, as with the drop-down list it stands for.
    connect(DriveSelBox, &QComboBox::activated, this, &TCDRipTestForm::DriveSelBoxChange);
    page->addWidget(DriveSelBox);

    auto *trayRow = new QHBoxLayout;
    trayRow->setSpacing(5);
    EjectBtn = new TjanColorButton(u"EjectBtn"_s, u"Eject/Close tray"_s, bg);
    SetDefaultBtn = new TjanColorButton(u"SetDefaultBtn"_s, u"Set as default"_s, bg);
    for (TjanColorButton *b : {EjectBtn, SetDefaultBtn}) {
        // Two halves of the row whatever the captions' lengths.
        b->setMinimumWidth(0);
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        trayRow->addWidget(b, 1);
    }
    page->addLayout(trayRow);

    RefreshListBtn = new TjanColorButton(u"RefreshListBtn"_s, u"Refresh list"_s, bg);
    page->addWidget(RefreshListBtn);

    SrcList = new QListWidget(bg);
    SrcList->setObjectName(u"SrcList"_s);
    SrcList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    page->addWidget(SrcList, 1);

    ShowDLLBtn = new TjanColorButton(u"ShowDLLBtn"_s, u"Show DLL Version"_s, bg);
    page->addWidget(ShowDLLBtn);

    AddTracksBtn = new TjanColorButton(u"AddTracksBtn"_s, u"Add tracks"_s, bg);
    QFont bold = AddTracksBtn->font();
    bold.setBold(true);
    AddTracksBtn->setFont(bold);
    AddTracksBtn->setDefault(true);
    page->addWidget(AddTracksBtn);

    Status = plainLabel(u"Status"_s, {}, bg);
    Status->setAlignment(Qt::AlignCenter);
    Status->setWordWrap(true);
    // Two lines high at least, and as high as its wrapped text needs: with ten drives or
    // more the usual status takes three lines, which the track list makes room for.
    Status->setMinimumHeight(2 * Status->fontMetrics().lineSpacing() + 4);
    QSizePolicy statusPolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    statusPolicy.setHeightForWidth(true);
    Status->setSizePolicy(statusPolicy);
    page->addWidget(Status);

    for (TjanColorButton *b : {EjectBtn, SetDefaultBtn, RefreshListBtn, ShowDLLBtn, AddTracksBtn})
        b->setFocusPolicy(Qt::StrongFocus);
    connect(EjectBtn, &QPushButton::clicked, this, &TCDRipTestForm::btnEjectCDClick);
    connect(SetDefaultBtn, &QPushButton::clicked, this, &TCDRipTestForm::SetDefaultBtnclick);
    connect(RefreshListBtn, &QPushButton::clicked, this, &TCDRipTestForm::RefreshListBtnclick);
    connect(ShowDLLBtn, &QPushButton::clicked, this, &TCDRipTestForm::btnDLLVerClick);
    connect(AddTracksBtn, &QPushButton::clicked, this, &TCDRipTestForm::btnCloseClick);
}

QString TCDRipTestForm::CustomMsg(int n) const
{
    return MainFrm->CustomMsg(n);
}

CDRipIntf *TCDRipTestForm::readyLibrary() const
{
    CDRipIntf *cd = MainFrm->cdRip();
    return cd && cd->CDRipReady() ? cd : nullptr;
}

QString TCDRipTestForm::trackRowText(int row, bool audio, uint32_t lengthMSF,
                                     const QString &dataText)
{
    if (!audio)
        return u"Track %1 [%2]"_s.arg(row).arg(dataText);
    const UnpackedMSF length = UnpackMSF(lengthMSF);
    return u"Track %1 [%2:%3]"_s.arg(row).arg(twoDigits(length.minutes), twoDigits(length.seconds));
}

void TCDRipTestForm::showEvent(QShowEvent *event)
{
    if (!event->spontaneous()) {
        centreOnScreen(this);
        FormShow();
        if (readyLibrary())
            MediaPoll->start();
    }
    QDialog::showEvent(event);
}

void TCDRipTestForm::hideEvent(QHideEvent *event)
{
    if (!event->spontaneous())
        MediaPoll->stop();
    QDialog::hideEvent(event);
}

void TCDRipTestForm::FormShow()
{
    DriveSelBox->clear();
    DiscLoaded = false;
    FEjectNext = true;
    m_mediaPresent = false;
    DriveCount = 0;
    // The rows of an earlier showing may belong to a disc that has gone since.
    forgetDisc();
    try {
        CDRipIntf *cd = readyLibrary();
        if (!cd) {
            Status->setText(CustomMsg(42));
            DriveSelBox->setFocus();
            return;
        }
        DriveCount = cd->CR_GetNumCDROM();
        Registry reg;
        // The stored default, or 0 when none is stored or it names no listed drive.
        const int selected = readDefaultDev(reg, DriveCount - 1);
        if (DriveCount > 0) {
            for (int i = 0; i < DriveCount; ++i)
                DriveSelBox->addItem(cd->driveName(i));
            // Long drive names are cut in the box, never in its list.
            DriveSelBox->view()->setMinimumWidth(DriveSelBox->view()->sizeHintForColumn(0) + 8);
            cd->SelectCDROM(selected);
            DriveSelBox->setCurrentIndex(selected);
        }
        const QString prefix =
            MainFrm->CustomMessages.Format(115, {cd->CR_GetNumCDROM()}) + u", "_s;
        m_mediaPresent = cd->CR_IsMediaLoaded() != 0;
        int kind = 121; // no disc
        if (m_mediaPresent) {
            LoadDiscInfo();
            // A disc whose table of contents can't be read is of no kind the reader names.
            const int type = DiscLoaded ? cd->DiscInfo.DiscType : -1;
            kind = type == 0 ? 117 : type == 1 ? 118 : type == 2 ? 119 : 120;
        }
        Status->setText(prefix + MainFrm->CustomMessages.Format(kind, {selected + 1}));
    } catch (const std::exception &e) {
        plainMessageBox(this, QMessageBox::Critical, Title, QString::fromStdString(e.what()));
    }
    DriveSelBox->setFocus();
}

void TCDRipTestForm::LoadDiscInfo()
{
    CDRipIntf *cd = readyLibrary();
    if (!cd)
        return;
    const WindowWaitCursor wait(this);
    TDiscInfo &info = cd->DiscInfo;
    if (cd->ReadDiscInfo(info) != 0)
        return;
    DiscLoaded = true;
    SrcList->clear();
    const QString dataText = CustomMsg(114);
    for (int i = 1; i <= info.NumTracks; ++i) {
        const TDiscTrack &t = info.Tracks[i];
        auto *row = new QListWidgetItem(trackRowText(i, t.IsAudio == 1, t.LengthMSF, dataText));
        // Only audio tracks can be ripped: a data row is shown but can't be picked.
        if (t.IsAudio != 1)
            row->setFlags(Qt::NoItemFlags);
        SrcList->addItem(row);
    }
}

void TCDRipTestForm::forgetDisc()
{
    DiscLoaded = false;
    if (CDRipIntf *cd = MainFrm->cdRip())
        cd->DiscInfo.NumTracks = 0;
    SrcList->clear();
}

void TCDRipTestForm::DriveSelBoxChange()
{
    CDRipIntf *cd = readyLibrary();
    if (!cd)
        return;
    const WindowWaitCursor wait(this);
    cd->SelectCDROM(DriveSelBox->currentIndex());
    forgetDisc();
    m_mediaPresent = cd->CR_IsMediaLoaded() != 0;
    if (m_mediaPresent)
        LoadDiscInfo();
}

void TCDRipTestForm::btnEjectCDClick()
{
    CDRipIntf *cd = readyLibrary();
    if (!cd)
        return;
    const WindowWaitCursor wait(this);
    if (FEjectNext) {
        cd->CR_EjectCD(1);
        // The disc counts as loaded until the drive reports it gone.
        SrcList->clear();
        Status->setText(CustomMsg(122));
    } else {
        cd->CR_EjectCD(0);
        forgetDisc();
        if (!cd->CR_IsMediaLoaded())
            settle(500);
        if (cd->CR_IsMediaLoaded())
            LoadDiscInfo();
        Status->setText(CustomMsg(123));
    }
    FEjectNext = !FEjectNext;
}

void TCDRipTestForm::SetDefaultBtnclick()
{
    bool written = false;
    {
        Registry reg;
        written = writeDefaultDev(reg, DriveSelBox->currentIndex());
    }
    showPlainBox(CustomMsg(written ? 124 : 125));
}

void TCDRipTestForm::RefreshListBtnclick()
{
    CDRipIntf *cd = readyLibrary();
    if (!cd)
        return;
    if (!cd->CR_IsMediaLoaded())
        settle(500);
    LoadDiscInfo();
}

void TCDRipTestForm::btnDLLVerClick()
{
    CDRipIntf *cd = readyLibrary();
    if (!cd) {
        Status->clear();
        return;
    }
    const int v = cd->CR_GetCDRipVersion();
    const QString version = QString::number(v / 100) + u'.' + QString::number(v % 100);
    Status->setText(MainFrm->CustomMessages.Format(40, {version}));
}

void TCDRipTestForm::btnCloseClick()
{
    const int drive = DriveSelBox->currentIndex();
    for (int row = 0; row < SrcList->count(); ++row) {
        if (SrcList->item(row)->isSelected())
            MainFrm->queue.addCdTrack(drive, row + 1);
    }
    accept();
}

void TCDRipTestForm::pollMedia()
{
    CDRipIntf *cd = readyLibrary();
    if (!cd)
        return;
    const bool present = cd->CR_IsMediaLoaded() != 0;
    if (present == m_mediaPresent)
        return;
    m_mediaPresent = present;
    if (present)
        mediaArrived();
    else
        mediaRemoved();
}

void TCDRipTestForm::mediaArrived()
{
    if (DiscLoaded)
        return;
    Status->setText(CustomMsg(112));
    LoadDiscInfo();
}

void TCDRipTestForm::mediaRemoved()
{
    Status->setText(CustomMsg(113));
    forgetDisc();
}

void TCDRipTestForm::showPlainBox(const QString &text)
{
    plainMessageBox(this, QMessageBox::NoIcon, Title, text);
}
