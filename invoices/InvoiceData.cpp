/*
 * Builds the queries and commands behind the invoice window and runs its search and its CSV
 * export. The two lists read in dmMain->trRead, the line list following the current invoice
 * through INVOICE_ID, while the commands write in the form's own trWrite, after which the lists
 * have to be read again. The order of creation matters: the invoice list before the line list, and
 * both before the data sources, because each step uses pointers set by the earlier ones. Search
 * and export share FInvoiceSql and FFindCondition: the search re-runs the list with or without the
 * condition, and the export with lines knows a filtered list by FIND among its parameters.
 */
#include "invoices/Invoice.h"

#include "billing/moneytext.h"
#include "catalogs/CsvFile.h"
#include "dbaccess/command.h"
#include "dbaccess/query.h"
#include "dbaccess/text.h"
#include "forms/csvexport.h"
#include "forms/datasource.h"
#include "forms/datetext.h"
#include "forms/dbgrid.h"
#include "forms/findbox.h"
#include "forms/writtennotice.h"
#include "session/writetransaction.h"
#include "startup/dMain.h"

#include <QAction>
#include <QDateTime>
#include <QLocale>
#include <algorithm>

// What the register reads and writes: its two lists, its commands, its search and its export.

namespace {

// What the register computes of an invoice's row, the same in its list and in its export with lines:
// the paid text, the gross with its net and VAT (a credit note's count negatively), the due date and
// the state.
QStringList InvoiceStateColumns()
{
    // The first matching WHEN decides, so their order is a rule: a credit note is never shown as
    // paid or overdue, and a paid invoice is not a draft even if it was not issued. An issued,
    // unpaid invoice due yesterday is Overdue; one due today, or without a due date, is still
    // Issued. The English words are keys that InvoiceFields translates in its valueTexts, so a
    // word changed here must be changed there. The last line has no comma, because in the list
    // FROM comes next.
    return {
        QStringLiteral("  IIF(invoice.payed=1, 'Yes', 'No') AS payed,"),
        QStringLiteral(
            "  IIF(invoice.doc_type = 381, -invoice.total_gross, invoice.total_gross) AS total_gross,"),
        QStringLiteral("  IIF(invoice.doc_type = 381, -invoice.total_net, invoice.total_net) AS total_net,"),
        QStringLiteral("  IIF(invoice.doc_type = 381, -invoice.total_vat, invoice.total_vat) AS total_vat,"),
        QStringLiteral("  invoice.due_date AS due_date,"),
        QStringLiteral("  TRIM(CASE"),
        QStringLiteral(
            "    WHEN invoice.doc_type = 381 THEN IIF(invoice.issued = 1, 'Credit note', 'Credit draft')"),
        QStringLiteral("    WHEN invoice.payed = 1 THEN 'Paid'"),
        QStringLiteral("    WHEN invoice.issued = 0 THEN 'Draft'"),
        QStringLiteral("    WHEN invoice.due_date < CURRENT_DATE THEN 'Overdue'"),
        QStringLiteral("    ELSE 'Issued'"),
        QStringLiteral("  END) AS invoice_state"),
    };
}

// Number, customer, date, amount and paid: the register's first columns, before gross, due and state.
constexpr int DescribedInvoiceColumns = 5;

// The statement with the search's condition added to its WHERE line.
QStringList withCondition(QStringList lines, const QString& condition)
{
    // The condition starts with AND and must stand between WHERE and ORDER BY. In the export's
    // statement with lines, WHERE is at index 26, so the condition goes in at 27 and ORDER BY
    // moves to 28. The line is recognised only when WHERE stands at its very start, without
    // indentation; if there is no such line, the statement comes back unchanged. The list is taken
    // by value, so the caller's FInvoiceSql keeps its unfiltered text.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(QLatin1String("WHERE "))) {
            lines.insert(i + 1, condition);
            break;
        }
    }
    return lines;
}

