// Issuing invoices: the PDF files read back with pdftotext and checked with qpdf, the print preview, the
// seller's details dialog, and the failures that must leave no file behind.

#include "billing/calculation.h"
#include "billing/moneytext.h"
#include "dbaccess/command.h"
#include "dbaccess/connection.h"
#include "dbaccess/query.h"
#include "dbaccess/transaction.h"
#include "forms/application.h"
#include "forms/dbgrid.h"
#include "invoices/Invoice.h"
#include "mainwindow/Main.h"
#include "printing/CompanyEditor.h"
#include "printing/InvoicePainter.h"
#include "printing/InvoicePdf.h"
#include "startup/dMain.h"
#include "support/datamodule.h"
#include "support/files.h"
#include "support/fixture.h"
#include "support/fulldisk.h"
#include "support/grid.h"
#include "support/modal.h"
#include "support/otheruser.h"
#include "support/seed.h"
#include "support/testmain.h"
#include "support/tool.h"
#include "support/window.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>
#include <csignal>
#include <limits>
#include <numeric>
#include <sys/resource.h>
#include <unistd.h>

using qbtest::addCustomer;
using qbtest::addInvoice;
using qbtest::addLine;
using qbtest::addProduct;
using qbtest::answerMessageBox;
using qbtest::database;
using qbtest::shownMessages;
using qbtest::triggerAction;
using qbtest::waitForModalsDone;
using qbtest::whenMessage;
using qbtest::whenModal;

namespace {

// The question word for word as the program asks it: savePdf removes it from the shown messages by
// this text, and other tests compare with it. The wording for a credit note is different.
QString issueQuestion(int id)
{
    return QStringLiteral("Issue invoice %1? Once issued it can no longer be changed; corrections are made "
                          "with a credit note.")
        .arg(id);
}

// Writes the row directly, without the dialog. The line feed in the address makes it two lines,
// which the tests look for on paper and in the dialog's address box.
void setSeller()
{
    database().exec(
        "INSERT INTO company (company_id, name, address, phone, email, tax_number, bank_details, footer) "
        "VALUES (1, 'Linden & Daughters', '4 Mill Road' || ASCII_CHAR(10) || 'Cambridge CB1 2AB', "
        "'01223 555 010', 'office@linden.example', 'GB 987 6543 21', 'Fenbank, account 0042 1977', "
        "'Registered in England, company 0815')");
}

// Many statements in one transaction of the test user's.
void runAll(const QStringList& statements)
{
    // The connection is declared before the transaction and so outlives it. If a statement throws,
    // the commit is not reached, and the rows of the earlier statements do not become visible to
    // the program.
    auto connection = database().connect();
    db::Transaction transaction;
    transaction.setConnection(connection.get());
    transaction.start();
    for (const QString& statement : statements) {
        // A new command for each statement, bound to the shared transaction; a case with thousands
        // of statements is still committed once, at the end.
        db::Command command;
        command.setConnection(connection.get());
        command.setTransaction(&transaction);
        command.setSql({statement});
        command.execute();
    }
    transaction.commit();
}

// Runs a tool and returns what it printed; fails the test when it does not end well.
QString run(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
{
    // The error output is kept apart, so a warning of the tool does not get mixed into the text
    // that the callers search or parse.
    const qbtest::ToolResult result = qbtest::runTool(program, arguments, QProcess::SeparateChannels);
    // A caller that passes exitCode judges the result itself. Without it, a tool that ran and
    // ended with another code than 0 fails the test with its error output, and what it printed is
    // still returned.
    if (exitCode)
        *exitCode = result.exitCode;
    else if (result.ran && result.exitCode != 0)
        QTest::qFail(qPrintable(program + " failed: " + QString::fromUtf8(result.errors)), __FILE__,
                     __LINE__);
    return QString::fromUtf8(result.output);
}

// Page 0 stands for the whole file; another number is given as both first and last page. The
// option -layout keeps the columns side by side, which hasRow depends on, and "-" sends the text
// to the standard output.
QString pdfText(const QString& file, int page = 0)
{
    QStringList arguments{"-layout"};
    if (page > 0)
        arguments << "-f" << QString::number(page) << "-l" << QString::number(page);
    return run("pdftotext", arguments << file << "-");
}

// Reads the line "Pages: n" of pdfinfo. Without such a line the result is -1, which equals no
// expected count and is below each lower limit the tests use.
int pageCount(const QString& file)
{
    const QRegularExpressionMatch m =
        QRegularExpression("^Pages:\\s+(\\d+)", QRegularExpression::MultilineOption)
            .match(run("pdfinfo", {file}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// qpdf finds the file sound, and every font in it is embedded.
void verifySoundPdf(const QString& file)
{
    // Asking for the exit code keeps run from failing the test itself, so the check below can show
    // what qpdf printed.
    int code = -1;
    const QString check = run("qpdf", {"--check", file}, &code);
    QVERIFY2(code == 0, qPrintable(check));
    QVERIFY2(check.contains("No syntax or stream encoding errors"), qPrintable(check));
    // The first two lines of pdffonts are the column names and a row of dashes. An empty rest
    // fails, since the loop below would otherwise prove nothing.
    const QStringList fonts = run("pdffonts", {file}).split('\n', Qt::SkipEmptyParts).mid(2);
    QVERIFY(!fonts.isEmpty());
    for (const QString& font : fonts) {
        // The type may hold a blank, as in "CID TrueType", so counting from the left would shift.
        // The object ID takes two columns: in "yes yes no 12 0" the first "yes" is the fifth from
        // the end.
        const QStringList columns = font.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
        // name type... emb sub uni object ID: "emb" is the fifth column from the end.
        QVERIFY2(columns.size() >= 6 && columns.at(columns.size() - 5) == "yes", qPrintable(font));
    }
}

// A line of pdftotext -layout output holding the texts in this order, with blanks between.
bool hasRow(const QString& text, const QStringList& cells)
{
    // Cells are escaped because they hold points and brackets, as in "Gesamtbetrag (EUR)". Text
    // may stand before the first cell, but only blanks may follow the last, so {"Invoice"} does
    // not match the line "Invoice 1001".
    QStringList escaped;
    for (const QString& cell : cells)
        escaped << QRegularExpression::escape(cell);
    return QRegularExpression("^.*" + escaped.join("\\s+") + "\\s*$", QRegularExpression::MultilineOption)
        .match(text)
        .hasMatch();
}

// Collects the numbers in the order of the text, which lets the tests compare both the set of
// invoices and their sequence.
QStringList invoiceNumbers(const QString& text)
{
    QStringList numbers;
    auto it = QRegularExpression("No\\. (\\d+)").globalMatch(text);
    while (it.hasNext())
        numbers << it.next().captured(1);
    return numbers;
}

// Answers the save dialog with the file name.
void whenSaveDialog(const QString& fileName, QString* proposed = nullptr)
{
    // Must be called before the command that opens the dialog. The file name is copied into the
    // handler, but proposed is kept as a pointer, so its string has to live until the dialog has
    // been answered.
    whenModal([fileName, proposed](QWidget* window) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        QVERIFY2(dialog, window->metaObject()->className());
        QCOMPARE(dialog->objectName(), QStringLiteral("SavePdfDialog"));
        // Read before anything is typed: the name the program proposes and its folder, as
        // "Invoice-1001.pdf in /folder".
        if (proposed)
            *proposed = dialog->findChild<QLineEdit*>("fileNameEdit")->text() + " in " +
                        dialog->directory().absolutePath();
        // As a user does: the folder chosen, the name typed.
        dialog->setDirectory(QFileInfo(fileName).absolutePath());
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(name);
        name->setText(QFileInfo(fileName).fileName());
        // accept() is protected in QFileDialog and public in QDialog; the call through the base
        // class still reaches the override, because it is virtual.
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept(), which checks the name
    });
}

// Hidden files are included, so a temporary file left under a dotted name would show as well. An
// empty folder gives an empty list.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A folder that this process cannot create files in: for root, who passes every permission bit,
// one of the kernel's own.
QString unwritableFolder(QTemporaryDir& dir)
{
    if (geteuid() == 0)
        return QStringLiteral("/sys/kernel");
    // Reading and entering stay allowed, so entries() can list the folder before and after the
    // attempt, while creating a file in it is refused.
    const QString folder = dir.filePath("locked");
    QDir().mkdir(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    return folder;
}

// One line of a case: its price, quantity and the VAT its product carries ("S19", "S7", "E").
struct CaseLine
{
    // May have more than two decimals, such as 0.125 or 0.0049; the cases use this to test how a
    // line's total is rounded to cents.
    double price;
    int quantity;
    QString vat;
};
using CaseLines = QList<CaseLine>;

// The figures of a case as cents: every line's net amount, then net, VAT and gross.
struct Figures
{
    // In the order of the invoice's lines; the comparison below depends on that order as well as
    // on the amounts.
    QList<qint64> lines;
    qint64 net = 0, vat = 0, gross = 0;
    bool operator==(const Figures&) const = default;
};

QString describe(const Figures& f)
{
    QStringList lines;
    for (qint64 l : f.lines)
        lines << QString::number(l);
    return QStringLiteral("lines %1 net %2 vat %3 gross %4")
        .arg(lines.join('+'))
        .arg(f.net)
        .arg(f.vat)
        .arg(f.gross);
}

// Cents of a printed amount in the C locale: "1,234.56" or "-0.13".
qint64 cents(QString text)
{
    // Takes out the grouping commas, then rounds, since 1234.56 times 100 need not be whole in
    // binary: "1,234.56" gives 123456. Text that is no number gives the smallest qint64, which
    // matches no real amount.
    text.remove(',');
    bool ok = false;
    const qint64 value = qRound64(text.toDouble(&ok) * 100);
    return ok ? value : std::numeric_limits<qint64>::min();
}

// The VAT rate row of a product's VAT ("S19" standard 19 %, "S7" reduced, "E" exempt).
QString vatRateOf(const QString& vat)
{
    // Returns a subquery to be placed inside an INSERT, not a key. "S19" looks for category S with
    // rate 19, "S7" for rate 7, and "E" for the exempt category, which is found without a rate.
    if (vat == "E")
        return "(SELECT vat_rate_id FROM vat_rate WHERE category = 'E')";
    return QStringLiteral("(SELECT vat_rate_id FROM vat_rate WHERE category = 'S' AND rate = %1)")
        .arg(vat.mid(1));
}

// Products "Item 1"…, an invoice 1001 of the customer, dated in the default range, its lines added
// through the procedures.
void seedCase(const QString& treatment, const CaseLines& lines)
{
    // A domestic customer gets no VAT ID, the other treatments get one. The products are numbered
    // from 1 in the order of the lines, so "Item 2" is the second line on paper and in the
    // database.
    database().exec(QStringLiteral("INSERT INTO customer (customer_id, name, tax_treatment, vat_id) "
                                   "VALUES (1, 'Harbour Supplies', '%1', %2)")
                        .arg(treatment, treatment == "DOMESTIC" ? "NULL" : "'EL094259216'"));
    database().exec("EXECUTE PROCEDURE sp_add_invoice(1001, 1, '2015-08-14 09:30:00')");
    QStringList statements;
    for (int i = 0; i < lines.size(); ++i) {
        // Fifteen significant digits write the price as the case states it: 0.125 stays 0.125 and
        // 0.0049 stays 0.0049, without the tail of digits a double carries.
        statements << QStringLiteral("INSERT INTO product (product_id, name, price, vat_rate_id) "
                                     "VALUES (%1, 'Item %1', %2, %3)")
                          .arg(i + 1)
                          .arg(lines[i].price, 0, 'g', 15)
                          .arg(vatRateOf(lines[i].vat))
                   << QStringLiteral("EXECUTE PROCEDURE sp_add_invoice_line(1001, %1, %2)")
                          .arg(i + 1)
                          .arg(lines[i].quantity);
    }
    runAll(statements);
}

// What the database's procedures stored for the invoice.
Figures storedFigures(int id)
{
    // The amounts are turned into whole cents by the server, so no floating-point rounding of the
    // test's own enters the comparison. The lines come by key, the order in which seedCase added
    // them.
    Figures f;
    for (const QVariantList& row :
         database().selectRows(QStringLiteral("SELECT CAST(line_amount * 100 AS BIGINT) FROM invoice_line "
                                              "WHERE invoice_id = %1 ORDER BY invoice_line_id")
                                   .arg(id)))
        f.lines << row[0].toLongLong();
    // Without such an invoice value(0) is an empty row and the three totals read as 0.
    const QVariantList totals =
        database()
            .selectRows(QStringLiteral("SELECT CAST(total_net * 100 AS BIGINT), "
                                       "CAST(total_vat * 100 AS BIGINT), CAST(total_gross * 100 AS "
                                       "BIGINT) FROM invoice WHERE invoice_id = %1")
                            .arg(id))
            .value(0);
    f.net = totals.value(0).toLongLong();
    f.vat = totals.value(1).toLongLong();
    f.gross = totals.value(2).toLongLong();
    return f;
}

// What the paper says: every line's printed total (the rows of "Item n"), and the printed totals.
Figures printedFigures(const QString& text)
{
    // Relies on product names of the form "Item n", as seedCase gives them. From a row such as
    // "Item 1  4  18.90  75.60" it takes the last column, the line's total.
    Figures f;
    auto rows = QRegularExpression("^\\s*Item \\d+\\s+\\d+\\s+[\\d.,]+\\s+(-?[\\d.,]+)\\s*$",
                                   QRegularExpression::MultilineOption)
                    .globalMatch(text);
    while (rows.hasNext())
        f.lines << cents(rows.next().captured(1));
    // The first number after the label. The label is escaped for the brackets of "Total gross
    // (EUR)"; when the label is not found, the empty capture turns into the impossible amount of
    // cents().
    const auto after = [&](const QString& label) {
        return cents(QRegularExpression(QRegularExpression::escape(label) + "\\s+(-?[\\d.,]+)")
                         .match(text)
                         .captured(1));
    };
    f.net = after("Total net");
    f.vat = after("Total VAT");
    f.gross = after("Total gross (EUR)");
    return f;
}

// Computes the case with the rules of billing/ alone, without the database, so that it can be held
// against what the procedures stored and what the paper shows.
Figures calculatedFigures(const QString& treatment, const CaseLines& lines)
{
    billing::Document document;
    const auto treated = billing::treatmentFromCode(treatment == "DOMESTIC" ? "DOMESTIC" : treatment);
    for (int i = 0; i < lines.size(); ++i) {
        billing::Line line;
        line.position = i + 1;
        line.quantity = lines[i].quantity;
        // The price is taken out of its optional without a check, so a case must use prices that
        // Price accepts.
        line.unitPrice = *billing::Price::fromDouble(lines[i].price);
        const bool exempt = lines[i].vat == "E";
        const billing::VatCategory own =
            exempt ? billing::VatCategory::Exempt : billing::VatCategory::Standard;
        // The customer's treatment can replace the product's own category: under reverse charge
        // even an "S19" line is no longer standard rated. A rate is therefore set only when the
        // resulting category is Standard.
        line.category = billing::categoryFor(treated.value_or(billing::TaxTreatment::Domestic), own);
        // Counted in hundredths of a percent: "S19" gives 19 times 100, that is 1900.
        if (line.category == billing::VatCategory::Standard)
            line.rate = billing::Rate::fromHundredthsOfPercent(lines[i].vat.mid(1).toInt() * 100);
        document.lines.push_back(line);
    }
    // Fills the line amounts and the totals in place; before this call the figures read below are
    // not computed.
    billing::calculate(document);
    Figures f;
    for (const billing::Line& line : document.lines)
        f.lines << line.net.cents();
    f.net = document.totals.net.cents();
    f.vat = document.totals.vat.cents();
    f.gross = document.totals.gross.cents();
    return f;
}

// A word of pdftotext -bbox: its box in millimetres from the sheet's top left corner, and its page.
struct Word
{
    // In millimetres, unlike the raw boxes of the tool, so areas can be stated as they are
    // measured on paper.
    QRectF box;
    QString text;
    // Counted from 1 by words(); 0 marks a word not yet placed on a page.
    int page = 0;
};

// One pattern finds both page starts and words, in the order of the output, so a word belongs to
// the page counted last before it.
QList<Word> words(const QString& file)
{
    const QString boxes = run("pdftotext", {"-bbox", file, "-"});
    QList<Word> found;
    int page = 0;
    // The tool measures in points of 1/72 inch: 595.28 points become 210 mm, the width of A4.
    const double mm = 25.4 / 72;
    auto it = QRegularExpression("<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                                 "yMax=\"([\\d.]+)\">([^<]*)</word>")
                  .globalMatch(boxes);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0) == "<page ") {
            ++page;
            continue;
        }
        // The output is markup, so "&amp;" and "&quot;" are turned back; without this "Linden &
        // Töchter" would not compare equal.
        found.append({QRectF(QPointF(m.captured(1).toDouble() * mm, m.captured(2).toDouble() * mm),
                             QPointF(m.captured(3).toDouble() * mm, m.captured(4).toDouble() * mm)),
                      m.captured(5).replace("&amp;", "&").replace("&quot;", "\""), page});
    }
    return found;
}

// The words of a page within the area, as lines of text from top to bottom (words of one baseline
// joined by blanks).
QStringList linesWithin(const QList<Word>& all, const QRectF& area, int page = 1)
{
    // The outer key is the word's lower edge in quarter millimetres, the inner one its left edge.
    // Bottoms of 62.90 and 62.95 mm both give 252 and so share a line, and the maps sort lines
    // downwards and words from left to right.
    QMap<int, QMap<double, QString>> lines;
    // A glyph's box may reach a hair beyond the edge its line is placed at.
    const QRectF within = area.adjusted(-0.2, -0.2, 0.2, 0.2);
    // A word counts only when its whole box lies within the widened area; one that is cut by the
    // edge is left out here.
    for (const Word& word : all) {
        if (word.page == page && within.contains(word.box))
            lines[qRound(word.box.bottom() * 4)][word.box.left()] = word.text;
    }
    QStringList texts;
    for (const auto& line : lines)
        texts << QStringList(line.values()).join(' ');
    return texts;
}

// An invoice as the reader hands it to the printing, with a seller in Germany.
billing::Document paperInvoice(const billing::Address& buyerAddress = {}, int lineCount = 2)
{
    // Built by hand without the database. The seller is in Germany, so a German recipient gets no
    // country line.
    billing::Document d;
    d.number = "1001";
    d.issueDate = QDate(2015, 8, 14);
    d.deliveryDate = QDate(2015, 8, 14);
    d.dueDate = QDate(2015, 8, 28);
    d.issued = true;
    d.seller.name = "Linden & Töchter";
    d.seller.address.street = "Mühlweg 4";
    d.seller.address.postcode = "69117";
    d.seller.address.city = "Heidelberg";
    d.seller.address.countryCode = "DE";
    d.seller.contact.phone = "06221 555 010";
    d.seller.vatId = "DE123456789";
    d.buyer.name = "Nordlicht Feinkost GmbH";
    d.buyer.address = buyerAddress;
    // An address with neither lines nor a street is taken as not given and replaced by one in
    // Hamburg; a caller's own address is kept as it is.
    if (d.buyer.address.lines.isEmpty() && d.buyer.address.street.isEmpty()) {
        d.buyer.address.lines = "Große Bergstraße 7";
        d.buyer.address.postcode = "22767";
        d.buyer.address.city = "Hamburg";
        d.buyer.address.countryCode = "DE";
    }
    // With a count of 0 the invoice has no lines, for tests that set their own. Quantities run 1
    // to 5 and start again, prices begin at 2.50 and rise by 1 per line.
    for (int i = 0; i < lineCount; ++i) {
        billing::Line line;
        line.position = i + 1;
        // Padded to three digits, as "Item 007".
        line.productName = QStringLiteral("Item %1").arg(i + 1, 3, 10, QLatin1Char('0'));
        line.quantity = i % 5 + 1;
        line.unitPrice = *billing::Price::fromDouble(2.5 + i);
        line.rate = billing::Rate::fromHundredthsOfPercent(1900);
        d.lines.push_back(line);
    }
    // The figures belong to the lines as they are now; a test that replaces the lines has to call
    // calculate again.
    billing::calculate(d);
    return d;
}

// Uses the same file name for each call in a folder, so a second call replaces the first paper;
// examine one before saving the next. The earlier file is removed first, so it cannot pass for the
// new one. A failed save gives an empty name.
QString savePaper(const QTemporaryDir& dir, const billing::Document& invoice, const QLocale& locale)
{
    const QString file = dir.filePath("paper.pdf");
    QFile::remove(file);
    if (!TInvoicePdf::Save(file, {invoice}, {}, locale))
        return {};
    return file;
}

// The window of the envelope on the sheet, in millimetres, and the height of its zone above the
// recipient.
struct Window
{
    QRectF field;
    double returnZone;
};

// The images pdfimages finds in the file: one line each, "page width height".
QStringList pdfImages(const QString& file)
{
    QStringList images;
    // The first two lines are the column names and a row of dashes.
    for (const QString& line : run("pdfimages", {"-list", file}).split('\n', Qt::SkipEmptyParts).mid(2)) {
        // The columns begin with page, number, type, width and height, so indexes 0, 3 and 4 turn
        // "1 0 image 900 300" into "1 900 300".
        const QStringList columns = line.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
        if (columns.size() > 4)
            images << columns[0] + ' ' + columns[3] + ' ' + columns[4];
    }
    return images;
}

// Answers the logo's file dialog with the file.
void whenLogoDialog(const QString& fileName)
{
    // Must be queued before btnLogo is clicked, since that click opens this dialog on top of the
    // company details and returns only when it is closed.
    whenModal([fileName](QWidget* window) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        QVERIFY2(dialog, window->metaObject()->className());
        QCOMPARE(dialog->objectName(), QStringLiteral("LogoFileDialog"));
        dialog->setDirectory(QFileInfo(fileName).absolutePath());
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(name);
        name->setText(QFileInfo(fileName).fileName());
        static_cast<QDialog*>(dialog)->accept();
    });
}

using qbtest::FullDisk;

} // namespace

