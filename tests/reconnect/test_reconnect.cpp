#include "app/Quillbrook.h"
#include "catalogs/CustomerEditor.h"
#include "catalogs/Customers.h"
#include "catalogs/Goods.h"
#include "dbaccess/command.h"
#include "dbaccess/connection.h"
#include "dbaccess/datetime.h"
#include "dbaccess/query.h"
#include "dbaccess/transaction.h"
#include "forms/application.h"
#include "forms/buttonedit.h"
#include "forms/dbedit.h"
#include "forms/dbgrid.h"
#include "forms/dbmemo.h"
#include "forms/digitsedit.h"
#include "invoices/Invoice.h"
#include "invoices/InvoiceLineEditor.h"
#include "linkcut.h"
#include "mainwindow/Main.h"
#include "startup/dMain.h"
#include "support/datamodule.h"
#include "support/fixture.h"
#include "support/mainwindow.h"
#include "support/modal.h"
#include "support/testmain.h"
#include "support/typing.h"
#include "throughlink.h"

#include <QAction>
#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <iostream>
#include <optional>
#include <string>

using qbtest::database;

namespace {

const QString lostText = QStringLiteral("The connection to the database was lost.");
const QString offerText = QStringLiteral("Reconnect to the database?");

// Asks over the program's own connection, so the number changes after a reconnect. It has to be
// read before the connection is dropped, since the query itself would meet the loss.
int attachmentId()
{
    return db::selectRow(dmMain->FDConnection, dmMain->trRead, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE")
        .at(0)
        .toInt();
}

// Another user, an administrator, ends the program's attachment; the program notices at its next call.
void dropAttachment(int id)
{
    database().exec(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = %1").arg(id));
}

// Asks over the other user's connection, so it works while the program is cut off. It gives 0 once
// the server has let go of the attachment.
int attachmentCount(int id)
{
    return database()
        .selectValue(
            QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = %1").arg(id))
        .toInt();
}

// The phone is 111 for each customer added here, which the tests count on when they type more
// digits behind it.
void addCustomer(int id, const QString& name)
{
    database().exec(QStringLiteral("INSERT INTO customer (customer_id, name, phone) VALUES (%1, '%2', '111')")
                        .arg(id)
                        .arg(name));
}

// The invoice starts unpaid with a total of 0; lines are added separately through
// sp_add_invoice_line.
void addInvoice(int id, int customerId, const QString& timestamp)
{
    database().exec(QStringLiteral("INSERT INTO invoice (invoice_id, customer_id, invoice_date, total_sale, "
                                   "payed) VALUES (%1, %2, '%3', 0, 0)")
                        .arg(id)
                        .arg(customerId)
                        .arg(timestamp));
}

QString currentText(db::Query* query, const QString& field)
{
    return query->fieldByName(field).asString();
}

// Returns the first tab whose window is a T, or null when the menu item opened none, so callers
// verify the result before using it.
template <typename T> T* openChild(TMainForm* main, QAction* menuItem)
{
    menuItem->trigger();
    T* window = nullptr;
    for (int i = 0; i < main->mdiChildrenTabs->count() && !window; ++i)
        window = qobject_cast<T*>(main->tabWindow(i));
    return window;
}

// The link is cut at the commit of the window's next save, before the server receives it or once
// the server has committed and answered.
void cutAtNextCommit(db::Transaction* trWrite, LinkCut& link, LinkCut::Cut how, QObject* context)
{
    // The handler stays connected for as long as context lives, but the shared flag lets it give
    // its order only once. The second save, made after the reconnect, therefore commits without
    // another cut.
    auto pending = std::make_shared<bool>(true);
    QObject::connect(trWrite, &db::Transaction::aboutToEnd, context, [&link, how, pending] {
        if (std::exchange(*pending, false))
            link.cutAtNextRequest(how);
    });
}

// The program itself, in a process of its own: logs in, opens the customers and the register,
// prints its attachment and waits for a line on its input (the parent drops the attachment meanwhile).
// With "notice" it runs Refresh, which meets the lost connection, and answers the offer with No; then
// it closes the main window and prints how many boxes the closing showed.
int runProgram(bool notice)
{
    int argc = 1;
    char name[] = "test_reconnect";
    char* argv[] = {name, nullptr};
    ui::Application application(argc, argv);
    ui::Application::setTitle(QStringLiteral("Quillbrook"));
    // Queued before the program runs, because the login dialog blocks inside RunQuillbrook until
    // it is answered.
    qbtest::whenModal([](QWidget* dialog) { qbtest::clickButton(dialog, QStringLiteral("BitBtn1")); });
    // The login runs a modal loop of its own before the main window exists.
    auto* start = new QTimer(&application);
    // Each tick returns until the main window is visible and no modal dialog is open, which means
    // that the login is over.
    QObject::connect(start, &QTimer::timeout, &application, [start, notice] {
        if (!MainForm || !MainForm->isVisible() || QApplication::activeModalWidget())
            return;
        // Stopped before any work, as the boxes shown below run event loops in which the timer
        // would fire again and start the steps anew.
        start->stop();
        MainForm->miCustomers->trigger();
        MainForm->miInvoice->trigger();
        // std::endl flushes the line; the parent waits for it and would get nothing while it sat
        // in the buffer.
        std::cout << "ATTACHMENT " << attachmentId() << std::endl;
        std::string line;
        // Blocks the whole program, so it makes no database call of its own while the parent drops
        // the attachment.
        std::getline(std::cin, line);
        if (notice) {
            // One answer for the message about the loss and one for the offer, queued in the order
            // the boxes appear.
            qbtest::answerMessageBox(QMessageBox::Ok);
            qbtest::answerMessageBox(QMessageBox::No);
            MainForm->findChild<QAction*>(QStringLiteral("actRefresh"))->trigger();
            qbtest::waitForModalsDone();
        }
        // Only the boxes of the closing are to be counted, so those of Refresh are forgotten. The
        // queued Ok serves the box that an unnoticed loss brings up; after a No it is left unused.
        qbtest::shownMessages().clear();
        qbtest::answerMessageBox(QMessageBox::Ok);
        MainForm->close();
    });
    start->start(20);
    const int code = RunQuillbrook(application);
    std::cout << "CLOSING BOXES " << qbtest::shownMessages().size() << std::endl;
    return code;
}

// The program in a process of its own with a new customer half typed into its editor: it prints its
// attachment and waits for the parent's SIGTERM, then prints how many boxes its ending showed.
int runTerminated()
{
    int argc = 1;
    char name[] = "test_reconnect";
    char* argv[] = {name, nullptr};
    ui::Application application(argc, argv);
    ui::Application::setTitle(QStringLiteral("Quillbrook"));
    qbtest::setWatchdogMs(120000); // the editor stays open until the signal ends it
    qbtest::whenModal([](QWidget* dialog) { qbtest::clickButton(dialog, QStringLiteral("BitBtn1")); });
    auto* start = new QTimer(&application);
    QObject::connect(start, &QTimer::timeout, &application, [start] {
        if (!MainForm || !MainForm->isVisible() || QApplication::activeModalWidget())
            return;
        start->stop();
        MainForm->miCustomers->trigger();
        const int id = attachmentId();
        qbtest::whenModal([id](QWidget* editor) {
            QTest::keyClicks(editor->findChild<QLineEdit*>(QStringLiteral("DBEdit3")), "Half Typed Ltd");
            std::cout << "ATTACHMENT " << id << std::endl;
        });
        qbtest::triggerAction(MainForm->tabWindow(0), QStringLiteral("actAddRecord"));
        std::cout << "EDITOR ENDED" << std::endl;
    });
    start->start(20);
    const int code = RunQuillbrook(application);
    std::cout << "ENDING BOXES " << qbtest::shownMessages().size() << std::endl;
    return code;
}

} // namespace

class TestReconnect : public QObject
{
    Q_OBJECT

    TMainForm* m_main = nullptr;

private slots:
    void initTestCase() { QVERIFY(qbtest::createDataModule()); }
    void cleanupTestCase() { qbtest::destroyDataModule(); }
    void init()
    {
        // The data is reset before the main window exists, so that no window has read the rows of
        // the test before.
        database().reset();
        qbtest::shownMessages().clear();
        m_main = new TMainForm();
        m_main->show();
    }
    void cleanup()
    {
        QVERIFY(qbtest::closeMainWindow(m_main));
        // Whatever a test left behind, the next one starts connected.
        if (!dmMain->FDConnection->isOpen())
            dmMain->Reconnect();
    }

    void editorKeepsValuesAndSavesOnNewConnection_data();
    void editorKeepsValuesAndSavesOnNewConnection();
    void registerKeepsCurrentInvoice();
    void registerOpensListsLeftClosed();
    void gridFetchMeetsLostConnection();
    void noThenNextActionOffersAgain();
    void closingWhileDisconnected_data();
    void closingWhileDisconnected();
    void cutSaveOfCustomerStoredOnce_data();
    void cutSaveOfCustomerStoredOnce();
    void cutSaveOfInvoiceLineStoredOnce_data();
    void cutSaveOfInvoiceLineStoredOnce();
    void terminateEndsAsClosing();
    void listOpenedWhileLostReadAfterReconnecting_data();
    void listOpenedWhileLostReadAfterReconnecting();
};

// Both rows run the same steps. An edit starts from a stored customer with a phone already filled
// in, an add from a new record, so the expected texts differ.
void TestReconnect::editorKeepsValuesAndSavesOnNewConnection_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("edit") << "actEditRecord";
    QTest::newRow("add") << "actAddRecord";
}

void TestReconnect::editorKeepsValuesAndSavesOnNewConnection()
{
    QFETCH(QString, action);
    addCustomer(101, "Alpha");
    addCustomer(102, "Beta");
    auto* customers = openChild<TCustomerForm>(m_main, m_main->miCustomers);
    QVERIFY(customers);
    db::Query* list = customers->ListQuery();
    // Record numbers count from 0, so 1 is the second row by name, Beta after Alpha.
    list->setRecNo(1);
    QCOMPARE(currentText(list, "NAME"), QStringLiteral("Beta"));
    const int oldAttachment = attachmentId();
    const bool adding = action == QLatin1String("actAddRecord");

    // A failed QVERIFY inside the handler leaves only the handler, not the test. The flag is set
    // at its end and checked after the dialog, so that a handler that stopped early or never ran
    // is noticed.
    bool checked = false;
    qbtest::whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<TEditCustomerForm*>(w);
        QVERIFY(dialog);
        if (adding)
            qbtest::typeInto(dialog, "DBEdit3", "Gamma");
        // Typing adds to what the field holds: in an edit 111 becomes 111777, in an add the field
        // is just 777.
        qbtest::typeInto(dialog, "DBEdit1", "777");
        qbtest::typeInto(dialog, "DBMemo1", "Harbour Road 1");
        // Dropped after the typing and before OK, so that it is the save that meets the loss with
        // unsaved values in the dialog.
        dropAttachment(oldAttachment);
        addCustomer(103, "Aardvark"); // committed by another user while the program is cut off

        // Both answers must be queued before the click, which may not return until the boxes are
        // gone.
        qbtest::answerMessageBox(QMessageBox::Ok);
        qbtest::answerMessageBox(QMessageBox::Yes);
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
        // Two messages alone are not enough: the second is the offer, and the connection opens
        // only after its Yes.
        QTRY_VERIFY(qbtest::shownMessages().size() == 2 && dmMain->FDConnection->isOpen());
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->DBEdit3->text(), adding ? QStringLiteral("Gamma") : QStringLiteral("Beta"));
        QCOMPARE(dialog->DBEdit1->text(), adding ? QStringLiteral("777") : QStringLiteral("111777"));
        QCOMPARE(dialog->DBMemo1->toPlainText(), QStringLiteral("Harbour Road 1"));
        // The failed save must leave no write transaction open, or the next OK would not start
        // from a clean state.
        QVERIFY(!customers->trWrite->isActive());
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton); // saves on the new connection
        checked = true;
    });
    qbtest::triggerAction(customers, action);
    QVERIFY(qbtest::waitForModalsDone());
    QVERIFY(checked);

    QCOMPARE(qbtest::shownMessages(), (QStringList{lostText, offerText}));
    // A new attachment number shows that the program works on a new connection and not on the old
    // one.
    QVERIFY(attachmentId() != oldAttachment);
    QCOMPARE(attachmentCount(oldAttachment), 0);
    const QString saved = adding ? "Gamma" : "Beta";
    // Alpha, Beta and Aardvark make 3, and an add brings Gamma as the fourth. A save written twice
    // would give 5.
    QCOMPARE(database().selectValue("SELECT COUNT(*) FROM customer").toInt(), adding ? 4 : 3); // written once
    QCOMPARE(database().selectRows(
                 QStringLiteral("SELECT phone, address FROM customer WHERE name = '%1'").arg(saved)),
             (QList<QVariantList>{{adding ? "777" : "111777", "Harbour Road 1"}}));
    // The list was read again once the dialog closed: the other user's row is there, and the saved
    // row is current.
    QCOMPARE(list->recordCount(), adding ? 4 : 3);
    // Aardvark sorts first and moves the other rows down by one, so the saved row is found again
    // by what it is and not by its old position.
    QCOMPARE(list->value(0, list->fieldIndex("NAME")).toString(), QStringLiteral("Aardvark"));
    QCOMPARE(currentText(list, "NAME"), saved);
    QCOMPARE(currentText(list, "PHONE"), adding ? QStringLiteral("777") : QStringLiteral("111777"));
    QVERIFY(!list->cachedUpdates());
}

