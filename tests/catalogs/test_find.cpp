/*
 * Drives the goods and customer catalogues and the invoice register through their search boxes and
 * CSV exports, against a Firebird database. A test seeds tables, opens a window, types through
 * find(), which returns once the filter has been applied, and compares the grid with the expected
 * texts. Exported files are read back by Python's csv reader, so the writer is judged by an
 * independent parser. A modal dialog blocks its caller, so its answer is registered before the
 * call that opens it. Tables, recorded messages and export hooks are reset before each test, while
 * the data module and the temporary folder serve the whole run.
 */
#include "catalogs/Customers.h"
#include "catalogs/Goods.h"
#include "catalogs/GoodsEditor.h"
#include "dbaccess/connection.h"
#include "dbaccess/query.h"
#include "dbaccess/transaction.h"
#include "forms/application.h"
#include "forms/characterlimit.h"
#include "forms/csvexport.h"
#include "forms/dbedit.h"
#include "forms/dbgrid.h"
#include "forms/dbmemo.h"
#include "forms/findbox.h"
#include "invoices/Invoice.h"
#include "mainwindow/Main.h"
#include "startup/dMain.h"
#include "support/catalog.h"
#include "support/datamodule.h"
#include "support/fixture.h"
#include "support/fulldisk.h"
#include "support/grid.h"
#include "support/modal.h"
#include "support/seed.h"
#include "support/testmain.h"
#include "support/tool.h"
#include "support/typing.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

using qbtest::addInvoice;
using qbtest::addLine;
using qbtest::addProduct;
using qbtest::allColumnTexts;
using qbtest::database;
using qbtest::openCatalog;
using qbtest::payInvoice;
using qbtest::seedCustomers;
using qbtest::seedGoods;

namespace {

// Looks the key up by exact name, for tests that seed goods without choosing the keys themselves.
// The name goes through sqlLiteral, so quotes in it cannot end the SQL text early.
int productId(const QString& name)
{
    return database()
        .selectValue(
            QStringLiteral("SELECT product_id FROM product WHERE name = %1").arg(qbtest::sqlLiteral(name)))
        .toInt();
}

// Types into the search box and waits until its filtering has run.
void find(ui::FindBox* box, const QString& text)
{
    // The old text is selected first, so typing replaces it instead of adding to it. Typing
    // nothing would leave the box as it was, so an empty text is entered with Escape, the box's
    // own way to clear itself.
    box->setFocus();
    box->selectAll();
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Escape);
    else
        qbtest::typeText(box, text);
    // The filter runs a moment after the last key, so the grid may still show the previous rows
    // here. Waiting on appliedText() rather than for a fixed time lets callers compare the grid at
    // once. A timeout fails the test but returns only from this helper, so the caller runs on.
    QTRY_COMPARE_WITH_TIMEOUT(box->appliedText(), text, qbtest::PatienceMs);
}

// Reads the dataset's current record, not the grid's selection; currentRow() checks separately
// that the two agree.
QString currentName(TCatalogForm* window)
{
    return window->ListQuery()->fieldByName(QStringLiteral("NAME")).asString();
}

// The file read back by Python's csv module: its rows as lists of texts.
QList<QStringList> readCsv(const QString& path)
{
    // The reader opens the file with newline='' so that line breaks inside quoted fields arrive
    // unchanged, a CR LF pair included. Strict decoding and strict parsing turn bad UTF-8 or bad
    // quoting into a non-zero exit code. The rows travel back as JSON, which keeps commas, quotes
    // and control characters intact.
    const qbtest::ToolResult python = qbtest::runTool(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import csv, json, sys\n"
                        "with open(sys.argv[1], newline='', encoding='utf-8', errors='strict') as f:\n"
                        "    print(json.dumps(list(csv.reader(f, strict=True))))\n"),
         path},
        QProcess::SeparateChannels);
    if (python.exitCode != 0) {
        // Reports Python's own error text as the test failure. The empty list returned next does
        // not stop the calling test, whose own comparison then fails as well.
        QTest::qFail(qPrintable(QString::fromUtf8(python.errors)), __FILE__, __LINE__);
        return {};
    }
    QList<QStringList> rows;
    // Cells are taken as texts only, so "12.50" and "12.5" count as different and the number
    // format is tested too.
    for (const QJsonValue& row : QJsonDocument::fromJson(python.output).array()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells << cell.toString();
        rows << cells;
    }
    return rows;
}

