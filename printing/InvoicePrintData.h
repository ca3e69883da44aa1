#pragma once

#include "dbaccess/datetime.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace db {
class Connection;
}

// The seller's details as the table company keeps them: empty texts when there is no row.
struct TSellerDetails
{
    QString Name;
    QString Address; // lines separated by line feeds
    QString Phone;
    QString EMail;
    QString TaxNumber;
    QString BankDetails;
    QString Footer;

    bool isEmpty() const;
};

struct TPrintedLine
{
    QString ProductName;
    int Quantity = 0;
    double SalePrice = 0;
    double Total = 0;
};

struct TPrintedInvoice
{
    int InvoiceId = 0;
    QDateTime InvoiceDate; // invalid when the invoice has no date
    QString CustomerName;
    QString CustomerAddress;
    QString CustomerZipcode;
    QString CustomerPhone;
    double TotalSale = 0;
    bool Payed = false;
    QList<TPrintedLine> Lines;
};

// What a print or an export puts on paper: the seller and the invoices in the order they are printed.
struct TPrintJob
{
    TSellerDetails Seller;
    QList<TPrintedInvoice> Invoices;
};

// Each read runs in a read-only snapshot transaction of its own, so that an invoice's amount and its
// lines on paper come from the same moment even while other users change them. Database errors are
// thrown as they come.
TSellerDetails ReadSellerDetails(db::Connection* connection);
// One invoice; no invoice in the job when that number does not exist.
TPrintJob ReadInvoice(db::Connection* connection, int invoiceId);
// The invoices dated within the range, newest first as the register lists them.
TPrintJob ReadInvoiceRange(db::Connection* connection, const db::SqlTimestamp& begin,
                           const db::SqlTimestamp& end);
