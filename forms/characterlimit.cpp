#include "forms/characterlimit.h"

#include "dbaccess/text.h"

#include <QLineEdit>
#include <QValidator>

namespace ui {

namespace {

class CharacterLimit : public QValidator
{
public:
    CharacterLimit(QObject* parent, int limit) : QValidator(parent), m_limit(limit) {}
    int limit() const { return m_limit; }

    State validate(QString& input, int& pos) const override
    {
        qsizetype cursor = qBound(qsizetype(0), qsizetype(pos), input.size());
        // Counted as it will be stored: "e" and a combining accent are the one character "é".
        const QString composed = input.normalized(QString::NormalizationForm_C);
        if (composed != input) {
            const QString before = input.left(cursor).normalized(QString::NormalizationForm_C);
            cursor = composed.startsWith(before) ? before.size() : composed.size();
            input = composed;
        }
        qsizetype excess = db::characterCount(input) - m_limit;
        // What was just typed or pasted ends at the cursor: the characters cut are the last of it.
        qsizetype end = cursor;
        while (excess > 0) {
            if (end == 0)
                end = input.size();
            const bool pair = end >= 2 && input[end - 1].isLowSurrogate() && input[end - 2].isHighSurrogate();
            const qsizetype units = pair ? 2 : 1;
            input.remove(end - units, units);
            if (end <= cursor)
                cursor -= units;
            end -= units;
            --excess;
        }
        pos = int(cursor);
        return Acceptable;
    }

private:
    int m_limit;
};

} // namespace

void setCharacterLimit(QLineEdit* box, int limit)
{
    auto* old = dynamic_cast<const CharacterLimit*>(box->validator());
    box->setValidator(limit > 0 ? new CharacterLimit(box, limit) : nullptr);
    delete old;
}

int characterLimit(const QLineEdit* box)
{
    auto* limit = dynamic_cast<const CharacterLimit*>(box->validator());
    return limit ? limit->limit() : 0;
}

} // namespace ui
