#pragma once
// The console program runner: finds and tests a program, starts it through ConsoleProcess
// and collects its standard output as lines. Runs on a worker thread (APEThread.h).

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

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
// first NUL. Text gathers in a fixed 256-byte buffer; a longer line continues across
// buffer flushes and is kept whole up to MaxLineBytes. Finished lines go into a ring of
// reused byte buffers holding the last MaxLines of them, so neither endless output nor a
// line without end can use up the memory, and nothing is allocated per byte or, once the
// ring is warm, per line. finish() appends the kept lines to the output list.
class ConsoleLineSplitter
{
public:
    static constexpr int BufferSize = 256;
    static constexpr qsizetype MaxLineBytes = 64 * 1024;
    static constexpr qsizetype MaxLines = 1024;

    explicit ConsoleLineSplitter(QStringList &output) : m_output(output) {}

    void feed(const char *data, qsizetype size);
    // The end of the output: a last line without an ending is kept too, and the kept lines
    // are appended to the output list (which then holds at most MaxLines lines).
    void finish();

private:
    void appendText(const char *text, qsizetype size);
    // Ends the current line: the buffered text followed by size bytes of text.
    void flush(const char *text = nullptr, qsizetype size = 0);

    QStringList &m_output;
    char m_buffer[BufferSize];
    int m_count = 0;
    QByteArray m_longLine; // the part of a long line that has left the buffer
    bool m_newLine = true;
    bool m_afterCR = false;
    bool m_cut = false; // a NUL ended the current line's text
    std::vector<std::string> m_ring;
    qsizetype m_first = 0; // ring index of the oldest kept line
    qsizetype m_kept = 0;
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
