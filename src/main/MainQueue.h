#pragma once
// The main window's drop target: the whole window takes dropped files and folders and
// reports their addresses in the order of the drop. The window is not brought to the front
// by a drop. The check run switches the target off while it works.

#include <QList>
#include <QObject>
#include <QUrl>

class QWidget;

class DropTarget : public QObject
{
    Q_OBJECT

public:
    explicit DropTarget(QWidget *window); // objectName "DropFiles"

    void setActive(bool on) { m_active = on; }
    bool isActive() const { return m_active; }

Q_SIGNALS:
    void dropped(const QList<QUrl> &urls);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_active = true;
};
