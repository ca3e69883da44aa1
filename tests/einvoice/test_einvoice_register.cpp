// The register's e-invoice commands as the user runs them: the save dialog's three file types, the
// issuing question, the box of what is missing, the range into a folder with its Cancel, and the files
// checked against the official schemas and by qpdf.

#include "dbaccess/command.h"
#include "dbaccess/connection.h"
#include "dbaccess/query.h"
#include "dbaccess/transaction.h"
#include "forms/datetext.h"
#include "invoices/Invoice.h"
#include "invoices/InvoiceLineEditor.h"
#include "startup/dMain.h"
#include "support/datamodule.h"
#include "support/files.h"
#include "support/fixture.h"
#include "support/modal.h"
#include "support/seed.h"
#include "support/testmain.h"
#include "support/tool.h"
#include "support/window.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QXmlStreamReader>

using namespace qbtest;

namespace {

// QB_EINVOICE_DATA has to be a string literal, since the "/" is joined to it by the compiler.
// TestData stands before the schema paths because they are built from it when the program starts,
// in the order of definition.
const QString TestData = QStringLiteral(QB_EINVOICE_DATA "/");
const QString CiiSchema =
    TestData + "schemas/cii-d16b/CII/uncefact/data/standard/CrossIndustryInvoice_100pD16B.xsd";
const QString FacturXSchema = TestData + "schemas/facturx-en16931/Factur-X_EN16931.xsd";
const QString UblInvoiceSchema = TestData + "schemas/ubl-2.1/maindoc/UBL-Invoice-2.1.xsd";
const QString UblCreditNoteSchema = TestData + "schemas/ubl-2.1/maindoc/UBL-CreditNote-2.1.xsd";

// The position in this list is the type number the helpers and tests pass around: 0 is CII, 1 is
// UBL, 2 is the PDF. The texts are compared exactly with what the dialogs offer in English, so a
// new or moved type changes the numbers in checkFile, figuresInFile's callers and saveOne as well.
const QStringList FileTypes = {"XRechnung, UN/CEFACT CII (*.xml)", "XRechnung, UBL (*.xml)",
                               "Factur-X / ZUGFeRD, EN 16931 profile (*.pdf)"};

// Runs a tool and returns its output as UTF-8 text. The exit code goes into code unless that is
// null, so a caller that must tell failure from empty output has to pass a variable.
QString run(const QString& program, const QStringList& arguments, int* code)
{
    const qbtest::ToolResult result = qbtest::runTool(program, arguments);
    if (code)
        *code = result.exitCode;
    return QString::fromUtf8(result.output);
}

// For output that is a file in itself, such as an XML attachment. The channels are kept separate
// so that a message on the error channel cannot end up among the bytes, which are compared and
// validated as they are.
QByteArray runBytes(const QString& program, const QStringList& arguments)
{
    return qbtest::runTool(program, arguments, QProcess::SeparateChannels).output;
}

// A failed QVERIFY2 records the failure and returns from this helper only; the calling test goes
// on with its next line. The tool's output is put in the message, because it names the element
// that broke the schema. The code starts at -1, so only a zero reported by the tool passes.
void checkSchema(const QString& file, const QString& schema)
{
    int code = -1;
    const QString output = run("xmllint", {"--noout", "--schema", schema, file}, &code);
    QVERIFY2(code == 0, qPrintable(file + ": " + output));
}

// The file of each type passes its schema; the Factur-X is sound for qpdf and carries its CII.
void checkFile(const QString& file, int type, bool creditNote)
{
    if (type == 0) {
        checkSchema(file, CiiSchema);
    } else if (type == 1) {
        // UBL has a separate root and schema for credit notes, while the CII schema covers both
        // kinds of document. That is why creditNote matters for type 1 alone.
        checkSchema(file, creditNote ? UblCreditNoteSchema : UblInvoiceSchema);
    } else {
        int code = -1;
        const QString check = run("qpdf", {"--check", file}, &code);
        QVERIFY2(code == 0, qPrintable(check));
        // The attachment is copied to a file of its own because checkSchema hands xmllint a path.
        // The folder and the copy vanish when this block ends, after the check. Emptiness is
        // tested first, so a PDF without the attachment fails here and not with a parser message
        // about an empty file.
        QTemporaryDir dir;
        const QString cii = dir.filePath("factur-x.xml");
        const QByteArray embedded = runBytes("qpdf", {"--show-attachment=factur-x.xml", file});
        QVERIFY(!embedded.isEmpty());
        QVERIFY(qbtest::writeFile(cii, embedded));
        checkSchema(cii, FacturXSchema);
    }
}

// What an e-invoice file says of the figures the database keeps: its number, the buyer's name, the
// net, VAT and gross totals and every line's net amount, read back with QXmlStreamReader.
QStringList figuresInFile(const QString& file, bool ubl)
{
    // Walks the XML once and keeps the names of the open elements, so that a figure is recognised
    // by its place and not by its name alone. Names are local names, without prefix, so the
    // prefixes a file chooses make no difference. An unreadable file gives one entry with the
    // reason, which then shows up in the failed comparison.
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {"cannot read " + file};
    QXmlStreamReader xml(&in);
    // Holds the local names from the root down to the current element. Each start adds one and
    // each end removes one; parent is read before the element itself is added.
    QStringList path;
    QString number, buyer, net, vat, gross;
    QStringList lines;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            path.removeLast();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QString name = xml.name().toString();
        const QString parent = path.isEmpty() ? QString() : path.last();
        path << name;
        // readElementText reads past the closing tag, so the loop never sees that EndElement, and
        // take must remove the name from path itself. Without this the path would stay one name
        // too long and later parents and depths would be wrong. The two branches that collect line
        // amounts do the same by hand.
        const auto take = [&](QString& into) {
            into = xml.readElementText();
            path.removeLast();
        };
        if (!ubl) {
            if (name == "ID" && parent == "ExchangedDocument")
                take(number);
            else if (name == "Name" && parent == "BuyerTradeParty")
                take(buyer);
            else if (parent == "SpecifiedTradeSettlementHeaderMonetarySummation" &&
                     name == "TaxBasisTotalAmount")
                take(net);
            else if (parent == "SpecifiedTradeSettlementHeaderMonetarySummation" && name == "TaxTotalAmount")
                take(vat);
            else if (parent == "SpecifiedTradeSettlementHeaderMonetarySummation" &&
                     name == "GrandTotalAmount")
                take(gross);
            else if (parent == "SpecifiedTradeSettlementLineMonetarySummation" && name == "LineTotalAmount")
                lines << xml.readElementText(), path.removeLast();
        } else {
            // ID occurs at many places in UBL. A path of two names, the root and ID, leaves only
            // the document's own number.
            if (name == "ID" && path.size() == 2)
                take(number);
            else if (name == "RegistrationName" && path.contains("AccountingCustomerParty"))
                take(buyer);
            else if (parent == "LegalMonetaryTotal" && name == "TaxExclusiveAmount")
                take(net);
            else if (parent == "TaxTotal" && name == "TaxAmount" && path.size() == 3)
                take(vat);
            else if (parent == "LegalMonetaryTotal" && name == "TaxInclusiveAmount")
                take(gross);
            else if ((parent == "InvoiceLine" || parent == "CreditNoteLine") && name == "LineExtensionAmount")
                lines << xml.readElementText(), path.removeLast();
        }
    }
    // The order must match figuresInDatabase: five fixed places, then the lines in file order. A
    // figure that was not found stays an empty string in its place, so the comparison fails there
    // instead of shifting the rest.
    return QStringList{number, buyer, net, vat, gross} + lines;
}

