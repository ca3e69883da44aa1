#include "catalogs/CustomerEditor.h"
#include "catalogs/Customers.h"
#include "catalogs/Goods.h"
#include "catalogs/GoodsEditor.h"
#include "dbaccess/command.h"
#include "dbaccess/connection.h"
#include "dbaccess/query.h"
#include "dbaccess/transaction.h"
#include "forms/characterlimit.h"
#include "forms/dbedit.h"
#include "forms/dbgrid.h"
#include "forms/dbmemo.h"
#include "startup/dMain.h"
#include "support/catalog.h"
#include "support/datamodule.h"
#include "support/fixture.h"
#include "support/grid.h"
#include "support/modal.h"
#include "support/otheruser.h"
#include "support/seed.h"
#include "support/testmain.h"
#include "support/typing.h"

#include "startup/ServerMessages.h"
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QTest>
#include <QToolBar>
#include <QToolTip>
#include <memory>

using qbtest::cell;
using qbtest::clickCurrentRow;
using qbtest::createCatalog;
using qbtest::customerGenerator;
using qbtest::database;
using qbtest::openCatalog;
using qbtest::seedCustomers;
using qbtest::seedGoods;
using qbtest::typeInto;
using qbtest::typeText;

namespace {

// The state a window must return to once an edit is over, be it saved, cancelled or refused: the
// list is browsing, changes are no longer cached and no write transaction is open. A failed check
// returns from this helper only, so the call belongs at the end of a test or of a finished step.
void checkIdle(TCatalogForm* window)
{
    QCOMPARE(window->ListQuery()->state(), db::Query::State::Browse);
    QVERIFY(!window->ListQuery()->cachedUpdates());
    QVERIFY(!window->trWrite->isActive());
}

} // namespace

class TestCatalogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        database();
        // A commit of the test user fails while a row stands in commit_refusal: the only honest way
        // to make the server refuse a commit after every statement has passed.
        database().exec("CREATE TABLE commit_refusal (marker INTEGER)");
        database().exec("CREATE EXCEPTION e_commit_refused 'The commit is refused'");
        // SYSDBA is let through because the commit that brings the marker row in already sees that
        // row and would be refused by it.
        database().exec("CREATE TRIGGER refuse_commit ON TRANSACTION COMMIT AS BEGIN "
                        "IF (CURRENT_USER <> 'SYSDBA' AND EXISTS (SELECT 1 FROM commit_refusal)) THEN "
                        "EXCEPTION e_commit_refused; END");
        // The rights go to the trigger and not to a user, so it can read the table and raise the
        // exception whoever commits.
        database().exec("GRANT SELECT ON commit_refusal TO TRIGGER refuse_commit");
        database().exec("GRANT USAGE ON EXCEPTION e_commit_refused TO TRIGGER refuse_commit");
        QVERIFY(qbtest::createDataModule());
    }
    void cleanupTestCase() { qbtest::destroyDataModule(); }
    void init()
    {
        // The recorded messages go too, since tests compare that list from its first entry and by
        // its length.
        database().reset();
        qbtest::shownMessages().clear();
        qbtest::shownCaptions().clear();
    }
    // Waits for the queued handlers, so that none of them reaches into the next test.
    void cleanup() { QVERIFY(qbtest::waitForModalsDone()); }

    void windowLayout_data();
    void windowLayout();
    void addCustomer_data();
    void addCustomer();
    void requiredName();
    void refusedSaveKeepsValues();
    void pastedTextTooLongIsRefused();
    void conflictWithOtherUser();
    void cancelEditor_data();
    void cancelEditor();
    void memoKeysStayInBox();
    void editOnEmptyList();
    void deleteRecord_data();
    void deleteRecord();
    void deleteOnEmptyList_data();
    void deleteOnEmptyList();
    void gridCtrlDelete_data();
    void gridCtrlDelete();
    void refreshAfterOtherUser_data();
    void refreshAfterOtherUser();
    void gridKeys_data();
    void gridKeys();
    void pickMode_data();
    void pickMode();
    void pickVisibleRefused();
    void addGoodsAndPickAtOnce_data();
    void addGoodsAndPickAtOnce();
    void priceNotNumber_data();
    void priceNotNumber();
    void pastedPrice_data();
    void pastedPrice();
    void typedPriceReadAsPasted_data();
    void typedPriceReadAsPasted();
    void refusedKeysLeaveNoPrice();
    void editorTabOrder_data();
    void editorTabOrder();
    void goodsRefusedByDatabase();
    void descriptionPane();
    void downWalksPastEveryBlock();
    void rowGoneMeanwhile_data();
    void rowGoneMeanwhile();
    void rowChangedMeanwhile_data();
    void rowChangedMeanwhile();
    void commitRefused_data();
    void commitRefused();
};

void TestCatalogs::windowLayout_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("size");
    // The buttons stand from left to right in the order of the actions in windowLayout(). Their
    // object names differ between the two windows, but the same place has the same command.
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("customers") << "customers"
                               << "Customers" << QSize(648, 359)
                               << QStringList{"btnAddRecord", "btnEditRecord", "btnDeleteRecord",
                                              "ToolButton3", "ToolButton2"}
                               << QStringList{"Name", "Address", "Zip code", "Phone"};
    QTest::newRow("goods") << "goods"
                           << "Goods" << QSize(560, 388)
                           << QStringList{"ToolButton1", "ToolButton2", "ToolButton3", "ToolButton7",
                                          "ToolButton5"}
                           << QStringList{"Name", "Price"};
}

void TestCatalogs::windowLayout()
{
    QFETCH(QString, kind);
    QFETCH(QString, caption);
    QFETCH(QSize, size);
    QFETCH(QStringList, buttons);
    QFETCH(QStringList, titles);
    auto window = openCatalog(kind);
    QCOMPARE(window->windowTitle(), caption);
    QCOMPARE(window->size(), size);
    // The lists from here on and the row's buttons run in parallel: index i is one command with
    // its text, hint, key, button and left edge.
    const QStringList actions{"actAddRecord", "actEditRecord", "actDeleteRecord", "actRefresh", "actExit"};
    const QStringList texts{"Add", "Edit", "Delete", "Refresh", "Close"};
    // The commands' keys, shown in their (hidden) hints.
    const QStringList hints{"Add (Ins)", "Edit (F2)", "Delete (Del)", "Refresh (F5)", "Close"};
    // Close has no key, so its hint shows none either.
    const QList<QKeySequence> keys{Qt::Key_Insert, Qt::Key_F2, Qt::Key_Delete, Qt::Key_F5, {}};
    // The buttons are 31 wide. The first three touch, and gaps of 8 follow: 62 + 31 + 8 = 101 and
    // 101 + 31 + 8 = 140.
    const int lefts[] = {0, 31, 62, 101, 140};
    for (int i = 0; i < 5; ++i) {
        auto* action = window->findChild<QAction*>(actions[i]);
        QVERIFY(action);
        QCOMPARE(action->parent()->objectName(), QStringLiteral("ActionList"));
        QCOMPARE(action->text(), texts[i]);
        QCOMPARE(action->toolTip(), hints[i]);
        QCOMPARE(action->shortcut(), keys[i]);
        auto* button = window->ToolBar1->findChild<QWidget*>(buttons[i]);
        QVERIFY2(button, qPrintable(buttons[i]));
        // Finding the button by name is not enough; it must also be the one that belongs to this
        // action.
        QCOMPARE(window->ToolBar1->widgetForAction(action), button);
        QCOMPARE(button->geometry(), QRect(lefts[i], button->y(), 31, 31));
        // The hints are never shown in a catalog window.
        QHelpEvent hover(QEvent::ToolTip, QPoint(5, 5), button->mapToGlobal(QPoint(5, 5)));
        // The event is sent directly, so the test does not have to wait for the delay before a
        // hint.
        QApplication::sendEvent(button, &hover);
        QVERIFY(!QToolTip::isVisible());
    }
    QCOMPARE(window->ToolBar1->height(), 35);
    // The grid begins where the toolbar ends, with no space between them.
    QCOMPARE(window->DBGrid->mapTo(window.get(), QPoint(0, 0)).y(), 35);
    QCOMPARE(window->DBGrid->model()->columnCount(), titles.size());
    for (int i = 0; i < titles.size(); ++i)
        QCOMPARE(window->DBGrid->model()->headerData(i, Qt::Horizontal).toString(), titles[i]);
    // The grid has the focus from the start, so the keys of the list work at once.
    QCOMPARE(window->focusWidget(), window->DBGrid);
}

void TestCatalogs::addCustomer_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("address");
    QTest::addColumn<QString>("zip");
    QTest::addColumn<QString>("phone");
    // What the zip column must hold afterwards, which is not always what was typed: an empty
    // QVariant stands for null.
    QTest::addColumn<QVariant>("storedZip");
    QTest::newRow("all boxes") << "Harbour Supplies" << QStringList{"1 Dock Road", "Portsmouth"} << "PO1 2AB"
                               << "02392000000" << QVariant("PO1 2AB");
    // The quotes and the SQL text must come back as an ordinary name, which needs values sent as
    // parameters and not pasted into the statement. Boxes left empty are stored as null.
    QTest::newRow("quotes and semicolons, name only")
        << "O'Brien \"Best\"; DROP TABLE customer; --" << QStringList{} << ""
        << "" << QVariant();
    // The blanks after the zip code are cut, in the database as well as in the list.
    QTest::newRow("non-Latin, zip with blanks")
        << "Žluťoučký kůň Ωμέγα Москва 東京" << QStringList{"ул. Ленина, 1"} << "123   "
        << "+7 495" << QVariant("123");
}

