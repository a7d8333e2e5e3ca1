/*
 * Moves named settings between a Registry store and the fields of an Options object, the mirrors,
 * guided by one table that gives each option its type, target field, defaults and flags. Reads
 * pass through readStored and setMirror; writes pass through writeValue, often with a value
 * fetched by mirrorValue. The key is opened for one operation and closed at its end, so no
 * function relies on an earlier one having left it open. Writers that have a mirror update it even
 * when the store fails, so the running program follows the new value whether or not it was saved.
 */
#include "OptionTable.h"

#include "Registry.h"

#include <QFileInfo>

#include <array>
#include <optional>
#include <type_traits>

using namespace Qt::StringLiterals;

namespace {

using F = OptionDef::Flag;
constexpr auto B = OptionType::Boolean;
constexpr auto I = OptionType::Integer;
constexpr auto S = OptionType::String;

// The default of a string row must be a QString, because setMirror fetches it with
// std::get<QString>, which throws for any other alternative.
const QString Empty;

// The start-up reader walks this table top to bottom.
const std::array<OptionDef, 23> Table{{
    {"OpLangPath"_L1, "OpLangPath"_L1, S, &Options::LangPath, Empty, Empty, F::FileMustExist},
    {"OpCheckSubDirs"_L1, "OpCheckSubdirs"_L1, B, &Options::OpCheckSubDirs, true, true,
     F::InDialog},
    {"OpOnlySmallest"_L1, "OpOnlySmallest"_L1, B, &Options::OpOnlySmallest, false, false,
     F::InDialog},
    {"OpIndivLogFile"_L1, "OpIndivLogFile"_L1, B, &Options::OpIndivLogFile, false, false,
     F::InDialog},
    {"OpTray"_L1, "OpTray"_L1, B, &Options::OpTray, false, false, F::InDialog},
    // The one value whose two defaults differ: a key that exists without it was made by a
    // single stored value, never by a saved options dialog.
    {"OpSaveWindow"_L1, "OpSaveWindow"_L1, B, &Options::OpSaveWindow, false, true, F::InDialog},
    {"OpPriority"_L1, "OpPriority"_L1, I, &Options::OpPriority, 4, 4, F::InDialog},
    {"OpShutdownType"_L1, "OpShutdownType"_L1, I, &Options::OpShutdownType, 0, 0, F::InDialog},
    {"OpShutdown"_L1, "OpShutdown"_L1, B, &Options::OpShutdown, false, false, F::NoFlags},
    {"OpCheckUpdate"_L1, "OpCheckUpdate"_L1, B, &Options::OpCheckUpdate, true, true, F::InDialog},
    {"OpAudioAPE"_L1, "OpAudioAPE"_L1, B, &Options::OpAudioAPE, true, true, F::InDialog},
    {"OpAudioFLAC"_L1, "OpAudioFLAC"_L1, B, &Options::OpAudioFLAC, true, true, F::InDialog},
    {"OpAudioWAV"_L1, "OpAudioWAV"_L1, B, &Options::OpAudioWAV, true, true, F::InDialog},
    {"OpAudioSHN"_L1, "OpAudioSHN"_L1, B, &Options::OpAudioSHN, true, true, F::InDialog},
    {"OpAudioPAC"_L1, "OpAudioPAC"_L1, B, &Options::OpAudioPAC, true, true, F::InDialog},
    {"OpLastDir"_L1, "OpLastDir"_L1, S, &Options::LastDir, Empty, Empty, F::AppDirWhenMissing},
    {"OpPresetPath"_L1, "OpPresetPath"_L1, S, &Options::PresetPath, Empty, Empty, F::NoFlags},
    {"OpWindowMax"_L1, "OpWindowMax"_L1, B, &Options::OpWindowMax, false, false, F::NoFlags},
    {"OpWinWidth"_L1, "OpWinWidth"_L1, I, &Options::OpWinWidth, 0, 0, F::SizeOfWindow},
    {"OpWinHeight"_L1, "OpWinHeight"_L1, I, &Options::OpWinHeight, 0, 0, F::SizeOfWindow},
    {"OpWinSplit1"_L1, "OpWinSplit1"_L1, I, &Options::OpWinSplit1, 0, 0, F::NoFlags},
    {"OpWinSplit2"_L1, "OpWinSplit2"_L1, I, &Options::OpWinSplit2, 0, 0, F::NoFlags},
    {"OpDefaultDev"_L1, "OpDefaultDev"_L1, I, std::monostate{}, 0, 0, F::NotReadAtStart},
}};

// Reading, copying and saving the dialog all walk this list. Each name must have a row in Table,
// and the array size must match the number of names: a slot left over would hold an empty view
// that option() cannot find.
const std::array<QLatin1StringView, 13> DialogSaveOrder{
    "OpCheckSubDirs"_L1, "OpOnlySmallest"_L1, "OpIndivLogFile"_L1, "OpTray"_L1,     "OpPriority"_L1,
    "OpAudioWAV"_L1,     "OpAudioAPE"_L1,     "OpAudioFLAC"_L1,    "OpAudioSHN"_L1, "OpAudioPAC"_L1,
    "OpShutdownType"_L1, "OpSaveWindow"_L1,   "OpCheckUpdate"_L1,
};

// For names written out in this source, where a miss is a programming error. Q_ASSERT is normally
// compiled out of release builds, so a name that may be unknown belongs with findOption and a null
// test.
const OptionDef &option(QLatin1StringView name)
{
    const OptionDef *def = findOption(name);
    Q_ASSERT(def);
    return *def;
}

// A stored value of this option, or nothing when it is missing. A value of the wrong type
// is nothing as well, or, when strict, the RegistryError of its read.
std::optional<OptionValue> readStored(const Registry &reg, const OptionDef &def,
                                      bool strict = false)
{
    // A missing value is nothing even when strict; only a value that exists can raise the error.
    // Presence is tested under existsName, while the read below uses name.
    if (!reg.valueExists(QString(def.existsName)))
        return std::nullopt;
    const QString name(def.name);
    try {
        switch (def.type) {
        case OptionType::Boolean:
            return OptionValue(reg.readBool(name));
        case OptionType::Integer:
            return OptionValue(reg.readInteger(name));
        case OptionType::String:
            return OptionValue(reg.readString(name));
        }
    } catch (const RegistryError &) {
        // A text where a number belongs (or the reverse).
        if (strict)
            throw;
    }
    // Also reached after a swallowed type error, so a lenient caller falls back to its default as
    // if the value had never been stored.
    return std::nullopt;
}

void writeValue(Registry &reg, const OptionDef &def, const OptionValue &value)
{
    const QString name(def.name);
    switch (def.type) {
    case OptionType::Boolean:
        reg.writeBool(name, std::get<bool>(value));
        break;
    case OptionType::Integer:
        reg.writeInteger(name, std::get<qint32>(value));
        break;
    case OptionType::String:
        reg.writeString(name, std::get<QString>(value));
        break;
    }
}

// Opens the key with creation and runs the writes; false when the key cannot be opened or
// a write fails. Every write stores the whole file through a side file.
template <typename Writes> bool writeWithCreation(Registry &reg, Writes &&writes)
{
    // openKey stands inside the try, so an error it raises also ends as false. Writes finished
    // before a failing one are not undone here.
    try {
        if (!reg.openKey(true))
            return false;
        writes();
        reg.closeKey();
        return true;
    } catch (const RegistryError &) {
        reg.closeKey();
        return false;
    }
}

// The same for the writers whose failed write the user is shown: false only when the key
// cannot be opened; a failed write throws its RegistryError.
template <typename Writes> bool writeWithCreationOrThrow(Registry &reg, Writes &&writes)
{
    if (!reg.openKey(true))
        return false;
    try {
        writes();
    } catch (const RegistryError &) {
        // The key is closed before the error travels on, so the caller can report it and open the
        // key again.
        reg.closeKey();
        throw;
    }
    reg.closeKey();
    return true;
}

} // namespace