// The register's later columns, after the first five: amounts grouped as the locale groups them, dates
// with their century.
QString groupedAmountText(const QVariant& value)
{
    const std::optional<billing::Amount> amount = billing::Amount::fromDouble(value.toDouble());
    return amount ? billing::formatAmount(*amount, QLocale(), billing::Grouping::Locale)
                  : QLocale().toString(value.toDouble(), 'f', 2);
}

QString fullYearDateText(const QVariant& value)
{
    // The field is a timestamp; only its day is shown, and the time is dropped.
    return ui::dateText(value.toDateTime().date());
}

} // namespace

void TInvoiceForm::CreateInvoiceList()
{
    qryInvoice = new db::Query(this, QStringLiteral("qryInvoice"));
    qryInvoice->setConnection(dmMain->FDConnection);
    qryInvoice->setTransaction(dmMain->trRead);
    qryInvoice->setReadOnly(true);
    QStringList sql{
        QStringLiteral("SELECT"),
        QStringLiteral("  invoice.invoice_id AS invoice_id,"),
        QStringLiteral("  invoice.customer_id AS customer_id,"),
        QStringLiteral("  customer.NAME AS customer_name,"),
        QStringLiteral("  invoice.invoice_date AS invoice_date,"),
        QStringLiteral("  invoice.total_sale AS total_sale,"),
    };
    // These columns follow directly on total_sale, which is why that line ends with a comma.
    sql += InvoiceStateColumns();
    // BETWEEN includes both ends of the range. The newest invoices come first, and the number
    // settles the order of invoices with the same timestamp, so that rows do not change places
    // from one reading to the next.
    sql += QStringList{
        QStringLiteral("FROM"),
        QStringLiteral("  invoice"),
        QStringLiteral("  JOIN customer ON customer.customer_id = invoice.customer_id "),
        QStringLiteral("WHERE invoice.invoice_date BETWEEN :date_begin AND :date_end"),
        QStringLiteral("ORDER BY invoice.invoice_date DESC, invoice.invoice_id DESC"),
    };
    qryInvoice->setSql(sql);
    // Kept without any search condition: each search starts from this text again, so that a second
    // search replaces the first one's condition instead of adding to it.
    FInvoiceSql = qryInvoice->sql();
    // The parentheses keep the OR inside the date range; without them, an invoice with the number
    // sought would be listed whatever its date. A null FIND_NUMBER makes the second comparison
    // unknown, which leaves only the name to match.
    FFindCondition =
        QStringLiteral("  AND (customer.name CONTAINING :FIND OR invoice.invoice_id = :FIND_NUMBER)");
    qryInvoice->setFields(InvoiceFields());
}

