#include "ShutdownUnit.h"

using namespace Qt::StringLiterals;

TShutdownFrm::TShutdownFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"ShutdownFrm"_s);
    setWindowTitle(u"Shutdown initiated"_s);
}