std::span<const OptionDef> optionTable()
{
    return Table;
}

// The pointer leads into the static table and stays valid while the program runs; null when no row
// has the name.
const OptionDef *findOption(QLatin1StringView name)
{
    for (const OptionDef &def : Table) {
        if (def.name.compare(name, Qt::CaseInsensitive) == 0)
            return &def;
    }
    return nullptr;
}

std::span<const QLatin1StringView> dialogSaveOrder()
{
    return DialogSaveOrder;
}

void setMirror(Options &mirrors, const OptionDef &def, const OptionValue &value)
{
    std::visit(
        [&](auto member) {
            using M = decltype(member);
            // The type of the member pointer selects the conversion. A quint8 field takes the low
            // byte of the number: 4 stays 4, 260 becomes 4 and -1 becomes 255. An option without a
            // mirror (std::monostate) matches no branch, and its value is dropped.
            if constexpr (std::is_same_v<M, bool Options::*>)
                mirrors.*member = std::get<bool>(value);
            else if constexpr (std::is_same_v<M, quint8 Options::*>)
                mirrors.*member = quint8(std::get<qint32>(value) & 0xFF);
            else if constexpr (std::is_same_v<M, qint32 Options::*>)
                mirrors.*member = std::get<qint32>(value);
            else if constexpr (std::is_same_v<M, QString Options::*>)
                mirrors.*member = std::get<QString>(value);
        },
        def.mirror);
}

