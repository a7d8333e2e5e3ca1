#pragma once
// Text that comes from outside (captions and messages of a language file, file names,
// what a log or a server said) is shown as it is: Qt would take text that looks like
// markup for rich text, show "<h1>" as a heading and load the picture an "<img>" names.

#include <QMessageBox>
#include <QString>

class QLabel;
class QWidget;

// A named label whose caption, and every text set on it later, is plain text.
QLabel *plainLabel(const QString &name, const QString &caption, QWidget *parent);

// A message box, modal, whose text is plain text; the button that closed it (Cancel for
// one closed without a button, as Qt's own boxes answer).
QMessageBox::StandardButton
plainMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