// The same figures as the database holds them for the issued invoice.
QStringList figuresInDatabase(int id)
{
    // The file's figures are compared as text, so the database's amounts are given two decimals
    // and a point: 238 becomes "238.00".
    const auto money = [](const QVariant& v) { return QString::number(v.toDouble(), 'f', 2); };
    // Party role 'B' is the buyer's row as kept for this invoice, not the customer record, which
    // may have changed since. value(0) yields an empty row if the query finds nothing; the number
    // and name are then empty and the comparison fails.
    const QVariantList row =
        database()
            .selectRows(
                QStringLiteral(
                    "SELECT i.invoice_id, p.name, i.total_net, i.total_vat, i.total_gross FROM invoice i "
                    "JOIN invoice_party p ON p.invoice_id = i.invoice_id AND p.party_role = 'B' "
                    "WHERE i.invoice_id = %1")
                    .arg(id))
            .value(0);
    QStringList figures{row.value(0).toString(), row.value(1).toString(), money(row.value(2)),
                        money(row.value(3)), money(row.value(4))};
    // The lines are read in the order of their ids, so the file has to list them in that order
    // too.
    for (const QVariantList& line : database().selectRows(
             QStringLiteral(
                 "SELECT line_amount FROM invoice_line WHERE invoice_id = %1 ORDER BY invoice_line_id")
                 .arg(id)))
        figures << money(line.value(0));
    return figures;
}

// Executes the statements in order on one connection and in one transaction, so they become
// visible to others together at the commit. An exception from a statement leaves the function
// before the commit. The transaction is declared after the connection and is therefore destroyed
// before the connection it works on.
void runAll(const QStringList& statements)
{
    auto connection = database().connect();
    db::Transaction transaction;
    transaction.setConnection(connection.get());
    transaction.start();
    for (const QString& statement : statements) {
        db::Command command;
        command.setConnection(connection.get());
        command.setTransaction(&transaction);
        command.setSql({statement});
        command.execute();
    }
    transaction.commit();
}

// Hidden entries are included so that a leftover temporary file would be counted as well. Without
// "." and ".." an untouched folder gives an empty list, which the tests compare with
// QStringList().
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Answers the save dialog: keeps its file types and proposed names, picks the type and the folder.
void whenEInvoiceDialog(const QString& folder, int type, QStringList* types = nullptr,
                        QString* proposed = nullptr)
{
    // The handler runs later, when the dialog opens, so it captures by value; references to this
    // function's parameters would be dead by then. types and proposed are copied as pointers, so
    // the caller's variables must live until waitForModalsDone has returned.
    whenModal([=](QWidget* window) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        QVERIFY2(dialog, window->metaObject()->className());
        QCOMPARE(dialog->objectName(), QStringLiteral("EInvoiceDialog"));
        if (types)
            *types = dialog->nameFilters();
        dialog->selectNameFilter(dialog->nameFilters().at(type));
        // Choosing a filter from code does not send filterSelected, which Qt sends when the user
        // picks one. It is sent by hand so that code reacting to the choice runs as it would for a
        // user.
        emit dialog->filterSelected(dialog->nameFilters().at(type));
        // This is the object name of the name field in Qt's own file dialog. A native system
        // dialog has no such child, so the check also shows that the widget version is in use.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(name);
        // Read after the filter was chosen, so the proposed name already carries the extension of
        // that type, for example Invoice-1001.pdf for type 2.
        if (proposed)
            *proposed = name->text();
        dialog->setDirectory(folder);
        name->setText(name->text());
        // QFileDialog makes accept protected, while it is public in QDialog. The call through the
        // base class is virtual and still runs the file dialog's own version.
        static_cast<QDialog*>(dialog)->accept();
    });
}

// Answers the range's two questions: the type of the files, then their folder.
void whenRangeDialogs(const QString& folder, int type)
{
    // The two handlers are queued in the order in which the command opens its dialogs. A test that
    // expects more boxes, such as the issuing question, queues them after calling this.
    whenModal([=](QWidget* window) {
        auto* dialog = qobject_cast<QInputDialog*>(window);
        QVERIFY2(dialog, window->metaObject()->className());
        QCOMPARE(dialog->objectName(), QStringLiteral("EInvoiceTypeDialog"));
        QCOMPARE(dialog->comboBoxItems(), FileTypes);
        dialog->setTextValue(FileTypes.at(type));
        dialog->accept();
    });
    whenModal([=](QWidget* window) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        QVERIFY2(dialog, window->metaObject()->className());
        QCOMPARE(dialog->objectName(), QStringLiteral("EInvoiceFolderDialog"));
        dialog->setDirectory(folder);
        // The folder is also typed into the name field, because in a folder dialog that text is
        // what accept takes as the choice.
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(folder);
        static_cast<QDialog*>(dialog)->accept();
    });
}

// A doc_type of 381 is a credit note; the tests use 380 for an invoice. The answer decides the
// file name, Credit-note-5002.xml against Invoice-5001.xml, and which UBL schema applies.
bool isCreditNote(int id)
{
    return database()
               .selectValue(QStringLiteral("SELECT doc_type FROM invoice WHERE invoice_id = %1").arg(id))
               .toInt() == 381;
}

// An unreadable file gives an empty array, so two missing files would compare equal. A test that
// compares two files checks first that one of them exists.
QByteArray fileBytes(const QString& file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// The printed invoice inside a Factur-X, read back as text.
QString pdfText(const QString& file)
{
    // The "-" sends the text to standard output, and -layout keeps the printed arrangement, so a
    // long sentence may be broken over lines; callers that look for one use simplified(). A failed
    // run gives an empty text, in which any search for absence succeeds, so the tests also look
    // for something that must be there.
    int code = -1;
    const QString text = run("pdftotext", {"-layout", file, "-"}, &code);
    return code == 0 ? text : QString();
}

// The text of the first element of that local name whose parent has that local name.
QString element(const QString& file, const QString& parent, const QString& name,
                const QString& attribute = {}, const QString& within = {})
{
    // Here path holds the ancestors only, since an element is added after it has been compared.
    // within can name an ancestor at any height, to tell the buyer's address from the seller's,
    // for instance. With attribute set, the attribute's value is returned instead of the text.
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&in);
    QStringList path;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement)
            path.removeLast();
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == name && !path.isEmpty() && path.last() == parent &&
            (within.isEmpty() || path.contains(within)))
            return attribute.isEmpty() ? xml.readElementText() : xml.attributes().value(attribute).toString();
        path << xml.name().toString();
    }
    // The three outcomes stay apart: "(none)" when no such element exists, an empty string when
    // the file cannot be read or the element is empty. A test that expects an element to be absent
    // therefore fails if the file itself is missing.
    return QStringLiteral("(none)");
}

