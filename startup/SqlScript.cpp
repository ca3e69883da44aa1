/*
 * Cuts the text of an SQL script into statements and groups them by the transactions its COMMIT or
 * ROLLBACK lines mark off. One pass over the characters drops comments, copies quoted text whole
 * and ends a statement at the current terminator, which SET TERM can change on the way.
 */
#include "SqlScript.h"

#include <QRegularExpression>

namespace {

// The pattern covers the whole statement, so a longer one that merely contains COMMIT is not taken
// for it.
bool isTransactionControl(const QString& statement)
{
    static const QRegularExpression control(QStringLiteral("^(COMMIT|ROLLBACK)(\\s+WORK)?$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return control.match(statement).hasMatch();
}

} // namespace

QList<QStringList> SplitSqlScriptTransactions(const QString& script)
{
    static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    QList<QStringList> transactions{QStringList()};
    QString terminator = QStringLiteral(";");
    QString current;
    const qsizetype n = script.size();
    qsizetype i = 0;
    // SET TERM and transaction control steer the splitting and are not handed on. A new group
    // starts only after a filled one, so two COMMITs in a row leave no empty group.
    auto finish = [&] {
        const QString statement = current.trimmed();
        current.clear();
        if (statement.isEmpty())
            return;
        const QRegularExpressionMatch term = setTerm.match(statement);
        if (term.hasMatch())
            terminator = term.captured(1);
        else if (!isTransactionControl(statement))
            transactions.last() << statement;
        else if (!transactions.last().isEmpty())
            transactions << QStringList();
    };
    while (i < n) {
        const QChar c = script[i];
        if (c == u'-' && i + 1 < n && script[i + 1] == u'-') {
            const qsizetype end = script.indexOf(u'\n', i);
            // Stops at the line break, not after it, so the words on both sides stay apart.
            i = end < 0 ? n : end;
            continue;
        }
        if (c == u'/' && i + 1 < n && script[i + 1] == u'*') {
            const qsizetype end = script.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            current += u' ';
            continue;
        }
        if (c == u'\'' || c == u'"') {
            // A doubled quote inside the text is the quote itself.
            qsizetype end = i + 1;
            // For 'it''s' the search finds the quote at 3, sees another at 4, goes on from 5 and
            // ends at 6.
            for (;;) {
                end = script.indexOf(c, end);
                if (end < 0 || end + 1 >= n || script[end + 1] != c)
                    break;
                end += 2;
            }
            end = end < 0 ? n : end + 1;
            current += script.mid(i, end - i);
            i = end;
            continue;
        }
        // Reached only outside comments and quotes. After SET TERM ^ the semicolons in a
        // procedure's body are ordinary text.
        if (QStringView(script).sliced(i).startsWith(terminator)) {
            // "SET TERM x" ends with the current terminator; so does every other statement.
            finish();
            i += terminator.size();
            continue;
        }
        current += c;
        ++i;
    }
    // The last statement may lack a terminator.
    finish();
    // A script that ends with COMMIT leaves an empty last group.
    if (transactions.last().isEmpty())
        transactions.removeLast();
    return transactions;
}

QStringList SplitSqlScript(const QString& script)
{
    QStringList statements;
    for (const QStringList& transaction : SplitSqlScriptTransactions(script))
        statements << transaction;
    return statements;
}