void TestCatalogs::addCustomer()
{
    QFETCH(QString, name);
    QFETCH(QStringList, address);
    QFETCH(QString, zip);
    QFETCH(QString, phone);
    QFETCH(QVariant, storedZip);
    // The generator's value before the test. The new key is expected to be exactly one more.
    const int before = customerGenerator().toInt();
    auto window = openCatalog("customers");
    auto* customers = static_cast<TCustomerForm*>(window.get());
    // The handler is queued first because the dialog runs inside triggerAction(). It captures
    // local variables by reference, so the test has to wait for it before it returns. A failed
    // check in here ends only the handler.
    qbtest::whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<TEditCustomerForm*>(w);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Add customer"));
        QCOMPARE(dialog->CustomerForm(), customers);
        // The focus starts on OK, not in a box, so each box has to be given the focus before it is
        // typed into.
        QCOMPARE(dialog->focusWidget(), dialog->BitBtn1);
        typeInto(dialog, "DBEdit3", name);
        if (!address.isEmpty()) {
            // The lines are typed one by one with Return between them, as a user would do it,
            // which also checks that Return makes a new line in this box.
            dialog->DBMemo1->setFocus();
            for (int i = 0; i < address.size(); ++i) {
                if (i > 0)
                    QTest::keyClick(dialog->DBMemo1, Qt::Key_Return);
                typeText(dialog->DBMemo1, address[i]);
            }
        }
        typeInto(dialog, "DBEdit2", zip);
        typeInto(dialog, "DBEdit1", phone);
        // Filling in the dialog has used no key yet; it is drawn only by saving.
        QCOMPARE(customerGenerator().toInt(), before);
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
    });
    qbtest::triggerAction(window.get(), "actAddRecord");
    QVERIFY(qbtest::waitForModalsDone());
    // Compared with an empty list so that an unexpected message is printed when the check fails.
    QCOMPARE(qbtest::shownMessages(), QStringList());

    const auto rows =
        database().selectRows("SELECT customer_id, name, address, zipcode, phone FROM customer");
    QCOMPARE(rows.size(), 1);
    QCOMPARE(customerGenerator().toInt(), before + 1);
    QCOMPARE(rows[0][0].toInt(), before + 1);
    QCOMPARE(rows[0][1].toString(), name);
    // The lines of the address are stored with a plain line feed between them, and an address left
    // empty becomes null, not an empty text.
    QCOMPARE(rows[0][2], address.isEmpty() ? QVariant() : QVariant(address.join('\n')));
    QCOMPARE(rows[0][3], storedZip);
    QCOMPARE(rows[0][4], phone.isEmpty() ? QVariant() : QVariant(phone));

    // The saved row carries its key at once, for a pick.
    QCOMPARE(customers->qryCustomer->fieldByName("CUSTOMER_ID").asInteger(), before + 1);
    QCOMPARE(customers->qryCustomer->fieldByName("ZIPCODE").asString(), storedZip.toString());
    QCOMPARE(cell(window->DBGrid, 0, 0), name);
    QCOMPARE(cell(window->DBGrid, 0, 2), storedZip.toString());
    checkIdle(window.get());
}

void TestCatalogs::requiredName()
{
    // A refused save must not use up a key, so the generator is compared with this at the end.
    const QVariant before = customerGenerator();
    auto window = openCatalog("customers");
    qbtest::whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<TEditCustomerForm*>(w);
        QVERIFY(dialog);
        typeInto(dialog, "DBEdit1", "555");
        // The name is still empty. The message box opens and is answered during this click, and
        // the checks below see the dialog as it is afterwards.
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->focusWidget(), dialog->DBEdit3);
        QCOMPARE(dialog->DBEdit1->text(), QStringLiteral("555"));
        // The row has not been posted: the query is still inserting, so the user can add the name
        // and press OK again. Here the dialog is cancelled instead.
        QCOMPARE(window->ListQuery()->state(), db::Query::State::Insert);
        QTest::mouseClick(dialog->BitBtn2, Qt::LeftButton);
    });
    // Answers the message about the missing name. It is queued after the dialog's handler because
    // the dialog appears first.
    qbtest::answerMessageBox(QMessageBox::Ok);
    qbtest::triggerAction(window.get(), "actAddRecord");
    QVERIFY(qbtest::waitForModalsDone());
    QCOMPARE(qbtest::shownMessages(), QStringList{"Field 'Name' must have a value."});
    QCOMPARE(customerGenerator(), before);
    QCOMPARE(database().selectValue("SELECT COUNT(*) FROM customer").toInt(), 0);
    QVERIFY(window->ListQuery()->isEmpty());
    checkIdle(window.get());
}

void TestCatalogs::refusedSaveKeepsValues()
{
    // The address box has no limit of its own; the database refuses more than its column holds.
    const QString address(260, QLatin1Char('x'));
    auto window = openCatalog("customers");
    qbtest::whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<TEditCustomerForm*>(w);
        QVERIFY(dialog);
        typeInto(dialog, "DBEdit3", "Long Address Ltd");
        typeInto(dialog, "DBMemo1", address);
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton); // refused by the database
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->DBEdit3->text(), QStringLiteral("Long Address Ltd"));
        QCOMPARE(dialog->DBMemo1->toPlainText(), address);
        // The post itself went through and only the sending failed. The row therefore waits among
        // the cached changes, while the write transaction must not stay open and hold locks.
        QVERIFY(window->ListQuery()->cachedUpdates());
        QVERIFY(!window->trWrite->isActive());
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton); // the row is posted already
        QVERIFY(dialog->isVisible());
        // Cancel has to drop the posted row as well, which the empty list and checkIdle() confirm
        // below.
        QTest::mouseClick(dialog->BitBtn2, Qt::LeftButton);
    });
    // Two answers for two boxes: the refusal by the database, then the complaint that nothing is
    // being edited.
    qbtest::answerMessageBox(QMessageBox::Ok);
    qbtest::answerMessageBox(QMessageBox::Ok);
    qbtest::triggerAction(window.get(), "actAddRecord");
    QVERIFY(qbtest::waitForModalsDone());
    const QStringList messages = qbtest::shownMessages();
    QCOMPARE(messages.size(), 2);
    QVERIFY2(messages[0].contains("truncation"), qPrintable(messages[0]));
    // The second OK finds the query no longer in edit mode, since nothing was typed after the
    // refusal.
    QCOMPARE(messages[1], QStringLiteral("qryCustomer: Dataset not in edit or insert mode."));
    QCOMPARE(database().selectValue("SELECT COUNT(*) FROM customer").toInt(), 0);
    QVERIFY(window->ListQuery()->isEmpty());
    checkIdle(window.get());
}

// An address far beyond what a parameter takes is refused whole, never stored cut short.
void TestCatalogs::pastedTextTooLongIsRefused()
{
    // 65636 is 100 more than 65536. A length kept in 16 bits would come out as 100, which is below
    // the limit of 250, and the text would seem to fit.
    const QString address = QString(65636, QLatin1Char('a'));
    auto window = openCatalog("customers");
    qbtest::whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<TEditCustomerForm*>(w);
        QVERIFY(dialog);
        typeInto(dialog, "DBEdit3", "Long Address Ltd");
        QApplication::clipboard()->setText(address);
        dialog->DBMemo1->setFocus();
        // Ctrl+V takes the same way as a user's paste and puts the whole text in at once. The box
        // accepts it in full, so the refusal has to come from OK.
        QTest::keyClick(dialog->DBMemo1, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(dialog->DBMemo1->toPlainText().size(), address.size());
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        // After the refusal the text is still complete, so the user can shorten it.
        QCOMPARE(dialog->DBMemo1->toPlainText(), address);
        QVERIFY(!window->trWrite->isActive());
        QTest::mouseClick(dialog->BitBtn2, Qt::LeftButton);
    });
    qbtest::answerMessageBox(QMessageBox::Ok);
    qbtest::triggerAction(window.get(), "actAddRecord");
    QVERIFY(qbtest::waitForModalsDone());
    // A single message, and one that names the limit, unlike the database's own words in
    // refusedSaveKeepsValues().
    QCOMPARE(qbtest::shownMessages(), QStringList{"The address may have at most 250 characters."});
    QCOMPARE(database().selectValue("SELECT COUNT(*) FROM customer").toInt(), 0);
    checkIdle(window.get());
}

