#pragma once
// The colour scheme as data: the eight swatch colours, the toolkit's colour values and
// names, and the preset files that keep a scheme ("*.pre" in the program's "Presets"
// folder, one INI section). QtCore only, so that it is tested without a window.

#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>
#include <stdexcept>

// The toolkit's 32-bit colour: $00BBGGRR for a plain colour (red in the low byte),
// $80000000 plus a system-colour index for a colour that follows the desktop, and the two
// special values clNone and clDefault.
using TColor = quint32;

namespace ColorPreset {

constexpr TColor clBlack = 0x00000000;
constexpr TColor clWhite = 0x00FFFFFF;
constexpr TColor clSilver = 0x00C0C0C0;
constexpr TColor clSkyBlue = 0x00F0CAA6;
constexpr TColor clBtnFace = 0x8000000F;
constexpr TColor clWindowText = 0x80000008;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;
constexpr TColor SystemColorFlag = 0x80000000;

constexpr bool isSystemColor(TColor c)
{
    return (c & 0xFF000000) == SystemColorFlag;
}
constexpr TColor rgbColor(int red, int green, int blue)
{
    return TColor(red & 0xFF) | TColor(green & 0xFF) << 8 | TColor(blue & 0xFF) << 16;
}

// The swatches, numbered 1 to 8 as the colour window shows them.
enum Swatch : int
{
    GradientStart = 1,
    GradientEnd = 2,
    ButtonFace = 3,
    ButtonHover = 4,
    ButtonDown = 5,
    ButtonText = 6,
    Text = 7,
    ButtonDisabled = 8,
};
constexpr int SwatchCount = 8;

// The eight colours of a scheme; at(n) is swatch n.
struct Scheme
{
    std::array<TColor, SwatchCount> colors{};
    TColor at(int swatch) const { return colors.at(std::size_t(swatch - 1)); }
    TColor &at(int swatch) { return colors.at(std::size_t(swatch - 1)); }
    bool operator==(const Scheme &) const = default;
};

// One swatch's row of the table: its preset key, its built-in colour and the colour a
// preset without the key gives (the two differ for GradientStart and ButtonText).
struct SwatchDef
{
    int swatch;
    const char *key;
    TColor builtIn;
    TColor missing;
};
// In swatch order.
const std::array<SwatchDef, SwatchCount> &swatchTable();
// The keys in the order a preset file holds them: swatches 1, 2, 3, 4, 5, 8, 6, 7.
const std::array<int, SwatchCount> &writeOrder();

// The built-in default scheme (the Default button).
Scheme builtInScheme();
// Every swatch at one colour: the system button face, what the swatches hold before a
// preset or the defaults were ever put into them.
Scheme uniformScheme(TColor c);

// The colour's name when the table has its value, else "$" and eight upper-case hex digits.
QString colorToString(TColor c);
// A name of the table in any letter case, or a 32-bit integer: decimal (leading blanks and a
// sign allowed) or up to eight hex digits after "$", "x" or "0x". Nothing for anything else.
std::optional<TColor> stringToColor(const QString &text);

QString sectionName(); // "Kestrelmarch Color Preset"
QString fileSuffix();  // ".pre"
// The automatic preset Apply keeps an unsaved scheme in. The program's name for it is
// "last used."; Windows drops a name's trailing dot, so its file has always been
// "last used", and it is that here too.
QString autoPresetFileName();
QString autoPresetPath(const QString &presetDir);
// presetDir, "/", the name exactly as typed, ".pre". Throws ColorPresetError, naming the
// reason, for a name that would lead out of the folder or cannot be a file name: one that
// holds "/" or NUL, or is "." or "..".
QString presetPath(const QString &presetDir, const QString &name);
// "last used" after A to Z were lowered; nothing else is stripped before comparing.
bool isReservedName(const QString &name);

// A preset file that cannot be read or holds a value that is neither a colour name nor a
// number (names the file and the key), or a preset name that cannot be saved.
class ColorPresetError : public std::runtime_error
{
public:
    explicit ColorPresetError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The scheme in the preset file at path; a missing key (or section, or file) gives the
// key's missing-key colour. Throws ColorPresetError for a file that cannot be read (not a
// regular file, larger than 1 MiB) and for a value that is no colour: the whole file is
// read before anything is used, so a bad file changes nothing.
Scheme readPreset(const QString &path);
// Writes the eight keys in the write order, replacing their values in an existing file and
// keeping its other lines; the file is written whole through a side file. Throws
// ProfileIniError naming the file when it cannot be written.
void writePreset(const QString &path, const Scheme &scheme);

} // namespace ColorPreset
