/*
 * Splits a message template into literal text and placeholders and fills the placeholders from a
 * list of arguments. Listing the kinds and filling both run through one scanner, so they cannot
 * disagree on what counts as a placeholder. The overload with a trusted template compares the
 * kinds first and then hands the chosen template to the plain one.
 */
#include "MessageFormat.h"

QString MessageArg::toText() const
{
    if (const auto *n = std::get_if<qint64>(&m_value))
        return QString::number(*n);
    return std::get<QString>(m_value);
}

namespace {

// Walks a template and calls onText for literal runs and onPlaceholder for %s / %d.
template <typename Text, typename Placeholder>
void scanTemplate(const QString &tmpl, Text onText, Placeholder onPlaceholder)
{
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < tmpl.size(); ++i) {
        if (tmpl[i] != u'%' || i + 1 >= tmpl.size())
            continue;
        const QChar next = tmpl[i + 1];
        if (next != u'%' && next != u's' && next != u'd')
            continue;
        onText(QStringView(tmpl).mid(runStart, i - runStart));
        if (next == u'%')
            onText(u"%");
        else
            onPlaceholder(next.toLatin1());
        // Steps over the second character too, so "%%d" gives "%" and then a literal "d", not a
        // number.
        ++i;
        runStart = i + 1;
    }
    onText(QStringView(tmpl).mid(runStart));
}

} // namespace

QString placeholderKinds(const QString &tmpl)
{
    QString kinds;
    scanTemplate(tmpl, [](QStringView) {}, [&](char kind) { kinds += QLatin1Char(kind); });
    return kinds;
}

QString FormatMessage(const QString &tmpl, const QList<MessageArg> &args)
{
    QString out;
    out.reserve(tmpl.size() + 16);
    qsizetype next = 0;
    scanTemplate(
        tmpl, [&](QStringView text) { out += text; },
        [&](char) {
            if (next < args.size())
                out += args[next].toText();
            ++next;
        });
    return out;
}

QString FormatMessage(const QString &tmpl, const QString &trustedTmpl,
                      const QList<MessageArg> &args)
{
    // Order counts as well: "%s %d" against "%d %s" compares "sd" with "ds", and the trusted
    // template is filled.
    const bool matches = placeholderKinds(tmpl) == placeholderKinds(trustedTmpl);
    return FormatMessage(matches ? tmpl : trustedTmpl, args);
}