// Each field names only what differs from the defaults.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
std::vector<db::FieldDef> TInvoiceForm::InvoiceFields() const
{
    using db::FieldType;
    // The names are the statement's column aliases in upper case, as the database returns unquoted
    // names. The order counts too: Number, Customer, Date, Amount and Payed must stay the first
    // five visible fields, because DescribedInvoiceColumns relies on it when ExportToFile places
    // the lines' columns after them. TOTAL_NET and TOTAL_VAT are hidden but must stay here, since
    // the export looks them up by name.
    return {
        {.name = "INVOICE_ID",
         .type = FieldType::Integer,
         .displayLabel = tr("Number"),
         .required = true,
         .key = true},
        {.name = "CUSTOMER_ID",
         .type = FieldType::Integer,
         .displayLabel = tr("Customer Id"),
         .required = true,
         .visible = false},
        {.name = "CUSTOMER_NAME", .displayLabel = tr("Customer"), .size = 60, .readOnly = true},
        {.name = "INVOICE_DATE", .type = FieldType::Timestamp, .displayLabel = tr("Date")},
        {.name = "TOTAL_SALE",
         .type = FieldType::Float,
         .displayLabel = tr("Amount"),
         .displayFormat = "0.00"},
        {.name = "PAYED",
         .type = FieldType::FixedChar,
         .displayLabel = tr("Payed"),
         .size = 3,
         .readOnly = true,
         .valueTexts = {{QStringLiteral("Yes"), tr("Yes")}, {QStringLiteral("No"), tr("No")}}},
        // A credit note's gross counts negatively, as it does in every sum of the register's amounts.
        {.name = "TOTAL_GROSS",
         .type = FieldType::Float,
         .displayLabel = tr("Gross"),
         .displayFormat = "0.00",
         .readOnly = true,
         .displayText = groupedAmountText},
        // Not in the list: its export has them before the gross.
        {.name = "TOTAL_NET",
         .type = FieldType::Float,
         .displayLabel = tr("Net"),
         .visible = false,
         .displayFormat = "0.00",
         .readOnly = true},
        {.name = "TOTAL_VAT",
         .type = FieldType::Float,
         .displayLabel = tr("VAT"),
         .visible = false,
         .displayFormat = "0.00",
         .readOnly = true},
        {.name = "DUE_DATE",
         .type = FieldType::Timestamp,
         .displayLabel = tr("Due"),
         .readOnly = true,
         .displayText = fullYearDateText},
        {.name = "INVOICE_STATE",
         .displayLabel = tr("State"),
         .size = 12,
         .readOnly = true,
         .valueTexts = {{QStringLiteral("Draft"), tr("Draft")},
                        {QStringLiteral("Issued"), tr("Issued")},
                        {QStringLiteral("Paid"), tr("Paid")},
                        {QStringLiteral("Overdue"), tr("Overdue")},
                        {QStringLiteral("Credit note"), tr("Credit note")},
                        {QStringLiteral("Credit draft"), tr("Credit note (draft)")}}},
    };
}

// Describes the columns that CreateLineList selects; the three ids are read but hidden.
// ExportToFile also takes its line columns from these fields, so a new visible field needs a
// column of the same alias in the export's statement as well as in the list's.
std::vector<db::FieldDef> TInvoiceForm::LineFields() const
{
    using db::FieldType;
    return {
        {.name = "INVOICE_LINE_ID",
         .type = FieldType::Integer,
         .displayLabel = tr("Id"),
         .required = true,
         .visible = false},
        {.name = "INVOICE_ID",
         .type = FieldType::Integer,
         .displayLabel = tr("Invoice Id"),
         .required = true,
         .visible = false},
        {.name = "PRODUCT_ID",
         .type = FieldType::Integer,
         .displayLabel = tr("Product Id"),
         .required = true,
         .visible = false},
        {.name = "PRODUCTNAME", .displayLabel = tr("Product"), .size = 100, .readOnly = true},
        {.name = "QUANTITY", .type = FieldType::Integer, .displayLabel = tr("Quantity"), .required = true},
        {.name = "SALE_PRICE",
         .type = FieldType::Float,
         .displayLabel = tr("Price"),
         .required = true,
         .displayFormat = "0.00"},
        {.name = "TOTAL",
         .type = FieldType::Float,
         .displayLabel = tr("Total"),
         .displayFormat = "0.00",
         .readOnly = true},
    };
}
#pragma GCC diagnostic pop

