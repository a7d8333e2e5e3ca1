#pragma once
// The console program runner: finds and tests a program, starts it through ConsoleProcess
// and collects its standard output as lines. Runs on a worker thread (APEThread.h).

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>

class ConsoleProcess;

// The program could not be started; the text is the one shown to the user.
class ConsoleAppError : public std::runtime_error
{
public:
    explicit ConsoleAppError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// Splits a program's output into lines. A line feed ends a line (CR LF is one end); a bare
// carriage return ends it too but lets the next text rewrite it in place, which is how
// progress output keeps one line with its latest state. The text of a line stops at its
// first NUL. Reading works on a fixed 256-byte buffer, so nothing is allocated per byte; a
// longer line continues across buffer flushes and is kept whole up to MaxLineBytes.
// At most MaxLines lines are kept (the oldest go first), so a program that prints without
// end cannot use up the memory; the run only reads the last ones.
class ConsoleLineSplitter
{
public:
    static constexpr int BufferSize = 256;
    static constexpr qsizetype MaxLineBytes = 1 << 20;
    static constexpr qsizetype MaxLines = 10000;

    explicit ConsoleLineSplitter(QStringList &output) : m_output(output) {}

    void feed(const char *data, qsizetype size);
    // The end of the output: a last line without an ending reaches the list.
    void finish();

private:
    void flush();
    void keep(QString line);

    QStringList &m_output;
    char m_buffer[BufferSize];
    int m_count = 0;
    QByteArray m_longLine; // the part of a long line that has left the buffer
    bool m_newLine = true;
    bool m_afterCR = false;
};

// The program file that a name stands for: a name with a folder is taken as it is,
// a bare name is looked for in this program's folder, the current folder and then PATH;
// ".EXE" is tried after a name without extension. Throws ConsoleAppError
// ("Could not find file %s", "%s has invalid file extension", ...).
QString findConsoleProgram(const QString &program);

// Throws ConsoleAppError unless path is a console program that this system can start:
// an ELF executable or a "#!" script with its execute bit. Windows images ("MZ") are
// recognised by ReadExeKind and refused.
void testConsoleProgram(const QString &path);

struct ExeKind
{
    int kind = 1;
    int subsystem = 0;
};
// The kind of a Windows program image: 0 PE program, 1 DOS, 2 16-bit Windows, 5 other
// NE, 6 LE, 7 PE library, 8 16-bit OS/2. Throws ConsoleAppError for a file that is no
// program image or cannot be read.
ExeKind ReadExeKind(const QString &path);

using ProcessStarted = std::function<void(const std::shared_ptr<ConsoleProcess> &)>;

// Starts program with arguments (a list: no shell, nothing re-split), appends its standard
// output to output as lines and returns its exit code, or ConsoleProcess::StillActive
// (259) when it has not ended 5000 ms after its output ended (it is reaped later).
// started, when given, receives the process right after the start (for an exact kill).
// Throws ConsoleAppError when the program cannot be started.
quint32 RunConsoleApp(const QString &program, const QStringList &arguments,
                      QStringList &output, const ProcessStarted &started = {});
