#pragma once
// The version as the user sees it and as the update check compares it, from the build's
// four-part product version.

#include <QString>

// "%d.%d beta (build %d)" of the first, second and fourth part; the third is not shown.
QString FormatVersionText(quint16 v1, quint16 v2, quint16 v3, quint16 v4);

struct VersionTexts
{
    QString VersionText;   // "2.0 beta (build 457)"
    QString VersionDotted; // "2.0.0.457"
};

// Both texts empty unless dotted holds four numbers from 0 to 65535 (a program without
// version information).
VersionTexts versionTexts(const QString &dotted);