// Answers the save dialog with a file name, as typed into its name box.
void saveAs(QFileDialog* dialog, const QString& file)
{
    // The name box takes only the bare file name, so the folder has to be set first; the two
    // together must give the full path, which selectedFiles() confirms before the dialog is
    // accepted.
    dialog->setDirectory(QFileInfo(file).absolutePath());
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    QVERIFY(name);
    name->setText(QFileInfo(file).fileName());
    QCOMPARE(dialog->selectedFiles(), QStringList{file});
    // QFileDialog declares accept() protected, while it is public in QDialog. The cast only opens
    // the access: the call is virtual, so the file dialog's own accept still runs.
    static_cast<QDialog*>(dialog)->accept();
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, so the position of a slot here
// is part of its behaviour. A slot whose name ends in _data fills the table for the slot of the
// same name, which then runs once for each row. initTestCase and cleanupTestCase frame the whole
// run, init and cleanup each single test or row.
class TestFind : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The first call gets the test database ready before the data module is created.
        database();
        QVERIFY(qbtest::createDataModule());
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void cleanupTestCase() { qbtest::destroyDataModule(); }
    void init()
    {
        // Each test starts with reset tables and an empty message list, so the exact comparisons
        // of rows and messages depend on that test alone.
        database().reset();
        qbtest::shownMessages().clear();
        // Some tests set the progress delay to 0 or install a block callback whose lambda refers
        // to their local variables. Both are put back here; a callback left in place would be
        // called with references to variables that no longer exist.
        ui::setExportProgressDelay(500);
        ui::setExportBlockWritten(nullptr);
    }
    // Runs after each test, also after a failed one, so that a dialog answer still pending is not
    // carried into the next test.
    void cleanup() { QVERIFY(qbtest::waitForModalsDone()); }

    void findByName_data();
    void findByName();
    void equalNamesInKeyOrder_data();
    void equalNamesInKeyOrder();
    void keys();
    void searchStartsSoonAfterTheLastKey();
    void currentRow_data();
    void currentRow();
    void tooLongText();
    void pickFiltered_data();
    void pickFiltered();
    void editAndDeleteFiltered();
    void registerFind_data();
    void registerFind();
    void exportCatalog_data();
    void exportCatalog();
    void exportThroughDialogAndMenu();
    void exportRegister_data();
    void exportRegister();
    void exportCancelled();
    void directionControlsShownInListAndClosedInExport();
    void exportUnwritable();
    void exportNeutralisesFormulas();
    void exportIsOneMoment();
    void exportDiskFull();
    void serverError(); // last: it breaks the program's connection and makes a new one

private:
    // Valid only after initTestCase has created the folder. The folder is shared by all tests, so
    // each one picks file names of its own.
    QString path(const QString& name) const { return m_dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Chosen so that each search text below has a known answer: mixed case, the LIKE wildcards % and
// _, a backslash, a quote, Cyrillic and an umlaut. A name added here can change the expected lists
// in findByName_data().
const QStringList Names = {"Anvil",       "Big anvil", "ANVIL stand", "Bolt",
                           "100% cotton", "50_50 mix", "Back\\slash", "O'Brien's hook",
                           "Молоток",     "молоко",    "Ärger",       "Zebra"};

void TestFind::findByName_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    for (const char* kind : {"goods", "customers"}) {
        // Starts a table row with the kind already filled in and returns it, so the lines below
        // add only the text and the expected names. Each row is thus made twice, as "goods,
        // prefix" and "customers, prefix" for example.
        const auto row = [&](const char* what) -> QTestData& {
            return QTest::addRow("%s, %s", kind, what) << QString::fromLatin1(kind);
        };
        // The names that begin with the text first, then those holding it further in.
        row("prefix") << "anv" << QStringList{"Anvil", "ANVIL stand", "Big anvil"};
        row("inner text") << "olt" << QStringList{"Bolt"};
        row("case") << "BOLT" << QStringList{"Bolt"};
        // As a LIKE wildcard the percent sign would also let "50_50 mix" through, since that name
        // holds a 0 followed by something. Only "100% cotton" has the two characters side by side.
        row("percent") << "0%" << QStringList{"100% cotton"};
        // An unescaped underscore stands for any one character and would match all the names.
        row("underscore") << "_" << QStringList{"50_50 mix"};
        row("backslash") << "k\\s" << QStringList{"Back\\slash"};
        row("quote") << "'s h" << QStringList{"O'Brien's hook"};
        // Both names begin with the text, so they stand in name order: "молоко" comes before
        // "Молоток" because к precedes т, whatever the case of the first letter.
        row("Cyrillic, any case") << "МОЛО" << QStringList{"молоко", "Молоток"};
        row("umlaut") << "äRG" << QStringList{"Ärger"};
        row("nothing") << "zzz" << QStringList{};
    }
}

void TestFind::findByName()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    if (kind == "goods")
        seedGoods(Names, 10.5);
    else
        seedCustomers(Names);
    auto window = openCatalog(kind);
    const QStringList all = allColumnTexts(window->DBGrid, "Name");
    // Guards the comparison with "all" further down: if the full list were short from the start,
    // getting it back would prove nothing.
    QCOMPARE(all.size(), Names.size());
    find(window->edtFind, text);
    QCOMPARE(allColumnTexts(window->DBGrid, "Name"), names);
    // Record numbers count from 0, and -1 means there is no current record. A search that finds
    // something must stand on its first row.
    QCOMPARE(window->ListQuery()->recNo(), names.isEmpty() ? -1 : 0);
    // An empty box lists everything again, in the list's own order and statement.
    find(window->edtFind, QString());
    QCOMPARE(allColumnTexts(window->DBGrid, "Name"), all);
    // The last line of the statement is the sort order. Checking it shows that clearing the box
    // restores the plain statement and not merely a filter that happens to match everything.
    QCOMPARE(window->ListQuery()->sql().constLast(), kind == "goods"
                                                         ? QStringLiteral("ORDER BY name, product_id")
                                                         : QStringLiteral("ORDER BY name, customer_id"));
    QCOMPARE(qbtest::shownMessages(), QStringList());
}

void TestFind::equalNamesInKeyOrder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("goods") << "goods";
    QTest::newRow("customers") << "customers";
}

// Names that differ only in case begin alike and come in the order of their keys, whatever order
// they were written in; a name changed by another user is found by its new beginning.
void TestFind::equalNamesInKeyOrder()
{
    QFETCH(QString, kind);
    const QString insert = kind == "goods" ? QStringLiteral("INSERT INTO product (product_id, name, price) "
                                                            "VALUES (%1, %2, 1)")
                                           : QStringLiteral("INSERT INTO customer (customer_id, name) "
                                                            "VALUES (%1, %2)");
    // Written in the key order 3, 1, 4, 2, so neither the order of insertion nor a case-sensitive
    // sort gives the expected result by accident: the search must list keys 1, 2, 3 as "anvil",
    // "Anvil", "ANVIL".
    const QList<std::pair<int, QString>> rows = {{3, "ANVIL"}, {1, "anvil"}, {4, "Bolt"}, {2, "Anvil"}};
    for (const auto& [id, name] : rows)
        database().exec(insert.arg(id).arg(qbtest::sqlLiteral(name)));
    auto window = openCatalog(kind);
    find(window->edtFind, "anv");
    QCOMPARE(allColumnTexts(window->DBGrid, "Name"), (QStringList{"anvil", "Anvil", "ANVIL"}));

    // Key 4 changes from "Bolt" to "aNVIL" behind the window's back. It must then come fourth
    // under "ANV", and "bol" must find nothing, so whatever the search compares with has to follow
    // the new name.
    database().exec(kind == "goods"
                        ? QStringLiteral("UPDATE product SET name = 'aNVIL' WHERE product_id = 4")
                        : QStringLiteral("UPDATE customer SET name = 'aNVIL' WHERE customer_id = 4"));
    find(window->edtFind, QString());
    find(window->edtFind, "ANV");
    QCOMPARE(allColumnTexts(window->DBGrid, "Name"), (QStringList{"anvil", "Anvil", "ANVIL", "aNVIL"}));
    find(window->edtFind, "bol");
    QCOMPARE(allColumnTexts(window->DBGrid, "Name"), QStringList());
    QCOMPARE(qbtest::shownMessages(), QStringList());
}

