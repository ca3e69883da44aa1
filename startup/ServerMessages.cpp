#include "ServerMessages.h"

#include "dbaccess/databaseerror.h"
#include "forms/application.h"

#include <QCoreApplication>
#include <ibase.h>
#include <iterator>

namespace {

// One row of a lookup table. The text is the English source, which also serves as the key of its
// translation.
struct Sentence
{
    const char* name; // of the exception or constraint, or the column as TABLE.COLUMN
    const char* text; // %1, %2... stand for the exception's parameters
};

// The exceptions of the database's schema, each with the words of its own message.
constexpr Sentence Exceptions[] = {
    {"E_QUANTITY_NOT_POSITIVE",
     QT_TRANSLATE_NOOP("ServerMessages", "The quantity must be greater than zero")},
    {"E_INVOICE_PAID",
     QT_TRANSLATE_NOOP("ServerMessages", "Invoice %1 is paid and can no longer be changed")},
    {"E_INVOICE_ALREADY_PAID", QT_TRANSLATE_NOOP("ServerMessages", "Invoice %1 is already paid")},
    {"E_NO_INVOICE", QT_TRANSLATE_NOOP("ServerMessages", "No invoice is chosen")},
    {"E_INVOICE_NOT_FOUND", QT_TRANSLATE_NOOP("ServerMessages", "Invoice %1 does not exist")},
    {"E_NO_INVOICE_LINE", QT_TRANSLATE_NOOP("ServerMessages", "No invoice line is chosen")},
    {"E_INVOICE_LINE_NOT_FOUND", QT_TRANSLATE_NOOP("ServerMessages", "Invoice line %1 does not exist")},
    {"E_NO_CUSTOMER", QT_TRANSLATE_NOOP("ServerMessages", "No customer is chosen")},
    {"E_CUSTOMER_NOT_FOUND", QT_TRANSLATE_NOOP("ServerMessages", "Customer %1 does not exist")},
    {"E_NO_PRODUCT", QT_TRANSLATE_NOOP("ServerMessages", "No product is chosen")},
    {"E_PRODUCT_NOT_FOUND", QT_TRANSLATE_NOOP("ServerMessages", "Product %1 does not exist")},
    {"E_INVOICE_ISSUED",
     QT_TRANSLATE_NOOP("ServerMessages",
                       "Invoice %1 is issued and can no longer be changed; correct it with a credit note")},
    {"E_INVOICE_NOT_ISSUED",
     QT_TRANSLATE_NOOP("ServerMessages",
                       "Invoice %1 is not issued: only an issued invoice is corrected with a credit note")},
    {"E_CREDIT_NOTE_OF_CREDIT_NOTE",
     QT_TRANSLATE_NOOP("ServerMessages",
                       "Document %1 is a credit note and cannot be corrected with another")},
    {"E_INVOICE_WITHOUT_LINES",
     QT_TRANSLATE_NOOP("ServerMessages", "Invoice %1 has no lines and cannot be issued")},
    {"E_NO_VAT_RATE",
     QT_TRANSLATE_NOOP("ServerMessages", "Product %1 has no VAT rate: choose one in the goods editor")},
    {"E_LINE_AMOUNT_OUT_OF_RANGE",
     QT_TRANSLATE_NOOP("ServerMessages", "The amount of a line, quantity times price, must lie between "
                                         "-999,999,999.99 and 999,999,999.99")},
    {"E_INVOICE_AMOUNT_OUT_OF_RANGE",
     QT_TRANSLATE_NOOP("ServerMessages",
                       "The amount of invoice %1 must lie between -999,999,999.99 and 999,999,999.99")},
};

// A row that others refer to cannot be deleted.
constexpr Sentence ReferencesPresent[] = {
    {"FK_INVOICE_CUSTOMER",
     QT_TRANSLATE_NOOP("ServerMessages", "The customer has invoices and cannot be deleted")},
    {"FK_INVOICE_LINE_PRODUCT",
     QT_TRANSLATE_NOOP("ServerMessages", "The item is on invoices and cannot be deleted")},
};

// The row referred to was deleted meanwhile.
constexpr Sentence TargetMissing[] = {
    {"FK_INVOICE_CUSTOMER", QT_TRANSLATE_NOOP("ServerMessages", "The customer no longer exists")},
    {"FK_INVOICE_LINE_PRODUCT", QT_TRANSLATE_NOOP("ServerMessages", "The item no longer exists")},
    {"FK_INVOICE_LINE_INVOICE", QT_TRANSLATE_NOOP("ServerMessages", "The invoice no longer exists")},
};

// Primary keys belong here too: the server reports them with the same code as unique constraints.
constexpr Sentence Unique[] = {
    {"PK_CUSTOMER", QT_TRANSLATE_NOOP("ServerMessages", "A customer with this key exists already")},
    {"PK_PRODUCT", QT_TRANSLATE_NOOP("ServerMessages", "An item with this key exists already")},
    {"PK_INVOICE", QT_TRANSLATE_NOOP("ServerMessages", "An invoice with this number exists already")},
    {"PK_INVOICE_LINE", QT_TRANSLATE_NOOP("ServerMessages", "An invoice line with this key exists already")},
    {"PK_COMPANY",
     QT_TRANSLATE_NOOP("ServerMessages", "Another user has just saved the company details. Open them again "
                                         "and make your change once more")},
};

// Keyed by the constraint's name, so a check that is renamed in the schema must be renamed here as
// well.
constexpr Sentence Checks[] = {
    {"CHK_INVOICE_LINE_QUANTITY",
     QT_TRANSLATE_NOOP("ServerMessages", "The quantity must be greater than zero")},
};

// Columns that must have a value and that a user can leave empty (the goods editor checks nothing).
constexpr Sentence Required[] = {
    {"PRODUCT.NAME", QT_TRANSLATE_NOOP("ServerMessages", "The item must have a name")},
    {"CUSTOMER.NAME", QT_TRANSLATE_NOOP("ServerMessages", "The customer must have a name")},
};

// Required columns whose refusal the server words so that a user cannot act on it: said in every
// language. Keys the price box refuses leave it empty, and the server's message names no box.
constexpr Sentence RequiredEverywhere[] = {
    {"PRODUCT.PRICE",
     QT_TRANSLATE_NOOP("ServerMessages",
                       "The item must have a price: the Price box takes a number, such as 12.50")},
};

// The database's limit for a text (characters in a UTF8 column), and the length of the text refused.
const char* const TooLong = QT_TRANSLATE_NOOP(
    "ServerMessages", "A text is longer than the database keeps: at most %1 characters, this one has %2");

// Only marked for translation here; the lookup happens when an error is shown, in the language
// then installed.
const char* const Conflict = QT_TRANSLATE_NOOP(
    "ServerMessages", "Another user is changing the same data or has just changed it. Try again in a moment");

// The sentence in the user's language; empty when it has no translation (English above all), so the
// server's own words stay.
QString translated(const char* text)
{
    // Accepts the null that find returns for an unknown name, so the two calls can be nested
    // without a test between them.
    if (!text)
        return {};
    // The context must be the one used in the QT_TRANSLATE_NOOP marks, or no translation is found.
    const QString sentence = QCoreApplication::translate("ServerMessages", text);
    // Qt returns the source text when it has no translation, so an equal text counts as none. The
    // comparison reads the source as Latin-1, which suits the plain ASCII of the tables.
    return sentence == QLatin1String(text) ? QString() : sentence;
}

// The table's length is deduced from the array, so rows can be added without keeping a count. The
// result points to a string literal and is not to be freed.
template <size_t N> const char* find(const Sentence (&table)[N], const QString& name)
{
    for (const Sentence& entry : table) {
        // Case is ignored, and the first matching row wins.
        if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.text;
    }
    return nullptr;
}

// The first text given with a code (a constraint's or a column's name), without the quotes around
// names: "PRODUCT"."NAME" reads PRODUCT.NAME.
QString nameOf(const db::DatabaseError& error, long code)
{
    // Without arguments the name is empty, which matches no row.
    QString name = error.argumentsOf(code).value(0);
    name.remove(u'"');
    return name;
}

// One error can carry several codes, a general one and more detailed ones, so the whole list is
// searched.
bool has(const db::DatabaseError& error, long code)
{
    for (long c : error.codes()) {
        if (c == code)
            return true;
    }
    return false;
}

} // namespace