void TInvoiceForm::CreateLineList()
{
    qryInvoiceLine = new db::Query(this, QStringLiteral("qryInvoiceLine"));
    qryInvoiceLine->setConnection(dmMain->FDConnection);
    qryInvoiceLine->setTransaction(dmMain->trRead);
    // A line that has a product name of its own shows that name, even if the product was renamed
    // since; only a line without one takes the product's present name. The total is the stored
    // line_amount, not quantity times price worked out here.
    qryInvoiceLine->setSql({
        QStringLiteral("SELECT"),
        QStringLiteral("    invoice_line.invoice_line_id AS invoice_line_id,"),
        QStringLiteral("    invoice_line.invoice_id AS invoice_id,"),
        QStringLiteral("    invoice_line.product_id AS product_id,"),
        QStringLiteral("    COALESCE(invoice_line.product_name, product.name) AS productname,"),
        QStringLiteral("    invoice_line.quantity AS quantity,"),
        QStringLiteral("    invoice_line.sale_price AS sale_price,"),
        QStringLiteral("    invoice_line.line_amount AS total"),
        QStringLiteral("FROM"),
        QStringLiteral("    invoice_line"),
        QStringLiteral("JOIN product ON product.product_id = invoice_line.product_id"),
        QStringLiteral("WHERE invoice_line.invoice_id = :invoice_id"),
        QStringLiteral("ORDER BY invoice_line.invoice_line_id"),
    });
    qryInvoiceLine->setFields(LineFields());
    // The master's INVOICE_ID supplies :invoice_id, so the lines shown are those of the current
    // invoice. qryInvoice must exist by now.
    qryInvoiceLine->setMaster(qryInvoice, {QStringLiteral("INVOICE_ID")});
}

// Connects each query to its grid through a data source, so the panels with the grids and both
// queries must have been made before. The delete-line action is looked up only when the key is
// pressed.
void TInvoiceForm::CreateDataSources()
{
    MasterSource = new ui::DataSource(this, QStringLiteral("MasterSource"));
    MasterSource->setDataSet(qryInvoice);
    DetailSource = new ui::DataSource(this, QStringLiteral("DetailSource"));
    DetailSource->setDataSet(qryInvoiceLine);
    MasterGrid->setDataSource(MasterSource);
    DetailGrid->setDataSource(DetailSource);
    // The line grid's own Ctrl+Delete is the window's delete-line command; the invoice grid's does nothing.
    DetailGrid->onCtrlDelete = [this] { actDeleteInvoiceLine->trigger(); };
    DetailGrid->setAccessibleName(tr("Invoice lines"));
}

void TInvoiceForm::CreateCommands()
{
    // Made before the commands, because the helper below hands trWrite to each of them as it
    // creates it.
    trWrite = session::createWriteTransaction(this, dmMain->FDConnection);

    auto command = [this](const QString& name, const QStringList& sql) {
        auto* c = new db::Command(this, name);
        c->setConnection(dmMain->FDConnection);
        c->setTransaction(trWrite);
        c->setSql(sql);
        return c;
    };
    // The number is drawn from the generator inside the statement, so the caller passes only the
    // customer and the date and does not get the number from the parameters.
    qryAddInvoice =
        command(QStringLiteral("qryAddInvoice"), {
                                                     QStringLiteral("EXECUTE PROCEDURE sp_add_invoice("),
                                                     QStringLiteral("  NEXT VALUE FOR gen_invoice_id, "),
                                                     QStringLiteral("  :CUSTOMER_ID, "),
                                                     QStringLiteral("  :INVOICE_DATE"),
                                                     QStringLiteral(")"),
                                                 });
    qryEditInvoice =
        command(QStringLiteral("qryEditInvoice"), {
                                                      QStringLiteral("EXECUTE PROCEDURE sp_edit_invoice("),
                                                      QStringLiteral("  :INVOICE_ID, "),
                                                      QStringLiteral("  :CUSTOMER_ID, "),
                                                      QStringLiteral("  :INVOICE_DATE"),
                                                      QStringLiteral(")"),
                                                  });
    qryDeleteInvoice = command(QStringLiteral("qryDeleteInvoice"),
                               {QStringLiteral("EXECUTE PROCEDURE sp_delete_invoice(:INVOICE_ID)")});
    // No price is passed, only the product and the quantity; the procedure has to settle the
    // price.
    qryAddInvoiceLine = command(QStringLiteral("qryAddInvoiceLine"),
                                {
                                    QStringLiteral("EXECUTE PROCEDURE sp_add_invoice_line("),
                                    QStringLiteral("  :invoice_id, "),
                                    QStringLiteral("  :product_id, "),
                                    QStringLiteral("  :quantity"),
                                    QStringLiteral(")"),
                                });
    // Only the quantity can be changed through this command; the product and the price of a line
    // are not among its parameters.
    qryEditInvoiceLine = command(QStringLiteral("qryEditInvoiceLine"),
                                 {
                                     QStringLiteral("EXECUTE PROCEDURE sp_edit_invoice_line("),
                                     QStringLiteral("  :invoice_line_id,"),
                                     QStringLiteral("  :quantity"),
                                     QStringLiteral(")"),
                                 });
    qryDeleteInvoiceLine =
        command(QStringLiteral("qryDeleteInvoiceLine"),
                {QStringLiteral("EXECUTE PROCEDURE sp_delete_invoice_line(:invoice_line_id)")});
    qryPayForInvoice = command(QStringLiteral("qryPayForInvoice"),
                               {QStringLiteral("EXECUTE PROCEDURE sp_pay_for_inovice(:invoice_id)")});
    qryIssueInvoice = command(QStringLiteral("qryIssueInvoice"),
                              {QStringLiteral("EXECUTE PROCEDURE sp_issue_invoice(:invoice_id)")});
    // Unlike qryAddInvoice, the new document's number is a parameter here, so the caller must
    // obtain it first and knows it when the credit note is to become the current row. :invoice_id
    // is the invoice being credited.
    qryAddCreditNote = command(QStringLiteral("qryAddCreditNote"),
                               {QStringLiteral("EXECUTE PROCEDURE sp_add_credit_note(:credit_note_id, "
                                               ":invoice_id, :invoice_date)")});
}

