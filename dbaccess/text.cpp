/*
 * Prepares text for storage, cuts and checks it, and handles characters that set its direction.
 * Storing, counting, cutting to a count and the one-line check walk the text through
 * forEachCharacter, whose visitor ends the walk by returning false. The direction functions
 * compare single UTF-16 units, which is enough because the characters they look for all lie below
 * U+10000. The checks return nothing and throw db::Error with a translated sentence.
 */
#include "text.h"

#include "error.h"

#include <QChar>
#include <QCoreApplication>
#include <QLocale>
#include <algorithm>
#include <vector>

namespace db {

namespace {

constexpr char32_t Replacement = 0xFFFD;

// Calls visit(code point, index, units) for each character; a lone surrogate is passed as itself.
template <typename Visit> void forEachCharacter(QStringView text, Visit visit)
{
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        // A high surrogate at the very end has no partner to look at, so the bound is tested first
        // and the unit goes to the other branch. A valid pair such as D83D DE00 makes one visit
        // with units 2.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            if (!visit(QChar::surrogateToUcs4(c, text[i + 1]), i, 2))
                return;
            i += 2;
        } else {
            if (!visit(char32_t(c.unicode()), i, 1))
                return;
            ++i;
        }
    }
}

bool refusedInOneLine(char32_t c)
{
    // Tab and line feed are Other_Control, so they are refused as well.
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    case QChar::Other_Format:
        // The joiners shape words of many scripts and join emoji; tag characters make the flags of
        // regions. Every other format character is invisible: overrides, isolates, zero-width spaces.
        return !(c == 0x200C || c == 0x200D || (c >= 0xE0020 && c <= 0xE007F));
    default:
        return false;
    }
}

// English writes a field's label in lower case inside a sentence ("The address may …"); a
// translation gets the label as shown, for languages such as German that keep its capital.
QString sentence(const char* source, const QString& label)
{
    const QString translated = QCoreApplication::translate("db", source);
    QString shown = label;
    // A translation equal to its source is taken as English. The second letter tells a word from
    // an abbreviation: "Address" becomes "address", while "ID" stays as it is.
    if (translated == QLatin1String(source) && shown.size() > 1 && shown[1].isLower())
        shown[0] = QLocale().toLower(shown.left(1))[0];
    // Fills %1 only; a %2 in the sentence is left for the caller's own arg.
    return translated.arg(shown);
}

} // namespace

QString storedText(const QString& text)
{
    QString whole;
    whole.reserve(text.size());
    forEachCharacter(text, [&](char32_t c, qsizetype i, int units) {
        // Pairs arrive joined into one code point above the surrogate range, so only a lone
        // surrogate gets here.
        if (QChar::isSurrogate(c))
            whole += QChar(Replacement);
        else
            whole += QStringView(text).mid(i, units);
        return true;
    });
    // Composing comes last, over the whole text, because a letter and its accent are separate
    // visits: "e" and U+0301 become one "é".
    return whole.normalized(QString::NormalizationForm_C);
}

qsizetype characterCount(QStringView text)
{
    qsizetype count = 0;
    forEachCharacter(text, [&](char32_t, qsizetype, int) {
        ++count;
        return true;
    });
    return count;
}

QString withoutTrailingBlanks(const QString& text, qsizetype keep)
{
    qsizetype end = text.size();
    // With keep 3, "ab" and three blanks becomes "ab" and one blank; a text no longer than keep
    // stays whole.
    while (end > keep && text[end - 1] == u' ')
        --end;
    return text.left(end);
}

QString leftCharacters(const QString& text, qsizetype count)
{
    qsizetype end = 0;
    qsizetype taken = 0;
    forEachCharacter(text, [&](char32_t, qsizetype i, int units) {
        // Tested before the character is taken, so a count of 0 leaves end at 0. With count 1, a
        // leading emoji of two units gives end 2.
        if (taken == count)
            return false;
        ++taken;
        end = i + units;
        return true;
    });
    return text.left(end);
}

void checkOneLineText(const FieldDef& def, const QString& text)
{
    // Fields of other types pass unchecked.
    if (def.type == FieldType::String || def.type == FieldType::FixedChar)
        checkOneLineText(def.displayLabel, text);
}

void checkOneLineText(const QString& label, const QString& text)
{
    forEachCharacter(text, [&](char32_t c, qsizetype, int) {
        if (!refusedInOneLine(c))
            return true;
        // Throwing from the visitor ends the walk at the first refused character. A tab has the
        // code 9, padded to "0009", and is named as U+0009.
        throw Error(sentence(QT_TRANSLATE_NOOP("db", "The %1 may not contain the character U+%2."), label)
                        .arg(QString::number(uint(c), 16).toUpper().rightJustified(4, u'0')));
    });
}

void checkTextLength(const FieldDef& def, const QString& text)
{
    // A UTF-16 unit takes at most 3 bytes in UTF-8, so up to 10921 units (32763 bytes) pass
    // without being converted. The test is on bytes, not on def.size, which only appears in the
    // message.
    if (def.size <= 0 || text.size() * 3 <= MaxTextBytes || text.toUtf8().size() <= MaxTextBytes)
        return;
    throw Error(sentence(QT_TRANSLATE_NOOP("db", "The %1 may have at most %2 characters."), def.displayLabel)
                    .arg(def.size));
}

namespace {

bool isDirectionControl(char16_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

} // namespace

QString visibleDirectionControls(const QString& text)
{
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return isDirectionControl(c.unicode()); }))
        return text;
    QString shown;
    shown.reserve(text.size() + 16);
    for (const QChar c : text) {
        // One unit becomes eight; the zero padding turns 61c into "[U+061C]".
        if (isDirectionControl(c.unicode()))
            shown += QStringLiteral("[U+%1]").arg(uint(c.unicode()), 4, 16, QLatin1Char('0')).toUpper();
        else
            shown += c;
    }
    return shown;
}

QString closedDirectionControls(const QString& text)
{
    // Unicode's rules: a PDF closes the innermost embedding or override, a PDI the innermost isolate
    // and every embedding opened inside it.
    std::vector<bool> open; // true: an isolate
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x202A && u <= 0x202B) || (u >= 0x202D && u <= 0x202E)) {
            open.push_back(false);
        } else if (u >= 0x2066 && u <= 0x2068) {
            open.push_back(true);
        } else if (u == 0x202C) {
            // Inside an isolate a PDF cannot close an embedding opened before it, so it changes
            // nothing when the innermost entry is an isolate.
            if (!open.empty() && !open.back())
                open.pop_back();
        } else if (u == 0x2069) {
            const auto isolate = std::find(open.rbegin(), open.rend(), true);
            // The base of the next reverse iterator points at the isolate itself, so it goes
            // together with all that was opened after it: embedding, isolate, embedding leaves the
            // first embedding. A PDI without an open isolate is ignored.
            if (isolate != open.rend())
                open.erase(std::next(isolate).base(), open.end());
        }
    }
    if (open.empty())
        return text;
    QString closed = text;
    // Closes from the innermost outwards: an embedding with an isolate inside gets a PDI, then a
    // PDF.
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        closed += *it ? QChar(0x2069) : QChar(0x202C);
    return closed;
}

} // namespace db
