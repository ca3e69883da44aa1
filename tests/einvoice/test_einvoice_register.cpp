// The register's e-invoice commands as the user runs them: the save dialog's three file types, the
// issuing question, the box of what is missing, the range into a folder with its Cancel, and the files
// checked against the official schemas and by qpdf.

#include "dbaccess/command.h"
#include "dbaccess/connection.h"
#include "dbaccess/query.h"
#include "dbaccess/transaction.h"
#include "invoices/Invoice.h"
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
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QXmlStreamReader>

using namespace qbtest;

namespace {

const QString TestData = QStringLiteral(QB_EINVOICE_DATA "/");
const QString CiiSchema =
    TestData + "schemas/cii-d16b/CII/uncefact/data/standard/CrossIndustryInvoice_100pD16B.xsd";
const QString FacturXSchema = TestData + "schemas/facturx-en16931/Factur-X_EN16931.xsd";
const QString UblInvoiceSchema = TestData + "schemas/ubl-2.1/maindoc/UBL-Invoice-2.1.xsd";
const QString UblCreditNoteSchema = TestData + "schemas/ubl-2.1/maindoc/UBL-CreditNote-2.1.xsd";

const QStringList FileTypes = {"XRechnung, UN/CEFACT CII (*.xml)", "XRechnung, UBL (*.xml)",
                               "Factur-X / ZUGFeRD, EN 16931 profile (*.pdf)"};

QString run(const QString& program, const QStringList& arguments, int* code)
{
    const qbtest::ToolResult result = qbtest::runTool(program, arguments);
    if (code)
        *code = result.exitCode;
    return QString::fromUtf8(result.output);
}

QByteArray runBytes(const QString& program, const QStringList& arguments)
{
    return qbtest::runTool(program, arguments, QProcess::SeparateChannels).output;
}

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
        checkSchema(file, creditNote ? UblCreditNoteSchema : UblInvoiceSchema);
    } else {
        int code = -1;
        const QString check = run("qpdf", {"--check", file}, &code);
        QVERIFY2(code == 0, qPrintable(check));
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
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {"cannot read " + file};
    QXmlStreamReader xml(&in);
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
    return QStringList{number, buyer, net, vat, gross} + lines;
}

// The same figures as the database holds them for the issued invoice.
QStringList figuresInDatabase(int id)
{
    const auto money = [](const QVariant& v) { return QString::number(v.toDouble(), 'f', 2); };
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
    for (const QVariantList& line : database().selectRows(
             QStringLiteral(
                 "SELECT line_amount FROM invoice_line WHERE invoice_id = %1 ORDER BY invoice_line_id")
                 .arg(id)))
        figures << money(line.value(0));
    return figures;
}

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

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Answers the save dialog: keeps its file types and proposed names, picks the type and the folder.
void whenEInvoiceDialog(const QString& folder, int type, QStringList* types = nullptr,
                        QString* proposed = nullptr)
{
    whenModal([=](QWidget* window) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        QVERIFY2(dialog, window->metaObject()->className());
        QCOMPARE(dialog->objectName(), QStringLiteral("EInvoiceDialog"));
        if (types)
            *types = dialog->nameFilters();
        dialog->selectNameFilter(dialog->nameFilters().at(type));
        emit dialog->filterSelected(dialog->nameFilters().at(type));
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(name);
        if (proposed)
            *proposed = name->text();
        dialog->setDirectory(folder);
        name->setText(name->text());
        static_cast<QDialog*>(dialog)->accept();
    });
}

// Answers the range's two questions: the type of the files, then their folder.
void whenRangeDialogs(const QString& folder, int type)
{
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
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(folder);
        static_cast<QDialog*>(dialog)->accept();
    });
}

bool isCreditNote(int id)
{
    return database()
               .selectValue(QStringLiteral("SELECT doc_type FROM invoice WHERE invoice_id = %1").arg(id))
               .toInt() == 381;
}

} // namespace

class TestEInvoiceRegister : public QObject
{
    Q_OBJECT

    std::unique_ptr<TInvoiceForm> m_form;

    TInvoiceForm* openRegister() { return openWindow(m_form); }