void TInvoiceForm::FindInvoices(const QString& AText)
{
    // Cut to 60 characters, the size CUSTOMER_NAME has in InvoiceFields.
    const QString text = db::leftCharacters(AText, 60);
    // Tested before any trimming: a text of blanks alone is not empty and is searched for as it
    // stands.
    if (text.isEmpty()) {
        ui::requeryKeepingCurrent(qryInvoice, FInvoiceSql);
        return;
    }
    // The number is read from the trimmed text, while the name is searched with the text as typed.
    // "12" finds invoice 12 and a customer "Studio 12", but not invoice 112. "Smith", or digits
    // too large for an int, leave number false; null is then passed instead of the 0 that toInt
    // returns, so that no invoice is matched by number.
    bool number = false;
    const int id = text.trimmed().toInt(&number);
    // ExportToFile looks for the parameter name FIND to tell whether the list is filtered, so the
    // name must stay the same in both places.
    ui::requeryKeepingCurrent(qryInvoice, withCondition(FInvoiceSql, FFindCondition),
                              {{QStringLiteral("FIND"), text},
                               {QStringLiteral("FIND_NUMBER"), number ? QVariant(id) : QVariant()}});
}

void TInvoiceForm::actExportExecute(QObject*)
{
    // Held in a variable because the same translated text is both offered as a filter and compared
    // with the one chosen; two texts that differ would make the choice go unnoticed.
    const QString lines = tr("Invoices with their lines (*.csv)");
    QString chosen;
    const QString fileName = ui::askExportFile(this, tr("Export to CSV"), {tr("Invoices (*.csv)"), lines},
                                               windowTitle() + QStringLiteral(".csv"), &chosen);
    const bool withLines = chosen == lines;
    // An empty name means the user cancelled, and the export is then not started. The notice
    // appears only after a complete export, since ExportToFile has already shown a refusal itself.
    if (!fileName.isEmpty() && ExportToFile(fileName, withLines))
        ui::announceWritten(
            (withLines ? tr("Invoices with their lines exported to %1") : tr("Invoices exported to %1"))
                .arg(ui::shownPath(fileName)),
            fileName);
}