// Opens two windows and loses the connection while a line of an invoice is being edited. Rows
// added by another user meanwhile shift the positions, which shows that the current rows are kept
// by their keys and that the windows other than the saving one are read again too.
void TestReconnect::registerKeepsCurrentInvoice()
{
    addCustomer(101, "Alpha");
    for (const char* product : {"(1, 'Anvil', 10)", "(2, 'Bolt', 2)", "(3, 'Chain', 7)"})
        database().exec(QStringLiteral("INSERT INTO product (product_id, name, price) VALUES ") + product);
    // The register lists the newest invoice first, so these stand at rows 0, 1 and 2.
    addInvoice(1001, 101, "2015-10-01 10:00:00");
    addInvoice(1002, 101, "2015-09-20 10:00:00");
    addInvoice(1003, 101, "2015-09-10 10:00:00");
    database().exec("EXECUTE PROCEDURE sp_add_invoice_line(1002, 1, 3)");
    database().exec("EXECUTE PROCEDURE sp_add_invoice_line(1002, 2, 5)");
    auto* customers = openChild<TCustomerForm>(m_main, m_main->miCustomers);
    auto* invoices = openChild<TInvoiceForm>(m_main, m_main->miInvoice);
    QVERIFY(customers && invoices);
    // Pay runs once on the old connection, so that its prepared statement belongs to it.
    QVERIFY(invoices->qryInvoice->locate("INVOICE_ID", 1003));
    qbtest::answerMessageBox(QMessageBox::Yes);
    qbtest::triggerAction(invoices, "actInvoicePay");
    QVERIFY(qbtest::waitForModalsDone());
    QVERIFY(invoices->qryInvoice->locate("INVOICE_ID", 1002));
    invoices->qryInvoiceLine->setRecNo(1);
    // The key of the Bolt line is remembered to recognise the same line after the lists are read
    // again.
    const QVariant line = invoices->qryInvoiceLine->fieldByName("INVOICE_LINE_ID").value();
    QCOMPARE(currentText(invoices->qryInvoiceLine, "PRODUCTNAME"), QStringLiteral("Bolt"));
    const int oldAttachment = attachmentId();
    // Drops the question that Pay asked, so that the count of 2 awaited below covers only the
    // message about the loss and the offer.
    qbtest::shownMessages().clear();

    bool checked = false;
    qbtest::whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<TEditInvoiceLineForm*>(w);
        QVERIFY(dialog);
        qbtest::typeInto(dialog, "edtQuantity", "2"); // 5 becomes 52
        // The edit is still open with 52 typed and not saved when the attachment goes.
        dropAttachment(oldAttachment);
        // Meanwhile another user adds the newest invoice, above the current one, a line to it and
        // a customer.
        addInvoice(1004, 101, "2015-10-05 10:00:00");
        database().exec("EXECUTE PROCEDURE sp_add_invoice_line(1002, 3, 1)");
        addCustomer(102, "Beta");

        qbtest::answerMessageBox(QMessageBox::Ok);
        qbtest::answerMessageBox(QMessageBox::Yes);
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
        QTRY_VERIFY(qbtest::shownMessages().size() == 2 && dmMain->FDConnection->isOpen());
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->edtQuantity->text(), QStringLiteral("52"));
        // Every open window's lists were read again, each keeping its current row.
        QCOMPARE(invoices->qryInvoice->recordCount(), 4);
        QCOMPARE(invoices->qryInvoice->fieldByName("INVOICE_ID").asInteger(), 1002);
        // The order is now 1004, 1001, 1002, 1003, so the current invoice has moved from row 1 to
        // row 2, and the grid must follow the query.
        QCOMPARE(invoices->MasterGrid->currentIndex().row(), 2);
        // Anvil and Bolt from the start and Chain from the other user.
        QCOMPARE(invoices->qryInvoiceLine->recordCount(), 3);
        QCOMPARE(invoices->qryInvoiceLine->fieldByName("INVOICE_LINE_ID").value(), line);
        QCOMPARE(invoices->DetailGrid->currentIndex().row(), invoices->qryInvoiceLine->recNo());
        // The customers window took no part in the save, yet it shows Beta as well.
        QCOMPARE(customers->ListQuery()->recordCount(), 2);
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton); // saves on the new connection
        checked = true;
    });
    qbtest::triggerAction(invoices, "actEditInvoiceLine");
    QVERIFY(qbtest::waitForModalsDone());
    QVERIFY(checked);
    QCOMPARE(qbtest::shownMessages(), (QStringList{lostText, offerText}));
    // Only Bolt changes, from 5 to 52. The other user's line is there and untouched by the save.
    QCOMPARE(database().selectRows("SELECT product_id, quantity FROM invoice_line WHERE invoice_id = 1002 "
                                   "ORDER BY product_id"),
             (QList<QVariantList>{{1, 3}, {2, 52}, {3, 1}}));
    QCOMPARE(invoices->qryInvoiceLine->value(1, invoices->qryInvoiceLine->fieldIndex("QUANTITY")).toInt(),
             52);
    QCOMPARE(invoices->qryInvoice->fieldByName("INVOICE_ID").asInteger(), 1002);

    // A command prepared on the old connection runs on the new one.
    qbtest::answerMessageBox(QMessageBox::Yes);
    qbtest::triggerAction(invoices, "actInvoicePay");
    QVERIFY(qbtest::waitForModalsDone());
    // The two boxes of the loss and the question of Pay; a fourth would mean that the old prepared
    // statement had brought up the offer again.
    QCOMPARE(qbtest::shownMessages().size(), 3);
    QCOMPARE(database().selectValue("SELECT payed FROM invoice WHERE invoice_id = 1002").toInt(), 1);
    QCOMPARE(currentText(invoices->qryInvoice, "PAYED"), QStringLiteral("Yes"));
}

