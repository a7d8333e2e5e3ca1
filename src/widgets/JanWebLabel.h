#pragma once
// A label that is a link: blue and underlined with a hand cursor; a click opens its target
// (a web address or "mailto:" with an address) through the Browser. A disabled link shows
// its text and opens nothing; so does one without a target.

#include <QLabel>

#include <functional>

class QUrl;

class TjanWebLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QString UrlOrEmail READ UrlOrEmail WRITE setUrlOrEmail)

public:
    explicit TjanWebLabel(const QString &name, QWidget *parent = nullptr);

    QString UrlOrEmail() const { return m_target; }
    void setUrlOrEmail(const QString &target) { m_target = target; }

    // What opens the target; Browser::open unless a test sets another.
    using Opener = std::function<bool(const QUrl &target)>;
    void setOpener(Opener open) { m_open = std::move(open); }

Q_SIGNALS:
    // Raised after a click handed the target on; opened tells whether it could be opened.
    void linkOpened(bool opened);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateLook();

    QString m_target;
    Opener m_open;
};