bool TInvoiceForm::ExportToFile(const QString& AFileName, bool ALines)
{
    std::vector<billing::CsvColumn> columns = billing::csvColumnsOf(qryInvoice);
    // A spreadsheet's sums need the net and the VAT beside the gross.
    const auto gross = std::find_if(columns.begin(), columns.end(), [](const billing::CsvColumn& column) {
        return column.column == QLatin1String("TOTAL_GROSS");
    });
    std::vector<billing::CsvColumn> amounts;
    for (const QString& name : {QStringLiteral("TOTAL_NET"), QStringLiteral("TOTAL_VAT")}) {
        // Label, type and format come from the field definitions, so the added headings are
        // translated like those of the list.
        const db::FieldDef& def = qryInvoice->fieldDef(qryInvoice->fieldIndex(name));
        amounts.push_back({def.displayLabel, def.name, def.type, def.displayFormat});
    }
    // Inserting invalidates the iterator gross, so it must not be used after this line. If the
    // gross were not among the columns, gross would be the end and both amounts would be appended
    // last.
    columns.insert(gross, amounts.begin(), amounts.end());
    // The list's present statement and parameters already include a search, so nothing has to be
    // added for the plain export.
    if (!ALines)
        return ExportCsvFile(this, AFileName, qryInvoice->sql().join(u'\n'), qryInvoice->params(), columns);
    // The lines' columns follow the invoice's described ones; the invoice's later columns come last.
    const std::vector<billing::CsvColumn> lineColumns = billing::csvColumnsOf(qryInvoiceLine);
    // The net and VAT went in behind the fifth column, so this position still falls right after
    // Payed. The ten columns Number, Customer, Date, Amount, Payed, Net, VAT, Gross, Due and State
    // become fourteen: Product, Quantity, Price and Total take places six to nine, and Net moves
    // to the tenth.
    columns.insert(columns.begin() + DescribedInvoiceColumns, lineColumns.begin(), lineColumns.end());
    QStringList sql{
        QStringLiteral("SELECT"),
        QStringLiteral("  invoice.invoice_id AS invoice_id,"),
        QStringLiteral("  customer.NAME AS customer_name,"),
        QStringLiteral("  invoice.invoice_date AS invoice_date,"),
        QStringLiteral("  invoice.total_sale AS total_sale,"),
    };
    sql += InvoiceStateColumns();
    // The shared columns end without a comma, but here the line's columns follow instead of FROM.
    sql.last() += u',';
    // Both joins to the lines and products are LEFT, so an invoice without lines still gives one
    // row, with its product columns empty; an inner join to product alone would drop it. An
    // invoice of three lines gives three rows, each repeating the invoice's own amounts. The
    // aliases match those of CreateLineList, from whose fields the column descriptions were taken.
    sql += QStringList{
        QStringLiteral("  COALESCE(invoice_line.product_name, product.name) AS productname,"),
        QStringLiteral("  invoice_line.quantity AS quantity,"),
        QStringLiteral("  invoice_line.sale_price AS sale_price,"),
        QStringLiteral("  invoice_line.line_amount AS total"),
        QStringLiteral("FROM"),
        QStringLiteral("  invoice"),
        QStringLiteral("  JOIN customer ON customer.customer_id = invoice.customer_id"),
        QStringLiteral("  LEFT JOIN invoice_line ON invoice_line.invoice_id = invoice.invoice_id"),
        QStringLiteral("  LEFT JOIN product ON product.product_id = invoice_line.product_id"),
        QStringLiteral("WHERE invoice.invoice_date BETWEEN :date_begin AND :date_end"),
        QStringLiteral(
            "ORDER BY invoice.invoice_date DESC, invoice.invoice_id DESC, invoice_line.invoice_line_id"),
    };
    // The lines of exactly the invoices listed: the same range and, when the list is filtered, the
    // same search.
    if (qryInvoice->params().contains(QStringLiteral("FIND")))
        sql = withCondition(sql, FFindCondition);
    // The list's parameters fit this statement because it uses the same names: the two dates, and
    // FIND with FIND_NUMBER only when the condition was added.
    return ExportCsvFile(this, AFileName, sql.join(u'\n'), qryInvoice->params(), columns);
}
