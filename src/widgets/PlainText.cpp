/*
 * Fixes the text format of labels and message boxes as plain, so that Qt does not guess it from
 * the content.
 */
#include "PlainText.h"

#include <QLabel>

QLabel *plainLabel(const QString &name, const QString &caption, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    // Set before the text, so the caption is not examined for markup.
    l->setTextFormat(Qt::PlainText);
    l->setText(caption);
    return l;
}

QMessageBox::StandardButton plainMessageBox(QWidget *parent, QMessageBox::Icon icon,
                                            const QString &title, const QString &text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    // With NoButton the choice of the default button is left to Qt.
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    if (box.exec() == -1)
        return QMessageBox::Cancel;
    return box.standardButton(box.clickedButton());
}