QString ServerMessage(const db::DatabaseError& error)
{
    if (!error.exceptionName().isEmpty()) {
        const char* text = find(Exceptions, error.exceptionName());
        if (!text)
            return {};
        QString sentence = translated(text);
        if (sentence.isEmpty())
            return {};
        for (const QString& parameter : error.exceptionParameters())
            sentence = sentence.arg(parameter);
        return sentence;
    }
    if (has(error, isc_foreign_key)) {
        const QString name = nameOf(error, isc_foreign_key);
        if (has(error, isc_foreign_key_references_present))
            return translated(find(ReferencesPresent, name));
        if (has(error, isc_foreign_key_target_doesnt_exist))
            return translated(find(TargetMissing, name));
        return {};
    }
    if (has(error, isc_unique_key_violation))
        return translated(find(Unique, nameOf(error, isc_unique_key_violation)));
    if (has(error, isc_check_constraint))
        return translated(find(Checks, nameOf(error, isc_check_constraint)));
    // The engine names the value it refused; a missing one reads "*** null ***".
    if (has(error, isc_not_valid) && error.argumentsOf(isc_not_valid).value(1).contains(u"null")) {
        const QString column = nameOf(error, isc_not_valid);
        if (const char* text = find(RequiredEverywhere, column))
            return QCoreApplication::translate("ServerMessages", text);
        return translated(find(Required, column));
    }
    if (has(error, isc_string_truncation)) {
        const QStringList limits = error.argumentsOf(isc_trunc_limits);
        const QString sentence = translated(TooLong);
        if (limits.size() < 2 || sentence.isEmpty())
            return {};
        return sentence.arg(limits[0], limits[1]);
    }
    if (has(error, isc_update_conflict) || has(error, isc_deadlock) || has(error, isc_lock_conflict))
        return translated(Conflict);
    return {};
}

void InstallServerMessages()
{
    // Passed as a plain function pointer, so ServerMessage has to keep the signature that the ui
    // layer expects.
    ui::setDatabaseErrorText(&ServerMessage);
}
