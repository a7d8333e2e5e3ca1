#include "AskUnit.h"

using namespace Qt::StringLiterals;

TAskFrm::TAskFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"AskFrm"_s);
    setWindowTitle(u"Preset name"_s);
}
