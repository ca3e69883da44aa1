/*
 * Builds SQL text from the arguments and runs it at once through the fixture's database(), so the
 * rows exist only there and no state is kept here. Customers, goods and invoice headers are plain
 * inserts, while invoice lines and payments go through stored procedures. A caller therefore adds
 * the customer and product first, then the invoice, then its lines.
 */
#include "seed.h"

#include "fixture.h"

namespace qbtest {

namespace {

// The result goes into the statement as it stands: either the bare keyword NULL or a quoted
// literal.
QString textOrNull(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("NULL") : sqlLiteral(text);
}

} // namespace

void seedCustomers(const QStringList& names, const QString& phone)
{
    // Both texts go into one arg() call, so a "%3" inside a name is not taken for the phone's
    // place.
    for (int i = 0; i < names.size(); ++i)
        database().exec(QStringLiteral("INSERT INTO customer (customer_id, name, phone) VALUES (%1, %2, %3)")
                            .arg(i + 1)
                            .arg(sqlLiteral(names[i]), textOrNull(phone)));
    // The next customer the program adds gets a key past these, as on a database filled by the
    // program itself, whichever tests ran before.
    database().selectValue(QStringLiteral(
        "SELECT GEN_ID(gen_customer_id, MAXVALUE(0, (SELECT COALESCE(MAX(customer_id), 0) FROM customer) - "
        "GEN_ID(gen_customer_id, 0))) FROM rdb$database"));
}

// Fifteen significant digits keep a price such as 1234567.5 whole; the default six would write
// 1.23457e+06.
void seedGoods(const QStringList& names, double firstPrice)
{
    for (int i = 0; i < names.size(); ++i)
        database().exec(QStringLiteral("INSERT INTO product (name, price, description) VALUES (%1, %2, %3)")
                            .arg(sqlLiteral(names[i]))
                            .arg(firstPrice + i, 0, 'g', 15)
                            .arg(sqlLiteral(QStringLiteral("About ") + names[i])));
}

// A step of 0 reads the generator without advancing it.
QVariant customerGenerator()
{
    return database().selectValue(QStringLiteral("SELECT GEN_ID(gen_customer_id, 0) FROM rdb$database"));
}

void addCustomer(int id, const QString& name, const QString& address, const QString& zipcode)
{
    database().exec(QStringLiteral("INSERT INTO customer (customer_id, name, address, zipcode) "
                                   "VALUES (%1, %2, %3, %4)")
                        .arg(id)
                        .arg(sqlLiteral(name), textOrNull(address), textOrNull(zipcode)));
}

void addProduct(int id, const QString& name, double price)
{
    database().exec(QStringLiteral("INSERT INTO product (product_id, name, price) VALUES (%1, %2, %3)")
                        .arg(id)
                        .arg(sqlLiteral(name))
                        .arg(price, 0, 'g', 15));
}

// The timestamp is put between the quotes unescaped, so it must be a date the database can read
// and hold no quote.
void addInvoice(int id, int customerId, const QString& timestamp)
{
    database().exec(
        QStringLiteral("INSERT INTO invoice (invoice_id, customer_id, invoice_date, total_sale, payed) "
                       "VALUES (%1, %2, '%3', 0, 0)")
            .arg(id)
            .arg(customerId)
            .arg(timestamp));
}

void addLine(int invoiceId, int productId, int quantity)
{
    database().exec(QStringLiteral("EXECUTE PROCEDURE sp_add_invoice_line(%1, %2, %3)")
                        .arg(invoiceId)
                        .arg(productId)
                        .arg(quantity));
}

void payInvoice(int id)
{
    database().exec(QStringLiteral("EXECUTE PROCEDURE sp_pay_for_inovice(%1)").arg(id));
}

// A null or non-numeric value comes back as 0.
int lineIdOf(int invoiceId, int productId)
{
    return database()
        .selectValue(QStringLiteral("SELECT invoice_line_id FROM invoice_line WHERE invoice_id = %1 AND "
                                    "product_id = %2")
                         .arg(invoiceId)
                         .arg(productId))
        .toInt();
}

// The keys are fixed, and customer 1 is also the first key seedCustomers() uses.
void seedInvoice(InvoiceLines lines)
{
    addCustomer(1, QStringLiteral("Harbour Supplies"));
    addProduct(1, QStringLiteral("Tea"), 2.5);
    addInvoice(1001, 1, QStringLiteral("2015-09-10 10:00:00.000"));
    if (lines == InvoiceLines::TwoTea)
        addLine(1001, 1, 2);
}

} // namespace qbtest