// Here the loss is met while the lists are being reopened, so the failed action leaves them
// closed. Reconnecting has to open them again and not merely refresh the lists that are open.
void TestReconnect::registerOpensListsLeftClosed()
{
    addCustomer(101, "Alpha");
    addInvoice(1001, 101, "2015-10-01 10:00:00");
    auto* invoices = openChild<TInvoiceForm>(m_main, m_main->miInvoice);
    QVERIFY(invoices);
    dropAttachment(attachmentId());
    // Stored after the drop, so a count of 2 can come only from reading on the new connection.
    addInvoice(1002, 101, "2015-09-20 10:00:00");

    // A new range closes both lists and opens them again, which meets the lost connection.
    qbtest::whenModal([](QWidget* dialog) { qbtest::clickButton(dialog, "BitBtn1"); });
    qbtest::answerMessageBox(QMessageBox::Ok);
    qbtest::answerMessageBox(QMessageBox::Yes);
    m_main->miDateRange->trigger();
    QVERIFY(qbtest::waitForModalsDone());
    QCOMPARE(qbtest::shownMessages(), (QStringList{lostText, offerText}));
    // Both lists are checked, as the lines have to open along with their invoices.
    QVERIFY(invoices->qryInvoice->isActive());
    QCOMPARE(invoices->qryInvoice->recordCount(), 2);
    QVERIFY(invoices->qryInvoiceLine->isActive());
}