void TestFind::keys()
{
    seedGoods({"Anvil", "Bolt"}, 10.5);
    auto window = openCatalog("goods");
    QCOMPARE(window->edtFind->placeholderText(), QStringLiteral("Find…"));
    QVERIFY(window->edtFind->isClearButtonEnabled());
    QCOMPARE(window->edtFind->parentWidget(), window->ToolBar1);
    // At the right end of the tool bar, right of Close.
    QVERIFY(window->edtFind->geometry().left() >
            window->ToolBar1->widgetForAction(window->actExit)->geometry().right());
    // The box must reach the right edge of the tool bar, with up to 4 pixels allowed for the bar's
    // margin.
    QVERIFY(window->edtFind->geometry().right() >= window->ToolBar1->width() - 4);
    QVERIFY(window->edtFind->isVisible());
    qbtest::focus(window->DBGrid);
    // The key goes to the grid, not to the box, so this tests that Ctrl+F works as a shortcut from
    // elsewhere in the window.
    QTest::keyClick(window->DBGrid, Qt::Key_F, Qt::ControlModifier);
    QTRY_COMPARE(QApplication::focusWidget(), window->edtFind);
    find(window->edtFind, "bo");
    QCOMPARE(allColumnTexts(window->DBGrid, "Name"), QStringList{"Bolt"});
    QTest::keyClick(window->edtFind, Qt::Key_Escape);
    // Escape empties the text at once, but the list follows only after the typing pause. That is
    // why the text is compared directly and the grid with a retry.
    QCOMPARE(window->edtFind->text(), QString());
    QTRY_COMPARE(allColumnTexts(window->DBGrid, "Name"), (QStringList{"Anvil", "Bolt"}));
    // Down leaves the box for the grid, so a user can go from typing to choosing a row without the
    // mouse.
    QTest::keyClick(window->edtFind, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), window->DBGrid);

    // The register's box sits in its upper tool bar, right of Close.
    auto invoices = std::make_unique<TInvoiceForm>(nullptr);
    invoices->show();
    QCOMPARE(invoices->edtFind->parentWidget(), invoices->DetailToolBar);
    // The neighbour measured against is the button of actRangePdf. The action is found by its
    // object name, so renaming it breaks this check, and widgetForAction gives its button only
    // while the action is on this tool bar.
    QVERIFY(invoices->edtFind->geometry().left() >
            invoices->DetailToolBar->widgetForAction(invoices->findChild<QAction*>("actRangePdf"))
                ->geometry()
                .right());
    // The export is on the grids' context menus, so a pick window offers it too.
    QVERIFY(window->DBGrid->actions().contains(window->actExport));
    // With this policy Qt builds the context menu from the widget's own actions, so having
    // actExport among them is enough to put it on the menu.
    QCOMPARE(window->DBGrid->contextMenuPolicy(), Qt::ActionsContextMenu);
    QVERIFY(invoices->MasterGrid->actions().contains(invoices->actExport));
}

// The search waits for the typing to pause, briefly: a tenth of a second at most after the last key.
void TestFind::searchStartsSoonAfterTheLastKey()
{
    seedGoods({"Anvil", "Bolt"}, 10.5);
    auto window = openCatalog("goods");
    QList<QTimer*> pauses;
    // The pause is recognised by its kind, a single-shot timer directly under the box. Exactly one
    // is expected; a second such timer in the box would leave it open which of them delays the
    // search.
    for (QTimer* timer : window->edtFind->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
        if (timer->isSingleShot())
            pauses << timer;
    QCOMPARE(pauses.size(), 1);
    QVERIFY(!pauses[0]->isActive());
    window->edtFind->setFocus();
    QTest::keyClick(window->edtFind, 'b');
    QVERIFY(pauses[0]->isActive());
    // Tests the configured interval instead of measuring elapsed time, which would vary with the
    // load of the machine. Zero is refused too, because the search would then not wait for further
    // keys.
    QVERIFY2(pauses[0]->interval() > 0 && pauses[0]->interval() <= 100,
             qPrintable(QString::number(pauses[0]->interval())));
    QTRY_COMPARE(window->edtFind->appliedText(), QStringLiteral("b"));
    QCOMPARE(allColumnTexts(window->DBGrid, "Name"), QStringList{"Bolt"});
}

void TestFind::currentRow_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("after");
    // "Anvil" also matches and is listed first, so staying on "Big anvil" differs from simply
    // going to the first row.
    QTest::newRow("still matches: stays") << "Big anvil"
                                          << "anvil"
                                          << "Big anvil";
    QTest::newRow("no longer matches: the first row") << "Bolt"
                                                      << "anv"
                                                      << "Anvil";
}

void TestFind::currentRow()
{
    QFETCH(QString, current);
    QFETCH(QString, text);
    QFETCH(QString, after);
    seedGoods({"Anvil", "Big anvil", "Bolt", "Clamp"}, 10.5);
    auto window = openCatalog("goods");
    auto* goods = static_cast<TGoodsForm*>(window.get());
    QVERIFY(window->ListQuery()->locate("NAME", current));
    find(window->edtFind, text);
    QCOMPARE(currentName(window.get()), after);
    // The grid keeps its own current index beside the dataset's record number. Both count from 0
    // and must name the same row after the filter has replaced the rows.
    QCOMPARE(window->DBGrid->currentIndex().row(), window->ListQuery()->recNo());
    // The description pane follows the filtered list.
    QCOMPARE(goods->DBMemo1->toPlainText(), QStringLiteral("About ") + after);
    // Widening the search again keeps the row.
    find(window->edtFind, QString());
    QCOMPARE(currentName(window.get()), after);
}

