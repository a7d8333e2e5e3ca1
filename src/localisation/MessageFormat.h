#pragma once
// Safe filling of message templates: a translator's template is outside input, so it can
// never read an argument that was not passed.

#include <QList>
#include <QString>

#include <variant>

// One argument of a message template: a text (%s) or a whole number (%d).
class MessageArg
{
public:
    MessageArg(const QString &text) : m_value(text) {}
    MessageArg(int number) : m_value(qint64(number)) {}
    MessageArg(qint64 number) : m_value(number) {}

    bool isNumber() const { return std::holds_alternative<qint64>(m_value); }
    QString toText() const;

private:
    std::variant<QString, qint64> m_value;
};

// The placeholders of a template in order: 's' for %s, 'd' for %d ("%%" is none).
QString placeholderKinds(const QString &tmpl);

// Substitutes %s, %d and %% in order. A placeholder beyond the passed arguments becomes
// empty text; arguments left over are ignored; any other "%" stays as it is.
QString FormatMessage(const QString &tmpl, const QList<MessageArg> &args);

// As above, but when the placeholders of tmpl differ from those of the trusted template
// (their count or kind), the trusted template is filled instead.
QString FormatMessage(const QString &tmpl, const QString &trustedTmpl,
                      const QList<MessageArg> &args);