// Returns the message of the exception the statement threw, or an empty string if it succeeded.
// Tests search the result for a phrase, so an unexpected success fails them too. Anything not
// derived from std::exception passes through.
QString errorOf(const QString& sql)
{
    try {
        database().exec(sql);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// 0 is a draft and 1 an issued document. It is read from the database, so it shows what was
// committed and not what the window displays.
int issuedOf(int id)
{
    return database()
        .selectValue(QStringLiteral("SELECT issued FROM invoice WHERE invoice_id = %1").arg(id))
        .toInt();
}

} // namespace

// Each test fills the freshly reset database, opens the register, queues the answers to the boxes
// it expects in their order, triggers the action and waits until the answers are used up. Queuing
// has to come before the trigger, because the boxes are modal. Apart from the data module, which
// lives for the whole run, tests share only m_form and the list of shown messages, and both are
// cleared between them.
class TestEInvoiceRegister : public QObject
{
    Q_OBJECT

    std::unique_ptr<TInvoiceForm> m_form;

    // The pointer is borrowed: m_form owns the window, and cleanup drops it at the end of the
    // test.
    TInvoiceForm* openRegister() { return openWindow(m_form); }

    // The demo data, with a buyer reference and an electronic address for each buyer, which XRechnung
    // requires and the demo leaves out for most.
    void loadDemo()
    {
        // The values are filled in at three places, customer, invoice and the buyer's party row,
        // because a document carries its own copies and is exported from them. COALESCE keeps what
        // the demo already has; otherwise customer 7 gets 'REF-7'. The party rows go through
        // execOverIssued, as some belong to documents already issued.
        database().loadDemoData();
        database().exec(
            "UPDATE customer SET buyer_reference = COALESCE(buyer_reference, 'REF-' || customer_id),"
            " email = COALESCE(email, 'invoices' || customer_id || '@example.com')");
        database().exec(
            "UPDATE invoice SET buyer_reference = COALESCE(buyer_reference, 'REF-' || customer_id)");
        database().execOverIssued(
            "UPDATE invoice_party SET email = COALESCE(email, 'invoices' || invoice_id || "
            "'@example.com') WHERE party_role = 'B'");
        // The range commands work on this period. The tests that work out the expected files in
        // SQL repeat the same bounds, so the two have to be changed together.
        setDateRange(QDate(2015, 7, 18), QDate(2015, 10, 16), QTime(23, 59, 59, 999));
    }

    // Saves the current invoice as an e-invoice of that type into the folder, answering Yes to the
    // issuing question when it comes; the file's path.
    QString saveOne(TInvoiceForm* f, int id, int type, const QString& folder)
    {
        // Rows added or changed by SQL since the last read become visible only after a refresh.
        // Both checks come before any answer is queued, so an early return leaves no handler
        // waiting for a dialog that will not open.
        f->qryInvoice->refresh();
        if (!f->qryInvoice->locate("INVOICE_ID", id) || !QDir().mkpath(folder))
            return {};
        whenEInvoiceDialog(folder, type);
        // The question is asked for drafts only, so the answer is queued only then. Saving 5001
        // three times in a row queues a Yes for the first save and none for the other two.
        if (issuedOf(id) == 0)
            answerMessageBox(QMessageBox::Yes);
        triggerAction(f, "actEInvoice");
        if (!waitForModalsDone())
            return {};
        // The name is rebuilt here, not taken from the dialog: type 2 of invoice 5001 is
        // Invoice-5001.pdf. Nothing checks that the file was written; that is left to the caller,
        // who gets an empty string only if the document was not found, the folder not made or a
        // dialog left unanswered.
        const QString name = QStringLiteral("%1-%2.%3")
                                 .arg(isCreditNote(id) ? "Credit-note" : "Invoice")
                                 .arg(id)
                                 .arg(type == 2 ? "pdf" : "xml");
        return QDir(folder).filePath(name);
    }

    // A customer in Berlin with a street and a second line, an exempt product, goods and an invoice.
    void seedExempt()
    {
        // Gives invoice 5001 two VAT categories: 2 × 100 = 200.00 for the exempt course and 10 ×
        // 1.25 = 12.50 for pencils at the standard rate. The course gets its exempt rate before
        // the line is added, so that the line is created with it. The due date is 14 days after
        // the invoice date. The invoice stays a draft, which lets tests alter it before the first
        // export.
        loadDemo();
        addCustomer(501, "Kai Supplies GmbH", "Kaistraße 1\nBuilding B", "10115");
        database().exec("UPDATE customer SET city = 'Berlin', country_code = 'DE', email = 'ap@kai.example', "
                        "buyer_reference = '04011000-12345-03' WHERE customer_id = 501");
        database().exec("UPDATE vat_rate SET exemption_reason = 'Exempt under section 4 No. 21 UStG.', "
                        "exemption_code = 'VATEX-EU-132-1I' WHERE category = 'E'");
        addProduct(501, "Course", 100);
        database().exec("UPDATE product SET vat_rate_id = (SELECT MIN(vat_rate_id) FROM vat_rate WHERE "
                        "category = 'E') WHERE product_id = 501");
        addProduct(502, "Pencils", 1.25);
        addInvoice(5001, 501, "2015-08-01 10:00:00");
        addLine(5001, 501, 2);
        addLine(5001, 502, 10);
        database().exec("UPDATE invoice SET due_date = '2015-08-15', buyer_reference = '04011000-12345-03' "
                        "WHERE invoice_id = 5001");
    }

private slots:
    void initTestCase()
    {
        // Checked once at the start, so that a missing schema gives one clear message instead of a
        // validation failure for each file.
        for (const QString& schema : {CiiSchema, FacturXSchema, UblInvoiceSchema, UblCreditNoteSchema})
            QVERIFY2(QFile::exists(schema), qPrintable(schema + " is missing"));
        QVERIFY(createDataModule());
    }

    // Normally cleanup has dropped the form already and this reset does nothing. It matters when
    // cleanup returned at its failed check, since the window must not outlive the data module.
    void cleanupTestCase()
    {
        m_form.reset();
        destroyDataModule();
    }

    // Several tests check the number of shown messages or that there were none, so the list has to
    // start empty like the database.
    void init()
    {
        database().reset();
        shownMessages().clear();
    }

    // An answer still queued means that an expected dialog never came. It is reported here, in the
    // test that queued it, instead of catching a dialog of the next one.
    void cleanup()
    {
        QVERIFY(waitForModalsDone());
        m_form.reset();
    }

    // Every demo invoice and credit note in each of the three types, through the register's command.
    void demoInEveryType()
    {
        loadDemo();
        TInvoiceForm* f = openRegister();
        // Each type gets its own subfolder, 0, 1 or 2. CII and UBL files have the same name, so in
        // one folder the second would replace the first.
        QTemporaryDir dir;
        QList<int> ids;
        // A draft without lines is no invoice yet; the box for it is the range's case.
        for (const QVariantList& row :
             database().selectRows("SELECT invoice_id FROM invoice i WHERE EXISTS (SELECT 1 FROM "
                                   "invoice_line l WHERE l.invoice_id = i.invoice_id) ORDER BY 1"))
            ids << row[0].toInt();
        QVERIFY(!ids.isEmpty());
        for (const int id : ids) {
            for (int type = 0; type < 3; ++type) {
                // The previous round may have issued a document, so the rows are read again and
                // the position is set anew before the command acts on the current one.
                f->qryInvoice->refresh();
                QVERIFY(f->qryInvoice->locate("INVOICE_ID", id));
                QStringList types;
                QString proposed;
                const QString folder = dir.filePath(QString::number(type));
                QVERIFY(QDir().mkpath(folder));
                whenEInvoiceDialog(folder, type, &types, &proposed);
                // True at most for the first type of a document: exporting it as type 0 issues it,
                // and types 1 and 2 then come without a question. The state is therefore asked
                // again in each round.
                const bool draft =
                    database()
                        .selectValue(
                            QStringLiteral(
                                "SELECT COUNT(*) FROM invoice i WHERE invoice_id = %1 AND issued = 0 "
                                "AND EXISTS (SELECT 1 FROM invoice_line l WHERE l.invoice_id = %1)")
                                .arg(id))
                        .toInt() > 0;
                if (draft)
                    answerMessageBox(QMessageBox::Yes);
                triggerAction(f, "actEInvoice");
                QVERIFY(waitForModalsDone());
                QCOMPARE(types, FileTypes);
                const bool credit = isCreditNote(id);
                const QString expected = QStringLiteral("%1-%2.%3")
                                             .arg(credit ? "Credit-note" : "Invoice")
                                             .arg(id)
                                             .arg(type == 2 ? "pdf" : "xml");
                QCOMPARE(proposed, expected);
                const QString file = QDir(folder).filePath(expected);
                QVERIFY2(QFileInfo::exists(file), qPrintable(shownMessages().join('\n')));
                checkFile(file, type, credit);
                // Only the XML files can be read by figuresInFile. For the PDF, checkFile has
                // already validated the CII inside it.
                if (type < 2)
                    QCOMPARE(figuresInFile(file, type == 1), figuresInDatabase(id));
            }
        }
    }

    // A customer without a country: one box naming it, nothing written and the draft not issued.
    void missingCountry()
    {
        addCustomer(1, "Harbour Supplies");
        addProduct(1, "Darjeeling tea", 2.5);
        addInvoice(1001, 1, "2015-08-01 10:00:00");
        addLine(1001, 1, 2);
        // The country is removed after the invoice exists, so the export itself has to notice the
        // gap.
        database().exec("UPDATE customer SET country_code = NULL WHERE customer_id = 1");
        setDateRange(QDate(2015, 7, 18), QDate(2015, 10, 16), QTime(23, 59, 59, 999));
        TInvoiceForm* f = openRegister();
        QVERIFY(f->qryInvoice->locate("INVOICE_ID", 1001));
        QTemporaryDir dir;
        // No Yes is queued, although the invoice is a draft: the missing data must be reported
        // before the issuing question, or the user would issue a document that cannot be sent.
        whenEInvoiceDialog(dir.path(), 2);
        QString text;
        whenMessage(&text, "OK");
        triggerAction(f, "actEInvoice");
        QVERIFY(waitForModalsDone());
        QVERIFY2(text.contains("The customer's country is missing: enter it in the customer editor."),
                 qPrintable(text));
        QCOMPARE(shownMessages().size(), 1);
        QCOMPARE(entries(dir.path()), QStringList());
        QCOMPARE(database().selectValue("SELECT issued FROM invoice WHERE invoice_id = 1001").toInt(), 0);
    }

    // The range: one file per document in the chosen type; Cancel after the first leaves only complete
    // files, no partial one.
    void rangeWithCancel()
    {
        loadDemo();
        TInvoiceForm* f = openRegister();
        // The demo's draft without lines: one box naming it with what it lacks, and no file of it; the
        // drafts with lines are left out when the question is answered No.
        QTemporaryDir refused;
        // Four boxes are expected in this order: type, folder, the issuing question and the list
        // of what was not written. The handlers are used up in the same order.
        whenRangeDialogs(refused.path(), 0);
        answerMessageBox(QMessageBox::No);
        QString text;
        whenMessage(&text, "OK");
        triggerAction(f, "actRangeEInvoice");
        QVERIFY(waitForModalsDone());
        const int empty = database()
                              .selectValue("SELECT MIN(invoice_id) FROM invoice i WHERE NOT EXISTS (SELECT 1 "
                                           "FROM invoice_line l WHERE l.invoice_id = i.invoice_id)")
                              .toInt();
        QVERIFY2(text.contains(QStringLiteral("Invoice %1\n\u2022 The invoice has no lines: add them in the "
                                              "invoice editor.")
                                   .arg(empty)),
                 qPrintable(text));
        QVERIFY(!entries(refused.path()).contains(QStringLiteral("Invoice-%1.xml").arg(empty)));
        // With the empty draft gone nothing is left to report, so the next run queues no answer
        // for a closing box. The refresh makes the register forget the deleted row.
        database().exec("DELETE FROM invoice i WHERE NOT EXISTS (SELECT 1 FROM invoice_line l WHERE "
                        "l.invoice_id = i.invoice_id)");
        f->qryInvoice->refresh();

        QTemporaryDir all;
        whenRangeDialogs(all.path(), 1);
        answerMessageBox(QMessageBox::Yes);
        triggerAction(f, "actRangeEInvoice");
        QVERIFY(waitForModalsDone());
        // The expected names come from the database, not from the register, with the same bounds
        // as the date range set in loadDemo. Both lists are sorted as strings before comparing,
        // because the query orders by number and the folder by name.
        QStringList expected;
        for (const QVariantList& row : database().selectRows(
                 "SELECT doc_type, invoice_id FROM invoice WHERE invoice_date BETWEEN '2015-07-18' AND "
                 "'2015-10-16 23:59:59' ORDER BY 2"))
            expected << QStringLiteral("%1-%2.xml")
                            .arg(row[0].toInt() == 381 ? "Credit-note" : "Invoice")
                            .arg(row[1].toInt());
        QStringList written = entries(all.path());
        written.sort();
        expected.sort();
        QCOMPARE(written, expected);
        for (const QString& name : written)
            checkFile(all.filePath(name), 1, name.startsWith("Credit"));

        // Long enough for the progress to show: drafts of a demo customer with a demo product.
        const int customer = database().selectValue("SELECT MIN(customer_id) FROM invoice").toInt();
        const int product = database().selectValue("SELECT MIN(product_id) FROM invoice_line").toInt();
        QStringList statements;
        // As the program's user: numbers drawn from the generator, each line on the one just drawn.
        for (int i = 0; i < 300; ++i)
            statements << QStringLiteral(
                              "EXECUTE PROCEDURE sp_add_invoice(NEXT VALUE FOR gen_invoice_id, %1, "
                              "'2015-08-01 10:00:00')")
                              .arg(customer)
                       << QStringLiteral(
                              "EXECUTE PROCEDURE sp_add_invoice_line(GEN_ID(gen_invoice_id, 0), %1, 2)")
                              .arg(product);
        runAll(statements);
        f->qryInvoice->refresh();
        QTemporaryDir cancelled;
        whenRangeDialogs(cancelled.path(), 2);
        answerMessageBox(QMessageBox::Yes);
        // The value has to be below the maximum when Cancel is pressed; otherwise the run would be
        // finished and the test would prove nothing about stopping it.
        whenModal([](QWidget* window) {
            auto* progress = qobject_cast<QProgressDialog*>(window);
            QVERIFY2(progress, window->metaObject()->className());
            QCOMPARE(progress->objectName(), QStringLiteral("RangeEInvoiceProgress"));
            QVERIFY(progress->value() < progress->maximum());
            clickButton(progress, "Cancel");
        });
        // Allows the run 20 seconds, since it has 300 more drafts to deal with than the ones
        // before and writes PDFs.
        setWatchdogMs(20000);
        triggerAction(f, "actRangeEInvoice");
        QVERIFY(waitForModalsDone());
        const QStringList some = entries(cancelled.path());
        // expected still counts the documents from before the 300 were added, so the bound is much
        // tighter than the size of the range: Cancel has to take effect within fewer files than
        // the demo alone would give.
        QVERIFY2(some.size() < expected.size(), qPrintable(some.join(' ')));
        // A partial file would show in one of two ways: by another extension, as entries also
        // lists hidden files, or by failing qpdf or the schema.
        for (const QString& name : some) {
            QVERIFY2(name.endsWith(".pdf"), qPrintable(name));
            checkFile(cancelled.filePath(name), 2, name.startsWith("Credit"));
        }
    }

    // The range is read once, when the command is chosen: a document another user adds while the type
    // and the folder are being chosen gets no file.
    void rangeReadOnceByTheCommand()
    {
        loadDemo();
        database().exec("DELETE FROM invoice i WHERE NOT EXISTS (SELECT 1 FROM invoice_line l WHERE "
                        "l.invoice_id = i.invoice_id)");
        // Every document issued, so that the range asks nothing more.
        for (const QVariantList& row :
             database().selectRows("SELECT invoice_id FROM invoice WHERE issued = 0"))
            database().exec(QStringLiteral("EXECUTE PROCEDURE sp_issue_invoice(%1)").arg(row[0].toInt()));
        // Counted before the dialogs open, so the document added during the command is not in this
        // number.
        const int documents = database()
                                  .selectValue("SELECT COUNT(*) FROM invoice WHERE invoice_date BETWEEN "
                                               "'2015-07-18' AND '2015-10-16 23:59:59'")
                                  .toInt();
        const int customer = database().selectValue("SELECT MIN(customer_id) FROM invoice").toInt();
        const int product = database().selectValue("SELECT MIN(product_id) FROM invoice_line").toInt();
        TInvoiceForm* f = openRegister();
        QTemporaryDir dir;
        int added = 0;
        // Runs while the type dialog is open, that is, after the command was chosen, and commits
        // on a connection of its own as another user would. added is captured by reference because
        // the handler fills it; the ids are plain copies.
        whenModal([=, &added](QWidget* window) {
            // As the program's user: the number drawn from the generator, the line on it.
            runAll({QStringLiteral("EXECUTE PROCEDURE sp_add_invoice(NEXT VALUE FOR gen_invoice_id, %1, "
                                   "'2015-08-01 10:00:00')")
                        .arg(customer),
                    QStringLiteral("EXECUTE PROCEDURE sp_add_invoice_line(GEN_ID(gen_invoice_id, 0), %1, 2)")
                        .arg(product)});
            // The number just drawn is the highest, since the generator counts upwards. The later
            // check that added is above 0 shows that the handler really got this far.
            added = database().selectValue("SELECT MAX(invoice_id) FROM invoice").toInt();
            auto* dialog = qobject_cast<QInputDialog*>(window);
            QVERIFY2(dialog, window->metaObject()->className());
            dialog->setTextValue(FileTypes.at(1));
            dialog->accept();
        });
        whenModal([&dir](QWidget* window) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            QVERIFY2(dialog, window->metaObject()->className());
            dialog->setDirectory(dir.path());
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText(dir.path());
            static_cast<QDialog*>(dialog)->accept();
        });
        triggerAction(f, "actRangeEInvoice");
        QVERIFY(waitForModalsDone());
        QCOMPARE(shownMessages(), QStringList());
        QCOMPARE(entries(dir.path()).size(), documents);
        QVERIFY(added > 0);
        // The dash and the dot enclose the whole number, so that 12 is not found in
        // Invoice-112.xml or Invoice-120.xml.
        QVERIFY(!entries(dir.path()).join(' ').contains(QStringLiteral("-%1.").arg(added)));
    }

    // The buyer's street is written (BT-50) and, with the exemption's reason and code, the payment terms
    // and what was paid by then, kept at issue: exported again after the customer, the company's reason
    // and the window's language changed and a payment was recorded, each file is the one that was sent,
    // byte for byte, and its printed part says the same.
    void issuedDocumentIsWhatWasSent()
    {
        seedExempt();
        TInvoiceForm* f = openRegister();
        QTemporaryDir first, again;
        QStringList sent;
        // sent is indexed by type from here on. The first save issues the invoice and the other
        // two export the issued document, so the three files share one frozen state.
        for (int type = 0; type < 3; ++type)
            sent << saveOne(f, 5001, type, first.filePath(QString::number(type)));
        QCOMPARE(issuedOf(5001), 1);
        for (const QString& file : sent)
            QVERIFY2(QFileInfo::exists(file), qPrintable(file + ' ' + shownMessages().join('\n')));
        // The address in the customer record is one text with a line break; its first line becomes
        // LineOne and its second LineTwo. The buyer is named as the ancestor because the seller
        // can have a PostalTradeAddress of its own.
        QCOMPARE(element(sent[0], "PostalTradeAddress", "LineOne", {}, "BuyerTradeParty"),
                 QStringLiteral("Kaistraße 1"));
        QCOMPARE(element(sent[0], "PostalTradeAddress", "LineTwo", {}, "BuyerTradeParty"),
                 QStringLiteral("Building B"));
        QCOMPARE(element(sent[1], "PostalAddress", "StreetName", {}, "AccountingCustomerParty"),
                 QStringLiteral("Kaistraße 1"));
        QCOMPARE(element(sent[0], "ApplicableTradeTax", "ExemptionReason"),
                 QStringLiteral("Exempt under section 4 No. 21 UStG."));
        QCOMPARE(element(sent[0], "ApplicableTradeTax", "ExemptionReasonCode"),
                 QStringLiteral("VATEX-EU-132-1I"));
        QCOMPARE(element(sent[1], "TaxCategory", "TaxExemptionReasonCode"),
                 QStringLiteral("VATEX-EU-132-1I"));
        // Nothing had been paid at issue, so the element is left out, while the database keeps the
        // amount as 0. The payment recorded further down must not make it appear.
        QCOMPARE(element(sent[0], "SpecifiedTradeSettlementHeaderMonetarySummation", "TotalPrepaidAmount"),
                 QStringLiteral("(none)"));
        const QString printed = pdfText(sent[2]);
        QVERIFY2(printed.contains("Kaistraße 1") && printed.contains("Exempt under section 4 No. 21 UStG."),
                 qPrintable(printed));
        // the database keeps what was said
        QCOMPARE(database()
                     .selectValue("SELECT exemption_reason || '|' || exemption_code FROM invoice_vat "
                                  "WHERE invoice_id = 5001 AND vat_category = 'E'")
                     .toString(),
                 QStringLiteral("Exempt under section 4 No. 21 UStG.|VATEX-EU-132-1I"));
        QCOMPARE(
            database().selectValue("SELECT prepaid_amount FROM invoice WHERE invoice_id = 5001").toDouble(),
            0.0);

        // From here the sources differ from what was sent: street, reason, code and payment. An
        // export that read any of them again, instead of the document's own copies, would give
        // different bytes.
        database().exec("UPDATE customer SET address = 'Neuer Weg 9' WHERE customer_id = 501");
        database().exec("UPDATE vat_rate SET exemption_reason = 'Something else.', exemption_code = NULL "
                        "WHERE category = 'E'");
        database().exec("EXECUTE PROCEDURE sp_pay_for_inovice(5001)");
        // The printed part of a Factur-X is printed in the program's language, as every print is; the
        // texts the files state are the document's own in any language of the window.
        const QString facturX = saveOne(f, 5001, 2, again.filePath("2"));
        QVERIFY(fileBytes(facturX) == fileBytes(sent[2]));
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral("quillbrook_de"), QStringLiteral(QB_QM_DIR)));
        QCoreApplication::installTranslator(&translator);
        // A failed check returns from the test early, and the guard removes the translator in that
        // case too, so later tests stay in English. It is declared after the translator and so
        // runs while that still exists.
        auto restore = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
        for (int type = 0; type < 2; ++type) {
            const QString file = saveOne(f, 5001, type, again.filePath(QString::number(type)));
            QVERIFY2(fileBytes(file) == fileBytes(sent[type]), qPrintable(QString::number(type)));
        }
        // For the German PDF only the attached CII is compared, since its pages may differ. It
        // goes to a folder of its own, 2de, because the name is the same as that of the English
        // file in 2.
        QCOMPARE(
            runBytes("qpdf", {"--show-attachment=factur-x.xml", saveOne(f, 5001, 2, again.filePath("2de"))}),
            runBytes("qpdf", {"--show-attachment=factur-x.xml", sent[2]}));
    }

    // The payment terms follow the invoice's own due date, on paper and in the file.
    void paymentTermsFollowTheDueDate()
    {
        seedExempt();
        // Moves the date from the seeded 15 August, 14 days after the invoice date, to 31 August.
        // Terms built from a fixed period would still speak of 14 days, which the last check rules
        // out.
        database().exec("UPDATE invoice SET due_date = '2015-08-31' WHERE invoice_id = 5001");
        TInvoiceForm* f = openRegister();
        QTemporaryDir dir;
        const QString cii = saveOne(f, 5001, 0, dir.filePath("cii"));
        const QString pdf = saveOne(f, 5001, 2, dir.filePath("pdf"));
        const QString terms = element(cii, "SpecifiedTradePaymentTerms", "Description");
        // The sentence has the date as the program displays it in the current locale, while
        // DateTimeString has the fixed form 20150831. Both come from the same due date.
        QCOMPARE(terms, QStringLiteral("Payable without deduction by %1.")
                            .arg(ui::dateText(QDate(2015, 8, 31), QLocale())));
        QCOMPARE(element(cii, "DueDateDateTime", "DateTimeString"), QStringLiteral("20150831"));
        QVERIFY2(pdfText(pdf).contains(terms), qPrintable(pdfText(pdf)));
        QVERIFY(!pdfText(pdf).contains("14 days"));
    }

    // A credit note asks for no payment: its amount is refunded to the buyer's account when that is
    // known, otherwise offset; the file and the print say the same, with no due date.
    void creditNotePaymentPart_data()
    {
        // An empty iban stands for a buyer whose account is not known and leads to the offset row.
        // The same sentence is expected in the CII, the UBL, the print and the database, so it is
        // written once here.
        QTest::addColumn<QString>("iban");
        QTest::addColumn<QString>("means");
        QTest::addColumn<QString>("terms");
        QTest::newRow("refund")
            << "DE02120300000000202051"
            << "58"
            << "The amount of 238.00 EUR will be refunded to your account DE02120300000000202051.";
        QTest::newRow("offset")
            << QString() << "97"
            << "The amount of 238.00 EUR will be offset against your open or next invoices.";
    }

    void creditNotePaymentPart()
    {
        QFETCH(QString, iban);
        QFETCH(QString, means);
        QFETCH(QString, terms);
        seedExempt();
        // Leaves one line that gives the round total of the sentences: quantity 2 from the course,
        // now pencils at 100 with 19 % VAT, is 200 + 38 = 238.00.
        database().exec("DELETE FROM invoice_line WHERE invoice_id = 5001 AND product_id = 502");
        database().exec("UPDATE invoice_line SET product_id = 502, sale_price = 100, vat_category = 'S', "
                        "vat_rate = 19 WHERE invoice_id = 5001");
        // The line was changed by a plain UPDATE, so the totals are worked out again before the
        // invoice is issued and its amounts are fixed.
        database().exec("EXECUTE PROCEDURE sp_update_invoice_total(5001)");
        if (!iban.isEmpty())
            database().exec(
                QStringLiteral("UPDATE customer SET iban = '%1' WHERE customer_id = 501").arg(iban));
        // The account has to be set and the invoice issued before the credit note 5002 is drawn
        // from it.
        database().exec("EXECUTE PROCEDURE sp_issue_invoice(5001)");
        database().exec("EXECUTE PROCEDURE sp_add_credit_note(5002, 5001, '2015-08-05 10:00:00')");
        TInvoiceForm* f = openRegister();
        QTemporaryDir dir;
        const QString cii = saveOne(f, 5002, 0, dir.filePath("cii"));
        const QString ubl = saveOne(f, 5002, 1, dir.filePath("ubl"));
        const QString pdf = saveOne(f, 5002, 2, dir.filePath("pdf"));
        checkFile(cii, 0, true);
        checkFile(ubl, 1, true);
        QCOMPARE(element(cii, "SpecifiedTradeSettlementPaymentMeans", "TypeCode"), means);
        QCOMPARE(element(cii, "PayeePartyCreditorFinancialAccount", "IBANID"),
                 iban.isEmpty() ? "(none)" : iban);
        QCOMPARE(element(cii, "SpecifiedTradePaymentTerms", "Description"), terms);
        QCOMPARE(element(cii, "SpecifiedTradePaymentTerms", "DueDateDateTime"), QStringLiteral("(none)"));
        QCOMPARE(element(ubl, "PaymentMeans", "PaymentMeansCode"), means);
        QCOMPARE(element(ubl, "PaymentMeans", "PaymentDueDate"), QStringLiteral("(none)"));
        QCOMPARE(element(ubl, "PaymentTerms", "Note"), terms);
        // The sentence is longer than a printed line may be, so line breaks and runs of spaces are
        // reduced to single spaces before searching. Finding it first also proves that the text
        // was read, without which the check for "Due date" would mean nothing.
        const QString printed = pdfText(pdf).simplified();
        QVERIFY2(printed.contains(terms), qPrintable(printed));
        QVERIFY(!printed.contains("Due date"));
        QCOMPARE(
            database().selectValue("SELECT payment_terms FROM invoice WHERE invoice_id = 5002").toString(),
            terms);
    }

    // The VAT category follows what is supplied: to an EU business goods are an intra-community
    // supply and a service is reverse charged; outside the EU goods are an export and a service is not
    // taxable here. Before issue a line's category may be changed by hand, after it not.
    void categoryFromWhatIsSupplied_data()
    {
        // The two EU rows combine each treatment with the kind its name does not suggest:
        // EU_SUPPLY with a service gives AE, and EU_REVERSE_CHARGE with goods gives K. This shows
        // that the product's kind decides within the EU. The two EXPORT rows differ in the kind
        // alone.
        QTest::addColumn<QString>("treatment");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("reason");
        QTest::newRow("EU, service") << "EU_SUPPLY"
                                     << "SERVICE"
                                     << "AE"
                                     << "Reverse charge: VAT is due from the recipient.";
        QTest::newRow("EU, goods") << "EU_REVERSE_CHARGE"
                                   << "GOODS"
                                   << "K"
                                   << "Intra-community supply of goods, exempt from VAT.";
        QTest::newRow("outside, goods") << "EXPORT"
                                        << "GOODS"
                                        << "G"
                                        << "Export outside the EU, exempt from VAT.";
        QTest::newRow("outside, service") << "EXPORT"
                                          << "SERVICE"
                                          << "O"
                                          << "Not subject to VAT.";
    }

    void categoryFromWhatIsSupplied()
    {
        QFETCH(QString, treatment);
        QFETCH(QString, kind);
        QFETCH(QString, category);
        QFETCH(QString, reason);
        loadDemo();
        addCustomer(601, "Wien Handels GmbH", "Ring 1", "1010");
        // Treatment and kind are both set before the line is added, because the line's category is
        // checked right after that, while the invoice is still a draft.
        database().exec(QStringLiteral("UPDATE customer SET city = 'Wien', country_code = 'AT', vat_id = "
                                       "'ATU12345678', email = 'ap@wien.example', buyer_reference = 'R-1', "
                                       "tax_treatment = '%1' WHERE customer_id = 601")
                            .arg(treatment));
        addProduct(601, "Consulting", 100);
        database().exec(QStringLiteral("UPDATE product SET kind = '%1' WHERE product_id = 601").arg(kind));
        addInvoice(6001, 601, "2015-08-01 10:00:00");
        addLine(6001, 601, 3);
        database().exec("UPDATE invoice SET due_date = '2015-08-15', delivery_date = '2015-08-01', "
                        "buyer_reference = 'R-1' WHERE invoice_id = 6001");
        // trimmed drops any padding of the column, so that a one-letter category such as K
        // compares equal.
        QCOMPARE(database()
                     .selectValue("SELECT vat_category FROM invoice_line WHERE invoice_id = 6001")
                     .toString()
                     .trimmed(),
                 category);
        TInvoiceForm* f = openRegister();
        QTemporaryDir dir;
        const QString cii = saveOne(f, 6001, 0, dir.filePath("cii"));
        const QString pdf = saveOne(f, 6001, 2, dir.filePath("pdf"));
        QVERIFY2(QFileInfo::exists(cii), qPrintable(shownMessages().join('\n')));
        QCOMPARE(element(cii, "ApplicableTradeTax", "CategoryCode"), category);
        QCOMPARE(element(cii, "ApplicableTradeTax", "ExemptionReason"), reason);
        QVERIFY2(pdfText(pdf).simplified().contains(reason), qPrintable(pdfText(pdf)));

        // by hand, before issue only
        addInvoice(6002, 601, "2015-08-02 10:00:00");
        addLine(6002, 601, 1);
        const int line = lineIdOf(6002, 601);
        // One unit at 100 with category S and 19 % gives 19.00 VAT. The invoice's total is read
        // straight afterwards, so the procedure itself has to bring it up to date.
        database().exec(QStringLiteral("EXECUTE PROCEDURE sp_set_line_vat(%1, 'S', 19)").arg(line));
        QCOMPARE(database().selectValue("SELECT total_vat FROM invoice WHERE invoice_id = 6002").toDouble(),
                 19.0);
        // Invoice 6001 was issued by the saves above, so the same procedure must now refuse its
        // line.
        const int issuedLine =
            database()
                .selectValue("SELECT MIN(invoice_line_id) FROM invoice_line WHERE invoice_id = 6001")
                .toInt();
        QVERIFY(errorOf(QStringLiteral("EXECUTE PROCEDURE sp_set_line_vat(%1, 'AE', 0)").arg(issuedLine))
                    .contains("is issued"));
    }

    // The invoice line editor changes a draft line's category by hand; the totals follow.
    void lineCategoryByHand()
    {
        seedExempt();
        TInvoiceForm* f = openRegister();
        QVERIFY(f->qryInvoice->locate("INVOICE_ID", 5001));
        // The lines may be loaded with a delay after the invoice changes, so the test polls until
        // both are there. Locating the pencils line earlier could search the wrong or an empty
        // set.
        QTRY_VERIFY(f->qryInvoiceLine->isActive() && f->qryInvoiceLine->recordCount() == 2);
        QVERIFY(f->qryInvoiceLine->locate("INVOICE_LINE_ID", lineIdOf(5001, 502)));
        QString shown;
        // Capturing by reference works because waitForModalsDone returns before the test's
        // variables go out of scope. The text is read before the selection changes, to show which
        // category the editor offered at first.
        whenModal([&](QWidget* window) {
            auto* dialog = qobject_cast<TEditInvoiceLineForm*>(window);
            QVERIFY2(dialog, window->metaObject()->className());
            shown = dialog->cbVatCategory->currentText();
            // The entries are found by their data, category and rate joined by a colon, so the
            // lookup does not depend on the displayed text.
            dialog->cbVatCategory->setCurrentIndex(dialog->cbVatCategory->findData("AE:0"));
            QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
        });
        triggerAction(f, "actEditInvoiceLine");
        QVERIFY(waitForModalsDone());
        QVERIFY2(shownMessages().isEmpty(), qPrintable(shownMessages().join('\n')));
        QCOMPARE(shown, QStringLiteral("Standard 19 % (S)"));
        QCOMPARE(database()
                     .selectValue(
                         QStringLiteral("SELECT vat_category FROM invoice_line WHERE invoice_line_id = %1")
                             .arg(lineIdOf(5001, 502)))
                     .toString()
                     .trimmed(),
                 QStringLiteral("AE"));
        // The course was exempt from the start and the pencils now have a rate of 0, so no VAT is
        // left on the invoice.
        QCOMPARE(database().selectValue("SELECT total_vat FROM invoice WHERE invoice_id = 5001").toDouble(),
                 0.0);
    }

    // The buyer's electronic address in its own scheme (here a Leitweg-ID), frozen at issue.
    void buyerElectronicAddressScheme()
    {
        seedExempt();
        database().exec(
            "UPDATE customer SET electronic_address = '04011000-12345-03', electronic_scheme = '0204' "
            "WHERE customer_id = 501");
        TInvoiceForm* f = openRegister();
        QTemporaryDir dir;
        const QString cii = saveOne(f, 5001, 0, dir.filePath("cii"));
        const QString ubl = saveOne(f, 5001, 1, dir.filePath("ubl"));
        // The same call with and without schemeID reads the address and its scheme from one
        // element. The seller has an endpoint too, so the party must be given; its scheme stays EM
        // whatever the buyer's is.
        QCOMPARE(element(cii, "URIUniversalCommunication", "URIID", {}, "BuyerTradeParty"),
                 QStringLiteral("04011000-12345-03"));
        QCOMPARE(element(cii, "URIUniversalCommunication", "URIID", "schemeID", "BuyerTradeParty"),
                 QStringLiteral("0204"));
        QCOMPARE(element(ubl, "Party", "EndpointID", "schemeID", "AccountingCustomerParty"),
                 QStringLiteral("0204"));
        QCOMPARE(element(ubl, "Party", "EndpointID", "schemeID", "AccountingSupplierParty"),
                 QStringLiteral("EM"));
        // The customer is changed after issue. The party row of the invoice must keep 0204, as
        // later exports are written from it.
        database().exec("UPDATE customer SET electronic_scheme = '0088' WHERE customer_id = 501");
        QCOMPARE(database()
                     .selectValue("SELECT electronic_scheme FROM invoice_party WHERE invoice_id = 5001 AND "
                                  "party_role = 'B'")
                     .toString()
                     .trimmed(),
                 QStringLiteral("0204"));
    }

    // An invoice with neither a due date nor terms is not sent as an e-invoice, nor issued for it.
    void neitherDueDateNorTerms()
    {
        seedExempt();
        database().exec("UPDATE invoice SET due_date = NULL, payment_terms = NULL WHERE invoice_id = 5001");
        TInvoiceForm* f = openRegister();
        QVERIFY(f->qryInvoice->locate("INVOICE_ID", 5001));
        QTemporaryDir dir;
        // As with the missing country, no Yes is queued: the check has to come before the issuing
        // question, and the invoice stays a draft.
        whenEInvoiceDialog(dir.path(), 1);
        QString text;
        whenMessage(&text, "OK");
        triggerAction(f, "actEInvoice");
        QVERIFY(waitForModalsDone());
        QVERIFY2(
            text.contains("The invoice has neither a due date nor payment terms: enter the due date in the "
                          "invoice editor."),
            qPrintable(text));
        QCOMPARE(issuedOf(5001), 0);
        QCOMPARE(entries(dir.path()), QStringList());
    }

    // A public buyer's invoice asks for the buyer reference before it is issued, and the database
    // refuses to issue it without one.
    void publicBuyerIsAskedForTheReference()
    {
        seedExempt();
        // The reference is removed from the customer and from the invoice, so that neither can
        // supply it. The refused call leaves the invoice a draft, and the issuing question below
        // therefore still comes.
        database().exec(
            "UPDATE customer SET public_buyer = 1, buyer_reference = NULL WHERE customer_id = 501");
        database().exec("UPDATE invoice SET buyer_reference = NULL WHERE invoice_id = 5001");
        QVERIFY(errorOf("EXECUTE PROCEDURE sp_issue_invoice(5001)").contains("public buyer"));
        TInvoiceForm* f = openRegister();
        QVERIFY(f->qryInvoice->locate("INVOICE_ID", 5001));
        QTemporaryDir dir;
        // The order matters: save dialog, the Yes to issuing, then the request for the reference.
        // The value typed there has to be stored before the invoice is issued, since the database
        // refuses to issue it without one.
        whenEInvoiceDialog(dir.path(), 0);
        answerMessageBox(QMessageBox::Yes);
        whenModal([](QWidget* window) {
            auto* dialog = qobject_cast<QInputDialog*>(window);
            QVERIFY2(dialog, window->metaObject()->className());
            QCOMPARE(dialog->objectName(), QStringLiteral("BuyerReferenceDialog"));
            dialog->setTextValue("991-01234-56");
            dialog->accept();
        });
        triggerAction(f, "actEInvoice");
        QVERIFY(waitForModalsDone());
        QCOMPARE(issuedOf(5001), 1);
        const QString file = QDir(dir.path()).filePath("Invoice-5001.xml");
        QCOMPARE(element(file, "ApplicableHeaderTradeAgreement", "BuyerReference"),
                 QStringLiteral("991-01234-56"));
    }

    // The range sends what is issued: one question names every draft; Yes issues them all, No leaves
    // them out and says so. Every document that can be written is; the others are named with the
    // reason and what to do, and an issued invoice without the buyer reference is no longer a block.
    void rangeIssuesWhatItSends_data()
    {
        QTest::addColumn<bool>("issue");
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }

    void rangeIssuesWhatItSends()
    {
        QFETCH(bool, issue);
        loadDemo();
        // An invoice, not a credit note, because the later checks build its name as "Invoice".
        // Being issued, it is changed through execOverIssued.
        const int noReference = database()
                                    .selectValue("SELECT MIN(invoice_id) FROM invoice WHERE issued = 1 AND "
                                                 "doc_type = 380")
                                    .toInt();
        // issued without a reference before the reference was asked for
        database().execOverIssued(
            QStringLiteral("UPDATE invoice SET buyer_reference = NULL WHERE invoice_id = %1")
                .arg(noReference));
        // Collected before the run, because with Yes these documents are no longer drafts
        // afterwards and could not be found by this query.
        QList<int> drafts;
        for (const QVariantList& row : database().selectRows(
                 "SELECT invoice_id FROM invoice i WHERE issued = 0 AND EXISTS (SELECT 1 FROM invoice_line l "
                 "WHERE l.invoice_id = i.invoice_id) ORDER BY 1"))
            drafts << row[0].toInt();
        QVERIFY(!drafts.isEmpty());
        const int empty = database()
                              .selectValue("SELECT MIN(invoice_id) FROM invoice i WHERE NOT EXISTS (SELECT 1 "
                                           "FROM invoice_line l WHERE l.invoice_id = i.invoice_id)")
                              .toInt();
        TInvoiceForm* f = openRegister();
        QTemporaryDir dir;
        whenRangeDialogs(dir.path(), 0);
        QString question;
        // The box is recognised by its object name, and its text is kept for the checks after the
        // run. The button depends on the data row, so both answers go through the same checks.
        whenModal([&](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            QVERIFY2(box, window->metaObject()->className());
            QCOMPARE(box->objectName(), QStringLiteral("RangeIssueQuestion"));
            question = box->text();
            clickButton(box, issue ? "&Yes" : "&No");
        });
        QString notWritten;
        // The closing box comes with either answer, since the empty draft and the invoice without
        // a reference can be written in neither case.
        whenMessage(&notWritten, "OK");
        triggerAction(f, "actRangeEInvoice");
        QVERIFY(waitForModalsDone());
        for (const int id : drafts) {
            QVERIFY2(question.contains(QStringLiteral("\u2022 Invoice %1").arg(id)) ||
                         question.contains(QStringLiteral("\u2022 Credit note %1").arg(id)),
                     qPrintable(question));
            QCOMPARE(issuedOf(id), issue ? 1 : 0);
            // The list holds ids without their kind, so either file name counts. With Yes one of
            // them must exist, with No neither may.
            QCOMPARE(QFileInfo::exists(QDir(dir.path()).filePath(QStringLiteral("Invoice-%1.xml").arg(id))) ||
                         QFileInfo::exists(
                             QDir(dir.path()).filePath(QStringLiteral("Credit-note-%1.xml").arg(id))),
                     issue);
            if (!issue)
                QVERIFY2(notWritten.contains(
                             QStringLiteral("%1\n\u2022 It is a draft and was not issued: issue it to "
                                            "send it.")
                                 .arg(id)),
                         qPrintable(notWritten));
        }
        QVERIFY2(
            notWritten.contains(QStringLiteral("Invoice %1\n\u2022 The invoice has no lines").arg(empty)),
            qPrintable(notWritten));
        QVERIFY2(
            notWritten.contains(QStringLiteral("Invoice %1\n\u2022 It was issued without the buyer reference")
                                    .arg(noReference)),
            qPrintable(notWritten));
        QVERIFY(
            !QFileInfo::exists(QDir(dir.path()).filePath(QStringLiteral("Invoice-%1.xml").arg(noReference))));
        // Counted after the run, so with Yes the drafts just issued are included and with No they
        // are not. The draft without lines is never issued and so drops out by itself, while the
        // invoice without a reference has to be excluded by number.
        const int written =
            database()
                .selectValue(
                    QStringLiteral("SELECT COUNT(*) FROM invoice i WHERE issued = 1 AND invoice_id <> %1 AND "
                                   "invoice_date BETWEEN '2015-07-18' AND '2015-10-16 23:59:59'")
                        .arg(noReference))
                .toInt();
        QCOMPARE(entries(dir.path()).size(), written);
        for (const QString& name : entries(dir.path()))
            checkFile(dir.filePath(name), 0, name.startsWith("Credit"));
    }

    // The German run: the dialog's file types and the box.
    void german()
    {
        // The translator is installed before the register opens, so that texts set while the
        // window is built are German too. The guard removes it however the test ends.
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral("quillbrook_de"), QStringLiteral(QB_QM_DIR)));
        QCoreApplication::installTranslator(&translator);
        auto restore = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
        addCustomer(1, "Harbour Supplies");
        addProduct(1, "Darjeeling tea", 2.5);
        addInvoice(1001, 1, "2015-08-01 10:00:00");
        addLine(1001, 1, 2);
        database().exec("UPDATE customer SET country_code = NULL WHERE customer_id = 1");
        setDateRange(QDate(2015, 7, 18), QDate(2015, 10, 16), QTime(23, 59, 59, 999));
        TInvoiceForm* f = openRegister();
        QVERIFY(f->qryInvoice->locate("INVOICE_ID", 1001));
        QTemporaryDir dir;
        QStringList types;
        // The helper picks the type by position and not by text, so it works with translated names
        // as well. The German list is written out below because FileTypes holds the English one,
        // which differs in the third entry.
        whenEInvoiceDialog(dir.path(), 0, &types);
        QString text;
        whenMessage(&text, "OK");
        triggerAction(f, "actEInvoice");
        QVERIFY(waitForModalsDone());
        QCOMPARE(types, QStringList({"XRechnung, UN/CEFACT CII (*.xml)", "XRechnung, UBL (*.xml)",
                                     "Factur-X / ZUGFeRD, Profil EN 16931 (*.pdf)"}));
        QVERIFY2(text.startsWith("Rechnung 1001 kann nicht als E-Rechnung geschrieben werden:"),
                 qPrintable(text));
        QVERIFY2(text.contains("Das Land des Kunden fehlt: Geben Sie es in den Kundendaten ein."),
                 qPrintable(text));
        QCOMPARE(entries(dir.path()), QStringList());
    }
};

// Provides the program's entry point for this class. The moc file is included after it because a
// class with Q_OBJECT that is declared in a .cpp needs its generated code in the same source.
QBTEST_MAIN(TestEInvoiceRegister)

#include "test_einvoice_register.moc"