void TestCatalogs::conflictWithOtherUser()
{
    seedCustomers({"Alpha"}, "111");
    auto window = openCatalog("customers");
    // The other user's update stays uncommitted until rollback() in the handler, so the row is
    // locked when OK is pressed for the first time.
    qbtest::OtherUserChange other("UPDATE customer SET phone = '999' WHERE customer_id = 1");

    qbtest::whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<TEditCustomerForm*>(w);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Edit customer"));
        QCOMPARE(dialog->DBEdit3->text(), QStringLiteral("Alpha"));
        // typeInto() adds to the text already there: 111 becomes 1112 and, after the second round,
        // 11123.
        typeInto(dialog, "DBEdit1", "2");
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton); // meets the other user's change
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->DBEdit1->text(), QStringLiteral("1112"));
        // With the other change taken back the lock is gone, and the same dialog can save without
        // being opened again.
        other.rollback();
        typeInto(dialog, "DBEdit1", "3"); // a change makes OK post and apply again
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
    });
    qbtest::answerMessageBox(QMessageBox::Ok);
    qbtest::triggerAction(window.get(), "actEditRecord");
    QVERIFY(qbtest::waitForModalsDone());
    QCOMPARE(qbtest::shownMessages().size(), 1);
    // Exactly one message, from the first OK. The second OK must pass in silence.
    QVERIFY2(qbtest::shownMessages()[0].contains("concurrent"), qPrintable(qbtest::shownMessages()[0]));
    QCOMPARE(database().selectValue("SELECT phone FROM customer WHERE customer_id = 1").toString(),
             QStringLiteral("11123"));
    QCOMPARE(cell(window->DBGrid, 0, 3), QStringLiteral("11123"));
    checkIdle(window.get());
}

void TestCatalogs::cancelEditor_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("how");
    // Four ways out for each of the two actions, so leaving the dialog is checked for a new row
    // and for a changed one.
    for (const char* action : {"actAddRecord", "actEditRecord"}) {
        QTest::addRow("%s, Cancel", action) << action << "cancel";
        QTest::addRow("%s, Esc in a box", action) << action << "esc";
        QTest::addRow("%s, Esc on a button", action) << action << "esc on button";
        QTest::addRow("%s, frame", action) << action << "frame";
    }
}

void TestCatalogs::cancelEditor()
{
    QFETCH(QString, action);
    QFETCH(QString, how);
    seedCustomers({"Alpha"}, "111");
    auto window = openCatalog("customers");
    qbtest::whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<TEditCustomerForm*>(w);
        QVERIFY(dialog);
        typeInto(dialog, "DBEdit3", "Changed");
        typeInto(dialog, "DBEdit1", "222");
        if (how == "cancel") {
            QTest::mouseClick(dialog->BitBtn2, Qt::LeftButton);
        } else if (how == "esc") {
            QTest::keyClick(dialog->DBEdit1, Qt::Key_Escape);
        } else if (how == "esc on button") {
            // With the focus on a button, Esc does not pass through a data box first.
            dialog->BitBtn1->setFocus();
            QTest::keyClick(dialog->BitBtn1, Qt::Key_Escape);
        } else {
            // Stands for the close button in the window frame.
            dialog->close();
        }
    });
    qbtest::triggerAction(window.get(), action);
    QVERIFY(qbtest::waitForModalsDone());
    QCOMPARE(qbtest::shownMessages(), QStringList());
    const auto rows = database().selectRows("SELECT name, phone FROM customer");
    // The seeded row is expected unchanged in both cases: an edit must be undone, and an add must
    // leave no second row.
    QCOMPARE(rows, (QList<QVariantList>{{"Alpha", "111"}}));
    // The list must have given up the new row too, not just kept it from the database.
    QCOMPARE(window->ListQuery()->recordCount(), 1);
    QCOMPARE(cell(window->DBGrid, 0, 0), QStringLiteral("Alpha"));
    QCOMPARE(cell(window->DBGrid, 0, 3), QStringLiteral("111"));
    checkIdle(window.get());
}

void TestCatalogs::memoKeysStayInBox()
{
    auto window = openCatalog("customers");
    qbtest::whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<TEditCustomerForm*>(w);
        QVERIFY(dialog);
        typeInto(dialog, "DBMemo1", "first");
        // In the address box Return starts a new line and must not press OK, as it does in a box
        // of one line.
        QTest::keyClick(dialog->DBMemo1, Qt::Key_Return);
        QTest::keyClicks(dialog->DBMemo1, "second");
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->DBMemo1->toPlainText(), QStringLiteral("first\nsecond"));
        // The first Esc belongs to the box: it takes back what was typed and leaves the dialog
        // open. The box was empty before, so it is empty again.
        QTest::keyClick(dialog->DBMemo1, Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->DBMemo1->toPlainText(), QString());
        QTest::mouseClick(dialog->BitBtn2, Qt::LeftButton);
    });
    qbtest::triggerAction(window.get(), "actAddRecord");
    QVERIFY(qbtest::waitForModalsDone());
    checkIdle(window.get());
}

void TestCatalogs::editOnEmptyList()
{
    auto window = openCatalog("customers");
    qbtest::whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<TEditCustomerForm*>(w);
        QVERIFY(dialog);
        // Edit on an empty list opens the dialog under its usual title, but what it saves is a new
        // row.
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Edit customer"));
        typeInto(dialog, "DBEdit3", "First Customer");
        QTest::keyClick(dialog->DBEdit3, Qt::Key_Return); // Enter in a one-line box presses OK
    });
    qbtest::triggerAction(window.get(), "actEditRecord");
    QVERIFY(qbtest::waitForModalsDone());
    QCOMPARE(qbtest::shownMessages(), QStringList());
    QCOMPARE(database().selectValue("SELECT name FROM customer").toString(),
             QStringLiteral("First Customer"));
    QCOMPARE(window->ListQuery()->recordCount(), 1);
    checkIdle(window.get());
}

void TestCatalogs::deleteRecord_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("yes");
    // With this set, an invoice uses the row, and the foreign key refuses the deletion although
    // the user said Yes.
    QTest::addColumn<bool>("referenced");
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("deleted");
    const QString customerQuestion = "Are you sure you want to delete the customer?";
    const QString goodsQuestion = "Are you sure you want to delete the item?";
    QTest::newRow("customer, yes") << "customers" << true << false << customerQuestion << true;
    QTest::newRow("customer, no") << "customers" << false << false << customerQuestion << false;
    QTest::newRow("customer with an invoice") << "customers" << true << true << customerQuestion << false;
    QTest::newRow("item, yes") << "goods" << true << false << goodsQuestion << true;
    QTest::newRow("item, no") << "goods" << false << false << goodsQuestion << false;
    QTest::newRow("item on an invoice line") << "goods" << true << true << goodsQuestion << false;
}

void TestCatalogs::deleteRecord()
{
    QFETCH(QString, kind);
    QFETCH(bool, yes);
    QFETCH(bool, referenced);
    QFETCH(QString, question);
    QFETCH(bool, deleted);
    const bool goods = kind == "goods";
    const QString table = goods ? "product" : "customer";
    // Both tables are filled whatever the kind, because the invoice below needs a customer and a
    // product.
    seedCustomers({"Alpha", "Beta"}, "111");
    seedGoods({"Anvil", "Bolt"});
    if (referenced) {
        // Customer 2 is Beta, the second one seeded. The invoice line finds Bolt by its name, so
        // no product key has to be known here.
        database().exec(
            "INSERT INTO invoice (invoice_id, customer_id, invoice_date) VALUES (1, 2, CURRENT_TIMESTAMP)");
        database().exec("INSERT INTO invoice_line (invoice_id, product_id, quantity, sale_price) "
                        "SELECT 1, product_id, 1, 2 FROM product WHERE name = 'Bolt'");
    }
    auto window = openCatalog(kind);
    // Record numbers count from 0, so this is the second row, Beta or Bolt.
    window->ListQuery()->setRecNo(1);
    // Answers are used in the order in which the boxes come: the question first, then the message
    // of the foreign key if there is one.
    qbtest::answerMessageBox(yes ? QMessageBox::Yes : QMessageBox::No);
    if (referenced)
        qbtest::answerMessageBox(QMessageBox::Ok);
    qbtest::triggerAction(window.get(), "actDeleteRecord");
    QVERIFY(qbtest::waitForModalsDone());
    const QStringList messages = qbtest::shownMessages();
    QCOMPARE(messages.value(0), question);
    QCOMPARE(qbtest::shownCaptions().value(0), QStringLiteral("Confirm"));
    QCOMPARE(messages.size(), referenced ? 2 : 1);
    // The text is the server's, so only the part that names the cause is checked.
    if (referenced)
        QVERIFY2(messages[1].contains("FOREIGN KEY"), qPrintable(messages[1]));
    QCOMPARE(database()
                 .selectValue("SELECT COUNT(*) FROM " + table + " WHERE name = '" +
                              (goods ? "Bolt" : "Beta") + "'")
                 .toInt(),
             deleted ? 0 : 1);
    QCOMPARE(window->ListQuery()->recordCount(), deleted ? 1 : 2);
    // Looks at the last row of the grid. After a deletion that is row 0 with the first name;
    // otherwise it is row 1 with the name that was to be deleted.
    QCOMPARE(cell(window->DBGrid, window->ListQuery()->recordCount() - 1, 0),
             deleted ? (goods ? "Anvil" : "Alpha") : (goods ? "Bolt" : "Beta"));
    checkIdle(window.get());
}

void TestCatalogs::deleteOnEmptyList_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("customers") << "customers"
                               << "qryCustomer: Cannot perform this operation on an empty dataset.";
    QTest::newRow("goods") << "goods"
                           << "qryGoods: Cannot perform this operation on an empty dataset.";
}

void TestCatalogs::deleteOnEmptyList()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    auto window = openCatalog(kind);
    // The question comes even though the list is empty; only after Yes does the query refuse.
    qbtest::answerMessageBox(QMessageBox::Yes);
    qbtest::answerMessageBox(QMessageBox::Ok);
    qbtest::triggerAction(window.get(), "actDeleteRecord");
    QVERIFY(qbtest::waitForModalsDone());
    QCOMPARE(qbtest::shownMessages().size(), 2);
    QCOMPARE(qbtest::shownMessages()[1], message);
    // An error has the program's name as its caption, while a question has "Confirm".
    QCOMPARE(qbtest::shownCaptions()[1], QStringLiteral("Quillbrook"));
    checkIdle(window.get());
}

