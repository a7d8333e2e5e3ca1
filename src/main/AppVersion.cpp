/*
 * Turns a four-part version string into its display and dotted forms, or two empty texts if any
 * part fails the checks.
 */
#include "AppVersion.h"

#include <QStringList>

using namespace Qt::StringLiterals;

QString FormatVersionText(quint16 v1, quint16 v2, quint16 v3, quint16 v4)
{
    Q_UNUSED(v3);
    return u"%1.%2 beta (build %3)"_s.arg(v1).arg(v2).arg(v4);
}

VersionTexts versionTexts(const QString &dotted)
{
    const QStringList parts = dotted.split(u'.');
    if (parts.size() != 4)
        return {};
    quint16 v[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const uint n = parts[i].toUInt(&ok);
        // toUInt accepts a leading "+", so it is refused separately; an empty part, as in
        // "2.0..457", already fails the conversion.
        if (!ok || n > 0xFFFF || parts[i].startsWith(u'+'))
            return {};
        v[i] = quint16(n);
    }
    return {FormatVersionText(v[0], v[1], v[2], v[3]),
            u"%1.%2.%3.%4"_s.arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3])};
}
