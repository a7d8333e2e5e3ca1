#pragma once
// The texts of the run's progress display: the status line with the entries left and the
// estimated time left, and the tray hint with the share done.

#include <QString>

class MessageList;

// The status line for n entries left of initialCount, elapsedMs after the run's start:
// "3 files left | Estimated time left: 15 minutes"; empty for n = 0, no estimate while
// nothing is done yet. Whole days of the estimate are dropped, as on a clock.
QString statusText(int n, int initialCount, qint64 elapsedMs, const MessageList &messages);

// A share as the run shows it ("33.33"): two decimals, ASCII digits whatever the locale,
// and the user's decimal separator between them ("33,33" in German, "33\u066B33" in Persian).
QString twoDecimals(double value);

// "Kestrelmarch [33.33%]": the share in twoDecimals.
QString trayShareText(double percent);
