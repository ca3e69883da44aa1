/*
 * Loads invoices and credit notes from the database and refuses any whose stored figures differ
 * from what its lines compute to. The two public functions differ only in their condition and
 * order; both end in readWhere, which runs its statements in one snapshot transaction and gathers
 * the rows in a Batch. The heads come first, because they fix the index by which breakdown and
 * line rows find their document. After the commit each document is calculated and then checked,
 * and a single mismatch throws, so the caller gets the whole batch or none of it.
 */
#include "billing/reader.h"

#include "billing/calculation.h"
#include "billing/documenttext.h"

#include "dbaccess/query.h"
#include "dbaccess/transaction.h"

#include <QCoreApplication>
#include <QHash>
#include <QVariant>
#include <map>

namespace billing {

namespace {

// Money is read as counts of cents (and rates of hundredths of a percent), cast by the server from its
// exact decimals, so no binary fraction stands between the stored figure and the printed one.
const QStringList DocumentColumns = {
    QStringLiteral("SELECT"),
    QStringLiteral("  i.invoice_id, i.invoice_date, i.doc_type, i.corrected_invoice_id,"),
    QStringLiteral("  corrected.invoice_date AS corrected_date, i.currency, i.due_date, i.delivery_date,"),
    QStringLiteral("  i.period_end, i.buyer_reference, i.payment_terms, i.issued, i.payed, i.paid_date,"),
    QStringLiteral("  i.total_sale, CAST(i.total_net * 100 AS BIGINT) AS net_cents,"),
    QStringLiteral("  CAST(i.total_vat * 100 AS BIGINT) AS vat_cents,"),
    QStringLiteral("  CAST(i.total_gross * 100 AS BIGINT) AS gross_cents,"),
    QStringLiteral("  IIF(i.issued = 1, b.name, c.name) AS b_name,"),
    QStringLiteral("  IIF(i.issued = 1, b.address, c.address) AS b_address,"),
    QStringLiteral("  IIF(i.issued = 1, b.postcode, TRIM(c.zipcode)) AS b_postcode,"),
    QStringLiteral("  IIF(i.issued = 1, b.city, c.city) AS b_city,"),
    QStringLiteral("  IIF(i.issued = 1, b.country_code, c.country_code) AS b_country_code,"),
    QStringLiteral("  IIF(i.issued = 1, b.vat_id, c.vat_id) AS b_vat_id,"),
    QStringLiteral("  IIF(i.issued = 1, b.phone, c.phone) AS b_phone,"),
    QStringLiteral("  IIF(i.issued = 1, b.email, c.email) AS b_email,"),
    QStringLiteral("  IIF(i.issued = 1, b.electronic_address,"),
    QStringLiteral(
        "      COALESCE(NULLIF(TRIM(c.electronic_address), ''), c.email)) AS b_electronic_address,"),
    QStringLiteral("  IIF(i.issued = 1, b.electronic_scheme,"),
    QStringLiteral("      IIF(NULLIF(TRIM(c.electronic_address), '') IS NULL, 'EM', c.electronic_scheme))"),
    QStringLiteral("      AS b_electronic_scheme,"),
    QStringLiteral("  IIF(i.issued = 1, b.iban, c.iban) AS b_iban, c.public_buyer, i.issued_at,"),
    QStringLiteral("  CAST(i.prepaid_amount * 100 AS BIGINT) AS prepaid_cents,"),
    QStringLiteral("  s.name AS s_name, s.address AS s_address, s.street AS s_street,"),
    QStringLiteral("  s.postcode AS s_postcode, s.city AS s_city, s.country_code AS s_country_code,"),
    QStringLiteral("  s.vat_id AS s_vat_id, s.tax_number AS s_tax_number,"),
    QStringLiteral("  s.legal_registration AS s_legal_registration, s.contact_name AS s_contact_name,"),
    QStringLiteral("  s.phone AS s_phone, s.email AS s_email, s.electronic_address AS s_electronic_address,"),
    QStringLiteral(
        "  s.iban AS s_iban, s.bic AS s_bic, s.bank_details AS s_bank_details, s.footer AS s_footer"),
    QStringLiteral("FROM invoice i"),
    QStringLiteral("  JOIN customer c ON c.customer_id = i.customer_id"),
    QStringLiteral("  LEFT JOIN invoice corrected ON corrected.invoice_id = i.corrected_invoice_id"),
    QStringLiteral("  LEFT JOIN invoice_party b ON b.invoice_id = i.invoice_id AND b.party_role = 'B'"),
    QStringLiteral("  LEFT JOIN invoice_party s ON s.invoice_id = i.invoice_id AND s.party_role = 'S'"),
};

// The aliases repeat the s_ names of DocumentColumns, so that readSeller and readSellerExtras can
// read a row of either statement. The logo and the payment days are selected only here.
const QStringList CompanyColumns = {
    QStringLiteral("SELECT"),
    QStringLiteral("  name AS s_name, address AS s_address, street AS s_street, postcode AS s_postcode,"),
    QStringLiteral("  city AS s_city, country_code AS s_country_code, vat_id AS s_vat_id,"),
    QStringLiteral("  tax_number AS s_tax_number, legal_registration AS s_legal_registration,"),
    QStringLiteral("  contact_name AS s_contact_name, phone AS s_phone, email AS s_email,"),
    QStringLiteral("  electronic_address AS s_electronic_address, iban AS s_iban, bic AS s_bic,"),
    QStringLiteral("  bank_details AS s_bank_details, footer AS s_footer, logo AS s_logo,"),
    QStringLiteral("  payment_days AS s_payment_days"),
    QStringLiteral("FROM company WHERE company_id = 1"),
};

// An unissued line shows its product as it is now; an issued one (and a credit note's copied line)
// the name and unit kept with it, which is what issuing keeps.
const QStringList LineColumns = {
    QStringLiteral("SELECT"),
    QStringLiteral("  l.invoice_id, COALESCE(l.product_name, p.name) AS product_name,"),
    QStringLiteral("  COALESCE(l.unit_code, p.unit_code) AS unit_code, l.quantity, l.sale_price,"),
    QStringLiteral("  l.vat_category, CAST(l.vat_rate * 100 AS INTEGER) AS rate_hundredths,"),
    QStringLiteral("  CAST(l.line_amount * 100 AS BIGINT) AS line_cents"),
    QStringLiteral("FROM invoice_line l"),
    QStringLiteral("  JOIN product p ON p.product_id = l.product_id"),
    QStringLiteral("  JOIN invoice i ON i.invoice_id = l.invoice_id"),
};

// The join to invoice adds no column; it is there so that a condition written on the alias i fits
// this statement as well as the one for the heads.
const QStringList BreakdownColumns = {
    QStringLiteral("SELECT"),
    QStringLiteral("  v.invoice_id, v.vat_category, CAST(v.vat_rate * 100 AS INTEGER) AS rate_hundredths,"),
    QStringLiteral("  CAST(v.taxable_amount * 100 AS BIGINT) AS taxable_cents,"),
    QStringLiteral("  CAST(v.tax_amount * 100 AS BIGINT) AS tax_cents, v.exemption_reason, v.exemption_code"),
    QStringLiteral("FROM invoice_vat v"),
    QStringLiteral("  JOIN invoice i ON i.invoice_id = v.invoice_id"),
};

// The fixed order keeps the sequence of the reasons the same from one read to the next.
const QString ReasonsSql = QStringLiteral("SELECT category, exemption_reason, exemption_code FROM vat_rate "
                                          "WHERE exemption_reason IS NOT NULL ORDER BY vat_rate_id");

// Runs several statements against one snapshot. Heads, lines and breakdowns are fetched
// separately, and if another user's change fell between them, the figures could seem to disagree
// although each state of the database was consistent.
class SnapshotRead
{
public:
    explicit SnapshotRead(db::Connection* connection) : m_connection(connection)
    {
        m_transaction.setConnection(connection);
        m_transaction.setOptions({true, db::Transaction::Isolation::Snapshot, false});
        m_transaction.start();
    }
    ~SnapshotRead()
    {
        // Still active when the read was left before commit(), for instance because a row reader
        // threw. The rollback's own exception must not leave the destructor, since that would end
        // the program.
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
        // All rows are fetched before the loop, which relies on recordCount() for its end and
        // moves by record number, counted from 0. The reader gets the one query object each time,
        // so it must take what it needs during the call.
        query.fetchAll();
        for (int row = 0; row < query.recordCount(); ++row) {
            query.setRecNo(row);
            reader(query);
        }
        query.close();
    }

private:
    // Not owned; it has to outlive this object, as each query and the transaction work on it.
    db::Connection* m_connection;
    db::Transaction m_transaction;
};

QVariant value(db::Query& query, const char* field)
{
    // Fields are looked up by upper-case name, so callers can write the aliases as they appear in
    // the SQL.
    return query.fieldByName(QString::fromLatin1(field).toUpper()).value();
}

// Trimmed text, empty for NULL. Addresses, bank details and footers are read through value()
// instead, which leaves their line breaks and spacing as stored.
QString text(db::Query& query, const char* field)
{
    return value(query, field).toString().trimmed();
}

// NULL becomes 0. Where NULL and 0 mean different things, the callers test value().isNull() first.
qint64 number(db::Query& query, const char* field)
{
    return value(query, field).toLongLong();
}

QDate date(db::Query& query, const char* field)
{
    const QVariant v = value(query, field);
    return v.isNull() ? QDate() : v.toDate();
}

// Works on a row of the heads or of the company. On a head without a stored seller the joined
// columns are NULL, and the result is a Party of empty texts.
Party readSeller(db::Query& q)
{
    Party seller;
    seller.name = text(q, "s_name");
    seller.address.lines = value(q, "s_address").toString();
    seller.address.street = text(q, "s_street");
    seller.address.postcode = text(q, "s_postcode");
    seller.address.city = text(q, "s_city");
    seller.address.countryCode = text(q, "s_country_code");
    seller.vatId = text(q, "s_vat_id");
    seller.taxNumber = text(q, "s_tax_number");
    seller.legalRegistration = text(q, "s_legal_registration");
    seller.contact.name = text(q, "s_contact_name");
    seller.contact.phone = text(q, "s_phone");
    seller.contact.email = text(q, "s_email");
    seller.electronicAddress = text(q, "s_electronic_address");
    return seller;
}

// The seller's details that Document holds itself and not in its Party. They travel beside the
// Party until readSellers knows which seller a document gets.
struct SellerExtras
{
    QString iban, bic, bankDetails, footer;
};

SellerExtras readSellerExtras(db::Query& q)
{
    return {text(q, "s_iban"), text(q, "s_bic"), value(q, "s_bank_details").toString(),
            value(q, "s_footer").toString()};
}

void applySeller(Document& document, const Party& seller, const SellerExtras& extras)
{
    document.seller = seller;
    document.iban = extras.iban;
    document.bic = extras.bic;
    document.bankDetails = extras.bankDetails;
    document.footer = extras.footer;
}

// Fills what the head's row knows. The seller, lines, exemption reasons and logo are added by the
// later reads, the totals by calculate.
Document readHead(db::Query& q)
{
    Document d;
    d.id = number(q, "invoice_id");
    d.number = QString::number(d.id);
    // 381 marks a credit note; any other value is taken as an invoice.
    d.type = number(q, "doc_type") == 381 ? DocumentType::CreditNote : DocumentType::Invoice;
    d.issueDate = date(q, "invoice_date");
    if (!value(q, "corrected_invoice_id").isNull()) {
        d.correctedNumber = QString::number(number(q, "corrected_invoice_id"));
        d.correctedDate = date(q, "corrected_date");
    }
    d.currency = text(q, "currency");
    d.dueDate = date(q, "due_date");
    d.deliveryDate = date(q, "delivery_date");
    d.periodEnd = date(q, "period_end");
    d.buyerReference = text(q, "buyer_reference");
    d.paymentTerms = text(q, "payment_terms");
    d.issued = number(q, "issued") == 1;
    d.paid = number(q, "payed") == 1;
    d.paidDate = date(q, "paid_date");
    d.buyer.name = text(q, "b_name");
    d.buyer.address.lines = value(q, "b_address").toString();
    d.buyer.address.postcode = text(q, "b_postcode");
    d.buyer.address.city = text(q, "b_city");
    d.buyer.address.countryCode = text(q, "b_country_code");
    d.buyer.vatId = text(q, "b_vat_id");
    d.buyer.contact.phone = text(q, "b_phone");
    d.buyer.contact.email = text(q, "b_email");
    // The customer's address is one text: its first line is the street, the others its second line.
    QStringList lines;
    // Blank lines are dropped, and trimming also removes a carriage return before the line feed.
    // An address of "12 Mill Lane", an empty line, "Unit 4" and "Rear yard" gives the street "12
    // Mill Lane" and the additional text "Unit 4, Rear yard".
    for (const QString& line : d.buyer.address.lines.split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    }
    // takeFirst needs a non-empty list; a customer without an address keeps an empty street.
    if (!lines.isEmpty())
        d.buyer.address.street = lines.takeFirst();
    d.buyer.address.additional = lines.join(QStringLiteral(", "));
    // Without an electronic address of its own the customer's e-invoices go to its e-mail address.
    d.buyer.electronicAddress = text(q, "b_electronic_address");
    d.buyer.electronicScheme = text(q, "b_electronic_scheme");
    // After these two steps address and scheme are either both set or both empty. An address
    // without a scheme is taken as e-mail. For a draft the query answers 'EM' whenever the
    // customer has no electronic address of its own, even if the e-mail is missing too, so a
    // scheme without an address has to be cleared.
    if (d.buyer.electronicScheme.isEmpty() && !d.buyer.electronicAddress.isEmpty())
        d.buyer.electronicScheme = QStringLiteral("EM");
    if (d.buyer.electronicAddress.isEmpty())
        d.buyer.electronicScheme.clear();
    d.buyer.iban = text(q, "b_iban");
    d.publicBuyer = number(q, "public_buyer") == 1;
    if (!value(q, "issued_at").isNull())
        d.issuedAt = value(q, "issued_at").toDateTime();
    // Left unset for a draft and for an issued document without a stored value. readWhere takes
    // the unset value as the sign that no payment terms were kept, and derives them.
    if (d.issued && !value(q, "prepaid_cents").isNull())
        d.prepaid = Amount::fromCents(number(q, "prepaid_cents"));
    return d;
}

// What the procedures stored beside an invoice, to be held against what its lines compute to.
struct Stored
{
    // Unset when the column's floating-point value cannot be held as cents. An unset value equals
    // no amount, so check then reports the totals.
    std::optional<Amount> totalSale;
    Amount net, vat, gross;
    std::vector<Amount> lines;
    // Keyed by category code and rate in hundredths of a percent, 1900 for 19 %; the pair holds
    // the taxable amount and the tax.
    std::map<std::pair<QString, int>, std::pair<Amount, Amount>> breakdown;
};

[[noreturn]] void mismatch(const Document& document, const QString& what)
{
    throw FiguresMismatch(QCoreApplication::translate("billing",
                                                      "The figures of invoice %1 in the database do not "
                                                      "agree with its lines (%2); it is not printed so")
                              .arg(document.number, what)
                              .toStdString());
}

// Needs calculate to have run on the document, since the line amounts, breakdown and totals
// compared here are its results. Amounts are whole cents, so the comparison is exact and a
// difference of one cent is a mismatch.
void check(const Document& document, const Stored& stored)
{
    // readLines adds to both vectors for each row it keeps, so the same index means the same line.
    for (std::size_t i = 0; i < document.lines.size(); ++i) {
        if (document.lines[i].net != stored.lines[i])
            mismatch(document, QCoreApplication::translate("billing", "line %1").arg(i + 1));
    }
    // Brought into the shape of the stored map, so that one comparison finds a differing amount as
    // well as a row present on one side only, whatever order the rows came in.
    std::map<std::pair<QString, int>, std::pair<Amount, Amount>> computed;
    for (const VatSubtotal& row : document.breakdown)
        computed[{categoryCode(row.category), row.rate.hundredthsOfPercent()}] = {row.taxable, row.tax};
    if (computed != stored.breakdown)
        mismatch(document, QCoreApplication::translate("billing", "VAT breakdown"));
    const Totals& t = document.totals;
    if (t.net != stored.net || t.vat != stored.vat || t.gross != stored.gross || stored.totalSale != t.net)
        mismatch(document, QCoreApplication::translate("billing", "totals"));
}

// The documents of one read, with what the database stored for each, in the same order.
struct Batch
{
    // documents, stored and issuedSellers run in parallel: readHeads adds one entry to each per
    // row, and the later steps go by the index. The hash holds indexes, not pointers, because a
    // growing vector moves its elements.
    std::vector<Document> documents;
    std::vector<Stored> stored;
    QHash<qint64, std::size_t> positions; // by invoice id
    std::vector<std::pair<Party, SellerExtras>> issuedSellers;
    // Holds when there is no company row or its payment days are NULL.
    int companyPaymentDays = 14;

