#include "LogShowUnit.h"

using namespace Qt::StringLiterals;

TLogShowFrm::TLogShowFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"LogShowFrm"_s);
    setWindowTitle(u"Main log file"_s);
}