void TestFind::tooLongText()
{
    seedGoods({"Anvil"}, 10.5);
    auto window = openCatalog("goods");
    // The limits differ by catalogue, 40 characters for goods and 60 for customers. They must be
    // changed here together with the forms.
    QCOMPARE(ui::characterLimit(window->edtFind), 40);
    const QString typed(100, QLatin1Char('a'));
    // Calls the search directly with 100 characters, because the box itself would stop the typing
    // at 40. An overlong text has to give an empty list and not a database error.
    window->FindRecords(typed);
    QCOMPARE(qbtest::shownMessages(), QStringList());
    QVERIFY(window->ListQuery()->isEmpty());
    auto customers = openCatalog("customers");
    QCOMPARE(ui::characterLimit(customers->edtFind), 60);
}

void TestFind::pickFiltered_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Enter in the box") << "enter";
    QTest::newRow("double click") << "dblclick";
}

void TestFind::pickFiltered()
{
    QFETCH(QString, how);
    seedGoods({"Anvil", "Bolt", "Big bolt", "Clamp"}, 10.5);
    auto window = std::make_unique<TGoodsForm>(nullptr);
    window->hide();
    // showModal() does not return until the window closes, so the steps to carry out inside it are
    // registered beforehand. They run while the call below is waiting, and capturing the locals by
    // reference works because this function is still active then.
    qbtest::whenModal([&](QWidget*) {
        // Of the four names only "Big bolt" contains "big", so it is row 0 of the filtered list,
        // and both ways of picking must take it. In the full list another row would be first.
        find(window->edtFind, "big");
        if (how == "enter") {
            QTest::keyClick(window->edtFind, Qt::Key_Return);
        } else {
            const QRect rect = window->DBGrid->visualRect(window->DBGrid->model()->index(0, 0));
            QTest::mouseDClick(window->DBGrid->viewport(), Qt::LeftButton, {}, rect.center());
        }
    });
    QCOMPARE(window->showModal(), int(ui::mrOk));
    // The caller of a pick window reads the chosen record from the query after the window has
    // closed, so the filtered record must still be current then.
    QCOMPARE(window->qryGoods->fieldByName("PRODUCT_ID").asInteger(), productId("Big bolt"));
    QCOMPARE(window->qryGoods->fieldByName("NAME").asString(), QStringLiteral("Big bolt"));
    // seedGoods raises the price by 1 for each name: Anvil 10.5, Bolt 11.5, Big bolt 12.5. The
    // price therefore proves that the right record was taken, not just a matching name.
    QCOMPARE(window->qryGoods->fieldByName("PRICE").asFloat(), 12.5);
}

void TestFind::editAndDeleteFiltered()
{
    seedGoods({"Anvil", "Bolt", "Big anvil", "Clamp"}, 10.5);
    auto window = openCatalog("goods");
    find(window->edtFind, "anvil");
    QCOMPARE(allColumnTexts(window->DBGrid, "Name"), (QStringList{"Anvil", "Big anvil"}));
    // Record 1 is "Big anvil", the second of the filtered rows; in the full list the same number
    // could mean another product.
    window->ListQuery()->setRecNo(1);
    qbtest::whenModal([](QWidget* w) {
        auto* dialog = qobject_cast<TEditGoodsForm*>(w);
        QVERIFY(dialog);
        QCOMPARE(dialog->DBEdit1->text(), QStringLiteral("Big anvil"));
        dialog->DBEdit1->setFocus();
        dialog->DBEdit1->selectAll();
        // The new name still contains "anvil", so the edited record has to stay in the filtered
        // list after the save.
        QTest::keyClicks(dialog->DBEdit1, "Huge anvil");
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
    });
    qbtest::triggerAction(window.get(), "actEditRecord");
    QVERIFY(qbtest::waitForModalsDone());
    QCOMPARE(database()
                 .selectValue(QStringLiteral("SELECT COUNT(*) FROM product WHERE name = 'Huge anvil'"))
                 .toInt(),
             1);
    QCOMPARE(allColumnTexts(window->DBGrid, "Name"), (QStringList{"Anvil", "Huge anvil"}));

    // Refresh re-reads the filtered list.
    database().exec(QStringLiteral("INSERT INTO product (name, price) VALUES ('Anvil stand', 1)"));
    qbtest::triggerAction(window.get(), "actRefresh");
    // "Anvil stand" begins with the search text and is therefore placed before "Huge anvil", which
    // only contains it. The refresh keeps both the filter and its ranking.
    QCOMPARE(allColumnTexts(window->DBGrid, "Name"), (QStringList{"Anvil", "Anvil stand", "Huge anvil"}));

    window->ListQuery()->setRecNo(0);
    // The answer must be waiting before the action runs, because the question blocks inside
    // triggerAction. Its text is recorded as well and compared at the end of the test.
    qbtest::answerMessageBox(QMessageBox::Yes);
    qbtest::triggerAction(window.get(), "actDeleteRecord");
    QVERIFY(qbtest::waitForModalsDone());
    QCOMPARE(
        database().selectValue(QStringLiteral("SELECT COUNT(*) FROM product WHERE name = 'Anvil'")).toInt(),
        0);
    QCOMPARE(allColumnTexts(window->DBGrid, "Name"), (QStringList{"Anvil stand", "Huge anvil"}));
    // The write transaction must have ended after the delete; one left open would go on holding
    // its locks.
    QVERIFY(!window->trWrite->isActive());
    QCOMPARE(qbtest::shownMessages(), QStringList{"Are you sure you want to delete the item?"});
}

