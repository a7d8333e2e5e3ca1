/*
 * Builds the run's status line and tray hint as plain strings, keeping no state between calls. The
 * wording of the status line comes from the message list by number, and the tray hint takes its
 * share from the two-decimal formatter.
 */
#include "ProgressTexts.h"

#include "MessageList.h"

#include <QLocale>

#include <cmath>

QString statusText(int n, int initialCount, qint64 elapsedMs, const MessageList &m)
{
    if (n == 0)
        return {};
    QString text = m.Format(n == 1 ? 7 : 8, {n});
    if (n == initialCount || initialCount <= n)
        return text;

    constexpr qint64 day = 24LL * 60 * 60 * 1000;
    // The test above keeps the divisor positive. With 3 of 4 entries left after 300000 ms, 3 *
    // 300000 / 1 gives 900000 ms, shown as 15 minutes.
    const double estimate = double(n) * double(elapsedMs) / double(initialCount - n);
    const qint64 ms = qint64(std::llround(estimate)) % day;
    const int h = int(ms / 3600000), min = int(ms / 60000 % 60), s = int(ms / 1000 % 60);
    const auto count = [&m](int v, int unit) {
        return QString::number(v) + u' ' + m.CustomMsg(unit) + (v == 1 ? QString() : m.CustomMsg(9));
    };
    const QString andText = u' ' + m.CustomMsg(12) + u' ';

    text += QStringLiteral(" | ") + m.CustomMsg(10) + u' ';
    // Seconds appear only while less than six minutes are left.
    if (h > 0)
        text += count(h, 11) + andText + count(min, 13);
    else if (min > 5)
        text += count(min, 13);
    else if (min > 0)
        text += count(min, 13) + andText + count(s, 14);
    else
        text += count(s, 14);
    return text;
}

QString twoDecimals(double value)
{
    // QLocale would write the locale's own digits (Persian, Arabic); only the separator is
    // the locale's.
    QString text = QString::number(value, 'f', 2);
    const qsizetype point = text.indexOf(u'.');
    if (point >= 0)
        text.replace(point, 1, QLocale().decimalPoint());
    return text;
}

QString trayShareText(double percent)
{
    return QStringLiteral("Kestrelmarch [") + twoDecimals(percent) + QStringLiteral("%]");
}
