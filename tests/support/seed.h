#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// Rows the tests start from, written as SYSDBA and committed before the call returns.
namespace qbtest {

// Customers 1, 2, ... with these names, all with that phone (none when empty).
void seedCustomers(const QStringList& names, const QString& phone = {});
// Goods with these names, priced firstPrice, firstPrice + 1, ..., described "About <name>"; the
// database assigns the keys.
void seedGoods(const QStringList& names, double firstPrice = 1);
// The value of the customer generator, for seeing that a refused insert drew no key.
QVariant customerGenerator();

// An empty address or zip code is NULL.
void addCustomer(int id, const QString& name, const QString& address = {}, const QString& zipcode = {});
void addProduct(int id, const QString& name, double price);
// Invoices made here take numbers from 1000 on, clear of the generator the program draws from.
void addInvoice(int id, int customerId, const QString& timestamp);
void addLine(int invoiceId, int productId, int quantity);
void payInvoice(int id);
int lineIdOf(int invoiceId, int productId);

enum class InvoiceLines
{
    None,
    TwoTea
};
// The invoice most register tests start from: customer 1 "Harbour Supplies", product 1 "Tea" at 2.5
// and invoice 1001 of 10 September 2015, 10:00, holding a line of 2 Tea unless told otherwise.
void seedInvoice(InvoiceLines lines = InvoiceLines::TwoTea);

} // namespace qbtest
