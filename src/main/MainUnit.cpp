#include "MainUnit.h"

TMainFrm::TMainFrm(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainFrm"));
    setWindowTitle(QStringLiteral("Kestrelmarch"));
    resize(800, 600);
}
