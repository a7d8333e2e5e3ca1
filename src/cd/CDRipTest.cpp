#include "CDRipTest.h"

using namespace Qt::StringLiterals;

TCDRipTestForm::TCDRipTestForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"CDRipTestForm"_s);
    setWindowTitle(u"Select audio tracks"_s);
}
