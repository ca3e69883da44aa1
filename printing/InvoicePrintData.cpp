/*
 * Reads from the database what a print or an export shows and returns it as plain values. Each
 * public read opens one SnapshotRead, runs its statements through forEachRow and commits last;
 * when a statement throws, the commit is skipped and the destructor rolls back. Invoices take two
 * statements that share the WHERE text and parameters, and a hash from invoice number to list
 * position puts the rows of the second under those of the first.
 */
#include "printing/InvoicePrintData.h"

#include "dbaccess/query.h"
#include "dbaccess/transaction.h"

#include <QHash>
#include <QVariant>

namespace {

const QString SellerSql = QStringLiteral(
    "SELECT name, address, phone, email, tax_number, bank_details, footer FROM company WHERE company_id = 1");

// The inner join leaves out an invoice whose customer_id matches no customer. NAME, ADDRESS and
// PHONE in the result are the customer's.
const QStringList InvoiceColumns = {
    QStringLiteral("SELECT"),
    QStringLiteral("  invoice.invoice_id, invoice.invoice_date, invoice.total_sale, invoice.payed,"),
    QStringLiteral("  customer.name, customer.address, customer.zipcode, customer.phone"),
    QStringLiteral("FROM invoice"),
    QStringLiteral("  JOIN customer ON customer.customer_id = invoice.customer_id"),
};

// The database works out the line's total: 3 pieces at 2.50 arrive as 7.50.
const QStringList LineColumns = {
    QStringLiteral("SELECT"),
    QStringLiteral("  invoice_line.invoice_id, product.name AS productname, invoice_line.quantity,"),
    QStringLiteral("  invoice_line.sale_price, invoice_line.quantity * invoice_line.sale_price AS total"),
    QStringLiteral("FROM invoice_line"),
    QStringLiteral("  JOIN product ON product.product_id = invoice_line.product_id"),
};

// A read-only snapshot: every statement of one print sees the database at the same moment.
class SnapshotRead
{
public:
    explicit SnapshotRead(db::Connection* connection) : m_connection(connection)
    {
        m_transaction.setConnection(connection);
        // Set before start(), which begins the transaction with these options.
        m_transaction.setOptions({true, db::Transaction::Isolation::Snapshot, false});
        m_transaction.start();
    }
    ~SnapshotRead()
    {
        // Still active here means that commit() was not reached or failed. An exception leaving a
        // destructor would end the program, so a failing rollback is swallowed.
        if (m_transaction.isActive()) {
            try {
                m_transaction.rollback();
            } catch (...) { // nothing was changed in it; the connection drops it in any case
            }
        }
    }
    void commit() { m_transaction.commit(); }