// The insert builds its rows from a counter n of 0 to 99, taken 100 by 50. The ids run from 10000
// to 99 * 50 + 49 + 10000 = 14999 without a repeat.
void TestReconnect::gridFetchMeetsLostConnection()
{
    // 5,000 customers, more than the client library takes from the server in one go.
    database().exec("INSERT INTO customer (customer_id, name) WITH RECURSIVE n (i) AS (SELECT 0 FROM "
                    "rdb$database UNION ALL SELECT i + 1 FROM n WHERE i < 99) "
                    "SELECT 10000 + a.i * 50 + b.i, 'Customer ' || (10000 + a.i * 50 + b.i) "
                    "FROM n a CROSS JOIN n b WHERE b.i < 50");
    auto* customers = openChild<TCustomerForm>(m_main, m_main->miCustomers);
    QVERIFY(customers);
    QAbstractItemModel* model = customers->DBGrid->model();
    // The grid takes 50 rows at a time, so nearly all the customers are still to be fetched when
    // the connection goes.
    QCOMPARE(model->rowCount(), 50);
    dropAttachment(attachmentId());

    // The grid fetches on as it scrolls, from what the client library holds already until it must ask
    // the server; the lost connection is reported once the fetch is over.
    qbtest::answerMessageBox(QMessageBox::Ok);
    qbtest::answerMessageBox(QMessageBox::Yes);
    // The loop ends when the model offers no more rows, which after a failed fetch comes before
    // the end of the data.
    while (model->canFetchMore({}))
        model->fetchMore({});
    // Fewer than 5,000 rows proves that the fetch broke off at the loss and did not live on rows
    // the client held already.
    QVERIFY(model->rowCount() < 5000);
    QVERIFY(qbtest::waitForModalsDone());
    QCOMPARE(qbtest::shownMessages(), (QStringList{lostText, offerText}));
    // Read again from the new connection, the list fetches on.
    QCOMPARE(model->rowCount(), 50);
    // One more page from the new connection, 50 + 50 rows.
    model->fetchMore({});
    QCOMPARE(model->rowCount(), 100);
}