namespace {

// Two customers, three invoices in July 2015 and one in 2016, outside the range the tests set.
void seedInvoices()
{
    seedCustomers({"Harbour Supplies", "Nordic Timber, Ltd."});
    addProduct(1, "Anvil", 12.5);
    addProduct(2, "Bolt \"M8\"", 0.25);
    addInvoice(1001, 1, "2015-07-20 10:30:00");
    addInvoice(1002, 2, "2015-07-21 00:00:00");
    addInvoice(1003, 1, "2015-07-22 08:15:00");
    addInvoice(1004, 2, "2016-01-05 09:00:00");
    addLine(1001, 1, 2);
    addLine(1001, 2, 10);
    addLine(1003, 2, 4);
    payInvoice(1002);
    dmMain->setBeginDate(db::toDateTime(QDateTime(QDate(2015, 7, 1), QTime(0, 0), Qt::UTC)));
    dmMain->setEndDate(db::toDateTime(QDateTime(QDate(2015, 7, 31), QTime(0, 0), Qt::UTC)));
}

// Calls FormActivate itself after show(), so the activation step has run by the time the caller
// gets the window. The caller owns the window.
std::unique_ptr<TInvoiceForm> openRegister()
{
    auto window = std::make_unique<TInvoiceForm>(nullptr);
    window->show();
    window->FormActivate(window.get());
    return window;
}

} // namespace

void TestFind::registerFind_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("numbers");
    // The register lists the newest invoice first, so 1003 comes before 1001.
    QTest::newRow("customer, inner text and case") << "HARB" << QStringList{"1003", "1001"};
    QTest::newRow("customer with a comma") << "r, l" << QStringList{"1002"};
    QTest::newRow("number") << "1002" << QStringList{"1002"};
    // Invoice 1004 exists but is dated January 2016. The search must not reach past the date
    // range, and registerFind() later widens the range to make the same text find it.
    QTest::newRow("number outside the range") << "1004" << QStringList{};
    QTest::newRow("nothing") << "zzz" << QStringList{};
}

void TestFind::registerFind()
{
    QFETCH(QString, text);
    QFETCH(QStringList, numbers);
    seedInvoices();
    auto window = openRegister();
    QCOMPARE(allColumnTexts(window->MasterGrid, "Number"), (QStringList{"1003", "1002", "1001"}));
    find(window->edtFind, text);
    QCOMPARE(allColumnTexts(window->MasterGrid, "Number"), numbers);
    // The lines follow the current invoice of the filtered list.
    const QString first = numbers.value(0);
    QCOMPARE(allColumnTexts(window->DetailGrid, "Product").size(), first == "1001"   ? 2
                                                                   : first == "1003" ? 1
                                                                                     : 0);
    // A change of range keeps the search.
    dmMain->setEndDate(db::toDateTime(QDateTime(QDate(2016, 12, 31), QTime(0, 0), Qt::UTC)));
    // Setting the date alone leaves the window as it is; this call passes the change on to it. For
    // the text "1004" the result shows both effects: without the new range the list would be
    // empty, without the kept search it would hold four invoices.
    window->DateRangeChange(dmMain);
    if (text == "1004")
        QCOMPARE(allColumnTexts(window->MasterGrid, "Number"), QStringList{"1004"});
    find(window->edtFind, QString());
    QCOMPARE(allColumnTexts(window->MasterGrid, "Number"), (QStringList{"1004", "1003", "1002", "1001"}));
    QCOMPARE(qbtest::shownMessages(), QStringList());
}

// The first expected row is the title row. Prices appear with two decimals and no thousands
// separator, so 3 becomes "3.00". Columns that were never filled come out as empty cells.
// Customers follow the list's order, with the Cyrillic name after the Latin ones.
void TestFind::exportCatalog_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::newRow("customers") << "customers" << QString()
                               << QList<QStringList>{
                                      {"Name", "Address", "Zip code", "Phone"},
                                      {"Harbour, \"Supplies\"", "Quay 1,\nLevel 2\r\nBack door", "12345",
                                       "555"},
                                      {"Zebra", "Plain", "", "1"},
                                      {"Молоко & Ärger", "", "", ""},
                                  };
    QTest::newRow("customers, filtered") << "customers"
                                         << "ärg"
                                         << QList<QStringList>{
                                                {"Name", "Address", "Zip code", "Phone"},
                                                {"Молоко & Ärger", "", "", ""},
                                            };
    QTest::newRow("goods") << "goods" << QString()
                           << QList<QStringList>{
                                  {"Name", "Price"},
                                  {"Anvil", "12.50"},
                                  {"Bolt, \"M8\"", "1234567.25"},
                                  {"Clamp", "3.00"},
                              };
    QTest::newRow("goods, filtered") << "goods"
                                     << "o"
                                     << QList<QStringList>{
                                            {"Name", "Price"},
                                            {"Bolt, \"M8\"", "1234567.25"},
                                        };
}

void TestFind::exportCatalog()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QList<QStringList>, rows);
    // ASCII_CHAR puts real line breaks into the address, one lone LF and one CR LF pair. Both
    // kinds must come through the export unchanged inside a single quoted field.
    database().exec(
        "INSERT INTO customer (customer_id, name, address, zipcode, phone) VALUES "
        "(1, 'Harbour, \"Supplies\"', 'Quay 1,' || ASCII_CHAR(10) || 'Level 2' || ASCII_CHAR(13) || "
        "ASCII_CHAR(10) || 'Back door', '12345', '555')");
    database().exec("INSERT INTO customer (customer_id, name) VALUES (2, 'Молоко & Ärger')");
    database().exec(
        "INSERT INTO customer (customer_id, name, address, phone) VALUES (3, 'Zebra', 'Plain', '1')");
    // The description is stored but has no column in the expected rows: the export carries the
    // name and the price only.
    database().exec("INSERT INTO product (name, price, description) VALUES ('Anvil', 12.5, 'Heavy')");
    database().exec("INSERT INTO product (name, price) VALUES ('Bolt, \"M8\"', 1234567.25)");
    database().exec("INSERT INTO product (name, price) VALUES ('Clamp', 3)");
    auto window = openCatalog(kind);
    if (!text.isEmpty())
        find(window->edtFind, text);
    const QString file = path(kind + ".csv");
    QVERIFY(window->ExportToFile(file));
    QCOMPARE(readCsv(file), rows);
    QFile raw(file);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    // Python's reader hides how lines end and whether plain cells were quoted, so the raw bytes
    // are checked too: the file starts directly with the titles, unquoted, separated by commas and
    // ended by CR LF.
    QVERIFY(raw.readAll().startsWith(rows[0].join(',').toUtf8() + "\r\n"));
    // The export reads for itself: the window's list holds no more rows than before.
    QCOMPARE(window->ListQuery()->recordCount(), rows.size() - 1);
    QCOMPARE(qbtest::shownMessages(), QStringList());
}

