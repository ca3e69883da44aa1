/*
 * Drives the CSV import of the customers and goods windows through their real dialogs and compares
 * the outcome with the database. A test puts a file in a temporary directory, queues handlers for
 * the dialogs to come, triggers the import action, and then checks the rows, the window's grid and
 * the messages shown. The handlers have to be queued before the action, since the dialogs open
 * while it runs. The CSV reader is also tested directly on raw bytes. The directory and the data
 * module last for the whole run, while the database and the message list are reset before each
 * test.
 */
#include "billing/csvread.h"
#include "catalogs/CatalogForm.h"
#include "catalogs/Customers.h"
#include "catalogs/ImportForm.h"
#include "dbaccess/query.h"
#include "forms/dbgrid.h"
#include "mainwindow/Main.h"
#include "startup/dMain.h"
#include "support/catalog.h"
#include "support/datamodule.h"
#include "support/fixture.h"
#include "support/grid.h"
#include "support/modal.h"
#include "support/testmain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

using qbtest::database;

namespace {

QStringList listTexts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// A cell without an item gives an empty string, so the list has one entry per column and positions
// stay comparable.
QStringList previewRow(const QTableWidget* table, int row)
{
    QStringList cells;
    for (int c = 0; c < table->columnCount(); ++c)
        cells << (table->item(row, c) ? table->item(row, c)->text() : QString());
    return cells;
}

// Finds the combo box by the database field's name and picks the entry by its visible text. The
// checks return from this helper alone: a failure marks the test as failed, but the caller goes
// on.
void mapColumn(QWidget* dialog, const QString& field, const QString& column)
{
    auto* combo = dialog->findChild<QComboBox*>("cbxMap" + field);
    QVERIFY2(combo, qPrintable(field));
    const int index = combo->findText(column);
    // findText gives -1 for an unknown title, and setCurrentIndex(-1) would quietly clear the
    // choice.
    QVERIFY2(index >= 0, qPrintable(column));
    combo->setCurrentIndex(index);
}

// Works on Qt's own file dialog, whose name box is the child "fileNameEdit"; a platform's native
// dialog has no such child.
void openFile(QWidget* window, const QString& file)
{
    auto* dialog = qobject_cast<QFileDialog*>(window);
    QVERIFY(dialog);
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
    // The directory comes first, because the bare file name typed below is resolved against it.
    dialog->setDirectory(QFileInfo(file).absolutePath());
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    QVERIFY(name);
    name->setText(QFileInfo(file).fileName());
    QCOMPARE(dialog->selectedFiles(), QStringList{file});
    // QFileDialog::accept is protected, while QDialog::accept is public and virtual; the cast
    // allows the call, and the file dialog's override still runs.
    static_cast<QDialog*>(dialog)->accept();
}

// What a test does in the import dialog, which it then closes with Import (and, when the dialog stays
// open, with Cancel after looking at it).
using Step = std::function<void(TImportForm*)>;

} // namespace

// Customers and goods brought in from a CSV file: the program's own export, a spreadsheet's file in
// either separator and encoding, and every line that would be refused listed, with nothing imported.
class TestImport : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    // An existing file of that name is replaced. The QFile is closed as the function returns, so
    // the bytes are flushed before the caller uses the path.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir->filePath(name);
        QFile file(path);
        // QVERIFY contains a plain return, which does not compile in a function returning QString;
        // the lambda gives it a void function to leave.
        [&] {
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write(bytes) == bytes.size());
        }();
        return path;
    }

    // Runs the window's Import command on the file: the open dialog, then the import dialog.
    bool runImport(TCatalogForm* window, const QString& path, const Step& step, bool stays = false)
    {
        // Handlers are queued in the order the dialogs appear: first the file dialog, then the
        // import dialog.
        qbtest::whenModal([path](QWidget* w) { openFile(w, path); });
        bool stayed = false;
        qbtest::whenModal([&](QWidget* w) {
            auto* dialog = qobject_cast<TImportForm*>(w);
            QVERIFY(dialog);
            step(dialog);
            QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
            // A dialog still visible after the click on Import has refused the file; one that
            // accepted it has closed.
            stayed = dialog->isVisible();
            if (stayed && stays)
                QTest::mouseClick(dialog->BitBtn2, Qt::LeftButton);
        });
        qbtest::triggerAction(window, "actImport");
        // True when both dialogs were handled and the import dialog ended as expected. For a
        // refused file with stays set, stayed is true and equals stays; for a good file both are
        // false.
        return qbtest::waitForModalsDone() && stayed == stays;
    }