void TestReconnect::listOpenedWhileLostReadAfterReconnecting_data()
{
    QTest::addColumn<bool>("inRegister"); // the invoice register, or the goods
    QTest::addColumn<bool>("byRefresh");  // reconnected through F5's offer, or by another action
    QTest::newRow("goods, reconnected elsewhere") << false << false;
    QTest::newRow("goods, F5 reconnects") << false << true;
    QTest::newRow("register, reconnected elsewhere") << true << false;
    QTest::newRow("register, F5 reconnects") << true << true;
}

// A list window opened while the connection is lost stays empty; once the program has reconnected,
// the list is read, and F5 reads it again.
void TestReconnect::listOpenedWhileLostReadAfterReconnecting()
{
    QFETCH(bool, inRegister);
    QFETCH(bool, byRefresh);
    database().exec("INSERT INTO product (product_id, name, price) VALUES (1, 'Kettle', 30)");
    database().exec("INSERT INTO product (product_id, name, price) VALUES (2, 'Teapot', 20)");
    addCustomer(101, "Alpha");
    addInvoice(1001, 101, "2015-10-01 10:00:00");
    addInvoice(1002, 101, "2015-10-02 10:00:00");
    const db::DateTime begin = dmMain->BeginDate();
    const db::DateTime end = dmMain->EndDate();
    const auto range = qScopeGuard([&] {
        dmMain->setBeginDate(begin);
        dmMain->setEndDate(end);
    });
    dmMain->setBeginDate(db::encodeDate(2015, 10, 1));
    dmMain->setEndDate(db::encodeDate(2015, 10, 31));
    dropAttachment(attachmentId());
    qbtest::answerMessageBox(QMessageBox::Ok);
    qbtest::answerMessageBox(QMessageBox::No);
    ui::Form* window = inRegister ? static_cast<ui::Form*>(openChild<TInvoiceForm>(m_main, m_main->miInvoice))
                                  : openChild<TGoodsForm>(m_main, m_main->miGoods);
    QVERIFY(window);
    QVERIFY(qbtest::waitForModalsDone());
    QCOMPARE(qbtest::shownMessages(), (QStringList{lostText, offerText}));
    ui::DBGrid* grid = inRegister ? qobject_cast<TInvoiceForm*>(window)->MasterGrid
                                  : qobject_cast<TGoodsForm*>(window)->DBGrid;
    db::Query* list = inRegister ? qobject_cast<TInvoiceForm*>(window)->qryInvoice
                                 : qobject_cast<TGoodsForm*>(window)->ListQuery();
    QVERIFY(!list->isActive());
    qbtest::shownMessages().clear();
    if (byRefresh) {
        qbtest::answerMessageBox(QMessageBox::Ok);
        qbtest::answerMessageBox(QMessageBox::Yes);
    } else {
        dmMain->Reconnect();
    }
    qbtest::focus(grid);
    QTest::keyClick(grid, Qt::Key_F5);
    QVERIFY(qbtest::waitForModalsDone());
    if (byRefresh)
        QCOMPARE(qbtest::shownMessages(), (QStringList{lostText, offerText}));
    else
        QCOMPARE(qbtest::shownMessages(), QStringList());
    QVERIFY(list->isActive());
    QCOMPARE(grid->model()->rowCount(), 2);
    if (inRegister)
        QVERIFY(qobject_cast<TInvoiceForm*>(window)->qryInvoiceLine->isActive());
    else
        QCOMPARE(currentText(list, "NAME"), QStringLiteral("Kettle"));
}