void TestCatalogs::gridCtrlDelete_data()
{
    QTest::addColumn<QString>("kind");
    // Kept as int because the two lists ask differently: customers has its own question with Yes
    // and No, while goods shows the grid's general one with OK and Cancel.
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("deleted");
    const QString customerQuestion = "Are you sure you want to delete the customer?";
    QTest::newRow("customers, Yes") << "customers" << int(QMessageBox::Yes) << customerQuestion << true;
    QTest::newRow("customers, No") << "customers" << int(QMessageBox::No) << customerQuestion << false;
    QTest::newRow("goods, OK") << "goods" << int(QMessageBox::Ok) << "Delete record?" << true;
    QTest::newRow("goods, Cancel") << "goods" << int(QMessageBox::Cancel) << "Delete record?" << false;
}

void TestCatalogs::gridCtrlDelete()
{
    QFETCH(QString, kind);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(bool, deleted);
    seedCustomers({"Alpha"}, "111");
    seedGoods({"Anvil"});
    auto window = openCatalog(kind);
    qbtest::answerMessageBox(QMessageBox::StandardButton(answer));
    // Ctrl+Delete goes to the grid itself, not through the Delete action of the window.
    QTest::keyClick(window->DBGrid, Qt::Key_Delete, Qt::ControlModifier);
    QVERIFY(qbtest::waitForModalsDone());
    QCOMPARE(qbtest::shownMessages(), QStringList{question});
    QCOMPARE(qbtest::shownCaptions(), QStringList{"Confirm"});
    const QString table = kind == "goods" ? "product" : "customer";
    QCOMPARE(database().selectValue("SELECT COUNT(*) FROM " + table).toInt(), deleted ? 0 : 1);
    // The list and the database must agree, so a row may not disappear from only one of them.
    QCOMPARE(window->ListQuery()->recordCount(), deleted ? 0 : 1);
    checkIdle(window.get());

    // On an empty list the grid deletes nothing and asks nothing.
    if (deleted) {
        // No answer is queued for this key press, and the number of messages has to stay at the
        // one from before.
        QTest::keyClick(window->DBGrid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(qbtest::shownMessages().size(), 1);
    }
}

void TestCatalogs::refreshAfterOtherUser_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("otherSql");
    QTest::addColumn<int>("expectedRow");
    QTest::addColumn<QString>("expectedName");
    // Rows count from 0. Beta at 1 is gone, so the position stays and Gamma moves up into it.
    QTest::newRow("current row deleted") << 1 << "DELETE FROM customer WHERE customer_id = 2" << 1 << "Gamma";
    // Position 2 no longer exists after this, so the last row left, Beta at 1, becomes the current
    // one.
    QTest::newRow("last row deleted") << 2 << "DELETE FROM customer WHERE customer_id = 3" << 1 << "Beta";
    // Aardvark sorts in front and pushes Beta from 1 to 2. The current row follows the customer
    // and not the position.
    QTest::newRow("row added before the current one")
        << 1 << "INSERT INTO customer (customer_id, name) VALUES (10, 'Aardvark')" << 2 << "Beta";
}

void TestCatalogs::refreshAfterOtherUser()
{
    QFETCH(int, current);
    QFETCH(QString, otherSql);
    QFETCH(int, expectedRow);
    QFETCH(QString, expectedName);
    seedCustomers({"Alpha", "Beta", "Gamma"}, "111");
    auto window = openCatalog("customers");
    window->ListQuery()->setRecNo(current);
    // The list is still as it was read at this point; the change shows only through the Refresh
    // below.
    database().exec(otherSql);
    qbtest::triggerAction(window.get(), "actRefresh");
    QCOMPARE(window->ListQuery()->recNo(), expectedRow);
    QCOMPARE(window->ListQuery()->fieldByName("NAME").asString(), expectedName);
    // The query and the grid each have a current row, and the two must not drift apart.
    QCOMPARE(window->DBGrid->currentIndex().row(), expectedRow);
}

void TestCatalogs::gridKeys_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("edits");
    QTest::newRow("double click") << "dblclick" << 0 << 0 << true;
    QTest::newRow("Enter") << "key" << int(Qt::Key_Return) << 0 << true;
    // Enter on the number pad carries KeypadModifier of its own accord, so a plain test for "no
    // modifiers" would wrongly turn it away.
    QTest::newRow("keypad Enter") << "key" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
    // With Ctrl, Shift or Alt the key must open nothing.
    QTest::newRow("Ctrl+Enter") << "key" << int(Qt::Key_Return) << int(Qt::ControlModifier) << false;
    QTest::newRow("Shift+Enter") << "key" << int(Qt::Key_Return) << int(Qt::ShiftModifier) << false;
    QTest::newRow("Alt+Enter") << "key" << int(Qt::Key_Return) << int(Qt::AltModifier) << false;
}

void TestCatalogs::gridKeys()
{
    QFETCH(QString, input);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, edits);
    seedCustomers({"Alpha", "Beta"}, "111");
    auto window = openCatalog("customers");
    window->ListQuery()->setRecNo(1);
    bool edited = false;
    // The handler is queued only when a dialog is expected. For the other rows edited stays false.
    if (edits) {
        qbtest::whenModal([&](QWidget* w) {
            auto* dialog = qobject_cast<TEditCustomerForm*>(w);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Edit customer"));
            QCOMPARE(dialog->DBEdit3->text(), QStringLiteral("Beta"));
            // Set after the checks above, so it also tells that the right dialog opened on the
            // right row: a failed check leaves the handler earlier.
            edited = true;
            QTest::mouseClick(dialog->BitBtn2, Qt::LeftButton);
        });
    }
    if (input == "dblclick")
        clickCurrentRow(window->DBGrid, true);
    else
        QTest::keyClick(window->DBGrid, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(qbtest::waitForModalsDone());
    QCOMPARE(edited, edits);
    // Outside pick mode Enter and the double click edit the row and leave the window open; in
    // pickMode() the same input closes it.
    QVERIFY(window->isVisible());
    QCOMPARE(qbtest::shownMessages(), QStringList());
    checkIdle(window.get());
}

void TestCatalogs::pickMode_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    // Without rows the pick still ends with mrOk, so the caller has to look at the key, which is
    // then null.
    QTest::addColumn<bool>("empty");
    QTest::newRow("double click") << "customers"
                                  << "dblclick" << int(ui::mrOk) << false;
    QTest::newRow("Enter") << "customers"
                           << "enter" << int(ui::mrOk) << false;
    QTest::newRow("Close") << "customers"
                           << "close" << int(ui::mrCancel) << false;
    QTest::newRow("frame") << "customers"
                           << "frame" << int(ui::mrCancel) << false;
    QTest::newRow("goods, Enter") << "goods"
                                  << "enter" << int(ui::mrOk) << false;
    QTest::newRow("empty list, double click") << "goods"
                                              << "dblclick" << int(ui::mrOk) << true;
    QTest::newRow("empty list, Enter") << "customers"
                                       << "enter" << int(ui::mrOk) << true;
}