OptionValue mirrorValue(const Options &mirrors, const OptionDef &def)
{
    return std::visit(
        [&](auto member) -> OptionValue {
            using M = decltype(member);
            // With no field to read, the option's default stands in. A quint8 field is widened to
            // qint32 because writeValue fetches every integer option as that type.
            if constexpr (std::is_same_v<M, std::monostate>)
                return def.keyMissing;
            else if constexpr (std::is_same_v<M, quint8 Options::*>)
                return qint32(mirrors.*member);
            else
                return mirrors.*member;
        },
        def.mirror);
}

StartupRead readStartupOptions(Registry &reg, Options &mirrors, const QString &appDir)
{
    StartupRead result;
    result.keyOpened = reg.openKey(false);
    for (const OptionDef &def : Table) {
        if (def.flags & F::NotReadAtStart)
            continue;
        // No flag is consulted on this path, so appDir is used only when the key exists but lacks
        // the value.
        if (!result.keyOpened) {
            // A newly made window: the size mirrors stay 0, the two paths empty.
            setMirror(mirrors, def, def.keyMissing);
            continue;
        }
        // The read is lenient: a value of the wrong type gives the default and does not stop the
        // start.
        std::optional<OptionValue> stored = readStored(reg, def);
        // A path that leads to no file is dropped here and replaced by the default below. The flag
        // fits string rows only, since the value is fetched as a QString.
        if (stored && (def.flags & F::FileMustExist) &&
            !QFileInfo(std::get<QString>(*stored)).isFile())
            stored.reset();
        if (def.flags & F::SizeOfWindow) {
            // Presence is kept apart from the number, because the default 0 would look the same as
            // a stored 0. Any flagged row other than OpWinWidth is recorded as the height.
            const bool have = stored.has_value();
            (def.name == "OpWinWidth"_L1 ? result.haveWidth : result.haveHeight) = have;
        }
        if (stored)
            setMirror(mirrors, def, *stored);
        else if (def.flags & F::AppDirWhenMissing)
            setMirror(mirrors, def, appDir);
        else
            setMirror(mirrors, def, def.valueMissing);
    }
    reg.closeKey();
    return result;
}

OptionValue dialogDefault(const OptionDef &def)
{
    // The dialog shows what a first start without any key uses.
    return def.keyMissing;
}

// Options outside DialogSaveOrder, such as OpShutdown, the paths and the window geometry, keep
// their values in the target.
void copyDialogOptions(const Options &from, Options &to)
{
    for (QLatin1StringView name : DialogSaveOrder) {
        const OptionDef &def = option(name);
        setMirror(to, def, mirrorValue(from, def));
    }
}

DialogRead readDialogOptions(Registry &reg, Options &dialog, Options &mirrors)
{
    DialogRead result;
    result.keyOpened = reg.openKey(false);
    try {
        // The strict read ends the loop at the first value of the wrong type. If that is
        // OpPriority, fifth in the order, the four options before it are set, while it and the
        // eight after it keep what dialog held; the language path is then not read either.
        for (QLatin1StringView name : DialogSaveOrder) {
            const OptionDef &def = option(name);
            const std::optional<OptionValue> stored =
                result.keyOpened ? readStored(reg, def, true) : std::nullopt;
            const OptionValue value = stored.value_or(dialogDefault(def));
            setMirror(dialog, def, value);
            // The whole number is returned beside the field, which may hold only its low byte: a
            // stored 260 gives 260 here and 4 in a quint8 field.
            if (name == "OpPriority"_L1)
                result.priority = std::get<qint32>(value);
            else if (name == "OpShutdownType"_L1)
                result.shutdownType = std::get<qint32>(value);
            // With an existing key, opening the dialog leaves the running options alone; without
            // one, they are set to the defaults the dialog shows.
            if (!result.keyOpened)
                setMirror(mirrors, def, dialogDefault(def));
        }
        if (result.keyOpened) {
            if (const auto lang = readStored(reg, option("OpLangPath"_L1), true)) {
                result.langPath = std::get<QString>(*lang);
                // Unlike the start-up read, a path whose file is gone is still returned, with
                // state 0. When no path is stored, the state keeps its initial value.
                result.langPathState = QFileInfo(result.langPath).isFile() ? 1 : 0;
            }
        }
    } catch (const RegistryError &e) {
        result.error = e.message();
    }
    // Placed after the handler so that the key is closed on success and on a type error alike.
    reg.closeKey();
    return result;
}

