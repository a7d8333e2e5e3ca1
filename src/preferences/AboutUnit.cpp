#include "AboutUnit.h"

using namespace Qt::StringLiterals;

TAboutFrm::TAboutFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"AboutFrm"_s);
    setWindowTitle(u"About..."_s);
}
