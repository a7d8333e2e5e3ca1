#pragma once
// The option table: every stored option with its value name, type, mirror and defaults, and
// the readers and writers of the store built over it. All of them go through `Registry`;
// readers open the key without creating it, writers create it.

#include "Options.h"

#include <QLatin1StringView>
#include <QString>

#include <optional>
#include <span>
#include <variant>

class Registry;

enum class OptionType
{
    Boolean,
    Integer,
    String
};

// Where an option's value lives in the mirrors; OpDefaultDev has no mirror.
using OptionMirror = std::variant<std::monostate, bool Options::*, quint8 Options::*,
                                  qint32 Options::*, QString Options::*>;
using OptionValue = std::variant<bool, qint32, QString>;

struct OptionDef
{
    enum Flag : unsigned
    {
        NoFlags = 0,
        NotReadAtStart = 1,    // OpDefaultDev: read by the track picker only
        AppDirWhenMissing = 2, // OpLastDir: a missing value means the program folder
        FileMustExist = 4,     // OpLangPath: a path to a missing file counts as empty
        SizeOfWindow = 8,      // OpWinWidth/OpWinHeight: applied to the window at once
        InDialog = 16,         // one of the thirteen values the options dialog saves
    };

    QLatin1StringView name;
    // The start-up reader tests the subfolder option as "OpCheckSubdirs"; names are
    // compared without case, so it is the same value.
    QLatin1StringView existsName;
    OptionType type;
    OptionMirror mirror;
    OptionValue valueMissing; // start-up default when the key opens but the value is missing
    OptionValue keyMissing;   // start-up default when the key does not open
    unsigned flags = NoFlags;
};

// In the order the start-up reader reads them (OpLangPath first, OpDefaultDev last).
std::span<const OptionDef> optionTable();
const OptionDef *findOption(QLatin1StringView name);

// The thirteen values the options dialog's Save writes, in its order.
std::span<const QLatin1StringView> dialogSaveOrder();

struct StartupRead
{
    bool keyOpened = false;
    bool haveWidth = false;  // OpWinWidth was stored: the window takes it at once
    bool haveHeight = false; // the same for OpWinHeight
};

// The start-up read into the mirrors. appDir (with its trailing "/") is OpLastDir's
// value-missing default. A value that is stored with the wrong type or cannot be read
// takes its value-missing default; nothing is ever written here.
StartupRead readStartupOptions(Registry &reg, Options &mirrors, const QString &appDir);

// The mirror's value set from a stored or default value: Integers keep the low 8 bits for
// the one-byte mirrors, as the store's DWORD is narrowed.
void setMirror(Options &mirrors, const OptionDef &def, const OptionValue &value);
OptionValue mirrorValue(const Options &mirrors, const OptionDef &def);

// The options dialog's reads, each time it opens. `dialog` receives the thirteen values
// (stored or the dialog's defaults) in their order; when the key does not open, the same
// defaults are also put into the mirrors. A value stored with the wrong type ends the read
// there with its error: `dialog` then holds only the values before it. langPathState:
// stored and the file exists (1), stored but the file is gone (0), not stored (-1).
struct DialogRead
{
    bool keyOpened = false;
    QString error; // the read error that ended the read, empty when it went through
    std::optional<qint32> priority, shutdownType; // as stored (not narrowed), once read
    int langPathState = -1;
    QString langPath;
};
DialogRead readDialogOptions(Registry &reg, Options &dialog, Options &mirrors);
// The thirteen dialog values copied from one set of options to another.
void copyDialogOptions(const Options &from, Options &to);
// The dialog's default for a value (ticked, slider 4, first list entry), which equals the
// start-up value-missing default of the thirteen except OpSaveWindow (ticked).
OptionValue dialogDefault(const OptionDef &def);

// Writers. Each sets its mirror whether or not the store could be written. The two whose
// failure the user is told of return false when the key cannot be opened (nothing is
// written) and throw the RegistryError of a value that cannot be written after it opened.
// Save && close: OpShutdownType is stored as the list's item index (-1: no selection), its
// mirror as that index's low byte.
bool writeDialogOptions(Registry &reg, Options &mirrors, const Options &dialog,
                        qint32 shutdownIndex);
bool writeLangPath(Registry &reg, Options &mirrors, const QString &path);  // language Set
void writeLastDir(Registry &reg, Options &mirrors, const QString &folder); // folder dialog
void writeShutdown(Registry &reg, Options &mirrors, bool on);              // shutdown box
bool writeDefaultDev(Registry &reg, int index);                            // track picker

// The main window's close: the panel widths, the size, the maximised state and the preset
// path, in this order (the caller tests OpSaveWindow). Silent on failure.
struct WindowGeometry
{
    qint32 split1 = 0, split2 = 0, width = 0, height = 0;
    bool maximised = false;
};
void writeWindowGeometry(Registry &reg, Options &mirrors, const WindowGeometry &g);

// The language Set reads OpShutdownType again, opening the key with creation: nothing when
// the key cannot be opened, 0 when the value is missing, and the RegistryError of a value
// of the wrong type.
std::optional<qint32> readShutdownTypeAfterSet(Registry &reg);
// The track picker's default drive: 0 unless stored and within 0..lastIndex.
int readDefaultDev(Registry &reg, int lastIndex);