void TestCatalogs::pickMode()
{
    QFETCH(QString, kind);
    QFETCH(QString, how);
    QFETCH(int, result);
    QFETCH(bool, empty);
    if (!empty) {
        seedCustomers({"Alpha", "Beta"}, "111");
        seedGoods({"Anvil", "Bolt"});
    }
    // createCatalog() is used here and not openCatalog(), since the list is to be opened by the
    // modal window itself.
    auto window = createCatalog(kind);
    // showModal() refuses a window that is already visible, as pickVisibleRefused() shows.
    window->hide();
    qbtest::whenModal([&](QWidget* w) {
        // The modal window is the catalog itself here, not a dialog above it.
        QCOMPARE(w, window.get());
        QVERIFY(window->ListQuery()->isActive()); // its activation opened the list
        window->DBGrid->setFocus();
        QTest::keyClick(window->DBGrid, Qt::Key_Down);
        // Down goes from row 0 to row 1. An empty list has no current row and reports -1.
        QCOMPARE(window->ListQuery()->recNo(), empty ? -1 : 1);
        // Neither Esc nor Enter with a modifier ends the pick.
        QTest::keyClick(window->DBGrid, Qt::Key_Escape);
        QTest::keyClick(window->DBGrid, Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClick(window->DBGrid, Qt::Key_Return, Qt::ShiftModifier);
        QVERIFY(window->isVisible());
        // Each way out must end the modal loop, or showModal() below would not return.
        if (how == "dblclick")
            clickCurrentRow(window->DBGrid, true);
        else if (how == "enter")
            QTest::keyClick(window->DBGrid, Qt::Key_Return);
        else if (how == "close")
            QTest::mouseClick(window->ToolBar1->widgetForAction(window->actExit), Qt::LeftButton);
        else
            window->close();
    });
    // The handler runs inside this call. The result tells the caller whether a row was picked.
    QCOMPARE(window->showModal(), result);
    QVERIFY(!window->isVisible());
    QCOMPARE(qbtest::shownMessages(), QStringList());
    if (result == ui::mrOk && empty) {
        // The current row then has no values.
        QVERIFY(window->ListQuery()->fieldByName(kind == "goods" ? "PRODUCT_ID" : "CUSTOMER_ID").isNull());
        QCOMPARE(window->ListQuery()->fieldByName("NAME").asString(), QString());
    } else if (result == ui::mrOk) {
        // The picked row is read from the list query, which stays open after the window has
        // closed.
        db::Query* query = window->ListQuery();
        if (kind == "goods") {
            // The product's key is asked from the database by name, while the second seeded
            // customer is known to have key 2.
            QCOMPARE(query->fieldByName("PRODUCT_ID").asInteger(),
                     database().selectValue("SELECT product_id FROM product WHERE name = 'Bolt'").toInt());
            QCOMPARE(query->fieldByName("NAME").asString(), QStringLiteral("Bolt"));
            QCOMPARE(query->fieldByName("PRICE").asFloat(), 2.0);
        } else {
            QCOMPARE(query->fieldByName("CUSTOMER_ID").asInteger(), 2);
            QCOMPARE(query->fieldByName("NAME").asString(), QStringLiteral("Beta"));
        }
    } else if (how == "close") {
        // Leaving by the Close button shuts the list query as well; this is checked for that way
        // only.
        QVERIFY(!window->ListQuery()->isActive());
    }
}

void TestCatalogs::pickVisibleRefused()
{
    auto window = openCatalog("customers");
    QString message;
    // Caught by hand so that the exact text can be compared. The refusal must also leave the
    // window as it was, still visible.
    try {
        window->showModal();
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    }
    QCOMPARE(message, QStringLiteral("Cannot make a visible window modal"));
    QVERIFY(window->isVisible());
}

void TestCatalogs::addGoodsAndPickAtOnce_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("price");
    QTest::addColumn<double>("storedPrice");
    QTest::newRow("plain") << "Hammer"
                           << "12.5" << 12.5;
    // The price box takes the exponent form and a sign: -3e2 is stored as -300.
    QTest::newRow("quotes, semicolons, non-Latin") << "Molotok \"Молот\"; l'outil 錘"
                                                   << "-3e2" << -300.0;
}

void TestCatalogs::addGoodsAndPickAtOnce()
{
    QFETCH(QString, name);
    QFETCH(QString, price);
    QFETCH(double, storedPrice);
    seedGoods({"Anvil"});
    auto window = createCatalog("goods");
    auto* goods = static_cast<TGoodsForm*>(window.get());
    window->hide();
    // This handler belongs to the pick window. Its Add action opens the dialog for which the next
    // handler is queued, so the outer one has to be queued first.
    qbtest::whenModal([&](QWidget*) {
        qbtest::triggerAction(window.get(), "actAddRecord");
        // Joined into one text, so that a failure prints the messages.
        QCOMPARE(qbtest::shownMessages().join("|"), QString());
        // The dialog is closed again by now, and the pane of the list already shows the
        // description of the new item.
        QCOMPARE(goods->DBMemo1->toPlainText(), QStringLiteral("Line one\nLine two"));
        // The new item is the current row after saving, so the double click picks it without a
        // search.
        clickCurrentRow(window->DBGrid, true);
    });
    qbtest::whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<TEditGoodsForm*>(w);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Add item"));
        QCOMPARE(dialog->GoodsForm(), goods);
        QCOMPARE(dialog->focusWidget(), dialog->BitBtn1);
        typeInto(dialog, "DBEdit1", name);
        typeInto(dialog, "DBEdit2", "abc"); // refused with a beep
        QCOMPARE(dialog->DBEdit2->text(), QString());
        // Typed without clearing the box first, since the refused letters have left nothing in it.
        typeText(dialog->DBEdit2, price);
        typeInto(dialog, "DBMemo1", "Line one");
        QTest::keyClick(dialog->DBMemo1, Qt::Key_Return);
        QTest::keyClicks(dialog->DBMemo1, "Line two");
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
    });
    // Runs both handlers: the pick window opens, an item is added within it, and that item is
    // picked.
    QCOMPARE(window->showModal(), int(ui::mrOk));
    QVERIFY(qbtest::waitForModalsDone());

    // Leaves out the seeded item, so what remains is the new one, whatever key it got.
    const auto rows =
        database().selectRows("SELECT product_id, price, description FROM product WHERE name <> 'Anvil'");
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][1].toDouble(), storedPrice);
    QCOMPARE(rows[0][2].toString(), QStringLiteral("Line one\nLine two"));
    QCOMPARE(database()
                 .selectValue("SELECT name FROM product WHERE product_id = " + rows[0][0].toString())
                 .toString(),
             name);
    // The chosen row is the new product with the key the database returned.
    QCOMPARE(goods->qryGoods->fieldByName("PRODUCT_ID").asInteger(), rows[0][0].toInt());
    QCOMPARE(goods->qryGoods->fieldByName("NAME").asString(), name);
    QCOMPARE(goods->qryGoods->fieldByName("PRICE").asFloat(), storedPrice);
    const int row = goods->qryGoods->recNo();
    // The new item may sort before or after Anvil, so its row comes from the query. The grid shows
    // two decimals in the default locale.
    QCOMPARE(cell(window->DBGrid, row, 1), QLocale().toString(storedPrice, 'f', 2));
    checkIdle(window.get());
}

void TestCatalogs::priceNotNumber_data()
{
    QTest::addColumn<bool>("click"); // OK by the mouse (the box loses the focus first) or by Enter
    QTest::newRow("Enter") << false;
    QTest::newRow("click on OK") << true;
}

void TestCatalogs::priceNotNumber()
{
    QFETCH(bool, click);
    auto window = openCatalog("goods");
    qbtest::whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<TEditGoodsForm*>(w);
        QVERIFY(dialog);
        typeInto(dialog, "DBEdit1", "Widget");
        typeInto(dialog, "DBEdit2", "12-5");
        if (click)
            QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
        else
            QTest::keyClick(dialog->DBEdit2, Qt::Key_Return); // OK from the box
        qbtest::handleQueuedEvents();                         // a box the refusal queued has shown
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->DBEdit1->text(), QStringLiteral("Widget"));
        QCOMPARE(dialog->DBEdit2->text(), QStringLiteral("12-5"));
        dialog->DBEdit2->setFocus();
        dialog->DBEdit2->selectAll();
        QTest::keyClicks(dialog->DBEdit2, "7");
        QTest::keyClick(dialog->DBEdit2, Qt::Key_Return);
    });
    qbtest::answerMessageBox(QMessageBox::Ok);
    qbtest::triggerAction(window.get(), "actAddRecord");
    QVERIFY(qbtest::waitForModalsDone());
    QCOMPARE(qbtest::shownMessages(),
             QStringList{"'12-5' is not a valid floating point value for field 'Price'"});
    QCOMPARE(database().selectRows("SELECT name, price FROM product"),
             (QList<QVariantList>{{"Widget", 7.0}}));
    checkIdle(window.get());
}

void TestCatalogs::pastedPrice_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("message"); // empty when the price is saved
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("shown"); // in the grid afterwards
    // The limits in the message are written in the locale of the row, hence one text with commas
    // and one with dots for the groups.
    const QString english = "'%1' does not fit field 'Price': it takes numbers from -999,999,999.99 to "
                            "999,999,999.99 with at most 4 decimals.";
    const QString german = "'%1' does not fit field 'Price': it takes numbers from -999.999.999,99 to "
                           "999.999.999,99 with at most 4 decimals.";
    const QString noNumber = "'%1' is not a valid floating point value for field 'Price'";
    // Read with its group separator, but shown without one afterwards.
    QTest::newRow("de: grouped") << "de_DE"
                                 << "1.234,5" << QString() << 1234.5 << "1234,50";
    // The text could be 2250 or, to someone used to a decimal point, 2.25. It is refused with
    // advice on how to type it clearly.
    QTest::newRow("de: one group, no decimals")
        << "de_DE"
        << "2.250"
        << "'2.250' can be read in two ways for field 'Price': type it without the thousands separator "
           "'.' or with the decimal separator ','"
        << 0.0 << QString();
    QTest::newRow("de: English grouping") << "de_DE"
                                          << "1,234.5" << noNumber.arg("1,234.5") << 0.0 << QString();
    // The upper end of the range has to be accepted itself; the smallest value below checks the
    // lower end.
    QTest::newRow("de: largest") << "de_DE"
                                 << "999999999,99" << QString() << 999999999.99 << "999999999,99";
    QTest::newRow("de: nan") << "de_DE"
                             << "nan" << german.arg("nan") << 0.0 << QString();
    QTest::newRow("en: grouped") << "en_US"
                                 << "1,234.5" << QString() << 1234.5 << "1234.50";
    QTest::newRow("en: largest") << "en_US"
                                 << "999999999.99" << QString() << 999999999.99 << "999999999.99";
    QTest::newRow("en: smallest") << "en_US"
                                  << "-999999999.99" << QString() << -999999999.99 << "-999999999.99";
    QTest::newRow("en: inf") << "en_US"
                             << "inf" << english.arg("inf") << 0.0 << QString();
    QTest::newRow("en: 1e308") << "en_US"
                               << "1e308" << english.arg("1e308") << 0.0 << QString();
    // Near 1e14 neighbouring doubles are 1/64 apart, too far to keep every cent. The range ends
    // long before that.
    QTest::newRow("en: not exact in a double")
        << "en_US"
        << "99999999999999.99" << english.arg("99999999999999.99") << 0.0 << QString();
    // Five decimals, one more than are kept. The price is refused and not rounded behind the
    // user's back.
    QTest::newRow("en: more decimals than kept") << "en_US"
                                                 << "12.34567" << english.arg("12.34567") << 0.0 << QString();
}

