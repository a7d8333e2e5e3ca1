#pragma once
// A label that is a link: blue and underlined with a hand cursor; a click opens its target
// (a web address or "mailto:" with an address) through the Browser. A disabled link shows
// its text and opens nothing.

#include <QLabel>

class Browser;

class TjanWebLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QString UrlOrEmail READ UrlOrEmail WRITE setUrlOrEmail)

public:
    explicit TjanWebLabel(const QString &name, QWidget *parent = nullptr);

    QString UrlOrEmail() const { return m_target; }
    void setUrlOrEmail(const QString &target) { m_target = target; }

    // The handler that opens the target; Browser::desktop() unless a test sets another.
    void setBrowser(Browser *browser) { m_browser = browser; }

Q_SIGNALS:
    // Raised after a click handed the target to the browser; opened tells whether the
    // handler could be started.
    void linkOpened(bool opened);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateLook();

    QString m_target;
    Browser *m_browser;
};
