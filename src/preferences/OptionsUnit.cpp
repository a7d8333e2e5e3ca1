#include "OptionsUnit.h"

using namespace Qt::StringLiterals;

TOptionsFrm::TOptionsFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"OptionsFrm"_s);
    setWindowTitle(u"Options"_s);
}