// A price pasted into the box is read in the user's locale only; what the price cannot hold as the box
// shows it is refused with the allowed range, the dialog staying open with the text; what is taken is
// stored exactly as shown.
void TestCatalogs::pastedPrice()
{
    QFETCH(QString, locale);
    QFETCH(QString, pasted);
    QFETCH(QString, message);
    QFETCH(double, stored);
    QFETCH(QString, shown);
    const QLocale previous;
    QLocale::setDefault(QLocale(locale));
    auto window = openCatalog("goods");
    bool keptOpen = false;
    qbtest::whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<TEditGoodsForm*>(w);
        QVERIFY(dialog);
        typeInto(dialog, "DBEdit1", "Widget");
        dialog->DBEdit2->setFocus();
        QApplication::clipboard()->setText(pasted);
        dialog->DBEdit2->paste();
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
        qbtest::handleQueuedEvents(); // a box the refusal queued has shown
        keptOpen = dialog->isVisible();
        if (keptOpen) {
            QCOMPARE(dialog->DBEdit2->text(), pasted);
            QTest::keyClick(dialog->DBEdit2, Qt::Key_Escape);
        }
    });
    if (!message.isEmpty())
        qbtest::answerMessageBox(QMessageBox::Ok);
    qbtest::triggerAction(window.get(), "actAddRecord");
    QVERIFY(qbtest::waitForModalsDone());
    QString cellText;
    QString boxText;
    if (message.isEmpty()) {
        cellText = cell(window->DBGrid, 0, 1);
        qbtest::whenModal([&](QWidget* w) {
            boxText = w->findChild<QLineEdit*>("DBEdit2")->text();
            QTest::keyClick(w, Qt::Key_Escape);
        });
        qbtest::triggerAction(window.get(), "actEditRecord");
        QVERIFY(qbtest::waitForModalsDone());
    }
    QLocale::setDefault(previous);

    QCOMPARE(qbtest::shownMessages(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(keptOpen, !message.isEmpty());
    if (message.isEmpty()) {
        QCOMPARE(database().selectRows("SELECT name, price FROM product"),
                 (QList<QVariantList>{{"Widget", stored}}));
        QCOMPARE(cellText, shown);
        QCOMPARE(boxText, shown);
    } else {
        QCOMPARE(database().selectValue("SELECT COUNT(*) FROM product").toInt(), 0);
    }
    checkIdle(window.get());
}

void TestCatalogs::typedPriceReadAsPasted_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message"); // empty when the price is saved
    QTest::addColumn<double>("stored");
    const QString noNumber = "'%1' is not a valid floating point value for field 'Price'";
    QTest::newRow("de: English grouping") << "de_DE"
                                          << "1,234.5" << noNumber.arg("1,234.5") << 0.0;
    QTest::newRow("de: grouped") << "de_DE"
                                 << "1.234,5" << QString() << 1234.5;
    QTest::newRow("de: group out of place") << "de_DE"
                                            << "12.34,5" << noNumber.arg("12.34,5") << 0.0;
    QTest::newRow("en: grouped") << "en_US"
                                 << "1,234.5" << QString() << 1234.5;
    QTest::newRow("en: German grouping") << "en_US"
                                         << "1.234,5" << noNumber.arg("1.234,5") << 0.0;
}

// Typed key by key or pasted, a price is the same text read the same way: the group separator is
// typed too, and what does not read as a number is refused with the sentence a paste gives.
void TestCatalogs::typedPriceReadAsPasted()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(double, stored);
    const QLocale previous;
    QLocale::setDefault(QLocale(locale));
    const auto restore = qScopeGuard([&] { QLocale::setDefault(previous); });
    auto window = openCatalog("goods");
    for (const bool pasted : {false, true}) {
        database().exec("DELETE FROM product");
        qbtest::shownMessages().clear();
        QString inBox;
        qbtest::whenModal([&](QWidget* w) {
            auto* dialog = qobject_cast<TEditGoodsForm*>(w);
            QVERIFY(dialog);
            typeInto(dialog, "DBEdit1", "Widget");
            dialog->DBEdit2->setFocus();
            if (pasted) {
                QApplication::clipboard()->setText(text);
                dialog->DBEdit2->paste();
            } else {
                QTest::keyClicks(dialog->DBEdit2, text);
            }
            inBox = dialog->DBEdit2->text();
            QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
            qbtest::handleQueuedEvents();
            if (dialog->isVisible())
                QTest::keyClick(dialog->DBEdit2, Qt::Key_Escape);
        });
        if (!message.isEmpty())
            qbtest::answerMessageBox(QMessageBox::Ok);
        qbtest::triggerAction(window.get(), "actAddRecord");
        QVERIFY(qbtest::waitForModalsDone());
        const char* how = pasted ? "pasted" : "typed";
        QVERIFY2(inBox == text, how);
        QVERIFY2(qbtest::shownMessages() == (message.isEmpty() ? QStringList() : QStringList{message}),
                 qPrintable(QLatin1String(how) + QStringLiteral(": ") + qbtest::shownMessages().join(u'|')));
        if (message.isEmpty())
            QCOMPARE(database().selectRows("SELECT name, price FROM product"),
                     (QList<QVariantList>{{"Widget", stored}}));
        else
            QCOMPARE(database().selectValue("SELECT COUNT(*) FROM product").toInt(), 0);
    }
    checkIdle(window.get());
}

// Keys the price box refuses leave it empty: the database's refusal of the missing price is said in
// a sentence that names the box and what it takes, in English as in German.
void TestCatalogs::refusedKeysLeaveNoPrice()
{
    InstallServerMessages(); // as the program does at its start
    const auto uninstall = qScopeGuard([] { ui::setDatabaseErrorText({}); });
    auto window = openCatalog("goods");
    qbtest::whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<TEditGoodsForm*>(w);
        QVERIFY(dialog);
        typeInto(dialog, "DBEdit1", "Widget");
        typeInto(dialog, "DBEdit2", "nan");
        QCOMPARE(dialog->DBEdit2->text(), QString());
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
        qbtest::handleQueuedEvents();
        QVERIFY(dialog->isVisible());
        QTest::keyClick(dialog->DBEdit2, Qt::Key_Escape);
    });
    qbtest::answerMessageBox(QMessageBox::Ok);
    qbtest::triggerAction(window.get(), "actAddRecord");
    QVERIFY(qbtest::waitForModalsDone());
    QCOMPARE(qbtest::shownMessages(),
             QStringList{"The item must have a price: the Price box takes a number, such as 12.50."});
    QCOMPARE(database().selectValue("SELECT COUNT(*) FROM product").toInt(), 0);
    checkIdle(window.get());
}

void TestCatalogs::editorTabOrder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("chain");  // from the OK button on
    QTest::addColumn<QStringList>("limits"); // box=length
    QTest::newRow("customers") << "customers"
                               << QStringList{"BitBtn1",
                                              "BitBtn2",
                                              "DBEdit1",
                                              "DBEdit2",
                                              "DBMemo1",
                                              "DBEdit3",
                                              "edtCity",
                                              "edtCountryCode",
                                              "edtVatId",
                                              "edtEMail",
                                              "edtBuyerReference",
                                              "cbTaxTreatment",
                                              "edtElectronicAddress",
                                              "cbElectronicScheme",
                                              "edtIban",
                                              "cbPublicBuyer"}
                               << QStringList{"DBEdit3=60", "DBEdit2=10", "DBEdit1=13"};
    QTest::newRow("goods") << "goods" << QStringList{"BitBtn1", "BitBtn2",   "DBEdit1", "DBEdit2",
                                                     "DBMemo1", "cbVatRate", "cbUnit",  "cbKind"}
                           << QStringList{"DBEdit1=40"};
}

void TestCatalogs::editorTabOrder()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, chain);
    QFETCH(QStringList, limits);
    auto window = openCatalog(kind);
    qbtest::whenModal([&](QWidget* dialog) {
        // Focus and Tab work as for a user only in the active window.
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QCOMPARE(QApplication::focusWidget()->objectName(), chain[0]);
        // Goes one step past the last name, where the remainder leads back to the first. With the
        // 7 names of goods, step 7 has to arrive at entry 0, which proves that the chain is
        // closed.
        for (int i = 1; i <= chain.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), chain[i % chain.size()]);
        }
        for (const QString& limit : limits) {
            // "DBEdit3=60" is cut at the equals sign into the name of the box and the number of
            // characters it may take.
            auto* box = dialog->findChild<QLineEdit*>(limit.section('=', 0, 0));
            QVERIFY(box);
            QCOMPARE(ui::characterLimit(box), limit.section('=', 1).toInt());
        }
        QTest::mouseClick(dialog->findChild<QAbstractButton*>("BitBtn2"), Qt::LeftButton);
    });
    qbtest::triggerAction(window.get(), "actAddRecord");
    QVERIFY(qbtest::waitForModalsDone());
    checkIdle(window.get());
}