void TestFind::exportThroughDialogAndMenu()
{
    seedGoods({"Anvil", "Bolt"}, 10.5);
    TMainForm main;
    // MainForm is a global pointer, here to a local object. It is set before the window is used
    // and back to null at the end, because the object is destroyed when the function returns.
    MainForm = &main;
    main.show();
    auto* menu = main.findChild<QMenu*>("miData");
    QVERIFY(menu);
    QCOMPARE(menu->title(), QStringLiteral("Data"));
    // The last of the list menus; only Help follows it.
    const QList<QAction*> menus = main.MainMenu->actions();
    QCOMPARE(menus.at(menus.size() - 2), menu->menuAction());
    QCOMPARE(menus.constLast()->objectName(), QStringLiteral("miHelp"));
    auto* item = main.findChild<QAction*>("miExport");
    QCOMPARE(item->text(), QStringLiteral("Export to CSV…"));
    // The signal is sent by hand, so the menu updates its items without a popup being opened. With
    // no child window there is nothing to export, and the item has to be disabled.
    emit menu->aboutToShow();
    QVERIFY(!item->isEnabled());
    main.CreateMDIChildForm(TClassFrom::of<TGoodsForm>());
    QVERIFY(item->isEnabled());
    const QString file = path("from-menu.csv");
    qbtest::whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        QVERIFY(dialog);
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        saveAs(dialog, file);
    });
    item->trigger();
    QVERIFY(qbtest::waitForModalsDone());
    QCOMPARE(readCsv(file), (QList<QStringList>{{"Name", "Price"}, {"Anvil", "10.50"}, {"Bolt", "11.50"}}));
    // Cancel in the save dialog writes nothing.
    QFile::remove(file);
    qbtest::whenModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    item->trigger();
    QVERIFY(qbtest::waitForModalsDone());
    QVERIFY(!QFile::exists(file));
    MainForm = nullptr;
}

// An invoice with lines gives one row per line, with the invoice's own cells repeated and the
// line's four cells set between the earlier and the later columns. An invoice without lines still
// gives one row, those four cells left empty. For 1001 the VAT is 27.50 × 0.19 = 5.225, rounded to
// 5.23, and the gross 32.73.
void TestFind::exportRegister_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("lines");
    QTest::addColumn<QList<QStringList>>("rows");
    const QStringList invoiceTitles = {"Number", "Customer", "Date", "Amount", "Payed"};
    // The register's later columns come after the described ones: net, VAT and gross (19 % VAT), due
    // date, state.
    const QStringList laterTitles = {"Net", "VAT", "Gross", "Due", "State"};
    QTest::newRow("invoices") << QString() << false
                              << QList<QStringList>{
                                     invoiceTitles + laterTitles,
                                     {"1003", "Harbour Supplies", "2015-07-22T08:15:00", "1.00", "No", "1.00",
                                      "0.19", "1.19", "", "Draft"},
                                     {"1002", "Nordic Timber, Ltd.", "2015-07-21T00:00:00", "0.00", "Yes",
                                      "0.00", "0.00", "0.00", "", "Paid"},
                                     {"1001", "Harbour Supplies", "2015-07-20T10:30:00", "27.50", "No",
                                      "27.50", "5.23", "32.73", "", "Draft"},
                                 };
    QTest::newRow("invoices with lines, filtered")
        << "harb" << true
        << QList<QStringList>{
               invoiceTitles + QStringList{"Product", "Quantity", "Price", "Total"} + laterTitles,
               {"1003", "Harbour Supplies", "2015-07-22T08:15:00", "1.00", "No", "Bolt \"M8\"", "4", "0.25",
                "1.00", "1.00", "0.19", "1.19", "", "Draft"},
               {"1001", "Harbour Supplies", "2015-07-20T10:30:00", "27.50", "No", "Anvil", "2", "12.50",
                "25.00", "27.50", "5.23", "32.73", "", "Draft"},
               {"1001", "Harbour Supplies", "2015-07-20T10:30:00", "27.50", "No", "Bolt \"M8\"", "10", "0.25",
                "2.50", "27.50", "5.23", "32.73", "", "Draft"},
           };
    QTest::newRow("invoices with lines, one without")
        << "1002" << true
        << QList<QStringList>{
               invoiceTitles + QStringList{"Product", "Quantity", "Price", "Total"} + laterTitles,
               {"1002", "Nordic Timber, Ltd.", "2015-07-21T00:00:00", "0.00", "Yes", "", "", "", "", "0.00",
                "0.00", "0.00", "", "Paid"},
           };
}

void TestFind::exportRegister()
{
    QFETCH(QString, text);
    QFETCH(bool, lines);
    QFETCH(QList<QStringList>, rows);
    seedInvoices();
    auto window = openRegister();
    if (!text.isEmpty())
        find(window->edtFind, text);
    // The row's tag becomes part of the file name, so the runs do not overwrite one another and a
    // failed run's rows cannot come from an earlier file.
    const QString file = path(QStringLiteral("register, %1.csv").arg(QLatin1String(QTest::currentDataTag())));
    qbtest::whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        QVERIFY(dialog);
        QCOMPARE(dialog->nameFilters(),
                 (QStringList{"Invoices (*.csv)", "Invoices with their lines (*.csv)"}));
        // The chosen file type is what decides between invoices alone and invoices with their
        // lines; the order of the two filters is fixed by the comparison above.
        dialog->selectNameFilter(dialog->nameFilters().value(lines ? 1 : 0));
        saveAs(dialog, file);
    });
    qbtest::triggerAction(window.get(), "actExport");
    QVERIFY(qbtest::waitForModalsDone());
    QCOMPARE(readCsv(file), rows);
    QCOMPARE(qbtest::shownMessages(), QStringList());
}

