#pragma once
// The option mirrors: one field per stored option, read once when the main window is
// created and changed afterwards only by the option writers. Every part of the program
// reads the mirrors, not the store. The initial values are those of a first start with no
// stored options at all.

#include <QString>
#include <QtGlobal>

struct Options
{
    bool OpCheckSubDirs = true;
    bool OpOnlySmallest = false;
    bool OpIndivLogFile = false;
    quint8 OpPriority = 4; // 1 idle ... 4 normal ... 7 time critical; others leave it alone
    QString LastDir;
    bool OpTray = false;
    bool OpShutdown = false;
    quint8 OpShutdownType = 0; // 0 shut down, 1 reboot, 2 log off
    bool OpSaveWindow = true;
    bool OpCheckUpdate = true;
    bool OpWindowMax = false;
    qint32 OpWinSplit1 = 0;
    qint32 OpWinSplit2 = 0;
    qint32 OpWinWidth = 0;
    qint32 OpWinHeight = 0;
    bool OpAudioWAV = true;
    bool OpAudioAPE = true;
    bool OpAudioFLAC = true;
    bool OpAudioSHN = true;
    bool OpAudioPAC = true;
    QString PresetPath;
    QString LangPath;
};