// Lets QTest carry the type in a data column and QFETCH read it back. The macro has to stand
// outside any namespace and before the first such use.
Q_DECLARE_METATYPE(CaseLines)
Q_DECLARE_METATYPE(QRectF)

class TestPrinting : public QObject
{
    Q_OBJECT

private:
    // Owns the register's window. It is emptied after each test and before the data module is
    // destroyed; one test empties it earlier, to work without an open register.
    std::unique_ptr<TInvoiceForm> m_form;

    // Returns a plain pointer into m_form, which keeps the ownership; the pointer is not to be
    // used after m_form is reset.
    TInvoiceForm* openRegister() { return qbtest::openWindow(m_form); }

    // The end carries the last millisecond of its day, so an invoice of 23:59:59 on the last day
    // still lies within the range.
    void setRange(QDate begin, QDate end) { qbtest::setDateRange(begin, end, QTime(23, 59, 59, 999)); }

    // The test adds rows through another connection, so the list is read again before the invoice
    // is looked for. The register's commands then work on this current row.
    void selectInvoice(TInvoiceForm* form, int id)
    {
        form->qryInvoice->refresh();
        QVERIFY(form->qryInvoice->locate("INVOICE_ID", id));
    }

    // Saves the invoice through the register's command and its save dialog.
    void savePdf(TInvoiceForm* form, int id, const QString& fileName)
    {
        selectInvoice(form, id);
        whenSaveDialog(fileName);
        // The first save of an invoice with lines issues it, after a question.
        if (database()
                .selectValue(
                    QStringLiteral("SELECT COUNT(*) FROM invoice i WHERE invoice_id = %1 AND issued = 0 "
                                   "AND EXISTS (SELECT 1 FROM invoice_line l WHERE l.invoice_id = %1)")
                        .arg(id))
                .toInt() > 0)
            answerMessageBox(QMessageBox::Yes);
        // The answers above are queued first: the dialogs are modal and open inside this call.
        triggerAction(form, "actInvoicePdf");
        QVERIFY(waitForModalsDone());
        // When the file is missing, the messages the program showed are printed as the reason.
        QVERIFY2(QFileInfo::exists(fileName), qPrintable(shownMessages().join('\n')));
        // The expected question is taken out of the list, so a test can demand an empty list
        // afterwards and still notice an unexpected message.
        shownMessages().removeAll(issueQuestion(id));
    }

private slots:
    // One data module serves the whole class; a test that needs a new connection makes it anew.
    void initTestCase() { QVERIFY(qbtest::createDataModule()); }

    // The window goes first, because it works with the data module that is destroyed after it.
    void cleanupTestCase()
    {
        m_form.reset();
        qbtest::destroyDataModule();
    }

    // Every test starts from an empty list of messages, the range of 18 July to 16 October 2015
    // and the C locale. Dates in the tests' data are chosen to fit this range unless a test sets
    // its own.
    void init()
    {
        database().reset();
        setRange(QDate(2015, 7, 18), QDate(2015, 10, 16));
        shownMessages().clear();
        QLocale::setDefault(QLocale::c());
    }

    // Also runs after a failed test, which may have stopped with a window open or another default
    // locale; both are put back before the next one.
    void cleanup()
    {
        QVERIFY(waitForModalsDone());
        m_form.reset();
        QLocale::setDefault(QLocale::c());
    }

