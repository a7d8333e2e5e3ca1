// The main window's logs: the drive information component and the run's log files, the
// "Verify log file" button, and the first ".log" argument of the command line, which
// reports in one message box and ends the program.
#include "MainUnit.h"

#include "DiskCaps.h"
#include "LocalPath.h"
#include "LogVerify.h"
#include "MainRunHost.h"
#include "PlainText.h"
#include "ResultsList.h"
#include "RunLogWriter.h"
#include "LogLines.h"

#include <QFileDialog>
#include <QListWidget>
#include <QMessageBox>

using namespace Qt::StringLiterals;

void TMainFrm::buildLogs()
{
    DiskCaps1 = new TDiskCaps(this);
    DiskCaps1->setObjectName(u"DiskCaps1"_s);
    // The window's stored value: a fixed drive, until the run names another folder.
    DiskCaps1->setDriveType(VolumeInfo::Fixed);
    m_runLogs = std::make_unique<RunLogWriter>(
        CustomMessages, options, AppDir,
        [this] { return LogHeader{LogTitle, LogTildes, LogDoNotEdit}; },
        [this](const QString &folder) {
            DiskCaps1->setDrive(folder);
            return DiskCaps1->DriveType();
        },
        [](const QString &folder) { return ShortenPath(folder, 1, true); });
}

RunLogs &TMainFrm::runLogs()
{
    return *m_runLogs;
}

void TMainFrm::LogEvent(const QString &text)
{
    // A run writes several lines between two paints of the window; they go into the list
    // together, when the window is painted next (the repaint after each entry, or the first
    // moment the run waits), so the list and its scroll bar change once, not at every line.
    if (m_checkRun && m_checkRun->Running) {
        if (m_pendingLog.isEmpty())
            QMetaObject::invokeMethod(this, &TMainFrm::flushEventLog, Qt::QueuedConnection);
        m_pendingLog.append(text);
        return;
    }
    flushEventLog();
    List->addLine(text);
}

void TMainFrm::flushEventLog()
{
    List->addLines(std::exchange(m_pendingLog, {}));
}

void TMainFrm::clearEventLog()
{
    m_pendingLog.clear();
    List->clear();
}

void TMainFrm::VerifyBtnclick()
{
    if (!HaveVerifyPath) {
        QFileDialog OpenLog(this, u"Select log file"_s);
        OpenLog.setObjectName(u"OpenLog"_s);
        OpenLog.setNameFilters({u"Log file (*.log)"_s, u"All files (*)"_s});
        OpenLog.setDefaultSuffix(u"log"_s);
        OpenLog.setFileMode(QFileDialog::ExistingFile);
        OpenLog.setAcceptMode(QFileDialog::AcceptOpen);
        OpenLog.setSizeGripEnabled(true);
        if (OpenLog.exec() != QDialog::Accepted || OpenLog.selectedFiles().isEmpty())
            return;
        VerifyPath = OpenLog.selectedFiles().constFirst();
        HaveVerifyPath = true;
    }
    clearEventLog();
    // A name that Qt shows with replacement characters is found again byte for byte.
    const QString path = LocalPath::fromShown(VerifyPath);
    const QString report =
        verifyReport(verifyLogFile(path), CmdLineVerify, path, CustomMessages);
    HaveVerifyPath = false;
    if (!CmdLineVerify) {
        LogEvent(report);
        return;
    }
    plainMessageBox(nullptr, QMessageBox::NoIcon, u"Kestrelmarch"_s, report);
    m_terminateRequested = true;
}