// Runs Refresh twice on a dropped connection. The first time the offer is refused, the second time
// it is accepted but the server cannot be reached at first, so the offer has to come back until a
// Yes succeeds.
void TestReconnect::noThenNextActionOffersAgain()
{
    addCustomer(101, "Alpha");
    auto* customers = openChild<TCustomerForm>(m_main, m_main->miCustomers);
    QVERIFY(customers);
    db::Query* list = customers->ListQuery();
    dropAttachment(attachmentId());

    QString details;
    // Handled by hand and not by answerMessageBox, since the detailed text can be read only while
    // the box is open.
    qbtest::whenModal([&](QWidget* box) {
        details = qobject_cast<QMessageBox*>(box)->detailedText();
        qbtest::clickButton(box, "OK");
    });
    qbtest::answerMessageBox(QMessageBox::No);
    qbtest::triggerAction(customers, "actRefresh");
    QVERIFY(qbtest::waitForModalsDone());
    QCOMPARE(qbtest::shownMessages(), (QStringList{lostText, offerText}));
    // The server's own words ("connection shutdown") are under the details.
    QVERIFY2(details.contains("connection") && details != lostText, qPrintable(details));
    // No leaves the program as it is: the list still shows what it had.
    QCOMPARE(list->recordCount(), 1);
    QCOMPARE(customers->DBGrid->model()->rowCount(), 1);

    // The next action offers again. The first Yes meets a server that cannot be reached (a port
    // where none listens): its error, then the same offer.
    addCustomer(102, "Beta");
    // Kept whole, so that the handler of the error box can put the right port back before the
    // second Yes.
    const QStringList params = dmMain->FDConnection->params();
    dmMain->FDConnection->setParam("Port", "1");
    QString unreachable;
    qbtest::answerMessageBox(QMessageBox::Ok);
    qbtest::answerMessageBox(QMessageBox::Yes);
    qbtest::whenModal([&](QWidget* box) {
        unreachable = qobject_cast<QMessageBox*>(box)->text();
        // Restored while the error is still on screen; the offer that follows it then leads to a
        // server that answers.
        dmMain->FDConnection->setParams(params);
        qbtest::clickButton(box, "OK");
    });
    qbtest::answerMessageBox(QMessageBox::Yes);
    qbtest::triggerAction(customers, "actRefresh");
    QVERIFY(qbtest::waitForModalsDone());
    // The list was not cleared between the two actions. The first two texts belong to the No, the
    // other four to the loss, the offer, the failed attempt and the repeated offer.
    QCOMPARE(qbtest::shownMessages(),
             (QStringList{lostText, offerText, lostText, offerText, unreachable, offerText}));
    QVERIFY2(unreachable.contains("network"), qPrintable(unreachable));
    QVERIFY(dmMain->FDConnection->isOpen());
    // Beta was added while the program was cut off, so the second row shows that the list was read
    // again.
    QCOMPARE(list->recordCount(), 2);
}

void TestReconnect::closingWhileDisconnected_data()
{
    QTest::addColumn<bool>("notice");
    QTest::newRow("unnoticed") << false;
    QTest::newRow("after No") << true;
}

