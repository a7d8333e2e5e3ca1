/*
 * Turns colours into text and back, and moves whole schemes between memory and preset files
 * through ProfileIni. One table ties each swatch to its key, its built-in colour and its fallback;
 * reading, writing and the default scheme go through it. Text written by colorToString is accepted
 * by stringToColor with the same value, which lets a scheme survive a save and a load. Paths for
 * named presets are checked before they are built, and bad names or values end in
 * ColorPresetError.
 */
#include "ColorPreset.h"

#include "ProfileIni.h"

using namespace Qt::StringLiterals;

namespace ColorPreset {

namespace {

struct ColorName
{
    const char *name;
    TColor value;
};

// For example, sys(15) gives 0x8000000F, the value of clBtnFace.
constexpr TColor sys(int index)
{
    return SystemColorFlag | TColor(index);
}

// The toolkit's standard table of colour names: no two share a value.
constexpr ColorName ColorNames[] = {
    {"clBlack", 0x00000000},
    {"clMaroon", 0x00000080},
    {"clGreen", 0x00008000},
    {"clOlive", 0x00008080},
    {"clNavy", 0x00800000},
    {"clPurple", 0x00800080},
    {"clTeal", 0x00808000},
    {"clGray", 0x00808080},
    {"clSilver", 0x00C0C0C0},
    {"clRed", 0x000000FF},
    {"clLime", 0x0000FF00},
    {"clYellow", 0x0000FFFF},
    {"clBlue", 0x00FF0000},
    {"clFuchsia", 0x00FF00FF},
    {"clAqua", 0x00FFFF00},
    {"clWhite", 0x00FFFFFF},
    {"clMoneyGreen", 0x00C0DCC0},
    {"clSkyBlue", 0x00F0CAA6},
    {"clCream", 0x00F0FBFF},
    {"clMedGray", 0x00A4A0A0},
    {"clActiveBorder", sys(10)},
    {"clActiveCaption", sys(2)},
    {"clAppWorkSpace", sys(12)},
    {"clBackground", sys(1)},
    {"clBtnFace", sys(15)},
    {"clBtnHighlight", sys(20)},
    {"clBtnShadow", sys(16)},
    {"clBtnText", sys(18)},
    {"clCaptionText", sys(9)},
    {"clGradientActiveCaption", sys(27)},
    {"clGradientInactiveCaption", sys(28)},
    {"clGrayText", sys(17)},
    {"clHighlight", sys(13)},
    {"clHighlightText", sys(14)},
    {"clHotLight", sys(26)},
    {"clInactiveBorder", sys(11)},
    {"clInactiveCaption", sys(3)},
    {"clInactiveCaptionText", sys(19)},
    {"clInfoBk", sys(24)},
    {"clInfoText", sys(23)},
    {"clMenu", sys(4)},
    {"clMenuBar", sys(30)},
    {"clMenuHighlight", sys(29)},
    {"clMenuText", sys(7)},
    {"clScrollBar", sys(0)},
    {"cl3DDkShadow", sys(21)},
    {"cl3DLight", sys(22)},
    {"clWindow", sys(5)},
    {"clWindowFrame", sys(6)},
    {"clWindowText", sys(8)},
    {"clDefault", clDefault},
    {"clNone", clNone},
};
// Catches an entry dropped or added by accident; change the number together with the table.
static_assert(std::size(ColorNames) == 52);

// Decimal, as the toolkit's integer conversion reads it: blanks, a sign, digits, all of the
// rest; the number must fit 32 signed bits.
std::optional<TColor> decimal(QStringView s)
{
    // Only leading blanks are skipped: " 12" reads as 12, but "12 " fails at its trailing blank,
    // and a sign without digits gives nothing.
    qsizetype i = 0;
    while (i < s.size() && s[i] == u' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    if (i >= s.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        // Checked at each digit, so that a long number cannot overflow the 64-bit sum. 2147483648
        // itself must pass here because it is valid after a minus sign; the test after the
        // negation refuses it as a positive number.
        if (value > qint64(1) << 31)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > 0x7FFFFFFF)
        return std::nullopt;
    // A negative number keeps its bit pattern: "-2147483633" becomes 0x8000000F, the system button
    // face, and "-1" becomes 0xFFFFFFFF.
    return TColor(quint32(qint32(value)));
}

std::optional<TColor> hexadecimal(QStringView digits)
{
    // Eight digits fill the 32 bits exactly; a ninth would push the first one out unnoticed.
    if (digits.isEmpty() || digits.size() > 8)
        return std::nullopt;
    TColor value = 0;
    for (QChar ch : digits) {
        const char16_t c = ch.unicode();
        int d = 0;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        else
            return std::nullopt;
        // Each digit moves the earlier ones up four bits: "FF" gives 15, then 15 * 16 + 15 = 255,
        // which is clRed.
        value = value << 4 | TColor(d);
    }
    return value;
}

} // namespace

const std::array<SwatchDef, SwatchCount> &swatchTable()
{
    // The rows must stay in swatch order, as writePreset finds a swatch's key at index swatch - 1.
    // The last two columns are the built-in colour and the one used for a missing key.
    static const std::array<SwatchDef, SwatchCount> table{{
        {GradientStart, "GradientStart", 0x00F7EEDB, clWhite},
        {GradientEnd, "GradientEnd", clSkyBlue, clSkyBlue},
        {ButtonFace, "ButtonFace", clSkyBlue, clSkyBlue},
        {ButtonHover, "ButtonHover", 0x00FFEBC1, 0x00FFEBC1},
        {ButtonDown, "ButtonDown", 0x00FFEBC1, 0x00FFEBC1},
        {ButtonText, "ButtonText", clBlack, clWindowText},
        {Text, "Text", clBlack, clBlack},
        {ButtonDisabled, "ButtonDisabled", clSilver, clSilver},
    }};
    return table;
}

const std::array<int, SwatchCount> &writeOrder()
{
    static const std::array<int, SwatchCount> order{GradientStart, GradientEnd, ButtonFace,
                                                    ButtonHover,   ButtonDown,  ButtonDisabled,
                                                    ButtonText,    Text};
    return order;
}

Scheme builtInScheme()
{
    Scheme s;
    for (const SwatchDef &d : swatchTable())
        s.at(d.swatch) = d.builtIn;
    return s;
}

Scheme uniformScheme(TColor c)
{
    Scheme s;
    s.colors.fill(c);
    return s;
}

// clSkyBlue is written by name, while 0x00F7EEDB has none and becomes "$00F7EEDB". The padding to
// eight digits keeps the leading zeros.
QString colorToString(TColor c)
{
    for (const ColorName &n : ColorNames) {
        if (n.value == c)
            return QString::fromLatin1(n.name);
    }
    return u"$"_s + u"%1"_s.arg(qulonglong(c), 8, 16, QChar(u'0')).toUpper();
}

std::optional<TColor> stringToColor(const QString &text)
{
    // Names are compared with the text as given, so " clRed" with a leading blank matches none and
    // then fails as a number too.
    for (const ColorName &n : ColorNames) {
        if (text.compare(QLatin1StringView(n.name), Qt::CaseInsensitive) == 0)
            return n.value;
    }
    QStringView s(text);
    while (!s.isEmpty() && s.front() == u' ')
        s = s.mid(1);
    if (s.startsWith(u'$') || s.startsWith(u'x') || s.startsWith(u'X'))
        return hexadecimal(s.mid(1));
    if (s.startsWith(u"0x", Qt::CaseInsensitive))
        return hexadecimal(s.mid(2));
    // Decimal is the last resort and gets the untrimmed text, as it skips blanks itself. A leading
    // zero does not mean another base: "010" is 10.
    return decimal(text);
}

// Reading and writing share this name; with a different one, existing presets would load as if
// their keys were missing.
QString sectionName()
{
    return u"Kestrelmarch Color Preset"_s;
}

QString fileSuffix()
{
    return u".pre"_s;
}

QString autoPresetFileName()
{
    return u"last used"_s;
}

// No suffix is added, so this file cannot collide with a named preset, whose file name ends in
// ".pre".
QString autoPresetPath(const QString &presetDir)
{
    return presetDir + u'/' + autoPresetFileName();
}

// An empty name is the caller's to rule out, since it would give a file called just ".pre"; the
// name prompt does so by disabling OK.
QString presetPath(const QString &presetDir, const QString &name)
{
    QString reason;
    if (name.contains(u'/'))
        reason = u"a name with \"/\" would be saved outside the preset folder"_s;
    else if (name.contains(QChar(u'\0')))
        reason = u"a name cannot hold a NUL character"_s;
    else if (name == u"."_s || name == u".."_s)
        reason = u"\".\" and \"..\" name folders, not presets"_s;
    if (!reason.isEmpty()) {
        QString shown = name;
        // A NUL could cut the message short where it is shown, so a visible character takes its
        // place.
        shown.replace(QChar(u'\0'), QChar::ReplacementCharacter);
        // Passing both values in one arg() call matters: a name that itself contains "%2" is not
        // substituted again.
        throw ColorPresetError(u"Cannot save the preset \"%1\": %2"_s.arg(shown, reason));
    }
    return presetDir + u'/' + name + fileSuffix();
}

bool isReservedName(const QString &name)
{
    QString lowered = name;
    // Letters outside A to Z are left as they are, so the match depends on no language setting.
    for (QChar &c : lowered) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return lowered == u"last used"_s;
}

ColorPresetError::ColorPresetError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

Scheme readPreset(const QString &path)
{
    const ProfileIni ini(path);
    // Checked before any key is looked up, so that an unreadable file is reported and not taken
    // for one with missing keys.
    if (ini.readFailed())
        throw ColorPresetError(ini.readError());
    Scheme s;
    for (const SwatchDef &d : swatchTable()) {
        const QString key = QString::fromLatin1(d.key);
        // The fallback is passed as text and parsed like a stored value, so both cases share one
        // path: a missing ButtonText arrives as "clWindowText" and becomes 0x80000008.
        const QString text = ini.readString(sectionName(), key, colorToString(d.missing));
        const std::optional<TColor> c = stringToColor(text);
        if (!c) {
            throw ColorPresetError(
                u"\"%1\" is not a valid colour for %2 in the preset \"%3\""_s.arg(text, key, path));
        }
        s.at(d.swatch) = *c;
    }
    return s;
}

void writePreset(const QString &path, const Scheme &scheme)
{
    QList<ProfileIni::Write> writes;
    // The values are gathered first and handed over in a single call, so the file is written once
    // and not key by key.
    for (int swatch : writeOrder()) {
        writes.append({sectionName(), QString::fromLatin1(swatchTable().at(swatch - 1).key),
                       colorToString(scheme.at(swatch))});
    }
    ProfileIni(path).writeStrings(writes);
}

} // namespace ColorPreset