    // Where the document a row of lines or breakdowns belongs to stands; none for another's.
    std::optional<std::size_t> positionOf(db::Query& q) const
    {
        const auto found = positions.constFind(number(q, "invoice_id"));
        return found == positions.constEnd() ? std::nullopt : std::optional<std::size_t>(*found);
    }
};

void readHeads(SnapshotRead& read, Batch& batch, const QString& where, const QString& order,
               const QVariantMap& params)
{
    read.forEachRow(DocumentColumns + QStringList{where, order}, params, [&](db::Query& q) {
        Document d = readHead(q);
        Stored s;
        if (const auto sale = Amount::fromDouble(value(q, "total_sale").toDouble()))
            s.totalSale = *sale;
        s.net = Amount::fromCents(number(q, "net_cents"));
        s.vat = Amount::fromCents(number(q, "vat_cents"));
        s.gross = Amount::fromCents(number(q, "gross_cents"));
        // Added for drafts too, although readSellers uses it only for issued documents; leaving
        // one out would shift the sellers of all documents after it.
        batch.issuedSellers.emplace_back(readSeller(q), readSellerExtras(q));
        // Has to come before the push_back: size() is still the index this document is about to
        // get, and d is moved from in the next step.
        batch.positions.insert(d.id, batch.documents.size());
        batch.documents.push_back(std::move(d));
        batch.stored.push_back(std::move(s));
    });
}

// The seller of each document (an issued one's as it was issued, a draft's the company's as it is
// now), the logo and the exemption reasons.
void readSellers(SnapshotRead& read, Batch& batch)
{
    // Stays empty when the company has no row; a draft then keeps an empty seller.
    std::optional<std::pair<Party, SellerExtras>> company;
    QByteArray logo;
    read.forEachRow(CompanyColumns, {}, [&](db::Query& q) {
        company.emplace(readSeller(q), readSellerExtras(q));
        // The column holds the image as Base64 text; NULL gives an empty logo.
        logo = QByteArray::fromBase64(value(q, "s_logo").toString().toLatin1());
        if (!value(q, "s_payment_days").isNull())
            batch.companyPaymentDays = int(number(q, "s_payment_days"));
    });
    std::vector<ExemptionText> reasons;
    // A row whose category code is not recognised is left out.
    read.forEachRow({ReasonsSql}, {}, [&](db::Query& q) {
        if (const auto category = categoryFromCode(text(q, "category")))
            reasons.push_back({*category, text(q, "exemption_reason"), text(q, "exemption_code")});
    });
    for (std::size_t i = 0; i < batch.documents.size(); ++i) {
        Document& d = batch.documents[i];
        if (d.issued)
            applySeller(d, batch.issuedSellers[i].first, batch.issuedSellers[i].second);
        else if (company)
            applySeller(d, company->first, company->second);
        // The logo is the company's as it is now, on a copy of an issued invoice too: it is no part of
        // what the invoice says.
        d.logo = logo;
        // an issued document's own reasons, read with its breakdown, come first
        d.exemptionReasons.insert(d.exemptionReasons.end(), reasons.begin(), reasons.end());
    }
}

// One statement each for the lines and the breakdowns of all of them: a thousand invoices cost a few
// round trips, not thousands.
void readLines(SnapshotRead& read, Batch& batch, const QString& where, const QVariantMap& params)
{
    // The rows of different documents may come interleaved, but within each document they follow
    // the line id, and this sets the order of its lines.
    read.forEachRow(LineColumns + QStringList{where, QStringLiteral("ORDER BY l.invoice_line_id")}, params,
                    [&](db::Query& q) {
                        const auto at = batch.positionOf(q);
                        if (!at)
                            return;
                        Document& d = batch.documents[*at];
                        Line line;
                        // Counted per document from 1: with two lines already read, the next one
                        // gets position 3.
                        line.position = int(d.lines.size()) + 1;
                        line.productName = text(q, "product_name");
                        line.unitCode = text(q, "unit_code");
                        line.quantity = number(q, "quantity");
                        // The price comes as a double and is rounded to four decimals, 12.5
                        // becoming 125000 ten-thousandths. A price that cannot be converted counts
                        // as zero and an unknown category below as standard, so neither stops the
                        // read.
                        line.unitPrice =
                            Price::fromDouble(value(q, "sale_price").toDouble()).value_or(Price());
                        line.category =
                            categoryFromCode(text(q, "vat_category")).value_or(VatCategory::Standard);
                        line.rate = Rate::fromHundredthsOfPercent(int(number(q, "rate_hundredths")));
                        d.lines.push_back(line);
                        batch.stored[*at].lines.push_back(Amount::fromCents(number(q, "line_cents")));
                    });
}

void readBreakdowns(SnapshotRead& read, Batch& batch, const QString& where, const QVariantMap& params)
{
    read.forEachRow(BreakdownColumns + QStringList{where}, params, [&](db::Query& q) {
        const auto at = batch.positionOf(q);
        if (!at)
            return;
        // Stored for drafts as well, as check compares each document's breakdown. A second row
        // with the same category and rate would replace the first.
        batch.stored[*at].breakdown[{text(q, "vat_category"), int(number(q, "rate_hundredths"))}] = {
            Amount::fromCents(number(q, "taxable_cents")), Amount::fromCents(number(q, "tax_cents"))};
        Document& d = batch.documents[*at];
        const auto category = categoryFromCode(text(q, "vat_category"));
        // Only an issued document takes reasons from its own breakdown; a draft gets just the
        // current ones that readSellers adds.
        if (d.issued && category && !value(q, "exemption_reason").isNull()) {
            // Put at the front, while readSellers appends at the end, so the document's own
            // reasons precede the general ones whichever of the two runs first. Several of them
            // end up in the reverse of the order read.
            d.exemptionReasons.insert(
                d.exemptionReasons.begin(),
                ExemptionText{*category, text(q, "exemption_reason"), text(q, "exemption_code")});
        }
    });
}

// The condition goes unchanged into the statements for heads, breakdowns and lines, with the same
// parameters, so it may name only the alias i, which all three share. The order applies to the
// heads alone and becomes the order of the result.
std::vector<Document> readWhere(db::Connection* connection, const QString& where, const QString& order,
                                const QVariantMap& params)
{
    SnapshotRead read(connection);
    Batch batch;
    readHeads(read, batch, where, order, params);
    // Without heads no other row could find a document, so the remaining statements are skipped.
    if (batch.documents.empty()) {
        read.commit();
        return {};
    }
    readBreakdowns(read, batch, where, params);
    readSellers(read, batch);
    readLines(read, batch, where, params);
    // Everything needed is in memory by now, so the transaction is not held open during the
    // calculation. If a read above throws, the destructor rolls back instead.
    read.commit();
    for (std::size_t i = 0; i < batch.documents.size(); ++i) {
        Document& d = batch.documents[i];
        // Must precede check, which compares the figures computed here with the stored ones.
        calculate(d);
        check(d, batch.stored[i]);
        // An issued document states the terms issuing kept; a draft (and a document issued before
        // terms were kept) those that follow from its dates as they are now.
        if (!d.issued || !d.prepaid)
            d.paymentTerms = paymentTermsFor(d, batch.companyPaymentDays);
    }
    // batch.documents is a member of a local variable, not a local variable itself, so without
    // std::move the whole vector would be copied.
    return std::move(batch.documents);
}

} // namespace

// Gives nullopt when no invoice has this id. An invoice that exists but whose figures do not agree
// is an exception, not an empty result.
std::optional<Document> readDocument(db::Connection* connection, qint64 invoiceId)
{
    std::vector<Document> found = readWhere(connection, QStringLiteral("WHERE i.invoice_id = :invoice_id"),
                                            QString(), {{QStringLiteral("INVOICE_ID"), invoiceId}});
    if (found.empty())
        return std::nullopt;
    return std::move(found.front());
}

// Newest first, the higher id first on equal dates. BETWEEN includes both ends, so an invoice
// dated exactly at begin or at end is returned; a begin later than end gives an empty list. One
// document with a mismatch makes the call for the whole period throw.
std::vector<Document> readDocuments(db::Connection* connection, const db::SqlTimestamp& begin,
                                    const db::SqlTimestamp& end)
{
    return readWhere(connection, QStringLiteral("WHERE i.invoice_date BETWEEN :date_begin AND :date_end"),
                     QStringLiteral("ORDER BY i.invoice_date DESC, i.invoice_id DESC"),
                     {{QStringLiteral("DATE_BEGIN"), QVariant::fromValue(begin)},
                      {QStringLiteral("DATE_END"), QVariant::fromValue(end)}});
}

} // namespace billing