void TestReconnect::closingWhileDisconnected()
{
    QFETCH(bool, notice);
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QB_RECONNECT_PROGRAM", notice ? "notice" : "close");
    program.setProcessEnvironment(env);
    program.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(program.waitForStarted());
    QByteArray output;
    while (!output.contains('\n') && program.waitForReadyRead(qbtest::PatienceMs))
        output += program.readAllStandardOutput();
    QVERIFY2(output.startsWith("ATTACHMENT "), output.constData());
    const int id = output.mid(11, output.indexOf('\n') - 11).toInt();
    QVERIFY(id > 0);
    dropAttachment(id);
    // The server ends the attachment after the delete returns; the program must meet it ended.
    QTRY_COMPARE(attachmentCount(id), 0);
    program.write("go\n");
    QVERIFY(program.waitForFinished(qbtest::PatienceMs));
    output += program.readAllStandardOutput();
    const QByteArray errors = program.readAllStandardError();
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == 0, errors.constData());
    // The loss is news only to a program that has not met it yet.
    QVERIFY2(output.contains(notice ? "CLOSING BOXES 0" : "CLOSING BOXES 1"), output.constData());
}

// In the first case the server has stored the row though the program never hears of it; in the
// second the commit never reaches the server. The program sees the same loss in both.
void TestReconnect::cutSaveOfCustomerStoredOnce_data()
{
    QTest::addColumn<LinkCut::Cut>("cut");
    QTest::newRow("cut after the commit") << LinkCut::Cut::AfterAnswer;
    QTest::newRow("cut before the commit") << LinkCut::Cut::BeforeRequest;
}

// The connection breaks while a new customer's save commits; once reconnected, OK stores the customer
// once whether or not the server had committed, and the dialog closes as after any save.
void TestReconnect::cutSaveOfCustomerStoredOnce()
{
    QFETCH(LinkCut::Cut, cut);
    const bool committed = cut == LinkCut::Cut::AfterAnswer;
    // The order of the declarations matters: context, declared last, is destroyed first and takes
    // its handler along, which holds a reference to link.
    LinkCut link;
    ThroughLink through(link);
    addCustomer(101, "Alpha");
    auto* customers = openChild<TCustomerForm>(m_main, m_main->miCustomers);
    QVERIFY(customers);
    db::Query* list = customers->ListQuery();
    // Read before the cut is prepared, as the number is needed later to see the server drop this
    // attachment.
    const int oldAttachment = attachmentId();
    QObject context;
    // The order is given only as the write transaction is about to end, so the statements of the
    // save before it pass through the link unharmed.
    cutAtNextCommit(customers->trWrite, link, cut, &context);

    bool checked = false;
    qbtest::whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<TEditCustomerForm*>(w);
        QVERIFY(dialog);
        qbtest::typeInto(dialog, "DBEdit3", "Gamma");
        qbtest::typeInto(dialog, "DBEdit1", "777");
        qbtest::answerMessageBox(QMessageBox::Ok);
        qbtest::answerMessageBox(QMessageBox::Yes);
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
        QTRY_VERIFY(qbtest::shownMessages().size() == 2 && dmMain->FDConnection->isOpen());
        // Makes sure that the loss came from the ordered cut and not from something else.
        QVERIFY(link.hasCut());
        QVERIFY(dialog->isVisible());
        // The server notices a broken link in its own time, so this is tried repeatedly. Only when
        // the old attachment is gone is the outcome of its transaction settled and the count below
        // reliable.
        QTRY_COMPARE(attachmentCount(oldAttachment), 0);
        QCOMPARE(database().selectValue("SELECT COUNT(*) FROM customer WHERE name = 'Gamma'").toInt(),
                 committed ? 1 : 0);
        // The same click has to do two different things: leave the row alone when it is already
        // stored, and store it when it is not.
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
        checked = true;
    });
    qbtest::triggerAction(customers, "actAddRecord");
    QVERIFY(qbtest::waitForModalsDone());
    QVERIFY(checked);

    QCOMPARE(qbtest::shownMessages(), (QStringList{lostText, offerText}));
    QVERIFY(attachmentId() != oldAttachment);
    // The whole table is compared, so a second Gamma or a missing one fails in either case.
    QCOMPARE(database().selectRows("SELECT name, phone FROM customer ORDER BY name"),
             (QList<QVariantList>{{"Alpha", "111"}, {"Gamma", "777"}}));
    QCOMPARE(list->recordCount(), 2);
    QCOMPARE(currentText(list, "NAME"), QStringLiteral("Gamma"));
    QVERIFY(!list->cachedUpdates());
}

// Uses the same two cuts, column and names as the customer test.
void TestReconnect::cutSaveOfInvoiceLineStoredOnce_data()
{
    cutSaveOfCustomerStoredOnce_data();
}