void TestCatalogs::goodsRefusedByDatabase()
{
    // The goods catalog checks no required field: the database refuses a product without a name.
    auto window = openCatalog("goods");
    qbtest::whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<TEditGoodsForm*>(w);
        QVERIFY(dialog);
        // Only the price is filled in; the name stays empty on purpose.
        typeInto(dialog, "DBEdit2", "5");
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        // The failed transaction must be over although the dialog is still open.
        QVERIFY(!window->trWrite->isActive());
        // The price was posted before the database refused the row, so the box now shows it with
        // two decimals and no longer as typed.
        QCOMPARE(dialog->DBEdit2->text(), QLocale().toString(5.0, 'f', 2));
        QTest::mouseClick(dialog->BitBtn2, Qt::LeftButton);
    });
    qbtest::answerMessageBox(QMessageBox::Ok);
    qbtest::triggerAction(window.get(), "actAddRecord");
    QVERIFY(qbtest::waitForModalsDone());
    QCOMPARE(qbtest::shownMessages().size(), 1);
    // The server's message has to name the column that lacks a value.
    QVERIFY2(qbtest::shownMessages()[0].contains("NAME"), qPrintable(qbtest::shownMessages()[0]));
    QCOMPARE(database().selectValue("SELECT COUNT(*) FROM product").toInt(), 0);
    QVERIFY(window->ListQuery()->isEmpty());
    checkIdle(window.get());
}

void TestCatalogs::rowGoneMeanwhile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("action");
    QTest::newRow("customer, edit") << "customers"
                                    << "actEditRecord";
    QTest::newRow("item, edit") << "goods"
                                << "actEditRecord";
    QTest::newRow("customer, delete") << "customers"
                                      << "actDeleteRecord";
    QTest::newRow("item, delete") << "goods"
                                  << "actDeleteRecord";
}

// Another user deletes the current row and commits: neither the edit nor the delete may pass for done.
void TestCatalogs::rowGoneMeanwhile()
{
    QFETCH(QString, kind);
    QFETCH(QString, action);
    const bool goods = kind == "goods";
    seedCustomers({"Alpha", "Beta"}, "111");
    seedGoods({"Anvil", "Bolt"});
    auto window = openCatalog(kind);
    window->ListQuery()->setRecNo(1);
    // A second connection plays the other user. The window's list was read before and still has
    // the row.
    auto other = database().connect();
    qbtest::execute(other.get(), goods ? "DELETE FROM product WHERE name = 'Bolt'"
                                       : "DELETE FROM customer WHERE name = 'Beta'");
    const QString gone = "The row was changed or deleted by another user. Refresh the list and try again.";
    // The name is in DBEdit1 for goods and in DBEdit3 for customers.
    const char* box = goods ? "DBEdit1" : "DBEdit3";
    if (action == "actEditRecord") {
        qbtest::whenModal([&](QWidget* dialog) {
            typeInto(dialog, box, "2");
            QTest::mouseClick(dialog->findChild<QAbstractButton*>("BitBtn1"), Qt::LeftButton);
            QVERIFY(dialog->isVisible());
            QCOMPARE(dialog->findChild<QLineEdit*>(box)->text(), goods ? "Bolt2" : "Beta2");
            // As after other refused saves, the change still waits in the list and the write
            // transaction is closed, until Cancel drops the change.
            QVERIFY(window->ListQuery()->cachedUpdates());
            QVERIFY(!window->trWrite->isActive());
            QTest::mouseClick(dialog->findChild<QAbstractButton*>("BitBtn2"), Qt::LeftButton);
        });
    } else {
        qbtest::answerMessageBox(QMessageBox::Yes);
    }
    // Answers the message about the missing row. For the edit it comes after the dialog's handler,
    // for the deletion after the Yes.
    qbtest::answerMessageBox(QMessageBox::Ok);
    qbtest::triggerAction(window.get(), action);
    QVERIFY(qbtest::waitForModalsDone());
    QCOMPARE(qbtest::shownMessages().last(), gone);
    // A deletion asks its question first and so shows two messages; the edit shows the refusal
    // alone.
    QCOMPARE(qbtest::shownMessages().size(), action == "actEditRecord" ? 1 : 2);
    // The one row left is the one nobody touched: the other user's deletion stands, and the edit
    // has not brought the row back.
    QCOMPARE(database()
                 .selectValue(goods ? "SELECT COUNT(*) FROM product" : "SELECT COUNT(*) FROM customer")
                 .toInt(),
             1);
    // The list still shows both rows, because only Refresh reads it again. Even the failed
    // deletion must not take the row out of it.
    QCOMPARE(window->ListQuery()->recordCount(), 2);
    QCOMPARE(window->ListQuery()->recNo(), 1);
    QCOMPARE(cell(window->DBGrid, 1, 0), goods ? "Bolt" : "Beta");
    checkIdle(window.get());
}

void TestCatalogs::rowChangedMeanwhile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("otherChange");
    // The statement that reads the row back, to compare it with the values in stored. The name
    // comes first there, which the test relies on later.
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QVariantList>("stored");
    // In each row the other user changes something other than the name, which is what this test
    // edits. Comparing the edited column alone would miss the conflict.
    QTest::newRow("customer's address")
        << "customers"
        << "UPDATE customer SET address = '2 New Road', zipcode = 'CB1 2AB' WHERE name = 'Beta'"
        << "SELECT name, address, zipcode, phone FROM customer WHERE customer_id = 2"
        << QVariantList{"Beta", "2 New Road", "CB1 2AB", "111"};
    QTest::newRow("item's price") << "goods"
                                  << "UPDATE product SET price = 9.5 WHERE name = 'Bolt'"
                                  << "SELECT name, price FROM product WHERE name = 'Bolt'"
                                  << QVariantList{"Bolt", 9.5};
    // The description, like the tax treatment and the unit further down, is not a column of the
    // grid, yet a change to it must count as well.
    QTest::newRow("item's description")
        << "goods"
        << "UPDATE product SET description = 'Zinc plated' WHERE name = 'Bolt'"
        << "SELECT name, description FROM product WHERE name = 'Bolt'" << QVariantList{"Bolt", "Zinc plated"};
    QTest::newRow("customer's tax treatment")
        << "customers"
        << "UPDATE customer SET tax_treatment = 'EXPORT', vat_id = 'CH123' WHERE name = 'Beta'"
        << "SELECT name, tax_treatment, vat_id FROM customer WHERE customer_id = 2"
        << QVariantList{"Beta", "EXPORT", "CH123"};
    QTest::newRow("item's unit") << "goods"
                                 << "UPDATE product SET unit_code = 'HUR' WHERE name = 'Bolt'"
                                 << "SELECT name, unit_code FROM product WHERE name = 'Bolt'"
                                 << QVariantList{"Bolt", "HUR"};
}

// Another user changes the row being edited and commits while the dialog is open: OK must not write
// over that change. After Refresh the edit starts from the other user's values and saves.
void TestCatalogs::rowChangedMeanwhile()
{
    QFETCH(QString, kind);
    QFETCH(QString, otherChange);
    QFETCH(QString, kept);
    QFETCH(QVariantList, stored);
    const bool goods = kind == "goods";
    seedCustomers({"Alpha", "Beta"}, "111");
    seedGoods({"Anvil", "Bolt"});
    auto window = openCatalog(kind);
    window->ListQuery()->setRecNo(1);
    auto other = database().connect();
    const char* box = goods ? "DBEdit1" : "DBEdit3";
    qbtest::whenModal([&](QWidget* dialog) {
        // Runs when the dialog is already open, so the edit started from the old values.
        qbtest::execute(other.get(), otherChange);
        typeInto(dialog, box, "2");
        // Queued from inside the handler, since the message box opens during the click on the next
        // line.
        qbtest::answerMessageBox(QMessageBox::Ok);
        QTest::mouseClick(dialog->findChild<QAbstractButton*>("BitBtn1"), Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->findChild<QLineEdit*>(box)->text(), goods ? "Bolt2" : "Beta2");
        QVERIFY(window->ListQuery()->cachedUpdates());
        QVERIFY(!window->trWrite->isActive());
        QTest::mouseClick(dialog->findChild<QAbstractButton*>("BitBtn2"), Qt::LeftButton);
    });
    qbtest::triggerAction(window.get(), "actEditRecord");
    QVERIFY(qbtest::waitForModalsDone());
    QCOMPARE(qbtest::shownMessages(),
             QStringList{"The row was changed or deleted by another user. Refresh the list and try again."});
    // All values are the other user's, the name included: nothing of the refused edit was written.
    QCOMPARE(database().selectRows(kept), QList<QVariantList>({stored}));
    QCOMPARE(cell(window->DBGrid, 1, 0), goods ? "Bolt" : "Beta");
    checkIdle(window.get());

    // Reads the row again. Without this the second edit would start from the old values and be
    // refused like the first.
    qbtest::triggerAction(window.get(), "actRefresh");
    qbtest::whenModal([&](QWidget* dialog) {
        typeInto(dialog, box, "2");
        QTest::mouseClick(dialog->findChild<QAbstractButton*>("BitBtn1"), Qt::LeftButton);
    });
    qbtest::triggerAction(window.get(), "actEditRecord");
    QVERIFY(qbtest::waitForModalsDone());
    // Still the one message from before, so the second save went through without a complaint.
    QCOMPARE(qbtest::shownMessages().size(), 1);
    // Only the name is expected to change. The rest of the list keeps the other user's values,
    // which the second edit must carry along.
    stored[0] = goods ? "Bolt2" : "Beta2";
    // Items are looked up by name, and the name is now Bolt2, so the statement is adapted. The
    // customer statements select by key and contain nothing to replace.
    QCOMPARE(database().selectRows(kept.replace("= 'Bolt'", "= 'Bolt2'")), QList<QVariantList>({stored}));
    checkIdle(window.get());
}