    // The demo data, with a buyer reference and an electronic address for each buyer, which XRechnung
    // requires and the demo leaves out for most.
    void loadDemo()
    {
        database().loadDemoData();
        database().exec(
            "UPDATE customer SET buyer_reference = COALESCE(buyer_reference, 'REF-' || customer_id),"
            " email = COALESCE(email, 'invoices' || customer_id || '@example.com')");
        database().exec(
            "UPDATE invoice SET buyer_reference = COALESCE(buyer_reference, 'REF-' || customer_id)");
        database().exec("UPDATE invoice_party SET email = COALESCE(email, 'invoices' || invoice_id || "
                        "'@example.com') WHERE party_role = 'B'");
        setDateRange(QDate(2015, 7, 18), QDate(2015, 10, 16), QTime(23, 59, 59, 999));
    }

private slots:
    void initTestCase()
    {
        for (const QString& schema : {CiiSchema, FacturXSchema, UblInvoiceSchema, UblCreditNoteSchema})
            QVERIFY2(QFile::exists(schema), qPrintable(schema + " is missing"));
        QVERIFY(createDataModule());
    }

    void cleanupTestCase()
    {
        m_form.reset();
        destroyDataModule();
    }

    void init()
    {
        database().reset();
        shownMessages().clear();
    }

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
                f->qryInvoice->refresh();
                QVERIFY(f->qryInvoice->locate("INVOICE_ID", id));
                QStringList types;
                QString proposed;
                const QString folder = dir.filePath(QString::number(type));
                QVERIFY(QDir().mkpath(folder));
                whenEInvoiceDialog(folder, type, &types, &proposed);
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
        database().exec("UPDATE customer SET country_code = NULL WHERE customer_id = 1");
        setDateRange(QDate(2015, 7, 18), QDate(2015, 10, 16), QTime(23, 59, 59, 999));
        TInvoiceForm* f = openRegister();
        QVERIFY(f->qryInvoice->locate("INVOICE_ID", 1001));
        QTemporaryDir dir;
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
        // The demo's draft without lines: one box naming it with what it lacks, and nothing written.
        QTemporaryDir refused;
        whenRangeDialogs(refused.path(), 0);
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
        QCOMPARE(entries(refused.path()), QStringList());
        database().exec("DELETE FROM invoice i WHERE NOT EXISTS (SELECT 1 FROM invoice_line l WHERE "
                        "l.invoice_id = i.invoice_id)");
        f->qryInvoice->refresh();

        QTemporaryDir all;
        whenRangeDialogs(all.path(), 1);
        triggerAction(f, "actRangeEInvoice");
        QVERIFY(waitForModalsDone());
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
        for (int i = 100000; i < 100300; ++i)
            statements
                << QStringLiteral("EXECUTE PROCEDURE sp_add_invoice(%1, %2, '2015-08-01 10:00:00')")
                       .arg(i)
                       .arg(customer)
                << QStringLiteral("EXECUTE PROCEDURE sp_add_invoice_line(%1, %2, 2)").arg(i).arg(product);
        runAll(statements);
        f->qryInvoice->refresh();
        QTemporaryDir cancelled;
        whenRangeDialogs(cancelled.path(), 2);
        whenModal([](QWidget* window) {
            auto* progress = qobject_cast<QProgressDialog*>(window);
            QVERIFY2(progress, window->metaObject()->className());
            QCOMPARE(progress->objectName(), QStringLiteral("RangeEInvoiceProgress"));
            QVERIFY(progress->value() < progress->maximum());
            clickButton(progress, "Cancel");
        });
        setWatchdogMs(20000);
        triggerAction(f, "actRangeEInvoice");
        QVERIFY(waitForModalsDone());
        const QStringList some = entries(cancelled.path());
        QVERIFY2(some.size() < expected.size(), qPrintable(some.join(' ')));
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
        const int documents = database()
                                  .selectValue("SELECT COUNT(*) FROM invoice WHERE invoice_date BETWEEN "
                                               "'2015-07-18' AND '2015-10-16 23:59:59'")
                                  .toInt();
        const int customer = database().selectValue("SELECT MIN(customer_id) FROM invoice").toInt();
        const int product = database().selectValue("SELECT MIN(product_id) FROM invoice_line").toInt();
        TInvoiceForm* f = openRegister();
        QTemporaryDir dir;
        whenModal([=](QWidget* window) {
            runAll({QStringLiteral("EXECUTE PROCEDURE sp_add_invoice(100000, %1, '2015-08-01 10:00:00')")
                        .arg(customer),
                    QStringLiteral("EXECUTE PROCEDURE sp_add_invoice_line(100000, %1, 2)").arg(product)});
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
        QVERIFY(!entries(dir.path()).join(' ').contains("100000"));
    }

    // The German run: the dialog's file types and the box.
    void german()
    {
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

QBTEST_MAIN(TestEInvoiceRegister)

#include "test_einvoice_register.moc"