// The same for a line added to an invoice: one line, and the amount rises by it once.
void TestReconnect::cutSaveOfInvoiceLineStoredOnce()
{
    QFETCH(LinkCut::Cut, cut);
    const bool committed = cut == LinkCut::Cut::AfterAnswer;
    LinkCut link;
    ThroughLink through(link);
    addCustomer(101, "Alpha");
    database().exec("INSERT INTO product (product_id, name, price) VALUES (1, 'Anvil', 10)");
    database().exec("INSERT INTO product (product_id, name, price) VALUES (2, 'Bolt', 2)");
    addInvoice(1001, 101, "2015-10-01 10:00:00");
    // Three Anvils at 10 give the invoice a total of 30 before the test begins.
    database().exec("EXECUTE PROCEDURE sp_add_invoice_line(1001, 1, 3)");
    auto* invoices = openChild<TInvoiceForm>(m_main, m_main->miInvoice);
    QVERIFY(invoices);
    QVERIFY(invoices->qryInvoice->locate("INVOICE_ID", 1001));
    const int oldAttachment = attachmentId();
    QObject context;
    // The line is saved in the register's own write transaction, so the cut is tied to that one.
    cutAtNextCommit(invoices->trWrite, link, cut, &context);
    // Run twice, once between the two clicks and once at the end.
    const QString lines = "SELECT product_id, quantity FROM invoice_line WHERE invoice_id = 1001 "
                          "ORDER BY product_id";

    bool checked = false;
    qbtest::whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<TEditInvoiceLineForm*>(w);
        QVERIFY(dialog);
        // Queued inside the outer handler and before the click on the button, because the picker
        // is a modal dialog on top of this one.
        qbtest::whenModal([](QWidget* picker) {
            auto* goods = qobject_cast<TGoodsForm*>(picker);
            QVERIFY(goods);
            QTRY_VERIFY(goods->qryGoods->isActive());
            QVERIFY(goods->qryGoods->locate("PRODUCT_ID", 2));
            // Return in the grid picks the current product and closes the picker.
            QTest::keyClick(goods->DBGrid, Qt::Key_Return);
        });
        QTest::mouseClick(dialog->edtProduct->button(), Qt::LeftButton);
        QCOMPARE(dialog->ProductId(), 2);
        qbtest::retype(dialog->edtQuantity, "5");
        qbtest::answerMessageBox(QMessageBox::Ok);
        qbtest::answerMessageBox(QMessageBox::Yes);
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
        QTRY_VERIFY(qbtest::shownMessages().size() == 2 && dmMain->FDConnection->isOpen());
        QVERIFY(link.hasCut());
        QVERIFY(dialog->isVisible());
        QTRY_COMPARE(attachmentCount(oldAttachment), 0);
        // The Anvil line is always there; the new one joins it only if the commit reached the
        // server.
        QCOMPARE(database().selectRows(lines).size(), committed ? 2 : 1);
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
        checked = true;
    });
    qbtest::triggerAction(invoices, "actAddInvoiceLine");
    QVERIFY(qbtest::waitForModalsDone());
    QVERIFY(checked);

    QCOMPARE(qbtest::shownMessages(), (QStringList{lostText, offerText}));
    QCOMPARE(database().selectRows(lines), (QList<QVariantList>{{1, 3}, {2, 5}}));
    // 3 * 10 + 5 * 2 = 40. A line counted twice would give 50, even if the lines themselves looked
    // right.
    QCOMPARE(database().selectValue("SELECT total_sale FROM invoice WHERE invoice_id = 1001").toDouble(),
             40.0);
    QCOMPARE(invoices->qryInvoice->fieldByName("INVOICE_ID").asInteger(), 1001);
    QCOMPARE(invoices->qryInvoiceLine->recordCount(), 2);
}

// A desktop logout or a service stop sends SIGTERM: the program ends as if the user had closed it,
// the open editor cancelled, nothing of it stored, its attachment ended.
void TestReconnect::terminateEndsAsClosing()
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QB_RECONNECT_PROGRAM", "terminate");
    program.setProcessEnvironment(env);
    program.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(program.waitForStarted());
    auto stop = qScopeGuard([&] {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    });
    QByteArray output;
    while (!output.contains('\n') && program.waitForReadyRead(30000))
        output += program.readAllStandardOutput();
    QVERIFY2(output.startsWith("ATTACHMENT "), output.constData());
    const int id = output.mid(11, output.indexOf('\n') - 11).toInt();
    QVERIFY(id > 0);
    QCOMPARE(attachmentCount(id), 1);
    program.terminate();
    QVERIFY2(program.waitForFinished(30000), "the program ran on after SIGTERM");
    output += program.readAllStandardOutput();
    const QByteArray errors = program.readAllStandardError();
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == 0, errors.constData());
    QVERIFY2(output.contains("EDITOR ENDED"), output.constData());
    QVERIFY2(output.contains("ENDING BOXES 0"), output.constData());
    QCOMPARE(database().selectValue("SELECT COUNT(*) FROM customer").toInt(), 0);
    QTRY_COMPARE(attachmentCount(id), 0);
}

// Started with QB_RECONNECT_PROGRAM, the test is the program of the other process.
std::optional<int> runAsChild()
{
    const QByteArray program = qgetenv("QB_RECONNECT_PROGRAM");
    if (program.isEmpty())
        return std::nullopt;
    if (program == "terminate")
        return runTerminated();
    return runProgram(program == "notice");
}

QBTEST_MAIN(TestReconnect, runAsChild)
#include "test_reconnect.moc"