void TestFind::exportCancelled()
{
    // The system table joined with itself yields enough rows to fill many products in one
    // statement. The export must be long enough to be stopped between its first block and its end.
    database().exec(
        "INSERT INTO product (name, price) SELECT FIRST 30000 'Item ' || a.rdb$type_name, a.rdb$type "
        "FROM rdb$types a CROSS JOIN rdb$types b");
    auto window = openCatalog("goods");
    const QString file = path("cancelled.csv");
    {
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("before\r\n");
    }
    // With no delay the progress dialog appears at once; with the usual delay a fast export could
    // finish before there was anything to cancel.
    ui::setExportProgressDelay(0);
    bool shown = false;
    qbtest::whenModal([&](QWidget* w) {
        auto* progress = qobject_cast<QProgressDialog*>(w);
        QVERIFY(progress);
        shown = true;
        progress->cancel();
    });
    // The writer is held after its first block until Cancel is pressed, however fast the machine:
    // the export must stop there, with no further block written.
    QList<long long> blocks;
    ui::setExportBlockWritten([&](long long written) {
        blocks << written;
        if (blocks.size() == 1)
            QTRY_VERIFY_WITH_TIMEOUT(shown, qbtest::PatienceMs);
    });
    QVERIFY(!window->ExportToFile(file));
    QVERIFY(qbtest::waitForModalsDone());
    QVERIFY(shown);
    QCOMPARE(blocks.size(), 1);
    // A single block that already held all 30000 rows would mean that the export had finished and
    // not that it was stopped.
    QVERIFY(blocks.constFirst() < 30000);
    QFile old(file);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("before\r\n"));
    // The pattern and the Hidden flag also catch a partial or temporary file left beside the
    // target. Only the earlier file may remain, with its old content.
    QCOMPARE(QDir(m_dir->path()).entryList({"*cancelled*"}, QDir::Files | QDir::Hidden),
             QStringList{"cancelled.csv"});
    QCOMPARE(qbtest::shownMessages(), QStringList());
}

void TestFind::exportUnwritable()
{
    seedGoods({"Anvil"}, 10.5);
    auto window = openCatalog("goods");
    // The parent folder does not exist, so the failure comes when the file is opened. The export
    // must report it and not create the folder.
    const QString file = path("missing-folder/goods.csv");
    qbtest::answerMessageBox(QMessageBox::Ok);
    QVERIFY(!window->ExportToFile(file));
    QVERIFY(qbtest::waitForModalsDone());
    QCOMPARE(qbtest::shownMessages().size(), 1);
    // Only the beginning is compared, because the text after the path may differ between systems.
    QVERIFY2(qbtest::shownMessages().constFirst().startsWith("Cannot write the file " + file),
             qPrintable(qbtest::shownMessages().constFirst()));
    QVERIFY(!QFile::exists(file));
}

// A name stored by another program with a right-to-left override: the list shows the control as a
// code and the name in its stored order; the export keeps the name as stored and closes the override
// at the end of its field, so the fields after it keep their order. The database keeps what it holds.
void TestFind::directionControlsShownInListAndClosedInExport()
{
    // U+202E starts a right-to-left override and U+202C ends it. The name is passed as a bound
    // parameter, so it reaches the table exactly as built here.
    const QString name = QString(QChar(0x202E)) + "evil";
    qbtest::execute(qbtest::database().connect().get(),
                    "INSERT INTO customer (customer_id, name, phone) VALUES (1, :name, '555')",
                    {{"name", name}});
    auto customers = openCatalog("customers");
    QCOMPARE(qbtest::cell(customers->DBGrid, 0, "Name"), QStringLiteral("[U+202E]evil"));
    QVERIFY(customers->ExportToFile(path("direction.csv")));
    QCOMPARE(readCsv(path("direction.csv")), (QList<QStringList>{{"Name", "Address", "Zip code", "Phone"},
                                                                 {name + QChar(0x202C), "", "", "555"}}));
    QCOMPARE(database().selectValue("SELECT name FROM customer").toString(), name);
    customers.reset();
}

// Texts that a spreadsheet would run as formulas come out as plain texts, a single quote in front;
// numbers stay numbers, also negative ones.
void TestFind::exportNeutralisesFormulas()
{
    database().exec("INSERT INTO customer (customer_id, name, address, phone) VALUES "
                    "(1, '=HYPERLINK(\"http://x\",\"y\")', ASCII_CHAR(9) || 'Quay 1', '+44 555')");
    database().exec("INSERT INTO customer (customer_id, name, address, phone) VALUES "
                    "(2, '=1+2', ASCII_CHAR(13) || 'Level 2', '-5')");
    database().exec("INSERT INTO customer (customer_id, name, address) VALUES (3, '@SUM(A1)', 'a=b')");
    database().exec("INSERT INTO product (name, price) VALUES ('-1 Bolt', -3.5)");
    database().exec("INSERT INTO product (name, price) VALUES ('Anvil', 12)");
    auto customers = openCatalog("customers");
    QVERIFY(customers->ExportToFile(path("formulas.csv")));
    QList<QStringList> rows = readCsv(path("formulas.csv"));
    // How the database sorts punctuation is not the subject here, so the rows are put into a fixed
    // order. The title row is left out of the sort and stays first.
    std::sort(rows.begin() + 1, rows.end());
    QCOMPARE(rows, (QList<QStringList>{
                       {"Name", "Address", "Zip code", "Phone"},
                       {"'=1+2", "'\rLevel 2", "", "'-5"},
                       {"'=HYPERLINK(\"http://x\",\"y\")", "'\tQuay 1", "", "'+44 555"},
                       {"'@SUM(A1)", "a=b", "", ""},
                   }));
    customers.reset();
    auto goods = openCatalog("goods");
    QVERIFY(goods->ExportToFile(path("numbers.csv")));
    rows = readCsv(path("numbers.csv"));
    std::sort(rows.begin() + 1, rows.end());
    QCOMPARE(rows, (QList<QStringList>{{"Name", "Price"}, {"'-1 Bolt", "-3.50"}, {"Anvil", "12.00"}}));
    QCOMPARE(qbtest::shownMessages(), QStringList());
}

