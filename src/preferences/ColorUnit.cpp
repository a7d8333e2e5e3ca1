#include "ColorUnit.h"

using namespace Qt::StringLiterals;

TColorFrm::TColorFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"ColorFrm"_s);
    setWindowTitle(u"Colors"_s);
}