    // The country decides, not the language: French in Canada and Spanish in Mexico get Letter,
    // while English in the United Kingdom gets A4.
    void pageSize_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("page");
        QTest::newRow("C") << "C" << int(QPageSize::A4);
        QTest::newRow("United States") << "en_US" << int(QPageSize::Letter);
        QTest::newRow("Canada") << "fr_CA" << int(QPageSize::Letter);
        QTest::newRow("Mexico") << "es_MX" << int(QPageSize::Letter);
        QTest::newRow("United Kingdom") << "en_GB" << int(QPageSize::A4);
        QTest::newRow("Germany") << "de_DE" << int(QPageSize::A4);
        QTest::newRow("Japan") << "ja_JP" << int(QPageSize::A4);
    }

    void pageSize()
    {
        QFETCH(QString, locale);
        QFETCH(int, page);
        QCOMPARE(int(InvoicePageLayout(QLocale(locale)).pageSize().id()), page);
    }

    // The printing buttons follow the register's first ones after a separator; the commands are also in
    // the main window's Print menu, and the seller's details in Settings after the range of dates.
    void commandsInToolBarAndMenu()
    {
        TInvoiceForm* f = openRegister();
        // Name, hint and left edge. The buttons are 31 pixels wide and stand without gaps, so each
        // left edge is 31 more than the one before: 210, 241, 272.
        const QList<std::tuple<QString, QString, int>> buttons = {
            {"btnInvoicePrint", "Print\u2026 (Ctrl+P)", 210},
            {"btnInvoicePdf", "Save as PDF\u2026 (Ctrl+Shift+S)", 241},
            {"btnRangePdf", "Save range as PDF\u2026", 272},
            {"btnCreditNote", "Credit note\u2026", 303},
            {"btnEInvoice", "Save as e-invoice\u2026", 334},
            {"btnRangeEInvoice", "Save range as e-invoices\u2026", 365},
        };
        // The last button of the first group: it ends at 171 + 31 = 202, and the separator fills
        // the 8 pixels up to 210.
        QCOMPARE(f->DetailToolBar->findChild<QToolButton*>("ToolButton8")->geometry().left(), 171);
        // Cache keys of the icons seen so far; a key that comes twice would mean two commands
        // share one picture.
        QList<qint64> pictures;
        for (const auto& [name, hint, left] : buttons) {
            auto* button = f->DetailToolBar->findChild<QToolButton*>(name);
            QVERIFY2(button, qPrintable(name));
            QCOMPARE(button->geometry().left(), left);
            QCOMPARE(button->size(), QSize(31, 31));
            QCOMPARE(button->toolTip(), hint);
            QVERIFY(!button->icon().isNull());
            QVERIFY(!pictures.contains(button->icon().cacheKey()));
            pictures << button->icon().cacheKey();
        }
        QCOMPARE(f->findChild<QAction*>("actInvoicePrint")->text(), QStringLiteral("Print\u2026"));
        QCOMPARE(f->findChild<QAction*>("actInvoicePdf")->text(), QStringLiteral("Save as PDF\u2026"));
        QCOMPARE(f->findChild<QAction*>("actRangePdf")->text(), QStringLiteral("Save range as PDF\u2026"));
        // Closes the register, so the menu commands below start without one and have to open it
        // themselves.
        m_form.reset();

        TMainForm main;
        const QList<QAction*> top = main.MainMenu->actions();
        // The count guards the index that follows: Print has to be the fourth menu.
        QCOMPARE(top.size(), 7); // Print, then Database, Data and Help
        QCOMPARE(top.at(3), main.miPrint->menuAction());
        QCOMPARE(main.miPrint->title(), QStringLiteral("Print"));
        QStringList items;
        for (QAction* item : main.miPrint->actions())
            items << item->objectName() + " " + item->text();
        QCOMPARE(items, QStringList({"miInvoicePrint Print\u2026", "miInvoicePdf Save as PDF\u2026",
                                     "miRangePdf Save range as PDF\u2026", "miCreditNote Credit note\u2026",
                                     "miEInvoice Save as e-invoice\u2026",
                                     "miRangeEInvoice Save range as e-invoices\u2026"}));
        QCOMPARE(main.miSettings->actions().size(), 4);
        QCOMPARE(main.miSettings->actions().at(3)->objectName(), QStringLiteral("miRangeFollows"));
        QCOMPARE(main.miSettings->actions().at(1)->objectName(), QStringLiteral("miCompanyDetails"));
        QCOMPARE(main.miSettings->actions().at(1)->text(), QStringLiteral("Company details\u2026"));
        QCOMPARE(main.miSettings->actions().at(2)->objectName(), QStringLiteral("miVatRates"));
        QCOMPARE(main.miSettings->actions().at(2)->text(), QStringLiteral("VAT rates\u2026"));

        // From the menu, with no register open: the register opens and its save dialog proposes the
        // current invoice's file.
        addCustomer(1, "Harbour Supplies");
        // No line is added, so saving this invoice does not issue it and no question has to be
        // answered.
        addInvoice(1001, 1, "2015-08-01 10:00:00");
        QTemporaryDir dir;
        QString proposed;
        whenSaveDialog(dir.filePath("from-menu.pdf"), &proposed);
        main.miInvoicePdf->trigger();
        QVERIFY(waitForModalsDone());
        QVERIFY(proposed.startsWith("Invoice-1001.pdf in "));
        QVERIFY(QFileInfo::exists(dir.filePath("from-menu.pdf")));
        // The command opened the register as a tab, and saving left that one tab.
        QCOMPARE(main.mdiChildrenTabs->count(), 1);
        QCOMPARE(main.mdiChildrenTabs->tabText(0), QStringLiteral("Invoices"));

        // The next save proposes the folder used last.
        whenSaveDialog(dir.filePath("second.pdf"), &proposed);
        main.miInvoicePdf->trigger();
        QVERIFY(waitForModalsDone());
        // The folder carries over from the first save, but not the name typed there: the proposal
        // is again made from the invoice's number.
        QCOMPARE(proposed, "Invoice-1001.pdf in " + QDir(dir.path()).absolutePath());
        main.close();
    }

    // Seller, customer, every line and the amount as the database holds them, in the user's locale.
    void invoiceAsTheDatabaseHoldsIt_data()
    {
        // The same price of 1234.5 is expected in two spellings, since the C locale writes no
        // grouping and the German one writes a point for thousands and a comma for decimals.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<QString>("bigPrice");
        QTest::newRow("open, C locale") << "C" << false << "1234.50";
        QTest::newRow("paid, German locale") << "de_DE" << true << "1.234,50";
    }

    void invoiceAsTheDatabaseHoldsIt()
    {
        QFETCH(QString, locale);
        QFETCH(bool, paid);
        QFETCH(QString, bigPrice);
        // Set before the register is opened, so the window and the paper both work in this locale;
        // cleanup sets C again.
        QLocale::setDefault(QLocale(locale));
        setSeller();
        addCustomer(1, "Nordlicht Feinkost GmbH", "Große Bergstraße 7\nHamburg", "22767");
        addProduct(1, "Coffee beans, 1 kg", 18.9);
        addProduct(2, "Electric kettle", 1234.5);
        addProduct(3, "Apricot jam, 340 g", 3.6);
        addInvoice(1001, 1, "2015-08-14 09:30:00");
        // The lines come to 4 × 18.90 + 1 × 1234.50 + 20 × 3.60 = 75.60 + 1234.50 + 72.00 =
        // 1382.10.
        addLine(1001, 1, 4);
        addLine(1001, 2, 1);
        addLine(1001, 3, 20);
        if (paid)
            database().exec("EXECUTE PROCEDURE sp_pay_for_inovice(1001)");

        TInvoiceForm* f = openRegister();
        QTemporaryDir dir;
        const QString file = dir.filePath("invoice.pdf");
        // Also issues the invoice, since it has lines; the question is answered and removed, so
        // the list of messages must be empty afterwards.
        savePdf(f, 1001, file);
        QVERIFY(shownMessages().isEmpty());
        verifySoundPdf(file);
        QCOMPARE(pageCount(file), 1);
        const QString text = pdfText(file);

        for (const char* seller : {"Linden & Daughters", "4 Mill Road", "Cambridge CB1 2AB", "01223 555 010",
                                   "office@linden.example", "GB 987 6543 21", "Fenbank, account 0042 1977",
                                   "Registered in England, company 0815"})
            QVERIFY2(text.contains(QString::fromUtf8(seller)), seller);
        QVERIFY(hasRow(text, {"Invoice"}));
        QVERIFY(text.contains("No. 1001"));
        QVERIFY(text.contains(PaperDate(QDate(2015, 8, 14), QLocale())));
        // The recipient's lines in the order of the post, the postcode before the city.
        QVERIFY2(
            QRegularExpression(QString::fromUtf8("Nordlicht Feinkost GmbH.*\\n\\s*Große Bergstraße 7.*\\n"
                                                 "\\s*22767 Hamburg\\b"))
                .match(text)
                .hasMatch(),
            qPrintable(text));
        QVERIFY(hasRow(text, {"Product", "Quantity", "Price", "Total"}));

        // The expected rows are read from the database and not repeated from the setup above, so
        // the paper is compared with what was stored.
        const QList<QVariantList> lines = database().selectRows(
            "SELECT p.name, l.quantity, l.sale_price, l.quantity * l.sale_price FROM invoice_line l "
            "JOIN product p ON p.product_id = l.product_id WHERE l.invoice_id = 1001 ORDER BY "
            "l.invoice_line_id");
        QCOMPARE(lines.size(), 3);
        for (const QVariantList& line : lines) {
            // Formats the stored values with the default locale, the one the paper was printed in,
            // with two decimals for both amounts.
            const QStringList row = {line[0].toString(), QLocale().toString(line[1].toInt()),
                                     QLocale().toString(line[2].toDouble(), 'f', 2),
                                     QLocale().toString(line[3].toDouble(), 'f', 2)};
            QVERIFY2(hasRow(text, row), qPrintable(row.join(" | ") + "\n" + text));
        }
        // A quantity of 1 makes price and total equal, so the same text must stand in both
        // columns; the thousands show the locale's grouping.
        QVERIFY(hasRow(text, {"Electric kettle", "1", bigPrice, bigPrice}));
        const double amount =
            database().selectValue("SELECT total_sale FROM invoice WHERE invoice_id = 1001").toDouble();
        QVERIFY(text.contains("Amount: " + QLocale().toString(amount, 'f', 2)));
        QCOMPARE(text.contains("Paid"), paid);
        // An invoice that fits on one page carries no page number.
        QVERIFY(!text.contains("Page 1"));
    }

    // Names stored by another program with direction controls are printed with the controls as codes:
    // nothing on the sheet is turned round by them, and the database keeps the names as they are.
    void directionControlsPrintedAsCodes()
    {
        setSeller();
        // U+202E is the right-to-left override: printed raw, it would show the letters after it in
        // reverse. U+2067 below starts a right-to-left isolate.
        const QString customer = QString(QChar(0x202E)) + "evil";
        const QString product = QString(QChar(0x2067)) + "Kettle";
        addCustomer(1, customer);
        addProduct(1, product, 18.9);
        addInvoice(1001, 1, "2015-08-14 09:30:00");
        addLine(1001, 1, 4);
        TInvoiceForm* f = openRegister();
        QTemporaryDir dir;
        const QString file = dir.filePath("direction.pdf");
        savePdf(f, 1001, file);
        QVERIFY(shownMessages().isEmpty());
        const QString text = pdfText(file);
        QVERIFY2(text.contains("[U+202E]evil"), qPrintable(text));
        QVERIFY2(text.contains("[U+2067]Kettle"), qPrintable(text));
        // The code in brackets has to replace the character, not stand beside it.
        QVERIFY(!text.contains(QChar(0x202E)) && !text.contains(QChar(0x2067)));
        QCOMPARE(database().selectValue("SELECT name FROM customer").toString(), customer);
    }

    // Without seller details the block is left out; an invoice without lines reads 0.00.
    void noSellerNoLines()
    {
        // No call of setSeller here: the labels "Phone:" and "Bank details" must go together with
        // their values.
        addCustomer(1, "Corner Café");
        addInvoice(1001, 1, "2015-10-01 12:00:00");
        TInvoiceForm* f = openRegister();
        QTemporaryDir dir;
        // An invoice without lines is saved without a question and stays a draft.
        savePdf(f, 1001, dir.filePath("empty.pdf"));
        verifySoundPdf(dir.filePath("empty.pdf"));
        const QString text = pdfText(dir.filePath("empty.pdf"));
        QVERIFY(text.contains("Corner Café"));
        QVERIFY(text.contains("Amount: 0.00"));
        QVERIFY(!text.contains("Phone:"));
        QVERIFY(!text.contains("Bank details"));
        QVERIFY(hasRow(text, {"Product", "Quantity", "Price", "Total"}));
    }

    // 200 lines run over several pages: the header on every page, "Page i of n" at each foot, every line
    // once and in order.
    void longInvoice()
    {
        setSeller();
        addCustomer(1, "Meridian Office Services");
        addInvoice(1001, 1, "2015-09-02 10:30:00");
        QStringList statements;
        for (int i = 1; i <= 200; ++i) {
            // The name is padded to three digits, which the pattern "Item (\d{3})" below needs;
            // quantities run from 1 to 7, and the price is the number plus 0.25.
            statements << QStringLiteral(
                              "INSERT INTO product (product_id, name, price) VALUES (%1, 'Item %2', %3)")
                              .arg(i)
                              .arg(i, 3, 10, QLatin1Char('0'))
                              .arg(i + 0.25)
                       << QStringLiteral("EXECUTE PROCEDURE sp_add_invoice_line(1001, %1, %2)")
                              .arg(i)
                              .arg(i % 7 + 1);
        }
        runAll(statements);
        TInvoiceForm* f = openRegister();
        QTemporaryDir dir;
        const QString file = dir.filePath("long.pdf");
        savePdf(f, 1001, file);
        verifySoundPdf(file);
        const int pages = pageCount(file);
        // Three pages at least, so that there is one which is neither the first nor the last.
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
        QStringList items;
        // Reads page by page, so that the header and the page number are proved for each page and
        // not just somewhere in the file.
        for (int page = 1; page <= pages; ++page) {
            const QString text = pdfText(file, page);
            QVERIFY2(hasRow(text, {"Product", "Quantity", "Price", "Total"}), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("Page %1 of %2").arg(page).arg(pages)), qPrintable(text));
            auto it = QRegularExpression("Item (\\d{3})").globalMatch(text);
            while (it.hasNext())
                items << it.next().captured(1);
        }
        // The count is checked before the order, so the loop below cannot reach beyond the list. A
        // line printed twice or lost at a page break would change the count.
        QCOMPARE(items.size(), 200);
        for (int i = 0; i < 200; ++i)
            QCOMPARE(items[i].toInt(), i + 1);
        // The amount stands at the end of the last page and is not repeated on the first.
        QVERIFY(pdfText(file, pages).contains("Amount: "));
        QVERIFY(!pdfText(file, 1).contains("Amount: "));
    }

    // The demo data's names in every script arrive as text; the range holds each invoice of the range on
    // pages of its own, newest first.
    void demoRange()
    {
        // The demo invoices are issued or not as the data has them; saving a range asks no
        // question here.
        database().loadDemoData();
        TInvoiceForm* f = openRegister();
        QTemporaryDir dir;
        const QString file = dir.filePath("range.pdf");
        QString proposed;
        whenSaveDialog(file, &proposed);
        triggerAction(f, "actRangePdf");
        QVERIFY(waitForModalsDone());
        // The proposed name is made from the range that init set, with its first and last day in
        // ISO form.
        QVERIFY(proposed.startsWith("Invoices-2015-07-18-2015-10-16.pdf in "));
        QVERIFY2(QFileInfo::exists(file), qPrintable(shownMessages().join('\n')));
        verifySoundPdf(file);
        const QString text = pdfText(file);
        // Names in Japanese, Russian, Greek and accented Latin letters: a font without these
        // glyphs, or one without a map back to characters, would make the text unreadable for
        // pdftotext.
        for (const char* name : {"桜商店", "京都市中京区三条通 45", "抹茶 Matcha, 30 g", "ООО «Ярмарка»",
                                 "Санкт-Петербург", "Мёд гречишный, 500 г", "Ελαιώνας Κρήτης",
                                 "Ελαιόλαδο, 1 l", "Quillbrook Trading Co.", "Comté cheese, 200 g"})
            QVERIFY2(text.contains(QString::fromUtf8(name)), name);

        QStringList expected;
        // Selects every invoice of the database, without a condition on the date, so all the demo
        // invoices are expected to lie within the range.
        for (const QVariantList& row : database().selectRows(
                 "SELECT invoice_id FROM invoice ORDER BY invoice_date DESC, invoice_id DESC"))
            expected << row[0].toString();
        QCOMPARE(invoiceNumbers(text), expected);
        QCOMPARE(pageCount(file), int(expected.size()));
        // No invoice shares a page or runs over to a second one, so page n holds exactly the nth
        // number.
        for (int page = 1; page <= expected.size(); ++page)
            QCOMPARE(invoiceNumbers(pdfText(file, page)), QStringList{expected[page - 1]});
    }

    // Exactly the invoices dated within the range, its first and last day included.
    void rangeHoldsExactlyTheRange()
    {
        addCustomer(1, "Harbour Supplies");
        // One second before the range begins; 1005 lies at the first moment after its end. 1002
        // and 1004 stand on the two limits and belong to it.
        addInvoice(1001, 1, "2015-07-31 23:59:59");
        addInvoice(1002, 1, "2015-08-01 00:00:00");
        addInvoice(1003, 1, "2015-08-15 12:00:00");
        addInvoice(1004, 1, "2015-08-31 23:59:59");
        addInvoice(1005, 1, "2015-09-01 00:00:00");
        // Dated at the same moment as 1003: the higher number has to come first, which gives the
        // order 1004, 1006, 1003, 1002.
        addInvoice(1006, 1, "2015-08-15 12:00:00");
        setRange(QDate(2015, 8, 1), QDate(2015, 8, 31));
        TInvoiceForm* f = openRegister();
        QTemporaryDir dir;
        // Calls the method directly with a file name, so no save dialog has to be answered.
        QVERIFY(f->SaveRangePdf(dir.filePath("august.pdf")));
        verifySoundPdf(dir.filePath("august.pdf"));
        QCOMPARE(invoiceNumbers(pdfText(dir.filePath("august.pdf"))),
                 QStringList({"1004", "1006", "1003", "1002"}));
    }

    // The range is read once, when the command is chosen: an invoice another user adds while the file
    // is being named is not written, and the message counts what was.
    void rangeReadOnceByTheCommand()
    {
        addCustomer(1, "Harbour Supplies");
        addProduct(1, "Anvil", 10);
        for (const int id : {1001, 1002}) {
            addInvoice(id, 1, "2015-08-15 12:00:00");
            addLine(id, 1, 1);
        }
        TInvoiceForm* f = openRegister();
        QTemporaryDir dir;
        const QString file = dir.filePath("range.pdf");
        // Written out instead of using whenSaveDialog, because the third invoice has to be added
        // while the dialog is open, after the command was chosen and before the file is written.
        whenModal([file](QWidget* window) {
            addInvoice(1003, 1, "2015-08-16 12:00:00");
            addLine(1003, 1, 2);
            auto* dialog = qobject_cast<QFileDialog*>(window);
            QVERIFY2(dialog, window->metaObject()->className());
            dialog->setDirectory(QFileInfo(file).absolutePath());
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QFileInfo(file).fileName());
            static_cast<QDialog*>(dialog)->accept();
        });
        triggerAction(f, "actRangePdf");
        QVERIFY(waitForModalsDone());
        // Both invoices have lines and are not issued, yet saving a range asks nothing.
        QCOMPARE(shownMessages(), QStringList());
        // 1003 is dated in the range and is the newest, so it would come first if the range were
        // read again after the dialog.
        QCOMPARE(invoiceNumbers(pdfText(file)), (QStringList{"1002", "1001"}));
        // Proves that the third invoice was really added; without this the test would also pass if
        // the handler had failed early.
        QCOMPARE(database().selectValue("SELECT COUNT(*) FROM invoice").toInt(), 3);
    }

    // Invoices of the same moment and the lines of an invoice come in one order on the screen, in the
    // range's PDF and in both CSV exports: newest first, then by number from the highest, and the lines
    // by their keys, the order they were added in.
    void equalDatesInOneOrder()
    {
        addCustomer(1, "Harbour Supplies");
        addProduct(1, "Darjeeling tea", 2.5);
        addProduct(2, "Anvil", 10);
        for (const int id : {1001, 1002, 1003})
            addInvoice(id, 1, "2015-08-15 12:00:00");
        // Stored in another order than their keys', as a table's rows may lie after deletions.
        database().exec(
            "INSERT INTO invoice_line (invoice_line_id, invoice_id, product_id, quantity, sale_price) "
            "VALUES (12, 1002, 1, 1, 2.5)");
        // Key 11 is stored after key 12. Sorted by key the anvil comes first, in the order of
        // storing the tea would.
        database().exec(
            "INSERT INTO invoice_line (invoice_line_id, invoice_id, product_id, quantity, sale_price) "
            "VALUES (11, 1002, 2, 1, 10)");
        // The lines were inserted without the procedures, so the totals are brought up to date
        // here; printing compares the stored figures with the lines.
        database().exec("EXECUTE PROCEDURE sp_update_invoice_total(1002)");
        TInvoiceForm* f = openRegister();
        const QStringList numbers = {"1003", "1002", "1001"};
        QCOMPARE(qbtest::columnTexts(f->MasterGrid, "Number"), numbers);
        // Makes 1002 the current invoice, so the lower grid shows its two lines.
        QVERIFY(f->qryInvoice->locate("INVOICE_ID", 1002));
        const QStringList products = {"Anvil", "Darjeeling tea"};
        QCOMPARE(qbtest::columnTexts(f->DetailGrid, "Product"), products);

        QTemporaryDir dir;
        QVERIFY(f->SaveRangePdf(dir.filePath("range.pdf")));
        const QString text = pdfText(dir.filePath("range.pdf"));
        QCOMPARE(invoiceNumbers(text), numbers);
        QVERIFY(text.indexOf(products[0]) < text.indexOf(products[1]));

        // The first two cells of each row after the header; no text here holds a comma or a quote.
        const auto csvCells = [&](const QString& name, bool lines, int column) {
            // Exports and reads one column, leaving out the header row. A failed export or an
            // unreadable file gives an empty list, which then differs from what is expected.
            const QString file = dir.filePath(name);
            QStringList cells;
            if (!f->ExportToFile(file, lines))
                return cells;
            QFile in(file);
            if (!in.open(QIODevice::ReadOnly))
                return cells;
            QStringList rows =
                QString::fromUtf8(in.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
            rows.removeFirst();
            for (const QString& row : rows)
                cells << row.section(u',', column, column);
            return cells;
        };
        QCOMPARE(csvCells("invoices.csv", false, 0), numbers);
        // The lines' file has a row per line, so 1002 comes twice; an invoice without lines still
        // gets one row.
        QCOMPARE(csvCells("lines.csv", true, 0), QStringList({"1003", "1002", "1002", "1001"}));
        // The rows of 1003 and 1001 have an empty product, because these invoices have no lines.
        QCOMPARE(csvCells("lines.csv", true, 5), QStringList({"", products[0], products[1], ""}));
        QCOMPARE(shownMessages(), QStringList());
    }

    // The arithmetic three ways: the rules of billing/, the database's procedures, and the paper. Every
    // printed line total adds up to the printed net, and net + VAT is the printed gross.
    void figuresAgreeThreeWays_data()
    {
        QTest::addColumn<QString>("treatment");
        QTest::addColumn<CaseLines>("lines");
        QTest::addColumn<qint64>("net");
        QTest::addColumn<qint64>("vat");
        QTest::addColumn<QString>("note");
        // Each line is rounded before adding: 0.13 + 0.13 + 0.34 = 0.60, while the unrounded sum
        // 0.585 would give 0.59. VAT is 19 % of 0.60 = 0.114, so 0.11.
        QTest::newRow("0.125 + 0.125 + 0.335")
            << "DOMESTIC" << CaseLines{{0.125, 1, "S19"}, {0.125, 1, "S19"}, {0.335, 1, "S19"}} << qint64(60)
            << qint64(11) << QString();
        // Net 75.60 + 72.00 + 0.01 = 147.61. VAT is taken per rate: 19 % of 75.60 gives 14.36 and
        // 7 % of 72.01 gives 5.04, together 19.40.
        QTest::newRow("two rates") << "DOMESTIC"
                                   << CaseLines{{18.9, 4, "S19"}, {3.6, 20, "S7"}, {0.005, 1, "S7"}}
                                   << qint64(14761) << qint64(1940) << QString();
        // The exempt line adds 37.50 to the net and nothing to the VAT, so 1.90 comes from the
        // 10.00 alone.
        QTest::newRow("exempt with reason") << "DOMESTIC" << CaseLines{{12.5, 3, "E"}, {10, 1, "S19"}}
                                            << qint64(4750) << qint64(190) << "Exempt from VAT.";
        // The products carry rates, but the customer's treatment sets the VAT to 0. The second
        // line is 3 × 0.335 = 1.005, rounded to 1.01.
        QTest::newRow("reverse charge")
            << "EU_REVERSE_CHARGE" << CaseLines{{100, 2, "S19"}, {0.335, 3, "S7"}} << qint64(20101)
            << qint64(0) << "Reverse charge: VAT is due from the recipient.";
        QTest::newRow("export") << "EXPORT" << CaseLines{{34.99, 2, "S19"}} << qint64(6998) << qint64(0)
                                << "Export outside the EU, exempt from VAT.";
        CaseLines many;
        // Prices from 0.0049 to 0.0108 lie around half a cent, quantities run from 1 to 3 and the
        // two rates alternate, so many small roundings add up.
        for (int i = 0; i < 60; ++i)
            many.append({(49 + i) / 10000.0, 1 + i % 3, i % 2 ? "S19" : "S7"});
        // Minus one means that no figures are stated by hand: this row checks just that the three
        // ways agree.
        QTest::newRow("many lines") << "DOMESTIC" << many << qint64(-1) << qint64(-1) << QString();
    }

    void figuresAgreeThreeWays()
    {
        QFETCH(QString, treatment);
        QFETCH(CaseLines, lines);
        QFETCH(qint64, net);
        QFETCH(qint64, vat);
        QFETCH(QString, note);
        seedCase(treatment, lines);
        // The reference for both comparisons below, first with the database and then with the
        // paper.
        const Figures calculated = calculatedFigures(treatment, lines);
        if (net >= 0) {
            QCOMPARE(calculated.net, net);
            QCOMPARE(calculated.vat, vat);
        }
        QCOMPARE(calculated.gross, calculated.net + calculated.vat);
        // The net is the sum of the rounded line amounts, so a reader who adds up the printed
        // column arrives at the printed net.
        QCOMPARE(std::accumulate(calculated.lines.begin(), calculated.lines.end(), qint64(0)),
                 calculated.net);
        // A difference here means that the procedures and the rules of billing/ have drifted
        // apart; a change to one has to be made in the other as well.
        const Figures stored = storedFigures(1001);
        QVERIFY2(stored == calculated, qPrintable(describe(stored) + " / " + describe(calculated)));
        // The breakdown the procedures keep is the rules' breakdown, row by row.
        for (const QVariantList& row :
             database().selectRows("SELECT vat_category, vat_rate, taxable_amount, tax_amount FROM "
                                   "invoice_vat WHERE invoice_id = 1001"))
            QVERIFY2(std::abs(qRound64(row[3].toDouble() * 100) -
                              billing::vatAmount(*billing::Amount::fromDouble(row[2].toDouble()),
                                                 *billing::Rate::fromDouble(row[1].toDouble()))
                                  .cents()) == 0,
                     qPrintable(row[0].toString()));

        TInvoiceForm* f = openRegister();
        QTemporaryDir dir;
        const QString file = dir.filePath("invoice.pdf");
        savePdf(f, 1001, file);
        QVERIFY(shownMessages().isEmpty());
        QString text;
        // Page after page into one text, because the sixty lines of the last case may not fit on
        // one page.
        for (int page = 1; page <= pageCount(file); ++page)
            text += pdfText(file, page);
        const Figures printed = printedFigures(text);
        QVERIFY2(printed == calculated,
                 qPrintable(describe(printed) + " / " + describe(calculated) + "\n" + text));
        // The line "Amount:" shows the net, not the gross.
        QVERIFY(text.contains("Amount: " + billing::formatAmount(billing::Amount::fromCents(calculated.net),
                                                                 QLocale::c(), billing::Grouping::Locale)));
        // An invoice without exempt or untaxed lines has no such note, and its case leaves the
        // text empty.
        if (!note.isEmpty())
            QVERIFY2(text.contains(note), qPrintable(text));
        QVERIFY(text.contains("Total gross (EUR)"));
    }

    // Figures in the database that differ from what the lines compute to are refused, never printed.
    void storedFiguresHeldAgainstTheLines_data()
    {
        QTest::addColumn<QString>("change");
        // Raises VAT and gross together, so net + VAT still equals gross in the row; the change
        // shows only against the lines.
        QTest::newRow("VAT total") << "UPDATE invoice SET total_vat = total_vat + 0.01, total_gross = "
                                      "total_gross + 0.01 WHERE invoice_id = 1001";
        QTest::newRow("breakdown")
            << "UPDATE invoice_vat SET tax_amount = tax_amount - 0.01 WHERE invoice_id = 1001";
        // The lines come to 0.13 + 0.13 + 0.34 = 0.60, so 0.58 cannot be their sum.
        QTest::newRow("amount") << "UPDATE invoice SET total_sale = 0.58 WHERE invoice_id = 1001";
    }

    void storedFiguresHeldAgainstTheLines()
    {
        QFETCH(QString, change);
        seedCase("DOMESTIC", {{0.125, 1, "S19"}, {0.125, 1, "S19"}, {0.335, 1, "S19"}});
        database().exec(change);
        TInvoiceForm* f = openRegister();
        QTemporaryDir dir;
        const QString file = dir.filePath("invoice.pdf");
        QString error;
        try {
            // Called directly and not through the register's command, so the exception arrives
            // here and no message box has to be answered. Without an exception error stays empty
            // and the check below fails.
            f->SaveInvoicePdf(1001, file);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        QVERIFY2(error.startsWith("The figures of invoice 1001 in the database do not agree with its lines"),
                 qPrintable(error));
        // The refusal comes before a file is made, so the folder stays empty, with no temporary
        // file either.
        QVERIFY(entries(dir.path()).isEmpty());
    }

    // Issuing keeps what was sent: after the customer and the product are renamed, a copy shows the
    // names as issued, asks nothing, and the register's lines show them too.
    void reprintShowsTheIssuedTexts()
    {
        setSeller();
        seedCase("DOMESTIC", {{0.125, 1, "S19"}, {0.335, 1, "S7"}});
        TInvoiceForm* f = openRegister();
        QTemporaryDir dir;
        // This first save issues the invoice, which is the moment its texts are kept.
        savePdf(f, 1001, dir.filePath("first.pdf"));
        QCOMPARE(database().selectValue("SELECT issued FROM invoice WHERE invoice_id = 1001").toInt(), 1);
        database().exec("UPDATE customer SET name = 'Renamed Customer' WHERE customer_id = 1");
        database().exec("UPDATE product SET name = 'Renamed Product' WHERE product_id = 1");
        database().exec("UPDATE company SET name = 'Renamed Seller' WHERE company_id = 1");
        // The changes were made through another connection, so the register has to read its rows
        // again before its texts are compared.
        f->qryInvoice->refresh();
        QVERIFY(f->qryInvoice->locate("INVOICE_ID", 1001));
        QCOMPARE(qbtest::columnTexts(f->DetailGrid, "Product"), QStringList({"Item 1", "Item 2"}));
        // 0.125 and 0.335 are shown as the rounded line amounts.
        QCOMPARE(qbtest::columnTexts(f->DetailGrid, "Total"), QStringList({"0.13", "0.34"}));
        // Issued, not paid, and due in 2015, so it is shown as overdue.
        QCOMPARE(qbtest::columnTexts(f->MasterGrid, "State"), QStringList({"Overdue"}));
        // The invoice is already issued, so savePdf queues no answer; a question would be left
        // open and show up as a failure.
        savePdf(f, 1001, dir.filePath("copy.pdf"));
        QVERIFY(shownMessages().isEmpty());
        const QString text = pdfText(dir.filePath("copy.pdf"));
        for (const char* issued : {"Harbour Supplies", "Item 1", "Linden & Daughters"})
            QVERIFY2(text.contains(issued), issued);
        for (const char* renamed : {"Renamed Customer", "Renamed Product", "Renamed Seller"})
            QVERIFY2(!text.contains(renamed), renamed);
        // Beyond the names checked above, the whole text of the copy has to equal the first print.
        QCOMPARE(text, pdfText(dir.filePath("first.pdf")));
    }

    // No to the question prints nothing and issues nothing; a preview of an issued invoice asks nothing.
    void issuingAsksOnce()
    {
        seedCase("DOMESTIC", {{2.5, 2, "S19"}});
        TInvoiceForm* f = openRegister();
        selectInvoice(f, 1001);
        QTemporaryDir dir;
        // The file name is given, yet the answer No must leave both the folder and the invoice as
        // they were.
        whenSaveDialog(dir.filePath("no.pdf"));
        answerMessageBox(QMessageBox::No);
        triggerAction(f, "actInvoicePdf");
        QVERIFY(waitForModalsDone());
        QCOMPARE(shownMessages(), QStringList{issueQuestion(1001)});
        QVERIFY(entries(dir.path()).isEmpty());
        // The state is read from the database and, in the next check, from the register, which has
        // to go on showing a draft.
        QCOMPARE(database().selectValue("SELECT issued FROM invoice WHERE invoice_id = 1001").toInt(), 0);
        QCOMPARE(qbtest::columnTexts(f->MasterGrid, "State"), QStringList({"Draft"}));

        // Issued through the procedure, without the program's question, so the list of messages is
        // cleared and has to stay empty.
        database().exec("EXECUTE PROCEDURE sp_issue_invoice(1001)");
        shownMessages().clear();
        // The window that opens now is the preview itself; it is closed without printing.
        whenModal([](QWidget* window) { qobject_cast<QDialog*>(window)->reject(); });
        triggerAction(f, "actInvoicePrint");
        QVERIFY(waitForModalsDone());
        QVERIFY(shownMessages().isEmpty());
    }

    // Another user cannot change or delete an issued invoice: the server refuses it.
    void issuedInvoiceRefusedOnTheServer_data()
    {
        // Each row is one of the stored procedures through which an invoice can be changed, called
        // with arguments that would change something in a draft.
        QTest::addColumn<QString>("sql");
        QTest::newRow("add a line") << "EXECUTE PROCEDURE sp_add_invoice_line(1001, 1, 1)";
        QTest::newRow("change a line")
            << "EXECUTE PROCEDURE sp_edit_invoice_line((SELECT MIN(invoice_line_id) "
               "FROM invoice_line), 5)";
        QTest::newRow("delete a line")
            << "EXECUTE PROCEDURE sp_delete_invoice_line((SELECT MIN(invoice_line_id) "
               "FROM invoice_line))";
        QTest::newRow("change the customer and date")
            << "EXECUTE PROCEDURE sp_edit_invoice(1001, 1, '2015-08-20 10:00:00')";
        QTest::newRow("change the terms")
            << "EXECUTE PROCEDURE sp_set_invoice_terms(1001, '2015-12-31', NULL, NULL, NULL)";
        QTest::newRow("delete the invoice") << "EXECUTE PROCEDURE sp_delete_invoice(1001)";
    }

    void issuedInvoiceRefusedOnTheServer()
    {
        QFETCH(QString, sql);
        seedCase("DOMESTIC", {{2.5, 2, "S19"}});
        database().exec("EXECUTE PROCEDURE sp_issue_invoice(1001)");
        // Line, quantity, customer, date and due date together cover what the statements try to
        // change; sorting by the line's key makes the two readings comparable.
        const QList<QVariantList> before = database().selectRows(
            "SELECT l.invoice_line_id, l.quantity, i.customer_id, i.invoice_date, i.due_date FROM invoice i "
            "JOIN invoice_line l ON l.invoice_id = i.invoice_id ORDER BY 1");
        QString error;
        try {
            // The refusal may come while the statement runs or at the commit, so both stand inside
            // the try block.
            qbtest::OtherUserChange other(sql);
            other.commit();
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        // Accepts the name of the database's exception or its message, since the error text may
        // carry either.
        QVERIFY2(error.contains("E_INVOICE_ISSUED", Qt::CaseInsensitive) ||
                     error.contains("is issued and can no longer be changed"),
                 qPrintable(error));
        // An error alone is not enough: the rows have to be the same as before.
        QCOMPARE(database().selectRows("SELECT l.invoice_line_id, l.quantity, i.customer_id, i.invoice_date, "
                                       "i.due_date FROM invoice i JOIN invoice_line l ON l.invoice_id = "
                                       "i.invoice_id ORDER BY 1"),
                 before);
    }

    // Credit note…: refused for a draft, made for an issued invoice as the current row (negative in the
    // register), issued on its first save, printed as a credit note naming the invoice; refused for a
    // credit note.
    void creditNoteRoundTrip()
    {
        // The end moves to tomorrow, so a document dated today lies within the range that the
        // register lists.
        setRange(QDate(2015, 7, 18), QDate::currentDate().addDays(1));
        seedCase("DOMESTIC", {{0.125, 1, "S19"}, {0.335, 1, "S19"}});
        TInvoiceForm* f = openRegister();
        selectInvoice(f, 1001);
        answerMessageBox(QMessageBox::Ok);
        triggerAction(f, "actCreditNote");
        QVERIFY(waitForModalsDone());
        QCOMPARE(shownMessages(),
                 QStringList{"Invoice 1001 is not issued yet: change it instead of making a credit note."});
        // The refused command made no second document.
        QCOMPARE(database().selectValue("SELECT COUNT(*) FROM invoice").toInt(), 1);

        database().exec("EXECUTE PROCEDURE sp_issue_invoice(1001)");
        shownMessages().clear();
        // The invoice was issued through another connection; reading it again shows the register
        // its new state before the command is repeated.
        selectInvoice(f, 1001);
        triggerAction(f, "actCreditNote");
        QVERIFY(waitForModalsDone());
        QVERIFY2(shownMessages().isEmpty(), qPrintable(shownMessages().join('\n')));
        // The command leaves the register on the new credit note, so its number can be taken from
        // the current row.
        const int note = f->qryInvoice->fieldByName("INVOICE_ID").asInteger();
        QVERIFY(note != 1001);
        // Type and corrected invoice are joined by the server into one text, so one comparison
        // checks both columns.
        QCOMPARE(
            database()
                .selectValue(QStringLiteral("SELECT doc_type || '/' || corrected_invoice_id FROM invoice "
                                            "WHERE invoice_id = %1")
                                 .arg(note))
                .toString(),
            QStringLiteral("381/1001"));
        QCOMPARE(f->qryInvoice->fieldByName("INVOICE_STATE").displayText(),
                 QStringLiteral("Credit note (draft)"));
        // The register shows the gross as negative, while the lines below keep their positive
        // amounts.
        QCOMPARE(f->qryInvoice->fieldByName("TOTAL_GROSS").displayText(), QStringLiteral("-0.56"));
        QCOMPARE(qbtest::columnTexts(f->DetailGrid, "Total"), QStringList({"0.13", "0.34"}));

        QTemporaryDir dir;
        whenSaveDialog(dir.filePath("credit.pdf"));
        QString question;
        // Stores the question's text and presses Yes. The wording differs from that for an
        // invoice, so issueQuestion is not used here.
        whenMessage(&question, "&Yes");
        triggerAction(f, "actInvoicePdf");
        QVERIFY(waitForModalsDone());
        QCOMPARE(question,
                 QStringLiteral("Issue credit note %1? Once issued it can no longer be changed.").arg(note));
        const QString text = pdfText(dir.filePath("credit.pdf"));
        QVERIFY(hasRow(text, {"Credit note"}));
        QVERIFY2(QRegularExpression(QRegularExpression::escape("Correction of invoice 1001 dated " +
                                                               PaperDate(QDate(2015, 8, 14), QLocale()))
                                        .replace("\\ ", "\\s+"))
                     .match(text)
                     .hasMatch(),
                 qPrintable(text));
        // Printed with positive amounts: 0.13 + 0.34 = 0.47, 19 % of it is 0.0893 and so 0.09,
        // together 0.56.
        QCOMPARE(printedFigures(text), (Figures{{13, 34}, 47, 9, 56}));
        QCOMPARE(f->qryInvoice->fieldByName("INVOICE_STATE").displayText(), QStringLiteral("Credit note"));

        shownMessages().clear();
        // The current row is still the credit note, so the command is tried on it without another
        // selection.
        answerMessageBox(QMessageBox::Ok);
        triggerAction(f, "actCreditNote");
        QVERIFY(waitForModalsDone());
        QCOMPARE(
            shownMessages(),
            QStringList{QStringLiteral("Document %1 is a credit note; only an invoice is corrected with a "
                                       "credit note.")
                            .arg(note)});
    }

    // The recipient lies in the envelope's window below the seller's return line, and nothing else
    // is printed there: DIN 5008 form B on A4, a US #10 envelope's window on Letter.
    void recipientInTheWindow_data()
    {
        // The window in millimetres as left, top, width and height; returnZone is the height at
        // its top that is kept for the seller's return line.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QRectF>("window");
        QTest::addColumn<double>("returnZone");
        // The zone of 17.7 mm leaves 45 − 17.7 = 27.3 mm for the recipient, starting at 62.7 mm
        // from the top of the sheet.
        QTest::newRow("A4") << "de_DE" << QRectF(20, 45, 85, 45) << 17.7;
        // The same in inches: 0.875 from the left, 2 from the top, 4.5 wide and 1.125 high.
        QTest::newRow("Letter") << "en_US" << QRectF(22.225, 50.8, 114.3, 28.575) << 5.0;
    }

    void recipientInTheWindow()
    {
        QFETCH(QString, locale);
        QFETCH(QRectF, window);
        QFETCH(double, returnZone);
        QTemporaryDir dir;
        billing::Address address;
        // Two lines before the city, so that the zone has to hold four lines with the name.
        address.lines = "Große Bergstraße 7\nHinterhaus";
        address.postcode = "22767";
        address.city = "Hamburg";
        address.countryCode = "DE";
        const QString file = savePaper(dir, paperInvoice(address), QLocale(locale));
        QVERIFY(!file.isEmpty());
        const QList<Word> all = words(file);
        // Moves just the upper edge down, so the return line falls outside and the recipient's
        // lines have to stand alone.
        const QRectF recipientZone = window.adjusted(0, returnZone, 0, 0);
        QCOMPARE(
            linesWithin(all, recipientZone),
            QStringList({"Nordlicht Feinkost GmbH", "Große Bergstraße 7", "Hinterhaus", "22767 Hamburg"}));
        // Above the recipient, the return line; nothing but these meets the window.
        QCOMPARE(linesWithin(all, window),
                 QStringList({"Linden & Töchter · Mühlweg 4 · 69117 Heidelberg", "Nordlicht Feinkost GmbH",
                              "Große Bergstraße 7", "Hinterhaus", "22767 Hamburg"}));
        // linesWithin leaves out words that are cut by the window's edge; this loop finds them,
        // since a word that meets the window has to lie wholly inside it.
        for (const Word& word : all) {
            if (word.page == 1 && word.box.intersects(window))
                QVERIFY2(window.adjusted(-0.2, -0.2, 0.2, 0.2).contains(word.box), qPrintable(word.text));
        }
    }

    // The postcode before or after the city or on a line of its own, as the recipient's country's post
    // wants it; a foreign country named in capitals on the last line, the seller's own left out.
    void postcodeAsTheCountryWants_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("street");
        QTest::addColumn<QString>("postcode");
        QTest::addColumn<QString>("city");
        QTest::addColumn<QStringList>("lines");
        // Seller and recipient are both in Germany, so no country is printed.
        QTest::newRow("Germany, at home") << "DE"
                                          << "Oranienstraße 12"
                                          << "10999"
                                          << "Berlin" << QStringList{"Oranienstraße 12", "10999 Berlin"};
        QTest::newRow("France") << "FR"
                                << "8 rue de la Paix"
                                << "75002"
                                << "Paris" << QStringList{"8 rue de la Paix", "75002 Paris", "FRANCE"};
        QTest::newRow("Austria") << "AT"
                                 << "Graben 21"
                                 << "1010"
                                 << "Wien" << QStringList{"Graben 21", "1010 Wien", "AUSTRIA"};
        // The postcode stands on a line of its own below the city, and the country below that.
        QTest::newRow("United Kingdom")
            << "GB"
            << "12 Quay Street"
            << "BS1 4DJ"
            << "Bristol" << QStringList{"12 Quay Street", "Bristol", "BS1 4DJ", "UNITED KINGDOM"};
        // The postcode follows the city on the same line.
        QTest::newRow("United States")
            << "US"
            << "1600 Main Street"
            << "62704"
            << "Springfield, IL" << QStringList{"1600 Main Street", "Springfield, IL 62704", "UNITED STATES"};
        // The address text already ends with the city; it must not be printed twice, once from the
        // text and once beside the postcode.
        QTest::newRow("city kept in the address text")
            << "DE"
            << "Frankfurter Allee 35/37\nBerlin"
            << "10247"
            << "Berlin" << QStringList{"Frankfurter Allee 35/37", "10247 Berlin"};
    }

    void postcodeAsTheCountryWants()
    {
        QFETCH(QString, country);
        QFETCH(QString, street);
        QFETCH(QString, postcode);
        QFETCH(QString, city);
        QFETCH(QStringList, lines);
        billing::Address address;
        address.lines = street;
        address.postcode = postcode;
        address.city = city;
        address.countryCode = country;
        QTemporaryDir dir;
        const QString file = savePaper(dir, paperInvoice(address), QLocale("de_DE"));
        // The recipient's zone of the A4 window: 45 + 17.7 = 62.7 mm from the top and 27.3 mm
        // high. The name comes first in each case.
        QCOMPARE(linesWithin(words(file), QRectF(20, 62.7, 85, 27.3)),
                 QStringList{"Nordlicht Feinkost GmbH"} + lines);
    }

    // Every page after the first names the invoice and the page above the lines' header; the first
    // page has the head instead.
    void continuationPages_data()
    {
        QTest::addColumn<bool>("creditNote");
        QTest::addColumn<QString>("title");
        // %1 is the page and %2 the number of pages, both filled in by the test.
        QTest::newRow("invoice") << false << "Invoice 1001, page %1 of %2";
        QTest::newRow("credit note") << true << "Credit note 1001, page %1 of %2";
    }

    void continuationPages()
    {
        QFETCH(bool, creditNote);
        QFETCH(QString, title);
        billing::Document invoice = paperInvoice({}, 150);
        // The same lines and figures are used; a credit note differs here in its type and in the
        // invoice that it corrects.
        if (creditNote) {
            invoice.type = billing::DocumentType::CreditNote;
            invoice.correctedNumber = "1000";
            invoice.correctedDate = QDate(2015, 8, 1);
        }
        QTemporaryDir dir;
        const QString file = savePaper(dir, invoice, QLocale::c());
        const int pages = pageCount(file);
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
        const QList<Word> all = words(file);
        for (int page = 1; page <= pages; ++page) {
            // The top 60 mm of the sheet. The width of 216 mm is enough for A4 as well as for
            // Letter.
            const QStringList top = linesWithin(all, QRectF(0, 0, 216, 60), page);
            if (page == 1) {
                QVERIFY2(top.filter(", page ").isEmpty(), qPrintable(top.join('\n')));
                continue;
            }
            QCOMPARE(top.value(0), title.arg(page).arg(pages));
            // Clear of what follows it.
            double titleBottom = 1e9, restTop = 1e9;
            // The word that ends highest on the page belongs to the title, so the smallest lower
            // edge is that of the title's line.
            for (const Word& word : all) {
                if (word.page == page)
                    titleBottom = std::min(titleBottom, word.box.bottom());
            }
            // The half millimetre keeps the title's own words out, whose lower edges may differ a
            // little; what remains begins below it.
            for (const Word& word : all) {
                if (word.page == page && word.box.bottom() > titleBottom + 0.5)
                    restTop = std::min(restTop, word.box.top());
            }
            // At least one millimetre has to be free between the title and the next text.
            QVERIFY2(restTop > titleBottom + 1, qPrintable(QString::number(restTop - titleBottom)));
            // The lines' header below it, where the lines run on (the last page may hold the totals only).
            if (!linesWithin(all, QRectF(0, 0, 216, 280), page)
                     .filter(QRegularExpression("^Item \\d+"))
                     .isEmpty())
                QCOMPARE(top.value(1), QStringLiteral("Product Quantity Price Total"));
        }
    }

    // The widest amounts, grouped as the locale groups them, each stay whole on one line: the columns
    // of figures take the width their widest amount needs, the product's name the rest.
    void widestAmountsOnOneLine_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("English") << "en_US";
        QTest::newRow("German") << "de_DE";
        QTest::newRow("French, grouped by blanks") << "fr_FR";
        QTest::newRow("Indian grouping") << "en_IN";
    }

    void widestAmountsOnOneLine()
    {
        QFETCH(QString, locale);
        const QLocale paper(locale);
        // Made without lines, since the single line below replaces them; the totals are computed
        // again after that.
        billing::Document invoice = paperInvoice({}, 0);
        billing::Line line;
        line.position = 1;
        line.productName = "A product whose long name takes what room the figures leave to it, and more";
        line.quantity = 1;
        // With a quantity of 1 the net equals this price; 19 % adds 190,000,000.00, so the gross
        // of 1,189,999,999.99 is the widest amount.
        line.unitPrice = *billing::Price::fromDouble(999999999.99);
        line.rate = billing::Rate::fromHundredthsOfPercent(1900);
        invoice.lines = {line};
        billing::calculate(invoice);
        QTemporaryDir dir;
        const QString file = savePaper(dir, invoice, paper);
        QCOMPARE(pageCount(file), 1);
        // The words of each baseline, run together without blanks.
        QMap<int, QString> baselines;
        // Words are collected by their lower edge in quarter millimetres, so an amount that broke
        // over two lines falls apart into two entries and is not found whole.
        for (const Word& word : words(file))
            baselines[qRound(word.box.bottom() * 4)] += word.text.trimmed();
        // French groups its digits with a blank character, at which pdftotext may split an amount;
        // both sides are compared without blanks.
        const auto solid = [](QString text) { return text.removeIf([](QChar c) { return c.isSpace(); }); };
        for (const billing::Amount amount :
             {invoice.lines[0].net, invoice.totals.vat, invoice.totals.gross}) {
            const QString shown = billing::formatAmount(amount, paper, billing::Grouping::Locale);
            // The amounts must really be grouped in this locale, otherwise the test would not be
            // about their full width.
            QVERIFY2(shown.contains(paper.groupSeparator()), qPrintable(shown));
            bool whole = false;
            for (const QString& baseline : baselines)
                whole = whole || baseline.contains(solid(shown));
            QVERIFY2(whole, qPrintable(shown + "\n" + QStringList(baselines.values()).join('\n')));
        }
        // The name broke into lines beside them.
        QVERIFY(!baselines.values().filter("Aproductwhoselongname").first().contains("more"));
    }

    // Every date on paper has its year in four digits, whatever the locale's short form.
    void fourDigitYears_data()
    {
        QTest::addColumn<QString>("locale");
        // The dates of issue, due day and payment, in that order: 14, 28 and 1 August 2015.
        QTest::addColumn<QStringList>("dates");
        QTest::newRow("United States") << "en_US" << QStringList{"8/14/2015", "8/28/2015", "8/1/2015"};
        QTest::newRow("Germany") << "de_DE" << QStringList{"14.08.2015", "28.08.2015", "01.08.2015"};
        QTest::newRow("Netherlands") << "nl_NL" << QStringList{"14-08-2015", "28-08-2015", "01-08-2015"};
    }

    void fourDigitYears()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, dates);
        billing::Document invoice = paperInvoice();
        // Paid, so that the third date is printed as well.
        invoice.paid = true;
        invoice.paidDate = QDate(2015, 8, 1);
        QTemporaryDir dir;
        const QString text = pdfText(savePaper(dir, invoice, QLocale(locale)));
        for (const QString& date : dates)
            QVERIFY2(text.contains(date), qPrintable(date + "\n" + text));
        // Finds a date with a two-digit year such as 14.08.15. In 14.08.2015 the word boundary
        // after two digits of the year fails, and the last condition leaves out parts of longer
        // numbers.
        const QRegularExpression shortYear("\\b\\d{1,2}[./-]\\d{1,2}[./-]\\d{2}\\b(?![./-]?\\d)");
        QVERIFY2(!shortYear.match(text).hasMatch(), qPrintable(shortYear.match(text).captured()));
    }

    // A logo chosen in the company details is shown there, stored with the company, printed at the top
    // right of the invoice's first page within its box, and gone from both once removed.
    void logoThroughTheDialog()
    {
        setSeller();
        addCustomer(1, "Harbour Supplies");
        addInvoice(1001, 1, "2015-08-01 10:00:00");
        QTemporaryDir dir;
        const QString picture = dir.filePath("logo.png");
        // Three times as wide as high, which makes a distorted picture easy to notice.
        QImage image(900, 300, QImage::Format_RGB32);
        image.fill(QColor(0x1d, 0x7a, 0x2e));
        QVERIFY(image.save(picture));
        QFile file(picture);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Kept for the comparison with the database, which has to hold the file's bytes unchanged.
        const QByteArray bytes = file.readAll();

        // Opens the dialog, lets the test work in it and closes it with OK. The handler is queued
        // before showModal, which does not return until the dialog is closed.
        const auto editCompany = [](const std::function<void(TEditCompanyForm*)>& edit) {
            whenModal([edit](QWidget* window) {
                auto* form = qobject_cast<TEditCompanyForm*>(window);
                QVERIFY(form);
                edit(form);
                qbtest::clickButton(form, "BitBtn1");
            });
            auto form = std::make_unique<TEditCompanyForm>();
            form->showModal();
            QVERIFY(waitForModalsDone());
        };
        editCompany([&](TEditCompanyForm* form) {
            QVERIFY(form->imgLogo->pixmap().isNull());
            QVERIFY(!form->btnRemoveLogo->isEnabled());
            // Queued inside the open dialog, because the next click opens the file dialog on top
            // of it.
            whenLogoDialog(picture);
            qbtest::clickButton(form, "btnLogo");
            QVERIFY(!form->imgLogo->pixmap().isNull());
            // The shown picture is scaled, but 900 by 300 must still give a ratio of 3.
            QCOMPARE(form->imgLogo->pixmap().width() * 1.0 / form->imgLogo->pixmap().height(), 3.0);
        });
        QCOMPARE(shownMessages(), QStringList());
        // The column holds the logo as Base64 text; decoded, it has to be the file itself and not
        // a picture encoded anew.
        QCOMPARE(QByteArray::fromBase64(database().selectValue("SELECT logo FROM company").toByteArray()),
                 bytes);

        TInvoiceForm* f = openRegister();
        savePdf(f, 1001, dir.filePath("with.pdf"));
        // One image, on page 1, in its full 900 by 300 pixels: the scaling takes place on the
        // page, not in the picture.
        QCOMPARE(pdfImages(dir.filePath("with.pdf")), QStringList{"1 900 300"});
        verifySoundPdf(dir.filePath("with.pdf"));

        editCompany([&](TEditCompanyForm* form) {
            QVERIFY(!form->imgLogo->pixmap().isNull());
            qbtest::clickButton(form, "btnRemoveLogo");
            QVERIFY(form->imgLogo->pixmap().isNull());
        });
        // Removing stores NULL, not an empty text.
        QVERIFY(database().selectValue("SELECT logo FROM company").isNull());
        // The invoice has no lines and so was not issued by the first save; it is printed with the
        // seller's details as they are now.
        savePdf(f, 1001, dir.filePath("without.pdf"));
        QCOMPARE(pdfImages(dir.filePath("without.pdf")), QStringList());
    }

    // The logo stands at the top right of the first page, within its box and its shape kept, and
    // meets none of the texts.
    void logoPlace()
    {
        billing::Document invoice = paperInvoice();
        QImage image(400, 400, QImage::Format_RGB32);
        image.fill(Qt::darkBlue);
        // The buffer writes straight into the document's logo, so the picture is there as PNG
        // bytes without a file.
        QBuffer buffer(&invoice.logo);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, "PNG"));
        QTemporaryDir dir;
        const QString file = savePaper(dir, invoice, QLocale("de_DE"));
        QCOMPARE(pdfImages(file), QStringList{"1 400 400"});
        // Drawn as a square 25 mm high ending at the right margin: the seller's name keeps left of it.
        const QRectF logo(192 - 25, 15, 25, 25);
        // Takes every word of page 1, so the seller's name, the return line and the dates all have
        // to keep out of the logo's square.
        for (const Word& word : words(file))
            QVERIFY2(word.page != 1 || !word.box.intersects(logo), qPrintable(word.text));
        // The counter-check without a logo. It writes to the same file name, so it has to come
        // after the checks of the first paper.
        QCOMPARE(pdfImages(savePaper(dir, paperInvoice(), QLocale("de_DE"))), QStringList());
    }

    // A file too large or no image is refused with a message saying why; the logo stays as it was.
    void logoRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        // One byte more than 1024 × 1024. These bytes are no image either, so the message also
        // shows that the size is judged first.
        QTest::newRow("too large") << QByteArray(1024 * 1024 + 1, 'x')
                                   << "The logo %1 is larger than 1 MB: choose a smaller image file.";
        QTest::newRow("no image")
            << QByteArray("This is a letter, not a picture.")
            << "The file %1 is no image that can be printed: choose a PNG or JPEG file.";
    }

    void logoRefused()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // Both contents are stored under the name of a PNG file, so the refusal has to come from
        // the content and not from the ending.
        const QString fileName = dir.filePath("logo.png");
        QVERIFY(qbtest::writeFile(fileName, content));
        whenModal([&](QWidget* window) {
            auto* form = qobject_cast<TEditCompanyForm*>(window);
            QVERIFY(form);
            // Two answers are queued for one click: first the file is chosen, then the message
            // about it is closed.
            whenLogoDialog(fileName);
            qbtest::answerMessageBox(QMessageBox::Ok);
            qbtest::clickButton(form, "btnLogo");
            // Still inside the company details: the refusal closes the message and not this
            // dialog, and no picture has been taken over.
            QVERIFY(form->isVisible());
            QVERIFY(form->Logo().isEmpty());
            QVERIFY(form->imgLogo->pixmap().isNull());
            // OK after the refusal saves the other details, so the check of the database below
            // proves that no part of the refused file was stored.
            qbtest::clickButton(form, "BitBtn1");
        });
        auto form = std::make_unique<TEditCompanyForm>();
        form->showModal();
        QVERIFY(waitForModalsDone());
        QCOMPARE(shownMessages(), QStringList{message.arg(QDir::toNativeSeparators(fileName))});
        QVERIFY(database().selectValue("SELECT logo FROM company").isNull());
    }

    // The German run: the breakdown, the currency and the dates (four-digit years) as a German reads them.
    void germanInvoice()
    {
        QLocale::setDefault(QLocale("de_DE"));
        QTranslator translator;
        QVERIFY(translator.load(QLocale("de_DE"), "quillbrook", "_", ":/i18n"));
        QCoreApplication::installTranslator(&translator);
        // Takes the translator out again at each way out of the test, also after a failed check.
        // It is declared after the translator and so runs before that is destroyed.
        const auto uninstall = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
        setSeller();
        // Stored without blanks; the paper is expected to show the IBAN in groups of four.
        database().exec("UPDATE company SET vat_id = 'DE123456789', iban = 'DE89370400440532013000', "
                        "bic = 'COBADEFFXXX' WHERE company_id = 1");
        // 19 % of 1,234.50 is 234.555, so 234.56, and 7 % of 72.00 is 5.04. The net is 1,306.50,
        // the VAT 239.60 and the gross 1,546.10.
        seedCase("DOMESTIC", {{1234.5, 1, "S19"}, {3.6, 20, "S7"}});
        TInvoiceForm* f = openRegister();
        QTemporaryDir dir;
        // The steps of savePdf written out: its last step removes the question by the English
        // text, which is not the one asked in this run.
        selectInvoice(f, 1001);
        whenSaveDialog(dir.filePath("rechnung.pdf"));
        answerMessageBox(QMessageBox::Yes);
        triggerAction(f, "actInvoicePdf");
        QVERIFY(waitForModalsDone());
        const QString text = pdfText(dir.filePath("rechnung.pdf"));
        // Each entry is a row of cells that must stand next to each other at the end of a line, so
        // label and amount are checked together.
        for (const QStringList& row : QList<QStringList>{{"Rechnung"},
                                                         {"Datum: 14.08.2015"},
                                                         {"Leistungsdatum: 14.08.2015"},
                                                         {"Fällig am: 28.08.2015"},
                                                         {"Item 1", "1", "1.234,50", "1.234,50"},
                                                         {"Regelsteuersatz", "1.234,50", "19 %", "234,56"},
                                                         {"Summe netto", "1.306,50", "EUR"},
                                                         {"Summe Umsatzsteuer", "239,60"},
                                                         {"Gesamtbetrag (EUR)", "1.546,10"},
                                                         {"USt-IdNr.: DE123456789"},
                                                         {"IBAN: DE89 3704 0044 0532 0130 00"}})
            QVERIFY2(hasRow(text, row), qPrintable(row.join(" | ") + "\n" + text));
        QVERIFY(text.contains("Nettobetrag: 1.306,50"));
        // pdftotext may join a narrow "7 %" into "7%".
        QVERIFY(QRegularExpression("Regelsteuersatz\\s+72,00\\s+7\\s?%\\s+5,04").match(text).hasMatch());
    }

    // Quotes, slashes, right-to-left and very long texts stay inside the page and never overlap.
    void awkwardTexts()
    {
        setSeller();
        // An address of 240 wide letters without a blank offers no place to break between words,
        // and the quotes and slashes are characters with a meaning in SQL or in file names.
        addCustomer(1, "O'Brien \"Fine\" Foods / Imports", QString(240, 'W'), "A/B \"1\"");
        // The widest amounts an invoice can hold: its amount 999,989,000.01, just below the largest.
        addProduct(1, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", 9969.49);
        addProduct(2, "Tea \"Earl Grey\" 1/2 kg", 4.5);
        // Right-to-left text in Hebrew and, in the next product, in Arabic; these names are
        // checked by their place on the page, not by their letters.
        addProduct(3, "שמן זית כתית מעולה", 11);
        addProduct(4, "زيت زيتون بكر ممتاز", 12);
        addProduct(5, "Long name with words that wrap here", 3);
        addInvoice(1001, 1, "2015-08-01 10:00:00");
        // The prices add up to 9,999.99, and 99,999 times that is 999,989,000.01.
        for (int p = 1; p <= 5; ++p)
            addLine(1001, p, 99999);
        TInvoiceForm* f = openRegister();
        QTemporaryDir dir;
        const QString file = dir.filePath("awkward.pdf");
        savePdf(f, 1001, file);
        verifySoundPdf(file);
        const QString text = pdfText(file);
        QVERIFY(text.contains("O'Brien \"Fine\" Foods / Imports"));
        QVERIFY(text.contains("Tea \"Earl Grey\" 1/2 kg"));
        QVERIFY(text.contains("A/B \"1\""));

        // Every word's box lies on the page and meets no other word's box.
        const QString boxes = run("pdftotext", {"-bbox", file, "-"});
        const QRegularExpression page("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\"");
        const QRegularExpressionMatch size = page.match(boxes);
        QVERIFY(size.hasMatch());
        // In points, as the tool gives them; this test compares boxes with each other and with the
        // sheet and needs no millimetres.
        const QRectF sheet(0, 0, size.captured(1).toDouble(), size.captured(2).toDouble());
        QList<QPair<QRectF, QString>> words;
        auto it = QRegularExpression("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                                     "yMax=\"([\\d.]+)\">([^<]*)</word>")
                      .globalMatch(boxes);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const QRectF box(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                             QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
            QVERIFY2(sheet.contains(box), qPrintable(m.captured(5)));
            words.append({box, m.captured(5)});
        }
        // Makes sure that the boxes were really read, since the comparison below would pass with
        // an empty list.
        QVERIFY(words.size() > 40);
        int wrapped = 0;
        // Compares each pair of words once. wrapped counts the pieces that begin with "WWWW",
        // which come from the long address and the long product name.
        for (int a = 0; a < words.size(); ++a) {
            wrapped += words[a].second.startsWith("WWWW");
            for (int b = a + 1; b < words.size(); ++b) {
                const QRectF common = words[a].first.intersected(words[b].first);
                // Glyph boxes of neighbouring words may touch; a real overlap is larger than a hair.
                QVERIFY2(common.width() < 0.5 || common.height() < 0.5,
                         qPrintable(words[a].second + " / " + words[b].second));
            }
        }
        // The long product and the long address each broke into several lines.
        QVERIFY2(wrapped >= 4, qPrintable(QString::number(wrapped)));
    }

    // The preview shows the invoice's pages; printing happens from it.
    void preview_data()
    {
        // Two lines fit on one page and 120 do not, which tells a preview of the whole invoice
        // from one of its first page.
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("severalPages");
        QTest::newRow("short") << 2 << false;
        QTest::newRow("long") << 120 << true;
    }

    void preview()
    {
        QFETCH(int, lines);
        QFETCH(bool, severalPages);
        addCustomer(1, "Harbour Supplies");
        addInvoice(1001, 1, "2015-08-01 10:00:00");
        QStringList statements;
        for (int i = 1; i <= lines; ++i) {
            statements << QStringLiteral(
                              "INSERT INTO product (product_id, name, price) VALUES (%1, 'Item %1', %1)")
                              .arg(i)
                       << QStringLiteral("EXECUTE PROCEDURE sp_add_invoice_line(1001, %1, 1)").arg(i);
        }
        runAll(statements);
        TInvoiceForm* f = openRegister();
        // Stays at -1 when no preview opens, so the last check of the test fails instead of
        // passing unnoticed.
        int pages = -1;
        answerMessageBox(QMessageBox::Yes); // the first print issues the invoice
        whenModal([&pages](QWidget* window) {
            QCOMPARE(window->objectName(), QStringLiteral("PrintPreview"));
            auto* preview = window->findChild<QPrintPreviewWidget*>();
            QVERIFY(preview);
            pages = preview->pageCount();
            // Leaves the preview without printing; the invoice has been issued by then all the
            // same.
            qobject_cast<QDialog*>(window)->reject();
        });
        triggerAction(f, "actInvoicePrint");
        QVERIFY(waitForModalsDone());
        QCOMPARE(shownMessages(), QStringList{issueQuestion(1001)});
        // The question was asked once, and the number of pages has to be above 1 exactly for the
        // long invoice.
        QCOMPARE(pages > 1, severalPages);
        QVERIFY(pages >= 1);
    }

    // Each failure shows one error box naming the file and the reason, and leaves no file, not even a
    // temporary one; a file that was there stays as it was.
    void writeFailures_data()
    {
        // The kind decides both where the target lies and what keeps it from being written; the
        // expected message is the same for all four.
        QTest::addColumn<QString>("kind");
        QTest::newRow("name of a folder") << "folder";
        QTest::newRow("folder that cannot be written") << "unwritable";
        QTest::newRow("full disk") << "full";
        QTest::newRow("full disk, file kept") << "full-existing";
    }

    void writeFailures()
    {
        QFETCH(QString, kind);
        addCustomer(1, "Harbour Supplies");
        addProduct(1, "Tea", 6.4);
        addInvoice(1001, 1, "2015-08-01 10:00:00");
        addLine(1001, 1, 3);
        TInvoiceForm* f = openRegister();
        QTemporaryDir dir;
        QString target = dir.filePath("invoice.pdf");
        QString folder = dir.path();
        // Its lifetime is the time for which the disk counts as full, so it is made last and
        // released as soon as the attempt is over.
        std::unique_ptr<FullDisk> full;
        if (kind == "folder") {
            // A folder already stands under the name of the file, so no file can be put in its
            // place.
            QVERIFY(QDir().mkdir(target));
        } else if (kind == "unwritable") {
            folder = unwritableFolder(dir);
            target = folder + "/invoice.pdf";
        } else {
            if (kind == "full-existing") {
                // The earlier file has to be written while there is still room, before the full
                // disk begins.
                QVERIFY(qbtest::writeFile(target, "the earlier file"));
            }
            full = std::make_unique<FullDisk>();
        }
        // Taken after the setup, so that the folder or the earlier file made above counts as
        // present and just the traces of the attempt would differ.
        const QStringList before = entries(folder);
        qbtest::answerMessageBox(QMessageBox::Ok);
        // The guard turns the exception into the error box that the answer queued above closes;
        // without it the exception would leave the test.
        ui::guarded([&] { f->SaveInvoicePdf(1001, target); });
        // Ends the full disk before the results are looked at, so the checks themselves do not run
        // under it.
        full.reset();
        QCOMPARE(shownMessages().size(), 1);
        QVERIFY2(shownMessages().first().startsWith("The PDF file " + QDir::toNativeSeparators(target) +
                                                    " could not be written: "),
                 qPrintable(shownMessages().first()));
        // Nothing added and nothing gone: this would also show a temporary file that was left
        // beside the target.
        QCOMPARE(entries(folder), before);
        if (kind == "folder")
            QVERIFY(QFileInfo(target).isDir());
        // The name alone would not tell whether the file was emptied or half written, so its
        // content is compared too.
        if (kind == "full-existing") {
            QFile old(target);
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), QByteArray("the earlier file"));
        }
    }

    // A database error while the invoice is read is shown, and no question is asked and nothing written.
    void databaseErrorWritesNothing()
    {
        addCustomer(1, "Harbour Supplies");
        addInvoice(1001, 1, "2015-08-01 10:00:00");
        // A right taken away reaches connections made after it: the program's connection is made anew.
        database().exec("REVOKE SELECT ON company FROM ROLE quillbrook");
        // Gives the right back and makes the connection anew however the test ends, because the
        // later tests use the same role and data module.
        const auto restore = qScopeGuard([] {
            database().exec("GRANT SELECT ON company TO ROLE quillbrook");
            qbtest::createDataModule();
        });
        QVERIFY(qbtest::createDataModule());
        TInvoiceForm* f = openRegister();
        QTemporaryDir dir;
        qbtest::answerMessageBox(QMessageBox::Ok);
        // No save dialog is prepared: the invoice is read first, and the error has to come before
        // a file name is asked for.
        triggerAction(f, "actInvoicePdf");
        QVERIFY(waitForModalsDone());
        QCOMPARE(shownMessages().size(), 1);
        QVERIFY2(shownMessages().first().contains("no permission"), qPrintable(shownMessages().first()));
        QVERIFY(entries(dir.path()).isEmpty());
        // The register is closed here, before the guard above replaces the data module at the end
        // of the scope.
        m_form.reset();
    }

    // Cancel in the progress of a long range leaves no file.
    void cancelRange()
    {
        addCustomer(1, "Harbour Supplies");
        addProduct(1, "Tea", 6.4);
        QStringList statements;
        // One invoice a minute from 1 August 2015 on; the last, 1500 minutes later, lies at 01:00
        // on 2 August, so all of them are in the range.
        for (int i = 1; i <= 1500; ++i) {
            statements << QStringLiteral("EXECUTE PROCEDURE sp_add_invoice(%1, 1, '%2')")
                              .arg(i)
                              .arg(QDateTime(QDate(2015, 8, 1), QTime(0, 0))
                                       .addSecs(60 * i)
                                       .toString("yyyy-MM-dd HH:mm:ss"))
                       << QStringLiteral("EXECUTE PROCEDURE sp_add_invoice_line(%1, 1, 2)").arg(i);
        }
        // The 3000 statements run in a single transaction, which keeps the preparation short.
        runAll(statements);
        TInvoiceForm* f = openRegister();
        QTemporaryDir dir;
        const QString file = dir.filePath("range.pdf");
        bool progressShown = false;
        whenSaveDialog(file);
        // The second modal window after the save dialog. It must come while the writing still goes
        // on, so that there is something left to cancel.
        whenModal([&progressShown](QWidget* window) {
            auto* progress = qobject_cast<QProgressDialog*>(window);
            QVERIFY2(progress, window->metaObject()->className());
            QCOMPARE(progress->objectName(), QStringLiteral("RangePdfProgress"));
            QVERIFY(progress->value() < progress->maximum());
            progressShown = true;
            qbtest::clickButton(progress, "Cancel");
        });
        triggerAction(f, "actRangePdf");
        // Allows up to 60000 milliseconds, since reading and writing so many invoices can take
        // longer than a single one.
        QVERIFY(waitForModalsDone(60000));
        // Set inside the handler, so the test cannot pass when the range was finished without its
        // progress being shown.
        QVERIFY(progressShown);
        QVERIFY(shownMessages().isEmpty());
        QVERIFY(entries(dir.path()).isEmpty());
    }

    // The seller's details: shown as kept, saved by OK in the dialog's trWrite, kept in the boxes when the
    // database refuses them.
    void companyDetails()
    {
        setSeller();
        // Opens the dialog and runs act while it is showing; act has to close it, or showModal
        // does not return. After each use the dialog's write transaction must have ended, whether
        // it saved, failed or was cancelled.
        auto open = [](const std::function<void(TEditCompanyForm*)>& act) {
            whenModal([act](QWidget* window) {
                auto* form = qobject_cast<TEditCompanyForm*>(window);
                QVERIFY2(form, window->metaObject()->className());
                act(form);
            });
            auto form = std::make_unique<TEditCompanyForm>();
            form->showModal();
            QVERIFY(waitForModalsDone());
            QVERIFY(!form->trWrite->isActive());
        };

        open([](TEditCompanyForm* form) {
            QCOMPARE(form->windowTitle(), QStringLiteral("Company details"));
            QCOMPARE(form->edtName->text(), QStringLiteral("Linden & Daughters"));
            QCOMPARE(form->edtAddress->toPlainText(), QStringLiteral("4 Mill Road\nCambridge CB1 2AB"));
            QCOMPARE(form->edtFooter->text(), QStringLiteral("Registered in England, company 0815"));
            form->edtName->setText("Quillbrook «Trading» Co.");
            form->edtAddress->setPlainText("27 Linden Lane\nOxford");
            // An emptied box is stored as NULL and not as an empty text, as the comparison below
            // expects with its empty QVariant.
            form->edtPhone->clear();
            // Two lines in one column: the line break typed in the box is kept in the database.
            form->edtBankDetails->setPlainText("Northbank\nIBAN GB29 NWBK");
            qbtest::clickButton(form, "BitBtn1");
        });
        // The footer was not touched in the dialog and has to keep its old text, although the row
        // was written.
        QCOMPARE(database().selectRows("SELECT name, address, phone, bank_details, footer FROM company"),
                 QList<QVariantList>({{"Quillbrook «Trading» Co.", "27 Linden Lane\nOxford", QVariant(),
                                       "Northbank\nIBAN GB29 NWBK", "Registered in England, company 0815"}}));

        // Cancel keeps the row as it was.
        open([](TEditCompanyForm* form) {
            form->edtName->setText("Not saved");
            qbtest::clickButton(form, "BitBtn2");
        });
        QCOMPARE(database().selectValue("SELECT name FROM company").toString(),
                 QStringLiteral("Quillbrook «Trading» Co."));

        // Another user changes the row and has not committed: the save fails at once and the dialog keeps
        // what was typed; after the other user's roll-back, OK again saves.
        auto other = database().connect();
        // Stays open across the next dialog and holds the lock on the company's row until the
        // handler rolls it back.
        db::Transaction otherWrite;
        otherWrite.setConnection(other.get());
        otherWrite.start();
        {
            db::Command change;
            change.setConnection(other.get());
            change.setTransaction(&otherWrite);
            change.setSql({"UPDATE company SET phone = '1' WHERE company_id = 1"});
            change.execute();
        }
        open([&otherWrite](TEditCompanyForm* form) {
            // Text is typed in two boxes, so that the checks after the failure can tell whether
            // the dialog kept both.
            form->edtName->setText("Typed while locked");
            form->edtAddress->setPlainText("Typed address");
            qbtest::answerMessageBox(QMessageBox::Ok);
            qbtest::clickButton(form, "BitBtn1");
            QCOMPARE(shownMessages().size(), 1);
            // The server may report the conflict in either of these wordings; what matters is that
            // the save does not wait for the other user.
            QVERIFY2(shownMessages().last().contains("update conflicts with concurrent update") ||
                         shownMessages().last().contains("deadlock"),
                     qPrintable(shownMessages().last()));
            QVERIFY(form->isVisible());
            QCOMPARE(form->edtName->text(), QStringLiteral("Typed while locked"));
            QCOMPARE(form->edtAddress->toPlainText(), QStringLiteral("Typed address"));
            // The failed save has to end its own transaction, otherwise the next OK would work in
            // a broken one.
            QVERIFY(!form->trWrite->isActive());
            // Releases the row, so the next refusal comes from the length of the address and no
            // longer from the lock.
            otherWrite.rollback();
            // Refused again: the address is longer than the database keeps.
            form->edtAddress->setPlainText(QString(300, 'x'));
            qbtest::answerMessageBox(QMessageBox::Ok);
            qbtest::clickButton(form, "BitBtn1");
            // The messages add up within a test: the first is the conflict, the second the address
            // that is too long.
            QCOMPARE(shownMessages().size(), 2);
            QVERIFY2(shownMessages().last().contains("string right truncation"),
                     qPrintable(shownMessages().last()));
            QVERIFY(form->isVisible());
            QCOMPARE(form->edtAddress->toPlainText(), QString(300, 'x'));
            // The same dialog saves after two refusals, with the name typed at the beginning still
            // in its box.
            form->edtAddress->setPlainText("Short again");
            qbtest::clickButton(form, "BitBtn1");
        });
        QCOMPARE(database().selectRows("SELECT name, address FROM company"),
                 QList<QVariantList>({{"Typed while locked", "Short again"}}));

        // On a database without the row the first save makes it.
        database().exec("DELETE FROM company");
        open([](TEditCompanyForm* form) {
            QVERIFY(form->edtName->text().isEmpty());
            form->edtName->setText("First seller");
            qbtest::clickButton(form, "BitBtn1");
        });
        // Counts the rows with the new name, which shows that the first save inserted exactly one.
        QCOMPARE(database().selectValue("SELECT COUNT(*) FROM company WHERE name = 'First seller'").toInt(),
                 1);
    }

    void companyTextsStoredAsShown_data()
    {
        // This character lies beyond U+FFFF and takes two UTF-16 units, so a box that counted
        // units would stop after 50 of them in a column of 100.
        const QString grin = QString::fromUcs4(U"\U0001F600");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("stored");
        // The letter e followed by a combining accent has to be stored as the single character
        // U+00E9.
        QTest::newRow("name decomposed")
            << "edtName" << QStringLiteral("Cafe\u0301 Lyon") << "name" << QStringLiteral("Caf\u00E9 Lyon");
        // One character more than fits: the last is dropped as a whole, and no half of a pair may
        // remain.
        QTest::newRow("name of 100 emoji, 101 pasted")
            << "edtName" << grin.repeated(101) << "name" << grin.repeated(100);
        // Half of a surrogate pair is no character and cannot be stored as UTF-8, so the
        // replacement character U+FFFD takes its place.
        QTest::newRow("address with a lone surrogate")
            << "edtAddress" << QStringLiteral("Mill ") + QChar(0xD800) << "address"
            << QStringLiteral("Mill \uFFFD");
    }

    // The seller's details are stored as the boxes show them, in normal form C, and a box takes as many
    // characters as its column holds.
    void companyTextsStoredAsShown()
    {
        QFETCH(QString, box);
        QFETCH(QString, pasted);
        QFETCH(QString, column);
        QFETCH(QString, stored);
        database().exec("DELETE FROM company");
        whenModal([&](QWidget* window) {
            // Looked up as a plain widget, because the name is a one-line box and the address one
            // of several lines.
            auto* edit = window->findChild<QWidget*>(box);
            QVERIFY(edit);
            // The text goes in through the clipboard and Ctrl+V, so it passes the box's own
            // handling of pasted input as it would for a user.
            QApplication::clipboard()->setText(pasted);
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            qbtest::clickButton(window, "BitBtn1");
        });
        auto form = std::make_unique<TEditCompanyForm>();
        form->showModal();
        QVERIFY(waitForModalsDone());
        QCOMPARE(shownMessages(), QStringList());
        // The table was emptied before, so this value comes from the save just made.
        QCOMPARE(database().selectValue("SELECT " + column + " FROM company").toString(), stored);
    }

    void companyOneLineRefusals_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("message");
        // The character is added as its own QChar, so it lies in the middle of the text, where a
        // text that ended at NUL would be cut to "Ab".
        QTest::newRow("NUL in the name") << "edtName" << QStringLiteral("Ab") + QChar(0) + QStringLiteral("c")
                                         << "The name may not contain the character U+0000.";
        // The tab stands at the very beginning; it has to be reported and not quietly trimmed
        // away.
        QTest::newRow("tab in the tax number")
            << "edtTaxNumber" << QStringLiteral("\tDE123")
            << "The tax or registration number may not contain the character "
               "U+0009.";
        // A character that cannot be seen in the box, so the message has to name it by its code.
        QTest::newRow("override in the footer") << "edtFooter" << QStringLiteral("Thanks\u202Eevil")
                                                << "The footer line may not contain the character U+202E.";
    }

    // A one-line box of the seller's details refuses control and invisible characters, naming the box;
    // the dialog keeps what was pasted and nothing is stored.
    void companyOneLineRefusals()
    {
        QFETCH(QString, box);
        QFETCH(QString, pasted);
        QFETCH(QString, message);
        database().exec("DELETE FROM company");
        whenModal([&](QWidget* window) {
            auto* edit = window->findChild<QLineEdit*>(box);
            QVERIFY(edit);
            QApplication::clipboard()->setText(pasted);
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            qbtest::answerMessageBox(QMessageBox::Ok);
            qbtest::clickButton(window, "BitBtn1");
            QVERIFY(window->isVisible());
            // The refused text stays as it was pasted, the invisible character included, so the
            // user can correct it.
            QCOMPARE(edit->text(), pasted);
            // The refusal leaves the dialog open; without this Cancel showModal would not return.
            qbtest::clickButton(window, "BitBtn2");
        });
        auto form = std::make_unique<TEditCompanyForm>();
        form->showModal();
        QVERIFY(waitForModalsDone());
        QCOMPARE(shownMessages(), QStringList{message});
        QCOMPARE(database().selectValue("SELECT COUNT(*) FROM company").toInt(), 0);
    }

    // Another user saves the seller's details while the dialog is open: OK is refused, the dialog keeps
    // what was typed and the other user's change stays.
    void companyChangedMeanwhile_data()
    {
        // Whether the company's row exists when the dialog opens. Without one the dialog has
        // nothing to compare by its old values, and the row made meanwhile must be noticed all the
        // same.
        QTest::addColumn<bool>("rowAtStart");
        QTest::addColumn<QString>("otherChange");
        QTest::addColumn<QVariantList>("stored");
        // Expected are the other user's phone and the old footer, not the footer typed in the
        // dialog.
        QTest::newRow("phone changed")
            << true << "UPDATE company SET phone = '01223 555 999'"
            << QVariantList{"01223 555 999", "Registered in England, company 0815"};
        QTest::newRow("row made") << false
                                  << "INSERT INTO company (company_id, phone) VALUES (1, '020 7946 0000')"
                                  << QVariantList{"020 7946 0000", QVariant()};
    }

    void companyChangedMeanwhile()
    {
        QFETCH(bool, rowAtStart);
        QFETCH(QString, otherChange);
        QFETCH(QVariantList, stored);
        if (rowAtStart)
            setSeller();
        auto other = database().connect();
        bool keptOpen = false;
        // A start value that is no message of the program, so a save that showed nothing is told
        // apart from one with another text.
        QString shown = "<none>";
        whenModal([&](QWidget* window) {
            auto* form = qobject_cast<TEditCompanyForm*>(window);
            QVERIFY(form);
            // Runs while the dialog is open, after it has read the details and before OK, which is
            // the order that makes the conflict.
            qbtest::execute(other.get(), otherChange);
            form->edtFooter->setText("Typed footer");
            qbtest::whenMessage(&shown, "OK");
            qbtest::clickButton(form, "BitBtn1");
            // Still visible and still the active modal window, so the message box has gone and the
            // dialog can be used further. The flag is checked after the dialog, and stays false if
            // this handler did not get so far.
            keptOpen = form->isVisible() && QApplication::activeModalWidget() == form;
            QCOMPARE(form->edtFooter->text(), QStringLiteral("Typed footer"));
            QVERIFY(!form->trWrite->isActive());
            // Left with Cancel, so the row read at the end can hold nothing that was typed here.
            qbtest::clickButton(form, "BitBtn2");
        });
        auto form = std::make_unique<TEditCompanyForm>();
        form->showModal();
        QVERIFY(waitForModalsDone());
        QVERIFY(keptOpen);
        QCOMPARE(shown,
                 QStringLiteral(
                     "The row was changed or deleted by another user. Refresh the list and try again."));
        QCOMPARE(database().selectRows("SELECT phone, footer FROM company"), QList<QVariantList>({stored}));
    }
};

QBTEST_MAIN(TestPrinting)
#include "test_printing.moc"