namespace {
// Runs a writer of the store, then sets the mirrors, also when the writer throws.
template <typename Write, typename Mirror> bool writeThenMirror(Write &&write, Mirror &&mirror)
{
    bool opened = false;
    try {
        opened = write();
    } catch (const RegistryError &) {
        mirror();
        throw;
    }
    // Reached as well when write returned false because the key could not be opened.
    mirror();
    return opened;
}
} // namespace

bool writeDialogOptions(Registry &reg, Options &mirrors, const Options &dialog,
                        qint32 shutdownIndex)
{
    return writeThenMirror(
        [&] {
            return writeWithCreationOrThrow(reg, [&] {
                for (QLatin1StringView name : DialogSaveOrder) {
                    const OptionDef &def = option(name);
                    // The shutdown choice comes from shutdownIndex, not from the dialog's field,
                    // and is stored as a full 32-bit number.
                    writeValue(reg, def,
                               name == "OpShutdownType"_L1 ? OptionValue(shutdownIndex)
                                                           : mirrorValue(dialog, def));
                }
            });
        },
        [&] {
            copyDialogOptions(dialog, mirrors);
            // Must follow the copy, which has just set this field from dialog.
            mirrors.OpShutdownType = quint8(shutdownIndex & 0xFF);
        });
}

bool writeLangPath(Registry &reg, Options &mirrors, const QString &path)
{
    return writeThenMirror(
        [&] {
            return writeWithCreationOrThrow(
                reg, [&] { writeValue(reg, option("OpLangPath"_L1), path); });
        },
        [&] { mirrors.LangPath = path; });
}

void writeLastDir(Registry &reg, Options &mirrors, const QString &folder)
{
    // The result is dropped on purpose of the signature: a failed write stays silent, and the
    // folder still holds for this run.
    writeWithCreation(reg, [&] { writeValue(reg, option("OpLastDir"_L1), folder); });
    mirrors.LastDir = folder;
}

void writeShutdown(Registry &reg, Options &mirrors, bool on)
{
    writeWithCreation(reg, [&] { writeValue(reg, option("OpShutdown"_L1), on); });
    mirrors.OpShutdown = on;
}

bool writeDefaultDev(Registry &reg, int index)
{
    // The table gives this option no mirror, so the stored value is its sole record here, and the
    // result tells whether it was written.
    return writeWithCreation(reg,
                             [&] { writeValue(reg, option("OpDefaultDev"_L1), qint32(index)); });
}

void writeWindowGeometry(Registry &reg, Options &mirrors, const WindowGeometry &g)
{
    // The mirrors are set first because the writes below take their values from them; in the
    // reverse order the previous geometry would be stored.
    mirrors.OpWinSplit1 = g.split1;
    mirrors.OpWinSplit2 = g.split2;
    mirrors.OpWinWidth = g.width;
    mirrors.OpWinHeight = g.height;
    mirrors.OpWindowMax = g.maximised;
    writeWithCreation(reg, [&] {
        // OpPresetPath is not part of g: it is saved along with the geometry, from whatever the
        // mirror holds at that moment.
        for (QLatin1StringView name : {"OpWinSplit1"_L1, "OpWinSplit2"_L1, "OpWinWidth"_L1,
                                       "OpWinHeight"_L1, "OpWindowMax"_L1, "OpPresetPath"_L1}) {
            const OptionDef &def = option(name);
            writeValue(reg, def, mirrorValue(mirrors, def));
        }
    });
}

std::optional<qint32> readShutdownTypeAfterSet(Registry &reg)
{
    // Opened with creation, unlike the other reads. An empty result therefore means that the key
    // could not be opened, while a missing value gives 0 and one of the wrong type throws.
    if (!reg.openKey(true))
        return std::nullopt;
    std::optional<OptionValue> stored;
    try {
        stored = readStored(reg, option("OpShutdownType"_L1), true);
    } catch (const RegistryError &) {
        reg.closeKey();
        throw;
    }
    reg.closeKey();
    return stored ? std::get<qint32>(*stored) : 0;
}

int readDefaultDev(Registry &reg, int lastIndex)
{
    int index = 0;
    if (reg.openKey(false)) {
        if (const auto stored = readStored(reg, option("OpDefaultDev"_L1)))
            index = std::get<qint32>(*stored);
    }
    reg.closeKey();
    // An index outside 0 to lastIndex falls back to 0. With lastIndex 2, a stored 2 is kept, while
    // 3 and -1 give 0; with lastIndex -1, for an empty list, the result is 0 whatever is stored.
    return (index < 0 || index > lastIndex) ? 0 : index;
}
