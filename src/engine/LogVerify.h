#pragma once
// Verification of a per-folder log: its result lines are read back, the summary that the
// checksum was computed from is rebuilt, and the checksum is computed again and compared
// with the log's last line. Reading is bounded, so a huge or binary ".log" is reported
// invalid without exhausting memory or time.

#include "ElfHash.h"

#include <QString>

class MessageList;

enum class LogCheck {
    Valid,      // the checksum matches
    Invalid,    // changed, cut short, no checksum line, another mask, or too large
    NotALog,    // the first line does not begin with "KESTRELMARCH"
    CannotOpen, // missing, unreadable, or not a regular file
};

struct LogLimits
{
    qint64 maxLineBytes = 64 * 1024;
    qint64 maxFileBytes = 64 * 1024 * 1024;
};

LogCheck verifyLogFile(const QString &path, quint8 mask = LogMask, LogLimits limits = {});

// The summary rebuilt from one result line "k -=- name -=- WORD (p%)" or
// "k -=- name -=- ERROR": "name|WORD|p%", "name|ERROR|-1%".
QByteArray summaryLineOf(const QByteArray &resultLine);

// The report of a verification: messages 86 (valid), 85 (invalid) or 84 (cannot open),
// followed by the path. A file that is no log is refused with 84 in the window and called
// invalid (85) on the command line.
QString verifyReport(LogCheck check, bool commandLine, const QString &path,
                     const MessageList &messages);