// Another user deletes, inserts and renames customers while the export runs: the file holds exactly
// the customers of the moment the export began, each once.
void TestFind::exportIsOneMoment()
{
    // The names carry their number padded to five digits, from "Customer 00001" to "Customer
    // 05000", so their text order is also their number order, which the changes below rely on.
    database().exec("INSERT INTO customer (customer_id, name) SELECT n, 'Customer ' || LPAD(n, 5, '0') FROM "
                    "(SELECT FIRST 5000 ROW_NUMBER() OVER () AS n FROM rdb$types a CROSS JOIN rdb$types b)");
    // Starts with the title, because the first column of the exported file is later collected with
    // its title row included.
    QStringList before{"Name"};
    for (const QVariantList& row :
         database().selectRows("SELECT name FROM customer ORDER BY name, customer_id"))
        before << row[0].toString();
    auto window = openCatalog("customers");
    // A second connection plays the other user, so the changes come from outside the transaction
    // in which the export reads.
    auto other = database().connect();
    bool changed = false;
    ui::setExportBlockWritten([&](long long written) {
        // The changes are made once, after an early block, while the customers from 04000 on are
        // still unwritten. After 4000 rows the deletion could come too late to show a fault.
        if (changed || written >= 4000)
            return;
        changed = true;
        // Each statement touches names the export has yet to reach. The deleted ones would be
        // missing from the file, the inserted "Customer 100001" would be an extra row, and
        // customer 1, renamed from "Customer 00001" to "Customer 200001", would appear a second
        // time at the end.
        qbtest::execute(other.get(), "DELETE FROM customer WHERE name >= 'Customer 04000'");
        qbtest::execute(other.get(), "INSERT INTO customer (customer_id, name) "
                                     "SELECT customer_id + 10000, 'Customer 1' || SUBSTRING(name FROM 10) "
                                     "FROM customer WHERE customer_id <= 500");
        qbtest::execute(other.get(), "UPDATE customer SET name = 'Customer 2' || SUBSTRING(name FROM 10) "
                                     "WHERE customer_id <= 100");
    });
    QVERIFY(window->ExportToFile(path("moment.csv")));
    // Without this check the test would pass even if the callback had never made its changes.
    QVERIFY(changed);
    QStringList names;
    for (const QStringList& row : readCsv(path("moment.csv")))
        names << row.value(0);
    QCOMPARE(names, before);
    QCOMPARE(qbtest::shownMessages(), QStringList());
}

// A disk that fills up during the export: the system's own reason, the earlier file left as it was.
void TestFind::exportDiskFull()
{
    database().exec(
        "INSERT INTO product (name, price) SELECT FIRST 2000 'Item ' || a.rdb$type_name, a.rdb$type "
        "FROM rdb$types a CROSS JOIN rdb$types b");
    auto window = openCatalog("goods");
    const QString file = path("full.csv");
    {
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("before\r\n");
    }
    qbtest::answerMessageBox(QMessageBox::Ok);
    {
        // The disk counts as full only inside this block, so the checks that follow run under
        // normal conditions again.
        qbtest::FullDisk full;
        QVERIFY(!window->ExportToFile(file));
    }
    QVERIFY(qbtest::waitForModalsDone());
    // Here the whole message is compared, with the system's text for EFBIG as the reason, so the
    // cause must be passed on unchanged from the failed write.
    QCOMPARE(qbtest::shownMessages(),
             QStringList{ui::errorBoxText(QStringLiteral("Cannot write the file %1: %2")
                                              .arg(file, QString::fromLocal8Bit(std::strerror(EFBIG))))});
    QFile old(file);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("before\r\n"));
}

void TestFind::serverError()
{
    seedGoods({"Anvil", "Bolt"}, 10.5);
    auto window = openCatalog("goods");
    window->ListQuery()->setRecNo(1);
    // The server ends the program's attachment, as an administrator or a failing network would.
    database().exec(QStringLiteral("DELETE FROM mon$attachments WHERE mon$user = %1 AND mon$remote_process "
                                   "CONTAINING 'test_find'")
                        .arg(qbtest::sqlLiteral(database().user.toUpper())));
    qbtest::answerMessageBox(QMessageBox::Ok);
    window->edtFind->setFocus();
    // Typed directly and not through find(), because this search is meant to fail; what the test
    // waits for is the message box. Two quick keys must still give one message only.
    QTest::keyClicks(window->edtFind, "an");
    QVERIFY(qbtest::waitForModalsDone());
    QCOMPARE(qbtest::shownMessages().size(), 1);
    QVERIFY(!qbtest::shownMessages().constFirst().isEmpty());
    // The list as it was.
    QCOMPARE(allColumnTexts(window->DBGrid, "Name"), (QStringList{"Anvil", "Bolt"}));
    QCOMPARE(currentName(window.get()), QStringLiteral("Bolt"));
    QVERIFY(window->ListQuery()->isActive());
    // The window goes first, since it works with the data module destroyed next. The old module
    // must be gone before a new one is created, and the new one is what cleanupTestCase() finally
    // destroys.
    window.reset();
    // A new data module connects for what follows.
    qbtest::destroyDataModule();
    QVERIFY(qbtest::waitForModalsDone());
    QVERIFY(qbtest::createDataModule());
}

// The class with Q_OBJECT is defined in this source file and not in a header, so the code moc
// generates for it has to be included below, after the class definition.
QBTEST_MAIN(TestFind)
#include "test_find.moc"
