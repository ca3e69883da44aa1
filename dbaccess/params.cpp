/*
 * Turns SQL with ":name" parameters into the form with "?" and holds their values. parse walks the
 * text once, copies quoted parts and comments untouched and records for each "?" an index into
 * m_params; arguments follows these indexes to put the values in the order of the marks. Access by
 * name goes through indexOf and knows only the names of the last parsed text.
 */
#include "params.h"

#include "error.h"

#include <QCoreApplication>

namespace db {

namespace {
bool isNameStart(QChar c)
{
    return c.isLetter() || c == u'_';
}
bool isNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Where a quoted text or identifier (a doubled quote standing for itself) or a comment that begins at
// i ends; i when none begins there.
qsizetype endOfQuotedOrComment(const QString& sql, qsizetype i)
{
    const qsizetype n = sql.size();
    const QChar c = sql[i];
    if (c == u'\'' || c == u'"') {
        qsizetype j = i + 1;
        while (j < n) {
            if (sql[j] == c) {
                // Both quotes of a doubled pair are stepped over, so 'it''s' stays one text.
                if (j + 1 < n && sql[j + 1] == c) {
                    j += 2;
                    continue;
                }
                break;
            }
            ++j;
        }
        // Without a closing quote j has reached n, and the text counts as quoted up to its end.
        return qMin(j + 1, n);
    }
    if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
        // The line break is not part of the comment; parse copies it as an ordinary character.
        const qsizetype j = sql.indexOf(u'\n', i);
        return j < 0 ? n : j;
    }
    if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
        const qsizetype j = sql.indexOf(QLatin1String("*/"), i + 2);
        return j < 0 ? n : j + 2;
    }
    return i;
}
} // namespace

QString Params::parse(const QString& sql)
{
    // The old parameters are set aside because their values are looked up by name below; a name
    // gone from the text loses its value.
    std::vector<Param> old = std::move(m_params);
    m_params.clear();
    m_positions.clear();
    QString out;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        QChar c = sql[i];
        const qsizetype passed = endOfQuotedOrComment(sql, i);
        if (passed > i) {
            out += QStringView(sql).mid(i, passed - i);
            // A colon without a name behind it, as in "[1:5]", is copied as it stands.
            i = passed;
        } else if (c == u':' && i + 1 < n && isNameStart(sql[i + 1])) {
            qsizetype j = i + 1;
            while (j < n && isNamePart(sql[j]))
                ++j;
            QString name = sql.mid(i + 1, j - i - 1);
            // "a = :ID or b = :id or c = :X" yields the parameters ID and X with the positions 0,
            // 0, 1, so arguments returns ID's value twice and then X's.
            int index = indexOf(name);
            if (index < 0) {
                Param p{name, {}};
                for (const Param& o : old) {
                    if (o.name.compare(name, Qt::CaseInsensitive) == 0) {
                        p.value = o.value;
                        break;
                    }
                }
                m_params.push_back(p);
                index = int(m_params.size()) - 1;
            }
            m_positions.push_back(index);
            out += u'?';
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

std::vector<QVariant> Params::arguments() const
{
    std::vector<QVariant> values;
    values.reserve(m_positions.size());
    for (int index : m_positions)
        values.push_back(m_params[size_t(index)].value);
    return values;
}

int Params::indexOf(const QString& name) const
{
    for (size_t i = 0; i < m_params.size(); ++i) {
        if (m_params[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

bool Params::contains(const QString& name) const
{
    return indexOf(name) >= 0;
}

QVariant Params::value(const QString& name) const
{
    int i = indexOf(name);
    if (i < 0)
        throw Error(QCoreApplication::translate("db", "Parameter '%1' not found").arg(name));
    return m_params[size_t(i)].value;
}

void Params::setValue(const QString& name, const QVariant& value)
{
    // An unknown name is never added. A caller that is not sure of one asks contains first, as
    // MasterLink::setParams does.
    int i = indexOf(name);
    if (i < 0)
        throw Error(QCoreApplication::translate("db", "Parameter '%1' not found").arg(name));
    m_params[size_t(i)].value = value;
}

} // namespace db