private slots:
    void initTestCase()
    {
        database();
        QVERIFY(qbtest::createDataModule());
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void cleanupTestCase() { qbtest::destroyDataModule(); }
    // Qt Test runs this before each test function and each data row. The tests depend on the
    // reset: two of them insert customer 1, and others compare whole tables.
    void init()
    {
        database().reset();
        qbtest::shownMessages().clear();
    }
    // Runs after a failed test too, so a dialog handler left waiting is reported with the test
    // that queued it.
    void cleanup() { QVERIFY(qbtest::waitForModalsDone()); }

    // The file as the reader sees it: encoding, separator, quoted cells over lines, the line numbers.
    void reading_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QList<QStringList>>("records");
        // Runs parallel to records: entry i is the line, counted from 1, on which record i begins.
        QTest::addColumn<QList<int>>("lines");
        // The BOM must not end up in the first title, the comma inside quotes must not split the
        // cell, and the doubled quotes become single ones.
        QTest::newRow("UTF-8 with BOM, commas")
            << QByteArray("\xEF\xBB\xBFName,Price\r\n\"Bolt, \"\"M8\"\"\",1.5\r\n") << "UTF-8"
            << "," << QList<QStringList>{{"Name", "Price"}, {"Bolt, \"M8\"", "1.5"}} << QList<int>{1, 2};
        QTest::newRow("Windows-1252, semicolons")
            << QByteArray("Name;Preis\nM\xFCller \x80;1,50\n\n\"Zwei\nZeilen\";2\n") << "Windows-1252"
            << ";" << QList<QStringList>{{"Name", "Preis"}, {"Müller €", "1,50"}, {"Zwei\nZeilen", "2"}}
            << QList<int>{1, 2, 4};
        // The closing tab still opens a second, empty cell, and the last record counts without a
        // line end.
        QTest::newRow("tabs, no line end at the close")
            << QByteArray("a\tb\n1\t") << "UTF-8"
            << "\t" << QList<QStringList>{{"a", "b"}, {"1", ""}} << QList<int>{1, 2};
    }
    void reading()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, encoding);
        QFETCH(QString, separator);
        QFETCH(QList<QStringList>, records);
        QFETCH(QList<int>, lines);
        // Only the bytes go in, so encoding and separator are worked out from the content.
        const billing::CsvTable table = billing::readCsv(bytes);
        QCOMPARE(table.encoding, encoding);
        QCOMPARE(QString(table.separator), separator);
        // Copied into QLists because QCOMPARE needs the same type on both sides.
        QCOMPARE(QList<QStringList>(table.records.begin(), table.records.end()), records);
        QCOMPARE(QList<int>(table.lines.begin(), table.lines.end()), lines);
    }

    // The customers exported by the program come back as they were, through the Data menu.
    void ownExportComesBack()
    {
        // The comma, the quotes and the line break in these values force the export to quote its
        // cells.
        database().exec(
            "INSERT INTO customer (customer_id, name, address, zipcode, phone, city, country_code, "
            "vat_id, email, buyer_reference, tax_treatment) VALUES (1, 'Harbour, \"Supplies\"', "
            "'Quay 1' || ASCII_CHAR(10) || 'Level 2', '12345', '555', 'Hamburg', 'DE', 'DE123456789', "
            "'a@example.com', 'REF-1', 'EU_SUPPLY')");
        // Cyrillic next to an umlaut fits no Windows-1252 file, so this name survives only in a
        // Unicode encoding.
        database().exec("INSERT INTO customer (customer_id, name) VALUES (2, 'Молоко & Ärger')");
        const QString columns = "name, address, zipcode, phone, city, country_code, vat_id, email, "
                                "buyer_reference, tax_treatment";
        // Ordered by name rather than by id, so the comparison does not depend on the ids the
        // imported rows get.
        const QList<QVariantList> before =
            database().selectRows("SELECT " + columns + " FROM customer ORDER BY name");
        TMainForm main;
        MainForm = &main;
        main.show();
        main.CreateMDIChildForm(TClassFrom::of<TCustomerForm>());
        auto* window = qobject_cast<TCatalogForm*>(main.tabWindow(main.mdiChildrenTabs->currentIndex()));
        QVERIFY(window);
        const QString path = m_dir->filePath("customers.csv");
        QVERIFY(window->ExportToFile(path));
        // With the rows still there, the import would refuse the names as already in the list.
        // Emptying the table also means that whatever is found later came from the file.
        database().exec("DELETE FROM customer");
        auto* item = main.findChild<QAction*>("miImport");
        QVERIFY(item);
        QCOMPARE(item->text(), QStringLiteral("Import from CSV…"));
        // The menu is not opened here, so its signal is sent by hand to let its handlers run
        // before the item's state is checked.
        emit main.findChild<QMenu*>("miData")->aboutToShow();
        QVERIFY(item->isEnabled());
        qbtest::whenModal([path](QWidget* w) { openFile(w, path); });
        qbtest::whenModal([](QWidget* w) {
            auto* dialog = qobject_cast<TImportForm*>(w);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Import from CSV"));
            // The count includes the title line: one line of titles and two customers make 3 rows,
            // of which the preview below shows 2.
            QVERIFY(dialog->lblFile->text().endsWith("3 rows, UTF-8, cells separated by \",\""));
            QVERIFY(dialog->cbHeader->isChecked());
            QCOMPARE(dialog->tblPreview->rowCount(), 2);
            QCOMPARE(dialog->tblPreview->horizontalHeaderItem(0)->text(), QStringLiteral("Name"));
            // The columns are matched by title without help; the tax treatment is not in the
            // export, so its box stays on "(not imported)".
            for (const auto& [field, column] : {std::pair{"NAME", "Name"}, std::pair{"ZIPCODE", "Zip code"},
                                                std::pair{"TAX_TREATMENT", "(not imported)"}})
                QCOMPARE(dialog->findChild<QComboBox*>(QString("cbxMap") + field)->currentText(),
                         QString::fromUtf8(column));
            QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
        });
        item->trigger();
        QVERIFY(qbtest::waitForModalsDone());
        // The global points to a local object, so it is cleared before that object is destroyed.
        MainForm = nullptr;
        // The export has the list's columns; the hidden ones take what a new customer of the editor gets.
        const QList<QVariantList> after =
            database().selectRows("SELECT " + columns + " FROM customer ORDER BY name");
        QCOMPARE(after.size(), before.size());
        for (int r = 0; r < after.size(); ++r) {
            // Columns 0 to 3 are name, address, zipcode and phone. A NULL and an empty text both
            // read as "", so customer 2's missing fields match either way.
            for (int c = 0; c < 4; ++c)
                QCOMPARE(after[r][c].toString().trimmed(), before[r][c].toString().trimmed());
            // Columns 4 to 8, city to buyer_reference, come back NULL even for customer 1, who had
            // them filled; column 9 turns from EU_SUPPLY into DOMESTIC.
            for (int c = 4; c < 9; ++c)
                QVERIFY(after[r][c].isNull());
            QCOMPARE(after[r][9].toString(), QStringLiteral("DOMESTIC"));
        }
        // The test does not refresh the window, so the grid shows these names only if the import
        // re-read the list.
        QCOMPARE(qbtest::allColumnTexts(window->DBGrid, "Name"),
                 (QStringList{"Harbour, \"Supplies\"", "Молоко & Ärger"}));
        QVERIFY(qbtest::shownMessages().isEmpty());
    }

    // A spreadsheet's goods: semicolons, Windows-1252, decimal commas, its own titles mapped by hand.
    void spreadsheetGoods()
    {
        // The literal is broken after \xFC because the "b" of "bel" is a hex digit and would be
        // taken into the escape.
        const QString path = write("artikel.csv", "Artikel;Preis;Einheit;Notiz\r\nT\xFC"
                                                  "r;1.234,50;H87;Eiche\r\n"
                                                  "Leim;0,125;;\r\nD\xFC"
                                                  "bel 8mm;2;C62;\"zwei\r\nZeilen\"\r\n");
        auto window = qbtest::openCatalog("goods");
        QVERIFY(runImport(window.get(), path, [](TImportForm* dialog) {
            QVERIFY(dialog->lblFile->text().endsWith("4 rows, Windows-1252, cells separated by \";\""));
            // These titles are not recognised, so the first line counts as data until the box is
            // ticked; the preview then holds 3 of the 4 rows.
            QVERIFY(!dialog->cbHeader->isChecked());
            dialog->cbHeader->setChecked(true);
            QCOMPARE(dialog->tblPreview->rowCount(), 3);
            QCOMPARE(previewRow(dialog->tblPreview, 0), (QStringList{"Tür", "1.234,50", "H87", "Eiche"}));
            // The row headings are line numbers in the file: titles on 1, Tür on 2, Leim on 3,
            // Dübel on 4.
            QCOMPARE(dialog->tblPreview->verticalHeaderItem(2)->text(), QStringLiteral("4"));
            mapColumn(dialog, "NAME", "Artikel");
            mapColumn(dialog, "PRICE", "Preis");
            mapColumn(dialog, "UNIT_CODE", "Einheit");
            mapColumn(dialog, "DESCRIPTION", "Notiz");
        }));
        // "1.234,50" is read with a dot for thousands and a decimal comma, giving 1234.5. Leim's
        // empty unit becomes C62, and its empty note becomes NULL.
        QCOMPARE(
            database().selectRows("SELECT name, price, unit_code, description FROM product ORDER BY name"),
            (QList<QVariantList>{{"Dübel 8mm", 2.0, "C62", "zwei\r\nZeilen"},
                                 {"Leim", 0.125, "C62", QVariant()},
                                 {"Tür", 1234.5, "H87", "Eiche"}}));
        // A new product gets the standard rate, as one added in the editor.
        QCOMPARE(database()
                     .selectValue("SELECT COUNT(*) FROM product WHERE vat_rate_id IS NOT DISTINCT FROM "
                                  "(SELECT FIRST 1 vat_rate_id FROM vat_rate WHERE is_standard = 1)")
                     .toInt(),
                 3);
        QCOMPARE(qbtest::allColumnTexts(window->DBGrid, "Name"), (QStringList{"Dübel 8mm", "Leim", "Tür"}));
    }

    // Every line that would be refused is listed with its number and why; nothing is imported.
    void problemsImportNothing()
    {
        database().exec("INSERT INTO customer (customer_id, name) VALUES (1, 'Anna Berg')");
        const QString path = write("customers.csv", "Name,City,Tax treatment\n"
                                                    "Carl Dorn,Kiel,Domestic\n"
                                                    ",Bonn,\n"
                                                    "anna berg,Ulm,\n"
                                                    "Carl DORN,Ulm,\n"
                                                    "Eva Frei,Rom,Somewhere\n" +
                                                        QByteArray("Gus Hahn,") + QByteArray(61, 'x') +
                                                        ",\n" + "\"Ida\tJung\",Bern,outside the eu\n");
        auto window = qbtest::openCatalog("customers");
        QVERIFY(runImport(
            window.get(), path,
            [](TImportForm* dialog) {
                QCOMPARE(dialog->findChild<QComboBox*>("cbxMapCITY")->currentText(), "City");
            },
            true));
        QCOMPARE(database().selectValue("SELECT COUNT(*) FROM customer").toInt(), 1);
        QVERIFY(qbtest::shownMessages().isEmpty());
        // Looked at again, the dialog says why.
        QVERIFY(runImport(
            window.get(), path,
            [](TImportForm* dialog) {
                // The problems are listed once Import is pressed, so the step presses it before
                // looking. runImport then presses it again, finds the dialog still open and
                // cancels it.
                QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
                QVERIFY(dialog->isVisible());
                QCOMPARE(
                    dialog->lblProblems->text(),
                    QStringLiteral("Nothing was imported. Correct these lines, or choose other columns, and "
                                   "import again:"));
                QCOMPARE(listTexts(dialog->lstProblems),
                         (QStringList{
                             "Line 3: Name is empty.", "Line 4: \"anna berg\" is in the list already.",
                             "Line 5: \"Carl DORN\" is on line 2 already.",
                             "Line 6: \"Somewhere\" is not one of Domestic, EU business — reverse charge, "
                             "EU business — supply of goods, Outside the EU for Tax treatment.",
                             "Line 7: City has 61 characters; at most 60 fit.",
                             "Line 8: The name may not contain the character U+0009."}));
            },
            true));
        QCOMPARE(database().selectValue("SELECT COUNT(*) FROM customer").toInt(), 1);
    }

    // The rows go in one transaction: one the database refuses takes the others with it.
    void allOrNothing()
    {
        // Clamp's price passes the dialog's checks and is refused by the database, after the valid
        // Anvil and Bolt.
        const QString path = write("goods.csv", "Name,Price\nAnvil,12.5\nBolt,3\nClamp,1000000000\n");
        auto window = qbtest::openCatalog("goods");
        // The answer is queued in the step, before runImport presses Import, because the message
        // box opens during that click.
        QVERIFY(runImport(
            window.get(), path, [](TImportForm*) { qbtest::answerMessageBox(QMessageBox::Ok); }, true));
        QCOMPARE(qbtest::shownMessages().size(), 1);
        // Zero rows means that Anvil and Bolt were rolled back along with Clamp.
        QCOMPARE(database().selectValue("SELECT COUNT(*) FROM product").toInt(), 0);
    }
};

QBTEST_MAIN(TestImport)
#include "test_import.moc"