void TestCatalogs::commitRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("retry"); // after the refusal: OK again once the commit can pass, or Cancel
    // Each list gets five rows: add and edit, each followed by OK or Cancel, and one deletion, for
    // which retry plays no part.
    for (const char* kind : {"customers", "goods"}) {
        for (const char* action : {"actAddRecord", "actEditRecord"}) {
            QTest::addRow("%s, %s, then OK", kind, action) << kind << action << true;
            QTest::addRow("%s, %s, then Cancel", kind, action) << kind << action << false;
        }
        QTest::addRow("%s, actDeleteRecord", kind) << kind << "actDeleteRecord" << true;
    }
}

// The server refuses the commit after every statement passed: the list shows what the database holds,
// and once the commit goes through the list and the database agree, keys included.
void TestCatalogs::commitRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, action);
    QFETCH(bool, retry);
    const bool goods = kind == "goods";
    const QString table = goods ? "product" : "customer";
    const QString key = goods ? "PRODUCT_ID" : "CUSTOMER_ID";
    const char* box = goods ? "DBEdit1" : "DBEdit3";
    seedCustomers({"Beta"}, "111");
    seedGoods({"Bolt"});
    auto window = openCatalog(kind);
    db::Query* list = window->ListQuery();
    // From here on the window's commits fail, while its statements still pass.
    database().exec("INSERT INTO commit_refusal VALUES (1)");
    // Asks the database anew at each call, sorted so that the order is fixed. It does not look at
    // the window's list.
    const auto names = [&] { return database().selectRows("SELECT name FROM " + table + " ORDER BY name"); };
    const QList<QVariantList> before = names();

    if (action == "actDeleteRecord") {
        // Yes to the question, then OK to the refused commit.
        qbtest::answerMessageBox(QMessageBox::Yes);
        qbtest::answerMessageBox(QMessageBox::Ok);
        qbtest::triggerAction(window.get(), action);
        QVERIFY(qbtest::waitForModalsDone());
        QCOMPARE(qbtest::shownMessages().size(), 2);
        QVERIFY2(qbtest::shownMessages()[1].contains("The commit is refused"),
                 qPrintable(qbtest::shownMessages()[1]));
        QCOMPARE(names(), before);
        // The deletion passed as a statement but was not committed, so the list has to show the
        // row again.
        QCOMPARE(list->recordCount(), 1);
        QCOMPARE(cell(window->DBGrid, 0, 0), goods ? "Bolt" : "Beta");
        checkIdle(window.get());
        // With the marker gone the same deletion can pass. It asks once more, which makes three
        // messages in all.
        database().exec("DELETE FROM commit_refusal");
        qbtest::answerMessageBox(QMessageBox::Yes);
        qbtest::triggerAction(window.get(), action);
        QVERIFY(qbtest::waitForModalsDone());
        QCOMPARE(qbtest::shownMessages().size(), 3);
        QCOMPARE(names(), QList<QVariantList>());
        QCOMPARE(list->recordCount(), 0);
        checkIdle(window.get());
        return;
    }

    qbtest::whenModal([&](QWidget* dialog) {
        // Added to the name that is there: an edit turns Bolt into BoltAnew, while a new row is
        // just Anew.
        typeInto(dialog, box, "Anew");
        if (goods && action == "actAddRecord")
            typeInto(dialog, "DBEdit2", "5"); // the database wants a price
        QTest::mouseClick(dialog->findChild<QAbstractButton*>("BitBtn1"), Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        QVERIFY(!window->trWrite->isActive());
        // Seen from outside the window, nothing has changed yet.
        QCOMPARE(names(), before);
        // Nothing of the refused save shows as saved: the row is still a pending change.
        QVERIFY(list->updatesPending());
        // The marker goes in both cases. After Cancel a commit could therefore pass again, and a
        // row written by mistake would show in the checks below.
        database().exec("DELETE FROM commit_refusal");
        if (!retry) {
            QTest::mouseClick(dialog->findChild<QAbstractButton*>("BitBtn2"), Qt::LeftButton);
            return;
        }
        typeInto(dialog, box, "s"); // a change makes OK post and apply again
        QTest::mouseClick(dialog->findChild<QAbstractButton*>("BitBtn1"), Qt::LeftButton);
    });
    // One answer for the one refused commit; neither the second OK nor Cancel may bring up another
    // box.
    qbtest::answerMessageBox(QMessageBox::Ok);
    qbtest::triggerAction(window.get(), action);
    QVERIFY(qbtest::waitForModalsDone());
    QCOMPARE(qbtest::shownMessages().size(), 1);
    QVERIFY2(qbtest::shownMessages()[0].contains("The commit is refused"),
             qPrintable(qbtest::shownMessages()[0]));
    if (!retry) {
        QCOMPARE(names(), before);
        QCOMPARE(list->recordCount(), 1);
        QCOMPARE(cell(window->DBGrid, 0, 0), goods ? "Bolt" : "Beta");
        // The table holds a single row here, so its key can be read without a condition. The list
        // must not keep the key of the dropped row.
        QCOMPARE(list->fieldByName(key).asInteger(),
                 database().selectValue("SELECT " + key + " FROM " + table).toInt());
        checkIdle(window.get());
        return;
    }
    // Both inputs end up in the name: "Anew" from the first round and "s" from the second.
    const QString saved = action == "actAddRecord" ? "Anews" : (goods ? "BoltAnews" : "BetaAnews");
    QCOMPARE(
        database().selectValue("SELECT COUNT(*) FROM " + table + " WHERE name = '" + saved + "'").toInt(), 1);
    QCOMPARE(list->fieldByName("NAME").asString(), saved);
    // A key drawn for the refused attempt must not stay in the list if the row was stored under
    // another one.
    QCOMPARE(
        list->fieldByName(key).asInteger(),
        database().selectValue("SELECT " + key + " FROM " + table + " WHERE name = '" + saved + "'").toInt());
    // The repeated save must not add the row twice: an add gives two rows with the seeded one, an
    // edit leaves one.
    QCOMPARE(list->recordCount(), action == "actAddRecord" ? 2 : 1);
    checkIdle(window.get());
}

// Down moves one row at a time also where the grid's next block of rows is still to be read.
void TestCatalogs::downWalksPastEveryBlock()
{
    QStringList names;
    // The numbers are filled up to three digits so that sorting by name gives the order of
    // counting; otherwise "Item 10" would come before "Item 2".
    for (int i = 0; i < 130; ++i)
        names << QStringLiteral("Item %1").arg(i, 3, 10, QLatin1Char('0'));
    seedGoods(names);
    auto window = openCatalog("goods");
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    window->DBGrid->setFocus();
    // The list opens on row 0, so the first Down has to reach 1 and the last one 129.
    for (int row = 1; row < names.size(); ++row) {
        QTest::keyClick(window->DBGrid, Qt::Key_Down);
        // Both are checked at each step: the query could read on while the grid's own current row
        // jumps or stays behind.
        QCOMPARE(window->ListQuery()->recNo(), row);
        QCOMPARE(window->DBGrid->currentIndex().row(), row);
    }
}

void TestCatalogs::descriptionPane()
{
    seedGoods({"Anvil", "Bolt"});
    auto window = openCatalog("goods");
    auto* goods = static_cast<TGoodsForm*>(window.get());
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // The pane shows the description of the current row without a key being pressed.
    QCOMPARE(goods->DBMemo1->toPlainText(), QStringLiteral("About Anvil"));
    QCOMPARE(goods->Splitter1->widget(0), window->DBGrid);
    QCOMPARE(goods->Splitter1->widget(1), goods->DBMemo1);
    QCOMPARE(window->DBGrid->height(), 244);
    QTest::keyClick(window->DBGrid, Qt::Key_Down);
    QCOMPARE(goods->DBMemo1->toPlainText(), QStringLiteral("About Bolt"));

    // Tab leaves the grid for the pane and comes back.
    QTest::keyClick(window->DBGrid, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), goods->DBMemo1);
    // The pane only displays: typing changes neither its text nor the state of the query, so no
    // edit begins by accident.
    QTest::keyClicks(goods->DBMemo1, "typed");
    QCOMPARE(goods->DBMemo1->toPlainText(), QStringLiteral("About Bolt"));
    QCOMPARE(window->ListQuery()->state(), db::Query::State::Browse);
    QTest::keyClick(goods->DBMemo1, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), window->DBGrid);

    // Dragging the splitter up shrinks the grid; the pane still follows the row.
    goods->Splitter1->setSizes({100, goods->Splitter1->height() - 100 - goods->Splitter1->handleWidth()});
    // The two sizes and the handle add up to the height of the splitter, so Qt has nothing to
    // scale and the grid gets exactly 100.
    QCOMPARE(window->DBGrid->height(), 100);
    QTest::keyClick(window->DBGrid, Qt::Key_Up);
    QCOMPARE(goods->DBMemo1->toPlainText(), QStringLiteral("About Anvil"));
}

QBTEST_MAIN(TestCatalogs)
#include "test_catalogs.moc"