    // Runs the statement and hands every row to the reader, the query positioned on it.
    template <typename Reader>
    void forEachRow(const QStringList& sql, const QVariantMap& params, Reader reader)
    {
        db::Query query;
        query.setConnection(m_connection);
        query.setTransaction(&m_transaction);
        query.setSql(sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            query.setParam(it.key(), it.value());
        query.open();
        query.fetchAll();
        // Without rows the reader is never called: a missing company row leaves the seller's texts
        // empty, an unknown invoice number leaves the list empty.
        for (int row = 0; row < query.recordCount(); ++row) {
            query.setRecNo(row);
            reader(query);
        }
        query.close();
    }

private:
    // Not owned; it must outlive this object, whose destructor may still roll back.
    db::Connection* m_connection;
    db::Transaction m_transaction;
};

QString text(db::Query& query, const char* field)
{
    return query.fieldByName(QLatin1String(field)).asString();
}

TSellerDetails readSeller(SnapshotRead& read)
{
    TSellerDetails seller;
    read.forEachRow({SellerSql}, {}, [&](db::Query& q) {
        seller.Name = text(q, "NAME");
        seller.Address = text(q, "ADDRESS");
        seller.Phone = text(q, "PHONE");
        seller.EMail = text(q, "EMAIL");
        seller.TaxNumber = text(q, "TAX_NUMBER");
        seller.BankDetails = text(q, "BANK_DETAILS");
        seller.Footer = text(q, "FOOTER");
    });
    return seller;
}

// The invoices of the statement, then the lines of the same selection, put under their invoices.
QList<TPrintedInvoice> readInvoices(SnapshotRead& read, const QString& where, const QString& order,
                                    const QVariantMap& params)
{
    QList<TPrintedInvoice> invoices;
    // Invoice number to index in the list. An index stays right while the list grows, where a
    // pointer to an element could dangle.
    QHash<int, qsizetype> positions;
    read.forEachRow(InvoiceColumns + QStringList{where, order}, params, [&](db::Query& q) {
        TPrintedInvoice invoice;
        invoice.InvoiceId = q.fieldByName(QStringLiteral("INVOICE_ID")).asInteger();
        db::Field date = q.fieldByName(QStringLiteral("INVOICE_DATE"));
        if (!date.isNull())
            invoice.InvoiceDate = date.asQDateTime();
        invoice.TotalSale = q.fieldByName(QStringLiteral("TOTAL_SALE")).asFloat();
        // Only a stored 1 counts as paid; any other number gives false.
        invoice.Payed = q.fieldByName(QStringLiteral("PAYED")).asInteger() == 1;
        invoice.CustomerName = text(q, "NAME");
        invoice.CustomerAddress = text(q, "ADDRESS");
        invoice.CustomerZipcode = text(q, "ZIPCODE").trimmed();
        invoice.CustomerPhone = text(q, "PHONE");
        // Taken before the append, size() is the index this invoice is about to get, 0 for the
        // first.
        positions.insert(invoice.InvoiceId, invoices.size());
        invoices.append(invoice);
    });
    if (invoices.isEmpty())
        return invoices;
    // One statement for the lines of all of them: a thousand invoices cost two round trips, not a
    // thousand and one. Lines come in the order they were added.
    read.forEachRow(LineColumns + QStringList{QStringLiteral("  JOIN invoice ON invoice.invoice_id = "
                                                             "invoice_line.invoice_id"),
                                              where, QStringLiteral("ORDER BY invoice_line.invoice_line_id")},
                    params, [&](db::Query& q) {
                        const auto found =
                            positions.constFind(q.fieldByName(QStringLiteral("INVOICE_ID")).asInteger());
                        // The line statement joins invoice but not customer, so it can return
                        // lines of an invoice that the customer join left out. Those are skipped.
                        if (found == positions.constEnd())
                            return;
                        TPrintedLine line;
                        line.ProductName = text(q, "PRODUCTNAME");
                        line.Quantity = q.fieldByName(QStringLiteral("QUANTITY")).asInteger();
                        line.SalePrice = q.fieldByName(QStringLiteral("SALE_PRICE")).asFloat();
                        line.Total = q.fieldByName(QStringLiteral("TOTAL")).asFloat();
                        invoices[*found].Lines.append(line);
                    });
    return invoices;
}

} // namespace

// Blanks and line breaks alone do not count as text, so a seller whose fields hold nothing else is
// empty too.
bool TSellerDetails::isEmpty() const
{
    for (const QString* value : {&Name, &Address, &Phone, &EMail, &TaxNumber, &BankDetails, &Footer}) {
        if (!value->trimmed().isEmpty())
            return false;
    }
    return true;
}

TSellerDetails ReadSellerDetails(db::Connection* connection)
{
    SnapshotRead read(connection);
    TSellerDetails seller = readSeller(read);
    read.commit();
    return seller;
}

TPrintJob ReadInvoice(db::Connection* connection, int invoiceId)
{
    SnapshotRead read(connection);
    TPrintJob job;
    job.Seller = readSeller(read);
    // The column is written with its table because the line statement reuses this text, and there
    // invoice_line has an invoice_id as well.
    job.Invoices = readInvoices(read, QStringLiteral("WHERE invoice.invoice_id = :invoice_id"), QString(),
                                {{QStringLiteral("INVOICE_ID"), invoiceId}});
    read.commit();
    return job;
}

// BETWEEN includes both ends, so the end must be the last moment wanted: an end of 31 March 00:00
// leaves out an invoice of that day at 09:00. An invoice without a date falls in no range, and a
// begin after the end finds nothing.
TPrintJob ReadInvoiceRange(db::Connection* connection, const db::SqlTimestamp& begin,
                           const db::SqlTimestamp& end)
{
    SnapshotRead read(connection);
    TPrintJob job;
    job.Seller = readSeller(read);
    // The register's order; invoices of the same moment by number, so that every export of a range
    // comes out the same.
    job.Invoices =
        readInvoices(read, QStringLiteral("WHERE invoice.invoice_date BETWEEN :date_begin AND :date_end"),
                     QStringLiteral("ORDER BY invoice.invoice_date DESC, invoice.invoice_id DESC"),
                     {{QStringLiteral("DATE_BEGIN"), QVariant::fromValue(begin)},
                      {QStringLiteral("DATE_END"), QVariant::fromValue(end)}});
    read.commit();
    return job;
}
