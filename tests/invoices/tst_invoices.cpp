/*
 * Drives the invoice register window and its two edit dialogs through real clicks, keys and
 * actions against a test database, then checks the grids, the message boxes and the stored rows. A
 * typical test seeds rows, opens the register, queues handlers for the modal windows to come,
 * triggers an action and waits until the modals are done. The seeding comes before the opening
 * because the lists are read then, and the handlers come before the trigger because a modal window
 * blocks the call that opens it. The tests share one data module with its date range and read
 * transaction, so each starts from a reset database and a fixed range. Refusals are provoked by
 * paid invoices, empty lists, a second connection or a stopped read transaction.
 */
#include "catalogs/Goods.h"
#include "dbaccess/command.h"
#include "dbaccess/connection.h"
#include "dbaccess/error.h"
#include "dbaccess/query.h"
#include "dbaccess/querymodel.h"
#include "dbaccess/transaction.h"
#include "forms/buttonedit.h"
#include "forms/dbgrid.h"
#include "forms/digitsedit.h"
#include "forms/imagelist.h"
#include "invoices/Invoice.h"
#include "invoices/InvoiceEditor.h"
#include "invoices/InvoiceLineEditor.h"
#include "startup/dMain.h"
#include "support/datamodule.h"
#include "support/fixture.h"
#include "support/grid.h"
#include "support/modal.h"
#include "support/otheruser.h"
#include "support/seed.h"
#include "support/testmain.h"
#include "support/window.h"

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QDateEdit>
#include <QFrame>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QTimeEdit>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

using qbtest::addCustomer;
using qbtest::addInvoice;
using qbtest::addLine;
using qbtest::addProduct;
using qbtest::boxText;
using qbtest::cell;
using qbtest::columnTexts;
using qbtest::database;
using qbtest::InvoiceLines;
using qbtest::lineIdOf;
using qbtest::payInvoice;
using qbtest::seedInvoice;
using qbtest::titles;
using qbtest::triggerAction;
using qbtest::waitForModalsDone;
using qbtest::whenMessage;
using qbtest::whenModal;

namespace {

// Reads the date through the fixture's database rather than through the window, so it shows what
// was really saved. The result is meant to be compared with wallClock(), which builds its value in
// the same time spec.
QDateTime stored(int invoiceId)
{
    return database()
        .selectValue(QStringLiteral("SELECT invoice_date FROM invoice WHERE invoice_id = %1").arg(invoiceId))
        .toDateTime();
}

// A timestamp as the fixture reads it: a wall-clock value in Qt::UTC.
QDateTime wallClock(const QString& text)
{
    // fromString() yields a local time, so the parsed value cannot be compared directly with one
    // in UTC.
    const QDateTime value = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    // Rebuilding from the date and time parts keeps the digits: 14:25:36.789 stays 14:25:36.789 in
    // UTC. Converting with toUTC() would shift them by the machine's offset, and the comparisons
    // would then depend on where the test runs.
    return QDateTime(value.date(), value.time(), Qt::UTC);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot whose name ends in
// _data supplies the rows for the slot of the same name. init() and cleanup() run around each row,
// so a row cannot rely on what an earlier one left behind.
class TestInvoices : public QObject
{
    Q_OBJECT

private:
    // Owns the register window. Tests work with the raw pointer from openRegister(), which is
    // valid until this is reset in cleanup() or by the test itself.
    std::unique_ptr<TInvoiceForm> m_form;

    // Leaves the new window in m_form and hands back a pointer that the caller must not delete.
    // Call it after seeding, because rows added later stay out of the lists until a refresh, as
    // refreshAndActivation() shows.
    TInvoiceForm* openRegister() { return qbtest::openWindow(m_form); }

    // Works with or without an open register: an open one re-reads its list for the new range, and
    // one opened later starts with it.
    void setRange(QDate begin, QDate end) { qbtest::setDateRange(begin, end); }

private slots:
    // When the check fails here, Qt Test skips the test slots, which would otherwise use dmMain
    // without a data module.
    void initTestCase() { QVERIFY(qbtest::createDataModule()); }

    void cleanupTestCase()
    {
        // The window goes first because it has a date-change handler registered with the data
        // module and takes it back when it is destroyed. The module therefore has to outlive it.
        m_form.reset();
        qbtest::destroyDataModule();
    }

    void init()
    {
        // Several tests count rows over a whole table, for example exactly one invoice or no
        // invoice line, so rows left by an earlier test would break them.
        database().reset();
        // The range is shared state that several tests move, either to empty the list or to reach
        // today. Setting it again here undoes that. The seeded invoices dated September 2015 lie
        // inside it, while an invoice dated now does not.
        dmMain->setBeginDate(db::encodeDate(2015, 7, 18));
        dmMain->setEndDate(db::encodeDate(2015, 10, 16));
        // Some tests require that no message at all was shown, so the record must start empty.
        qbtest::shownMessages().clear();
    }

    void cleanup()
    {
        // A handler that is still waiting means that an expected window did not open. Checking
        // this for each row keeps such a handler from answering a window of the next test.
        QVERIFY(waitForModalsDone());
        // The pointer is null for tests that open no register, such as priceText(), and for the
        // one that destroys it itself. Otherwise no test may leave the write transaction open,
        // whatever it made fail.
        if (m_form)
            QVERIFY(!m_form->trWrite->isActive());
        // Destroying the window makes the next test open a new one, which reads that test's own
        // rows and range.
        m_form.reset();
    }

    // Checks the window in pixels at its opening size, then after a resize, and compares the
    // actions with the buttons' hints and pictures. It seeds nothing, so the lists are empty while
    // the commands must still be enabled.
    void layout()
    {
        TInvoiceForm* f = openRegister();
        QCOMPARE(f->windowTitle(), QStringLiteral("Invoices"));
        // The toolbar names run crosswise to the panels: DetailToolBar sits above the invoices in
        // MasterPanel, and MasterToolBar above the lines in DetailPanel. Look a button up by the
        // bar that really holds it.
        QCOMPARE(f->DetailToolBar->parentWidget(), f->MasterPanel);
        QCOMPARE(f->MasterToolBar->parentWidget(), f->DetailPanel);
        QCOMPARE(f->MasterGrid->parentWidget(), f->MasterPanel);
        QCOMPARE(f->DetailGrid->parentWidget(), f->DetailPanel);

        // Each row holds the bar, the button, its left edge and its hint. Buttons are 31 pixels
        // wide and a group gap is 8, so the third button at 62 ends at 93 and Pay starts at 101.
        // In the same way Refresh at 132 ends at 163 and Close starts at 171.
        const QList<std::tuple<QString, QString, int, QString>> buttons = {
            {"DetailToolBar", "ToolButton1", 0, "Add (Ins)"},
            {"DetailToolBar", "ToolButton2", 31, "Edit (F2)"},
            {"DetailToolBar", "ToolButton3", 62, "Delete (Del)"},
            {"DetailToolBar", "ToolButton11", 101, "Pay"},
            {"DetailToolBar", "ToolButton10", 132, "Refresh (F5)"},
            {"DetailToolBar", "ToolButton8", 171, "Close"},
            {"MasterToolBar", "ToolButton4", 0, "Add (Ins)"},
            {"MasterToolBar", "ToolButton5", 31, "Edit (F2)"},
            {"MasterToolBar", "ToolButton6", 62, "Delete (Del)"},
        };
        for (const auto& [bar, name, left, hint] : buttons) {
            auto* button = f->findChild<QToolBar*>(bar)->findChild<QToolButton*>(name);
            QVERIFY2(button, qPrintable(name));
            QCOMPARE(button->geometry().left(), left);
            QCOMPARE(button->size(), QSize(31, 31));
            QCOMPARE(button->toolTip(), hint);
            // Sending the help event directly shows the hint without moving the mouse or waiting
            // out the hover delay. The text shown is then compared as well as the property, since
            // a widget could answer the event with something else.
            QHelpEvent hover(QEvent::ToolTip, QPoint(5, 5), button->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(button, &hover);
            QTRY_VERIFY(QToolTip::isVisible());
            QCOMPARE(QToolTip::text(), hint);
            QToolTip::hideText();
            QCOMPARE(button->iconSize(), QSize(24, 24));
        }
        QCOMPARE(titles(f->MasterGrid),
                 QStringList({"Number", "Customer", "Date", "Amount", "Payed", "Gross", "Due", "State"}));
        QCOMPARE(titles(f->DetailGrid), QStringList({"Product", "Quantity", "Price", "Total"}));
        // The heights add up from the top: the panel takes 193 pixels, the bar 3 (rows 193 to 195,
        // centre 194), and the lower panel starts at 196. With its 261 pixels the client area is
        // 457 high.
        QCOMPARE(f->MasterPanel->height(), 193);
        // The bar lies between the panels (Qt widens its grab area by a pixel on each side).
        QCOMPARE(f->Splitter1->geometry().center().y(), 194);
        QCOMPARE(f->Splitter1->cursor().shape(), Qt::SizeVerCursor);
        QCOMPARE(f->DetailPanel->geometry(), QRect(0, 196, 655, 261));
        QCOMPARE(f->DetailToolBar->geometry(), QRect(1, 1, 653, 35));
        // Each panel has a border of one pixel, with the bar from 1 to 36 and the grid below it.
        // Here 36 + 156 + 1 gives the panel's 193, and in the lower panel 36 + 224 + 1 gives 261.
        QCOMPARE(f->MasterGrid->geometry(), QRect(1, 36, 653, 156));
        QCOMPARE(f->MasterToolBar->geometry(), QRect(1, 1, 653, 35));
        QCOMPARE(f->DetailGrid->geometry(), QRect(1, 36, 653, 224));
        QCOMPARE(f->ImageList1->count(), 1);
        QCOMPARE(f->ImageList1->size(), QSize(16, 16));
        for (ui::DBGrid* grid : {f->MasterGrid, f->DetailGrid}) {
            QCOMPARE(grid->horizontalHeader()->font().family(), QStringLiteral("Tahoma"));
            QCOMPARE(grid->horizontalHeader()->font().pixelSize(), 11);
        }
        // Finds the next Tab stop by walking the focus chain past widgets that are hidden or do
        // not take focus by Tab. The chain is a ring, so the walk ends as long as one such widget
        // exists, and here both grids do.
        const auto next = [](QWidget* w) {
            do
                w = w->nextInFocusChain();
            while (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisible());
            return w;
        };
        // Each grid leading straight to the other means that the ring has no further Tab stop. The
        // toolbar buttons are therefore not reached with Tab.
        QCOMPARE(next(f->MasterGrid), f->DetailGrid);
        QCOMPARE(next(f->DetailGrid), f->MasterGrid);
        // Maximised, the upper panel keeps its height and the lower one takes the rest.
        f->resize(900, 700);
        QCOMPARE(f->MasterPanel->height(), 193);
        // The extra height goes to the lower panel alone: 196 + 504 = 700, with the bar still 3
        // pixels high.
        QCOMPARE(f->DetailPanel->geometry(), QRect(0, 196, 900, 504));

        // Each row holds the name, caption, picture index and shortcut. The pictures do not follow
        // the order of the list: Pay uses 5 and Close 4. An empty key means no shortcut, and
        // Insert, F2 and Delete occur twice, once for invoices and once for their lines.
        const QList<std::tuple<QString, QString, int, QKeySequence>> actions = {
            {"actAddInvoice", "Add", 0, Qt::Key_Insert},
            {"actEditInvoice", "Edit", 1, Qt::Key_F2},
            {"actDeleteInvoice", "Delete", 2, Qt::Key_Delete},
            {"actRefresh", "Refresh", 3, Qt::Key_F5},
            {"actInvoicePay", "Pay", 5, {}},
            {"actExit", "Close", 4, {}},
            {"actAddInvoiceLine", "Add", 0, Qt::Key_Insert},
            {"actEditInvoiceLine", "Edit", 1, Qt::Key_F2},
            {"actDeleteInvoiceLine", "Delete", 2, Qt::Key_Delete},
        };
        QStringList order;
        for (auto* a : f->findChild<QObject*>("ActionList")->findChildren<QAction*>())
            order << a->objectName();
        // The sizes are compared before the loop so that order[i] stays in range, and an action
        // missing from the table is reported as well.
        QCOMPARE(order.size(), actions.size());
        for (int i = 0; i < actions.size(); ++i) {
            const auto& [name, caption, picture, key] = actions[i];
            QCOMPARE(order[i], name);
            auto* a = f->findChild<QAction*>(name);
            QCOMPARE(a->text(), caption);
            // An action without a shortcut shows its caption alone; one with a shortcut adds the
            // key's name in brackets, such as "Add (Ins)". These are the same hints the buttons
            // showed above.
            QCOMPARE(a->toolTip(), key.isEmpty() ? caption : caption + " (" + key.toString() + ")");
            QCOMPARE(a->shortcut(), key);
            QVERIFY(a->isEnabled());
            // Copies of one QIcon share a cache key, so equal keys prove that the action uses the
            // picture from the data module's list and not just a similar one.
            QCOMPARE(a->icon().cacheKey(), dmMain->ImageList->icon(picture).cacheKey());
        }
    }

    // Both dialogs as drawn: places, texts, the focus on opening, the tab order and the box that widens.
    void dialogLayout_data()
    {
        // A place is one string of three parts separated by spaces: object name, text, and
        // x,y,width,height. A "-" stands for a widget whose text is not compared. Because the test
        // splits at spaces, a name or text containing one would shift the parts.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QStringList>("places");
        QTest::addColumn<QStringList>("tabOrder");
        QTest::addColumn<QString>("widening");
        QTest::newRow("invoice editor")
            << "actAddInvoice" << QSize(368, 242)
            << QStringList({"Label1 Date 17,13,23,13", "Label2 Time 201,13,22,13",
                            "Label3 Customer 17,61,46,13", "edtInvoiceDate - 17,32,161,21",
                            "edtCustomer - 17,80,338,21", "Panel1 - 0,201,368,41", "BitBtn1 OK 184,8,75,25",
                            "BitBtn2 Cancel 280,8,75,25", "edtInvoiceTime - 201,32,154,21"})
            << QStringList({"edtInvoiceDate", "edtCustomer", "BitBtn1", "BitBtn2", "edtInvoiceTime"})
            << "edtCustomer";
        QTest::newRow("line editor")
            << "actAddInvoiceLine" << QSize(375, 194)
            << QStringList({"Label1 Goods 16,13,30,13", "Label2 Cost 16,59,22,13",
                            "Label3 Quantity 199,59,42,13", "Panel1 - 0,153,375,41", "BitBtn1 OK 184,8,75,25",
                            "BitBtn2 Cancel 280,8,75,25", "edtProduct - 16,32,339,21",
                            "edtPrice - 16,78,153,21", "edtQuantity - 199,78,156,21"})
            << QStringList({"BitBtn1", "BitBtn2", "edtProduct", "edtPrice", "edtQuantity"}) << "edtProduct";
    }

    // Opens each dialog through its Add action with nothing seeded, so both must also open over
    // empty lists. All checks run while the dialog is on screen, and Cancel then closes it without
    // saving.
    void dialogLayout()
    {
        QFETCH(QString, action);
        QFETCH(QSize, client);
        QFETCH(QStringList, places);
        QFETCH(QStringList, tabOrder);
        QFETCH(QString, widening);
        TInvoiceForm* f = openRegister();
        // The handler runs from inside triggerAction(), while the dialog is open, which makes
        // capturing local variables by reference valid. A failed QCOMPARE or QVERIFY in it returns
        // from the lambda only: the test is marked as failed, but the steps after it in the
        // handler, such as closing the dialog, are skipped.
        whenModal([&](QWidget* dialog) {
            QCOMPARE(dialog->size(), client);
            for (const QString& place : places) {
                const QStringList parts = place.split(' ');
                auto* w = dialog->findChild<QWidget*>(parts[0]);
                QVERIFY2(w, qPrintable(parts[0]));
                const QStringList r = parts[2].split(',');
                // geometry() is relative to the widget's own parent, so a place in the table is
                // not always measured from the dialog's corner.
                QCOMPARE(w->geometry(), QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt()));
                if (parts[1] != "-")
                    QCOMPARE(w->property("text").toString(), parts[1]);
            }
            // The widget focused on opening must also be the first in the Tab order. That is the
            // date box in the invoice editor but the OK button in the line editor.
            QCOMPARE(dialog->focusWidget()->objectName(), tabOrder.first());
            QStringList chain;
            QWidget* w = dialog->findChild<QWidget*>(tabOrder.first());
            // Goes once round the focus chain, starting from the first expected widget and
            // stopping when its name comes up again. Widgets not named in the table are passed
            // over, so inner parts of a composite box do not disturb the order.
            do {
                if (tabOrder.contains(w->objectName()) && (w->focusPolicy() & Qt::TabFocus))
                    chain << w->objectName();
                w = w->nextInFocusChain();
            } while (w->objectName() != tabOrder.first());
            QCOMPARE(chain, tabOrder);
            auto* box = dialog->findChild<ui::ButtonEdit*>(widening);
            QVERIFY(!box->button()->icon().isNull()); // the folder picture of ImageList1
            QVERIFY(box->isReadOnly());
            // The width is taken before the resize because only its growth is checked: the box
            // must take the full 100 extra pixels, while its place was already compared above.
            const int width = box->width();
            dialog->resize(client.width() + 100, client.height() + 50);
            QCOMPARE(box->width(), width + 100);
            // The button panel keeps its 41 pixels and stays at the bottom edge. For the invoice
            // editor, 242 high, its top moves from 201 to 242 + 50 - 41 = 251.
            QCOMPARE(dialog->findChild<QWidget*>("Panel1")->geometry(),
                     QRect(0, client.height() + 50 - 41, client.width() + 100, 41));
            qbtest::clickButton(dialog, "Cancel");
        });
        triggerAction(f, action);
        QVERIFY(waitForModalsDone());
    }

    // Seeds one invoice at midnight and one with a time of day, as the grid shows the two
    // differently. The newest invoice comes first, so 1001 of 10 September is row 0 and 1002 of 9
    // September is row 1.
    void display()
    {
        addCustomer(1, "Harbour Supplies");
        addProduct(1, "Tea", 2.5);
        addInvoice(1001, 1, "2015-09-10 00:00:00.000");
        addInvoice(1002, 1, "2015-09-09 14:25:36.000");
        addLine(1001, 1, 5);
        TInvoiceForm* f = openRegister();

        // The expected date text is built with the default locale, so the checks do not depend on
        // the date format of the machine.
        const QLocale locale;
        // A time of exactly midnight is left out: the cell must equal the bare date, while the
        // next row has to show its seconds.
        QCOMPARE(cell(f->MasterGrid, 0, "Date"), locale.toString(QDate(2015, 9, 10), QLocale::ShortFormat));
        const QString withTime = cell(f->MasterGrid, 1, "Date");
        QVERIFY2(withTime.startsWith(locale.toString(QDate(2015, 9, 9), QLocale::ShortFormat) + " "),
                 qPrintable(withTime));
        QVERIFY2(withTime.contains("14:25:36"), qPrintable(withTime));
        // The values carry Qt::UTC, and a long time format would add a zone name or an offset to
        // them. The user must see only the wall-clock time.
        QVERIFY2(!withTime.contains("UTC") && !withTime.contains("GMT") && !withTime.contains("+"),
                 qPrintable(withTime));
        QCOMPARE(cell(f->MasterGrid, 0, "Number"), QStringLiteral("1001"));
        QCOMPARE(cell(f->MasterGrid, 0, "Customer"), QStringLiteral("Harbour Supplies"));
        // The amount comes from the line: 5 pieces at 2.50 give 12.50. The test never sets it on
        // the invoice itself.
        QCOMPARE(cell(f->MasterGrid, 0, "Amount"), QStringLiteral("12.50"));
        QCOMPARE(cell(f->MasterGrid, 0, "Payed"), QStringLiteral("No"));
        QCOMPARE(cell(f->DetailGrid, 0, "Product"), QStringLiteral("Tea"));
        QCOMPARE(cell(f->DetailGrid, 0, "Quantity"), QStringLiteral("5"));
        QCOMPARE(cell(f->DetailGrid, 0, "Price"), QStringLiteral("2.50"));
        QCOMPARE(cell(f->DetailGrid, 0, "Total"), QStringLiteral("12.50"));

        // The lines follow the current invoice.
        QVERIFY(f->qryInvoice->locate("INVOICE_ID", 1002));
        // Invoice 1002 has no lines, so moving to it must empty the lower grid; rows left there
        // would belong to 1001.
        QCOMPARE(f->DetailGrid->model()->rowCount(), 0);
    }

    void pay_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("payed");
        QTest::newRow("yes") << "Yes"
                             << "Yes";
        QTest::newRow("no") << "No"
                            << "No";
    }

    // Runs the same command with both answers. The question must appear each time, and No must
    // leave both the list and the stored flag as they were.
    void pay()
    {
        QFETCH(QString, answer);
        QFETCH(QString, payed);
        seedInvoice(InvoiceLines::None);
        TInvoiceForm* f = openRegister();
        QCOMPARE(cell(f->MasterGrid, 0, "Payed"), QStringLiteral("No"));

        QString question;
        whenMessage(&question, answer);
        triggerAction(f, "actInvoicePay");
        QVERIFY(waitForModalsDone());
        QCOMPARE(question, QStringLiteral("Do you really want to pay by invoice?"));
        // The grid shows that the register re-read its list without a manual refresh, and the
        // query after it shows what was committed. One could be right while the other is not.
        QCOMPARE(cell(f->MasterGrid, 0, "Payed"), payed);
        QCOMPARE(database().selectValue("SELECT payed FROM invoice WHERE invoice_id = 1001").toInt(),
                 payed == "Yes" ? 1 : 0);
    }

    // Refusals of the register's own commands: an engine error is shown, rolled back, lists kept.
    void commandRefused_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("emptyList");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("message");
        QTest::newRow("pay a paid invoice")
            << "actInvoicePay" << false << "Do you really want to pay by invoice?"
            << "Invoice 1001 is already paid";
        QTest::newRow("delete a paid invoice")
            << "actDeleteInvoice" << false << "Are you sure you want to delete an invoice?"
            << "Invoice 1001 is paid and can no longer be changed";
        QTest::newRow("pay on an empty list")
            << "actInvoicePay" << true << "Do you really want to pay by invoice?"
            << "No invoice is chosen";
        QTest::newRow("delete on an empty list")
            << "actDeleteInvoice" << true << "Are you sure you want to delete an invoice?"
            << "No invoice is chosen";
        QTest::newRow("delete a line on an empty list")
            << "actDeleteInvoiceLine" << true << "Are you sure you want to delete an invoice line?"
            << "No invoice line is chosen";
    }

    // Each command first asks its question, even on an empty list, and only the confirmed write is
    // refused. Seeding a paid invoice gives the engine a reason to refuse in the rows with a list,
    // and the empty rows hide that invoice by the date range.
    void commandRefused()
    {
        QFETCH(QString, action);
        QFETCH(bool, emptyList);
        QFETCH(QString, question);
        QFETCH(QString, message);
        seedInvoice(InvoiceLines::None);
        payInvoice(1001);
        // The end date stays at 16 October 2015, so a start in 2016 makes a range without any day
        // in it. The invoice still exists but is not listed, which leaves the command without a
        // current row.
        if (emptyList)
            dmMain->setBeginDate(db::encodeDate(2016, 1, 1));
        TInvoiceForm* f = openRegister();
        QCOMPARE(f->MasterGrid->model()->rowCount(), emptyList ? 0 : 1);

        QString asked, shown;
        // Two windows open one after the other during a single trigger, so both handlers are
        // queued beforehand. The first takes the question and answers Yes, the second takes the
        // error box that follows.
        whenMessage(&asked, "Yes");
        whenMessage(&shown, "OK");
        triggerAction(f, action);
        QVERIFY(waitForModalsDone());
        QCOMPARE(asked, question);
        QVERIFY2(shown.contains(message), qPrintable(shown));
        QVERIFY(!f->trWrite->isActive());
        QCOMPARE(f->MasterGrid->model()->rowCount(), emptyList ? 0 : 1);
        // The paid invoice must still be there and still be paid. In the empty-list rows this also
        // shows that the command did not fall back on an invoice outside the range.
        QCOMPARE(database().selectValue("SELECT COUNT(*) FROM invoice WHERE payed = 1").toInt(), 1);
    }

    // A refusal by one of the database's own exceptions shows just its message; the whole status is
    // under the box's details. Any other engine error shows its whole message as before.
    void refusalShowsTheDatabaseMessage_data()
    {
        // The other user pays the same invoice in both rows and differs only in the commit. Once
        // committed, the register's own payment meets the procedure's exception; uncommitted, it
        // meets a write conflict. An empty text marks the second row, whose engine message is
        // checked by keywords.
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("details");
        QTest::newRow("paid meanwhile by another user")
            << "pay"
            << "Invoice 1001 is already paid." << QStringList{"exception",
                                                              "E_INVOICE_ALREADY_PAID",
                                                              "Invoice 1001 is already paid",
                                                              "SP_PAY_FOR_INOVICE",
                                                              "line:",
                                                              "SQLSTATE HY000"};
        QTest::newRow("another user's uncommitted change") << "lock"
                                                           << "" << QStringList{};
    }

    void refusalShowsTheDatabaseMessage()
    {
        QFETCH(QString, other);
        QFETCH(QString, text);
        QFETCH(QStringList, details);
        addCustomer(1, "Harbour Supplies");
        addInvoice(1001, 1, "2015-09-10 10:00:00.000");
        // The register is opened before the other user pays, so its list still shows the invoice
        // as unpaid when the command is given.
        TInvoiceForm* f = openRegister();
        // The connection is declared before the transaction and the command that use it. Locals
        // are destroyed in reverse order, so it outlives both.
        auto otherUser = database().connect();
        db::Transaction otherTransaction(nullptr, "other");
        otherTransaction.setConnection(otherUser.get());
        otherTransaction.start();
        db::Command change(nullptr, "change");
        change.setConnection(otherUser.get());
        change.setTransaction(&otherTransaction);
        change.setSql({"EXECUTE PROCEDURE sp_pay_for_inovice(1001)"});
        change.execute();
        if (other == "pay")
            otherTransaction.commit();

        // The starting value tells "no box with details was seen" apart from "the details were
        // empty", which is the expected result for the uncommitted change.
        QString asked, shown, detailed = "<none>";
        whenMessage(&asked, "Yes");
        whenModal([&](QWidget* window) {
            shown = boxText(window);
            if (auto* box = qobject_cast<QMessageBox*>(window))
                detailed = box->detailedText();
            qbtest::clickButton(window, "OK");
        });
        triggerAction(f, "actInvoicePay");
        QVERIFY(waitForModalsDone());
        // In the uncommitted row the other transaction still holds the invoice and has to let go
        // of it. In the committed row it is already over, hence the check.
        if (otherTransaction.isActive())
            otherTransaction.rollback();
        QCOMPARE(asked, QStringLiteral("Do you really want to pay by invoice?"));
        if (text.isEmpty()) {
            // This message is the engine's own and spans more than one condition, so the test
            // looks for two words that name the conflict instead of comparing the whole text.
            QVERIFY2(shown.contains("concurrent") && shown.contains("deadlock"), qPrintable(shown));
            QCOMPARE(detailed, QString());
        } else {
            // The box ends the database's message with a full stop: the exception text in the
            // details is "Invoice 1001 is already paid", without one.
            QCOMPARE(shown, text);
            for (const QString& part : details)
                QVERIFY2(detailed.contains(part, Qt::CaseInsensitive), qPrintable(detailed));
        }
        QVERIFY(!f->trWrite->isActive());
    }

    // Whatever fails inside a change, trWrite does not stay active and what was written is undone.
    void changeFailsMidway()
    {
        seedInvoice(InvoiceLines::None);
        TInvoiceForm* f = openRegister();
        QString shown;
        whenMessage(&shown, "OK");
        // Calls WriteChange() directly, since no command of the window can be made to fail after
        // its write. The payment has already been executed when the exception is thrown, so a
        // stored 0 afterwards proves a rollback and not merely a write that never ran.
        const bool saved = f->WriteChange(
            [f] {
                f->qryPayForInvoice->setParam("INVOICE_ID", 1001);
                f->qryPayForInvoice->execute();
                throw std::runtime_error("not an engine error");
            },
            {f->qryInvoice});
        QVERIFY(waitForModalsDone());
        QVERIFY(!saved);
        // An exception from outside the database layer must be caught too and shown like any
        // other, with a full stop added. If it escaped, it would pass through this call and end
        // the test.
        QCOMPARE(shown, QStringLiteral("not an engine error."));
        QVERIFY(!f->trWrite->isActive());
        QCOMPARE(database().selectValue("SELECT payed FROM invoice WHERE invoice_id = 1001").toInt(), 0);
        QCOMPARE(cell(f->MasterGrid, 0, "Payed"), QStringLiteral("No"));
    }

    // A re-read that fails after the commit: the change is saved, the error reaches the error box once.
    void registerRereadFails()
    {
        seedInvoice(InvoiceLines::None);
        TInvoiceForm* f = openRegister();
        // Stops the read transaction while the write transaction is untouched. The payment can
        // therefore be committed, and only the re-read of the list after it fails.
        dmMain->trRead->commit(); // the lists read in it
        QString asked, shown = "<none>";
        whenMessage(&asked, "Yes");
        whenMessage(&shown, "OK");
        triggerAction(f, "actInvoicePay");
        QVERIFY(waitForModalsDone());
        // Started again before the first check, because a failing QCOMPARE leaves the test at
        // once. The data module is shared, so later tests would otherwise find no read
        // transaction.
        dmMain->trRead->start();
        QCOMPARE(asked, QStringLiteral("Do you really want to pay by invoice?"));
        QVERIFY2(shown.startsWith("trRead: Transaction is not active"), qPrintable(shown));
        QVERIFY(!f->trWrite->isActive());
        // The commit came before the failed re-read and stands: the error box reports the list,
        // not the payment.
        QCOMPARE(database().selectValue("SELECT payed FROM invoice WHERE invoice_id = 1001").toInt(), 1);
    }

    // Takes one invoice through adding, editing and deleting a line and checks its amount after
    // each step. The seeded line is 2 Tea at 2.50, which gives 5.00. Three Coffee at 12.50 raise
    // it to 42.50, cutting them to one gives 17.50, and deleting that line brings back 5.00.
    void amountFollowsLines()
    {
        seedInvoice();
        addProduct(2, "Coffee", 12.5);
        TInvoiceForm* f = openRegister();
        QCOMPARE(cell(f->MasterGrid, 0, "Amount"), QStringLiteral("5.00"));
        // Compares the displayed amount and the stored one together, as the first depends on a
        // re-read of the invoice list and the second on the write itself.
        auto amountIs = [&](const QString& shown, double kept) {
            QCOMPARE(cell(f->MasterGrid, 0, "Amount"), shown);
            QCOMPARE(
                database().selectValue("SELECT total_sale FROM invoice WHERE invoice_id = 1001").toDouble(),
                kept);
        };

        // Add: the product comes from the goods catalog in pick mode.
        whenModal([](QWidget* window) {
            // The cast gives null when another window has opened instead, such as an error box,
            // and the check then reports that rather than using a null pointer.
            auto* dialog = qobject_cast<TEditInvoiceLineForm*>(window);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Add invoice line"));
            QCOMPARE(dialog->edtQuantity->text(), QStringLiteral("1"));
            QVERIFY(dialog->edtProduct->text().isEmpty());
            QVERIFY(dialog->edtPrice->text().isEmpty());
            // Queued from inside the first handler, before the click, because the click does not
            // return until the picker is closed. The checks after it can therefore rely on the
            // product having been chosen.
            whenModal([](QWidget* picker) {
                auto* goods = qobject_cast<TGoodsForm*>(picker);
                QVERIFY(goods);
                // Waits while events are processed, since the picker's query need not be open yet
                // when its window appears. locate() needs the rows.
                QTRY_VERIFY(goods->qryGoods->isActive());
                QVERIFY(goods->qryGoods->locate("PRODUCT_ID", 2));
                QTest::keyClick(goods->DBGrid, Qt::Key_Return);
            });
            QTest::mouseClick(dialog->edtProduct->button(), Qt::LeftButton);
            QCOMPARE(dialog->ProductId(), 2);
            QCOMPARE(dialog->edtProduct->text(), QStringLiteral("Coffee"));
            // The editor drops trailing zeros, so the price reads 12.5 here but 12.50 in the grid.
            QCOMPARE(dialog->edtPrice->text(), QStringLiteral("12.5"));
            // Selecting everything lets the typed digit replace the default 1. Without it the
            // result would be a longer number such as 13 or 31.
            dialog->edtQuantity->selectAll();
            QTest::keyClicks(dialog->edtQuantity, "3");
            QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
        });
        triggerAction(f, "actAddInvoiceLine");
        QVERIFY(waitForModalsDone());
        amountIs("42.50", 42.5);
        QCOMPARE(columnTexts(f->DetailGrid, "Product"), QStringList({"Tea", "Coffee"}));
        QCOMPARE(columnTexts(f->DetailGrid, "Total"), QStringList({"5.00", "37.50"}));

        // Edit: only the quantity changes.
        QVERIFY(f->qryInvoiceLine->locate("PRODUCT_ID", 2));
        whenModal([](QWidget* window) {
            auto* dialog = qobject_cast<TEditInvoiceLineForm*>(window);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Edit invoice line"));
            QCOMPARE(dialog->edtProduct->text(), QStringLiteral("Coffee"));
            QCOMPARE(dialog->edtPrice->text(), QStringLiteral("12.5"));
            QCOMPARE(dialog->edtQuantity->text(), QStringLiteral("3"));
            dialog->edtQuantity->selectAll();
            QTest::keyClicks(dialog->edtQuantity, "1");
            // Return in the box has to save just as a click on OK does, which the add step above
            // used.
            QTest::keyClick(dialog->edtQuantity, Qt::Key_Return);
        });
        triggerAction(f, "actEditInvoiceLine");
        QVERIFY(waitForModalsDone());
        amountIs("17.50", 17.5);
        QCOMPARE(columnTexts(f->DetailGrid, "Quantity"), QStringList({"2", "1"}));

        // Delete.
        QVERIFY(f->qryInvoiceLine->locate("PRODUCT_ID", 2));
        QString question;
        whenMessage(&question, "Yes");
        triggerAction(f, "actDeleteInvoiceLine");
        QVERIFY(waitForModalsDone());
        QCOMPARE(question, QStringLiteral("Are you sure you want to delete an invoice line?"));
        amountIs("5.00", 5.0);
        QCOMPARE(columnTexts(f->DetailGrid, "Product"), QStringList({"Tea"}));
    }

    void deleteRows_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("question");
        QTest::newRow("invoice") << "actDeleteInvoice"
                                 << "Are you sure you want to delete an invoice?";
        QTest::newRow("its only line") << "actDeleteInvoiceLine"
                                       << "Are you sure you want to delete an invoice line?";
    }

    // Deletes either the invoice or its only line while a second, newer invoice is listed. That
    // one is current on opening, so the test first moves to 1001; a command that used the first
    // row instead of the current one would be noticed.
    void deleteRows()
    {
        QFETCH(QString, action);
        QFETCH(QString, question);
        seedInvoice();
        addInvoice(1002, 1, "2015-09-11 10:00:00.000");
        TInvoiceForm* f = openRegister();
        QVERIFY(f->qryInvoice->locate("INVOICE_ID", 1001));
        QCOMPARE(f->DetailGrid->model()->rowCount(), 1);

        QString asked;
        whenMessage(&asked, "Yes");
        triggerAction(f, action);
        QVERIFY(waitForModalsDone());
        QCOMPARE(asked, question);
        if (action == "actDeleteInvoice") {
            QCOMPARE(columnTexts(f->MasterGrid, "Number"), QStringList({"1002"}));
            QCOMPARE(database().selectValue("SELECT COUNT(*) FROM invoice WHERE invoice_id = 1001").toInt(),
                     0);
        } else {
            // After the line is deleted the invoice list is re-read for the new amount. Invoice
            // 1001 must still be the current row, although 1002 stands first.
            QCOMPARE(columnTexts(f->MasterGrid, "Number"), QStringList({"1002", "1001"}));
            QCOMPARE(f->qryInvoice->fieldByName("INVOICE_ID").asInteger(), 1001);
            // recNo() counts from 0 like the grid's rows, so it can be passed straight to cell().
            QCOMPARE(cell(f->MasterGrid, f->qryInvoice->recNo(), "Amount"), QStringLiteral("0.00"));
            QCOMPARE(f->DetailGrid->model()->rowCount(), 0);
            QCOMPARE(
                database().selectValue("SELECT total_sale FROM invoice WHERE invoice_id = 1001").toDouble(),
                0.0);
        }
        // Holds for both commands: deleting an invoice takes its lines with it, and none may stay
        // behind without an owner.
        QCOMPARE(database().selectValue("SELECT COUNT(*) FROM invoice_line").toInt(), 0);
    }

    void ctrlDelete()
    {
        seedInvoice();
        TInvoiceForm* f = openRegister();

        // The invoice grid's own Ctrl+Delete does nothing; a modal box would fail the test.
        QTest::keyClick(f->MasterGrid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(f->MasterGrid->model()->rowCount(), 1);

        // The line grid's goes through the delete-line command.
        QString asked;
        // Answering No first shows that the key goes through the question and not straight to a
        // delete in the grid. Only the second press, answered Yes, may remove the line.
        whenMessage(&asked, "No");
        QTest::keyClick(f->DetailGrid, Qt::Key_Delete, Qt::ControlModifier);
        QVERIFY(waitForModalsDone());
        QCOMPARE(asked, QStringLiteral("Are you sure you want to delete an invoice line?"));
        QCOMPARE(database().selectValue("SELECT COUNT(*) FROM invoice_line").toInt(), 1);
        whenMessage(&asked, "Yes");
        QTest::keyClick(f->DetailGrid, Qt::Key_Delete, Qt::ControlModifier);
        QVERIFY(waitForModalsDone());
        QCOMPARE(database().selectValue("SELECT COUNT(*) FROM invoice_line").toInt(), 0);
        QCOMPARE(f->DetailGrid->model()->rowCount(), 0);
    }

    void range_data()
    {
        QTest::addColumn<QDate>("begin");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QStringList>("numbers");
        // Both ends of the range belong to it as whole days. A range whose start lies after its
        // finish is no error and simply lists nothing.
        QTest::newRow("september") << QDate(2015, 9, 1) << QDate(2015, 9, 30)
                                   << QStringList({"1003", "1002"});
        QTest::newRow("first day only") << QDate(2015, 9, 1) << QDate(2015, 9, 1) << QStringList({"1002"});
        QTest::newRow("last day only") << QDate(2015, 9, 30) << QDate(2015, 9, 30) << QStringList({"1003"});
        QTest::newRow("start after finish") << QDate(2015, 9, 30) << QDate(2015, 9, 1) << QStringList();
    }

    // The four invoices stand right at the edges of September: a millisecond before it, at its
    // first instant, in its last millisecond and at the first instant of October. A comparison
    // with < where <= is needed, or an end taken as midnight, would change the result.
    void range()
    {
        QFETCH(QDate, begin);
        QFETCH(QDate, end);
        QFETCH(QStringList, numbers);
        addCustomer(1, "Harbour Supplies");
        addProduct(1, "Tea", 2.5);
        addInvoice(1001, 1, "2015-08-31 23:59:59.999");
        addInvoice(1002, 1, "2015-09-01 00:00:00.000");
        addInvoice(1003, 1, "2015-09-30 23:59:59.999");
        addInvoice(1004, 1, "2015-10-01 00:00:00.000");
        for (int id = 1001; id <= 1004; ++id)
            addLine(id, 1, 1);
        TInvoiceForm* f = openRegister();
        // The range set in init() covers all four, so the shorter lists below can only come from
        // the new range reaching the open window.
        QCOMPARE(f->MasterGrid->model()->rowCount(), 4);

        setRange(begin, end);
        QCOMPARE(columnTexts(f->MasterGrid, "Number"), numbers);
        // The newest invoice is current, and the lines are its lines.
        QCOMPARE(f->DetailGrid->model()->rowCount(), numbers.isEmpty() ? 0 : 1);
        if (!numbers.isEmpty()) {
            QCOMPARE(f->qryInvoice->recNo(), 0);
            // The seeded invoices have one line each, so a count of 1 would also fit the wrong
            // invoice. The number on the line settles whose it is.
            QCOMPARE(f->qryInvoiceLine->fieldByName("INVOICE_ID").asInteger(), numbers.first().toInt());
        }
    }

    void dateTimeCombination_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("saved");
        // An invalid date or time means that the box is left alone. The time box shows whole
        // seconds only, yet an untouched time must keep its .789. A newly set time has no
        // milliseconds and is saved with .000.
        QTest::newRow("untouched") << QDate() << QTime() << "2015-09-10 14:25:36.789";
        QTest::newRow("date changed") << QDate(2015, 9, 12) << QTime() << "2015-09-12 14:25:36.789";
        QTest::newRow("time changed") << QDate() << QTime(9, 5, 7) << "2015-09-10 09:05:07.000";
        QTest::newRow("both changed") << QDate(2015, 9, 12) << QTime(23, 59, 59) << "2015-09-12 23:59:59.000";
        QTest::newRow("midnight") << QDate() << QTime(0, 0, 0) << "2015-09-10 00:00:00.000";
        // The zero date-time is 30.12.1899, so this day has a negative number. The time must still
        // count forward from that day's midnight, giving 06:00 on the 29th.
        QTest::newRow("day before 30.12.1899")
            << QDate(1899, 12, 29) << QTime(6, 0, 0) << "1899-12-29 06:00:00.000";
    }

    // Edits one invoice through the dialog with either, both or neither of its boxes changed.
    // Saving joins the two boxes into one value, and the part not changed must come through to the
    // millisecond.
    void dateTimeCombination()
    {
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        QFETCH(QString, saved);
        addCustomer(1, "Harbour Supplies");
        addInvoice(1001, 1, "2015-09-10 14:25:36.789");
        TInvoiceForm* f = openRegister();

        whenModal([&](QWidget* window) {
            auto* dialog = qobject_cast<TEditInvoiceForm*>(window);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Edit invoice"));
            QCOMPARE(dialog->edtInvoiceDate->text(), QStringLiteral("10.09.2015"));
            QCOMPARE(dialog->edtInvoiceTime->text(), QStringLiteral("14:25:36"));
            QCOMPARE(dialog->edtCustomer->text(), QStringLiteral("Harbour Supplies"));
            // An invalid value from the table skips the box entirely. Setting even the same time
            // again would count as a change and is not what the row means.
            if (date.isValid())
                dialog->edtInvoiceDate->setDate(date);
            if (time.isValid())
                dialog->edtInvoiceTime->setTime(time);
            QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
        });
        triggerAction(f, "actEditInvoice");
        QVERIFY(waitForModalsDone());
        QCOMPARE(stored(1001), wallClock(saved));
        QCOMPARE(database().selectValue("SELECT customer_id FROM invoice WHERE invoice_id = 1001").toInt(),
                 1);
    }

    void addInvoiceThroughEditor()
    {
        addCustomer(1, "Harbour Supplies");
        addCustomer(2, "Nordlicht");
        TInvoiceForm* f = openRegister();
        QCOMPARE(f->MasterGrid->model()->rowCount(), 0);
        // A new invoice is dated now, outside the 2015 range from init(). Without this it would be
        // saved but not listed, and the grid checks below would fail.
        setRange(QDate::currentDate(), QDate::currentDate());

        // Taken before the dialog opens, so it is a lower limit for the date that the dialog fills
        // in.
        const QDateTime before = QDateTime::currentDateTime();
        whenModal([](QWidget* window) {
            auto* dialog = qobject_cast<TEditInvoiceForm*>(window);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Add invoice"));
            QVERIFY(dialog->edtCustomer->text().isEmpty());
            // Closing the picker without choosing changes nothing.
            whenModal([](QWidget* picker) { triggerAction(picker, "actExit"); });
            QTest::mouseClick(dialog->edtCustomer->button(), Qt::LeftButton);
            QCOMPARE(dialog->CustomerId(), 0);
            QVERIFY(dialog->edtCustomer->text().isEmpty());
            // The picker is handled only through its base form and the names of its parts, and
            // Return on the grid chooses the current row. This second visit also shows that
            // leaving the first one without a choice did not spoil the dialog.
            whenModal([](QWidget* picker) {
                auto* customers = qobject_cast<ui::Form*>(picker);
                QVERIFY(customers);
                auto* query = customers->findChild<db::Query*>("qryCustomer");
                QTRY_VERIFY(query->isActive());
                QVERIFY(query->locate("CUSTOMER_ID", 2));
                QTest::keyClick(customers->findChild<ui::DBGrid*>("DBGrid"), Qt::Key_Return);
            });
            QTest::mouseClick(dialog->edtCustomer->button(), Qt::LeftButton);
            QCOMPARE(dialog->CustomerId(), 2);
            QCOMPARE(dialog->edtCustomer->text(), QStringLiteral("Nordlicht"));
            QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
        });
        triggerAction(f, "actAddInvoice");
        QVERIFY(waitForModalsDone());
        QCOMPARE(columnTexts(f->MasterGrid, "Customer"), QStringList({"Nordlicht"}));
        QCOMPARE(columnTexts(f->MasterGrid, "Payed"), QStringList({"No"}));
        const QList<QVariantList> rows =
            database().selectRows("SELECT customer_id, invoice_date FROM invoice");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][0].toInt(), 2);
        const QDateTime date = rows[0][1].toDateTime();
        // The stored value holds local digits marked as UTC, so the clock reading is relabelled in
        // the same way before comparing. The second allowed below covers a value cut to whole
        // seconds, and the minute above covers the time the dialog stays open.
        const QDateTime wall(before.date(), before.time(), Qt::UTC);
        QVERIFY2(date >= wall.addSecs(-1) && date <= wall.addSecs(60),
                 qPrintable(date.toString(Qt::ISODateWithMs)));
    }

    // The invoice just added is the current row, so that the lines added next go onto it and not onto
    // the invoice that was current before; its lines list in the order they were added.
    void addInvoiceThenLines()
    {
        addCustomer(1, "Harbour Supplies");
        addProduct(1, "Tea", 2.5);
        addProduct(2, "Coffee", 12.5);
        const QDate today = QDate::currentDate();
        const QString midnight = QStringLiteral(" 00:00:00.000");
        // Midnight today and midnight tomorrow enclose any moment of today. The new invoice
        // therefore lands between them, neither in the first row nor in the last, and a cursor
        // left on either end would be noticed.
        addInvoice(1001, 1, today.toString(Qt::ISODate) + midnight);
        addInvoice(1002, 1, today.addDays(1).toString(Qt::ISODate) + midnight);
        TInvoiceForm* f = openRegister();
        setRange(today, today.addDays(1));
        QCOMPARE(cell(f->MasterGrid, 0, "Number"), QStringLiteral("1002"));

        whenModal([](QWidget* window) {
            auto* dialog = qobject_cast<TEditInvoiceForm*>(window);
            QVERIFY(dialog);
            whenModal([](QWidget* picker) {
                auto* query = picker->findChild<db::Query*>("qryCustomer");
                QTRY_VERIFY(query->isActive());
                QVERIFY(query->locate("CUSTOMER_ID", 1));
                QTest::keyClick(picker->findChild<ui::DBGrid*>("DBGrid"), Qt::Key_Return);
            });
            QTest::mouseClick(dialog->edtCustomer->button(), Qt::LeftButton);
            QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
        });
        triggerAction(f, "actAddInvoice");
        QVERIFY(waitForModalsDone());
        // The database gives the number, so the test finds it as the one invoice it did not seed.
        // No row would give 0, which the next check catches.
        const int added =
            database()
                .selectValue("SELECT invoice_id FROM invoice WHERE invoice_id NOT IN (1001, 1002)")
                .toInt();
        QVERIFY(added > 0);
        QCOMPARE(columnTexts(f->MasterGrid, "Number"), QStringList({"1002", QString::number(added), "1001"}));
        QCOMPARE(f->qryInvoice->fieldByName("INVOICE_ID").asInteger(), added);
        QCOMPARE(f->MasterGrid->currentIndex().row(), 1);

        // One product is added twice on purpose: the repeats must become lines of their own and
        // not be merged, and the order shown must be that of adding, not of product number.
        for (const int product : {2, 1, 2}) {
            whenModal([product](QWidget* window) {
                auto* dialog = qobject_cast<TEditInvoiceLineForm*>(window);
                QVERIFY(dialog);
                whenModal([product](QWidget* picker) {
                    auto* goods = qobject_cast<TGoodsForm*>(picker);
                    QVERIFY(goods);
                    QTRY_VERIFY(goods->qryGoods->isActive());
                    QVERIFY(goods->qryGoods->locate("PRODUCT_ID", product));
                    QTest::keyClick(goods->DBGrid, Qt::Key_Return);
                });
                QTest::mouseClick(dialog->edtProduct->button(), Qt::LeftButton);
                QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
            });
            triggerAction(f, "actAddInvoiceLine");
            QVERIFY(waitForModalsDone());
        }
        // The editor's default quantity of 1 is kept, so the amount is 12.50 + 2.50 + 12.50 =
        // 27.50.
        QCOMPARE(cell(f->MasterGrid, 1, "Amount"), QStringLiteral("27.50"));
        QCOMPARE(columnTexts(f->DetailGrid, "Product"), QStringList({"Coffee", "Tea", "Coffee"}));
        // The two older invoices must keep 0, which shows that no line went astray. Sorted by
        // falling number the new invoice comes last here, so its generated number is expected to
        // lie below 1001.
        QCOMPARE(database().selectRows("SELECT invoice_id, total_sale FROM invoice ORDER BY invoice_id DESC"),
                 (QList<QVariantList>{{1002, 0.0}, {1001, 0.0}, {added, 27.5}}));
        QCOMPARE(qbtest::shownMessages(), QStringList());
    }

    void quantityBox_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("quantity");
        // Typing and pasting differ: typed letters are dropped, pasted ones stay in the box. Text
        // that is not a whole number within 32 bits gives a quantity of 0 while the box keeps it,
        // so 2147483648, one above the largest value, still shows but does not count.
        QTest::newRow("empty") << "" << false << "" << 0;
        QTest::newRow("number") << "12" << false << "12" << 12;
        QTest::newRow("largest") << "2147483647" << false << "2147483647" << 2147483647;
        QTest::newRow("beyond 32 bits") << "2147483648" << false << "2147483648" << 0;
        QTest::newRow("letters pasted") << "abc" << false << "abc" << 0;
        QTest::newRow("letters typed") << "1a2" << true << "12" << 12;
    }

    void quantityBox()
    {
        QFETCH(QString, text);
        QFETCH(bool, typed);
        QFETCH(QString, shown);
        QFETCH(int, quantity);
        TInvoiceForm* f = openRegister();
        // Has the register as parent but lives on the stack. It is destroyed at the end of this
        // method, before cleanup() destroys the register, and so leaves its parent's children in
        // time and is not deleted twice.
        TEditInvoiceLineForm dialog(f);
        dialog.setInvoiceForm(f);
        dialog.setQuantity(1);
        QCOMPARE(dialog.Quantity(), 1);
        dialog.edtQuantity->selectAll();
        if (typed) {
            // Clears the selected 1 first, so that the result comes from the typed characters
            // alone.
            QTest::keyClick(dialog.edtQuantity, Qt::Key_Backspace);
            QTest::keyClicks(dialog.edtQuantity, text);
        } else if (text.isEmpty()) {
            QTest::keyClick(dialog.edtQuantity, Qt::Key_Backspace);
        } else {
            QGuiApplication::clipboard()->setText(text);
            dialog.edtQuantity->paste();
        }
        QCOMPARE(dialog.edtQuantity->text(), shown);
        QCOMPARE(dialog.Quantity(), quantity);
    }

    void priceText_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("fromCatalog");
        QTest::addColumn<QString>("fromLine");
        QTest::newRow("whole") << 10.0 << "10"
                               << "10";
        QTest::newRow("one decimal") << 12.5 << "12.5"
                                     << "12.5";
        QTest::newRow("four decimals") << 0.1234 << "0.1234"
                                       << "0.1234";
        QTest::newRow("rounded to four") << 1.23456 << "1.23456"
                                         << "1.2346";
        // A plain number from the catalog is written with up to 15 significant digits, while an
        // amount from a line has been rounded to four decimals first. A third therefore reads
        // 0.333333333333333 in one and 0.3333 in the other.
        QTest::newRow("fifteen digits") << 1.0 / 3.0 << "0.333333333333333"
                                        << "0.3333";
    }

    void priceText()
    {
        QFETCH(double, price);
        QFETCH(QString, fromCatalog);
        QFETCH(QString, fromLine);
        // The overload is picked by type: the double goes in as it is, and the TCurrency has been
        // rounded on its way. Neither pads with zeros, so 10.0 reads "10".
        QCOMPARE(formatGeneral(price), fromCatalog);
        QCOMPARE(formatGeneral(TCurrency::fromDouble(price)), fromLine);
    }

    // A value that a fixed-point money amount cannot hold is refused, never shown as another number.
    void moneyAmountOutOfRange_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("message"); // empty when it converts
        QTest::addColumn<QString>("shown");
        QTest::newRow("largest price") << 999999999.99 << QString() << "999999999.99";
        QTest::newRow("smallest price") << -999999999.99 << QString() << "-999999999.99";
        // This amount still converts and 10^18 no longer does, so the limit lies between the two
        // rows.
        QTest::newRow("near the end of the range") << 900000000000000.0 << QString() << "900000000000000";
        QTest::newRow("10^18") << 1e18 << "The amount 1e+18 does not fit a money amount of four decimals"
                               << QString();
        QTest::newRow("-10^18") << -1e18 << "The amount -1e+18 does not fit a money amount of four decimals"
                                << QString();
        // NaN needs its own row because every ordered comparison with it is false. A test of the
        // form "greater than the largest" would let it through.
        QTest::newRow("nan") << qQNaN() << "The amount nan does not fit a money amount of four decimals"
                             << QString();
        QTest::newRow("inf") << qInf() << "The amount inf does not fit a money amount of four decimals"
                             << QString();
    }

    void moneyAmountOutOfRange()
    {
        QFETCH(double, value);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QString refusal;
        QString text;
        try {
            // When the conversion throws, the assignment never happens and text stays empty.
            // Exactly one of the two strings is filled in each row, and comparing both also
            // catches a refusal that came with a number.
            text = formatGeneral(TCurrency::fromDouble(value));
        } catch (const db::Error& e) {
            refusal = e.message();
        }
        QCOMPARE(refusal, message);
        QCOMPARE(text, shown);
    }

    // The largest price shows and is kept exactly in the register, the line editor (picked and edited)
    // and the database; a line or an invoice that would go beyond the largest amount is refused with
    // the database's reason, the dialog staying open, and nothing changes.
    void largestPriceRoundTrips_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        // The two rows reach different limits. Two pieces make 1,999,999,999.98, too much for a
        // single line. A second line of one piece fits as a line but pushes the invoice total
        // beyond the same bound.
        QTest::newRow("edit: quantity 2")
            << "edit"
            << "The amount of a line, quantity times price, must lie between -999,999,999.99 and "
               "999,999,999.99";
        QTest::newRow("add: a second line")
            << "add"
            << "The amount of invoice 1001 must lie between -999,999,999.99 and 999,999,999.99";
    }

    void largestPriceRoundTrips()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        const double largest = 999999999.99;
        addCustomer(1, "Harbour Supplies");
        addProduct(1, "Gold", largest);
        addInvoice(1001, 1, "2015-09-10 10:00:00.000");
        addLine(1001, 1, 1);
        TInvoiceForm* f = openRegister();
        QCOMPARE(cell(f->DetailGrid, 0, "Price"), QStringLiteral("999999999.99"));
        QCOMPARE(cell(f->DetailGrid, 0, "Total"), QStringLiteral("999999999.99"));
        QCOMPARE(cell(f->MasterGrid, 0, "Amount"), QStringLiteral("999999999.99"));

        QString shown = "<none>";
        bool keptOpen = false;
        whenModal([&](QWidget* window) {
            auto* dialog = qobject_cast<TEditInvoiceLineForm*>(window);
            QVERIFY(dialog);
            if (kind == "add") {
                whenModal([](QWidget* picker) {
                    auto* goods = qobject_cast<TGoodsForm*>(picker);
                    QVERIFY(goods);
                    QTRY_VERIFY(goods->qryGoods->isActive());
                    // No locate() is needed before Return, as the catalog holds a single product
                    // and that row is current.
                    QTest::keyClick(goods->DBGrid, Qt::Key_Return);
                });
                QTest::mouseClick(dialog->edtProduct->button(), Qt::LeftButton);
                QCOMPARE(dialog->ProductId(), 1);
            }
            // Checked for both ways the price gets into the dialog, from the picked product and
            // from the existing line.
            QCOMPARE(dialog->edtPrice->text(), QStringLiteral("999999999.99"));
            dialog->edtQuantity->selectAll();
            QTest::keyClicks(dialog->edtQuantity, kind == "edit" ? "2" : "1");
            whenMessage(&shown, "OK");
            QTest::keyClick(dialog->edtQuantity, Qt::Key_Return);
            // Read after Return has been handled and the error box has closed. It starts as false,
            // so a handler that leaves early on a failed check also fails the check on it at the
            // end.
            keptOpen = dialog->isVisible() && QApplication::activeModalWidget() == dialog;
            // Nothing else closes the dialog after a refusal, and triggerAction() does not return
            // while it is open.
            QTest::keyClick(dialog->edtQuantity, Qt::Key_Escape);
        });
        triggerAction(f, kind == "edit" ? "actEditInvoiceLine" : "actAddInvoiceLine");
        QVERIFY(waitForModalsDone());
        QVERIFY(keptOpen);
        QVERIFY2(shown.contains(message), qPrintable(shown));
        // Price, line and total must all be unchanged, so neither the refused quantity nor the
        // refused second line left a trace.
        QCOMPARE(database().selectRows("SELECT quantity, sale_price FROM invoice_line"),
                 QList<QVariantList>({{1, largest}}));
        QCOMPARE(database().selectRows("SELECT price FROM product"), QList<QVariantList>({{largest}}));
        QCOMPARE(database().selectRows("SELECT total_sale FROM invoice"), QList<QVariantList>({{largest}}));
    }

    // A refused save shows the database's message once, rolls back and keeps the dialog and its entries.
    void invoiceEditorRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("no customer") << "add"
                                     << "No customer is chosen";
        QTest::newRow("paid invoice") << "paid"
                                      << "Invoice 1001 is paid and can no longer be changed";
        QTest::newRow("another user's change") << "locked"
                                               << "update conflicts with concurrent update";
        QTest::newRow("edit on an empty list") << "empty"
                                               << "No invoice is chosen";
    }

    // Each kind sets up its own cause before the register opens: a paid invoice, an uncommitted
    // change on a second connection, or a range without invoices. For "add" the cause is simply
    // that no customer gets chosen.
    void invoiceEditorRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        addCustomer(1, "Harbour Supplies");
        addInvoice(1001, 1, "2015-09-10 14:25:36.789");
        if (kind == "paid")
            payInvoice(1001);
        std::unique_ptr<qbtest::OtherUserChange> other;
        // The other user's edit stays uncommitted until the rollback further down, so the dialog's
        // save meets a row that is held. In the other rows the pointer stays null.
        if (kind == "locked")
            other = std::make_unique<qbtest::OtherUserChange>(
                "EXECUTE PROCEDURE sp_edit_invoice(1001, 1, '2015-09-11 08:00:00')");
        if (kind == "empty")
            dmMain->setBeginDate(db::encodeDate(2016, 1, 1));
        TInvoiceForm* f = openRegister();

        QString shown = "<none>";
        bool keptOpen = false;
        whenModal([&](QWidget* window) {
            auto* dialog = qobject_cast<TEditInvoiceForm*>(window);
            QVERIFY(dialog);
            // Edit is not blocked on an empty list, so the dialog opens with zero values, and the
            // refusal comes only when saving.
            if (kind == "empty") {
                // Number 0, no customer and the zero date-time.
                QCOMPARE(dialog->InvoiceId(), 0);
                QCOMPARE(dialog->edtInvoiceDate->text(), QStringLiteral("30.12.1899"));
                QCOMPARE(dialog->edtInvoiceTime->text(), QStringLiteral("00:00:00"));
                QCOMPARE(dialog->InvoiceDate(), 0.0);
            }
            dialog->edtInvoiceTime->setTime(QTime(11, 11, 11));
            // The error box is up while the save is still running. Setting the result now imitates
            // a cancel arriving in the middle, which must not close the dialog behind the box.
            whenModal([&, dialog](QWidget* box) {
                shown = boxText(box);
                dialog->setModalResult(ui::mrCancel); // Esc while the save runs
                qbtest::clickButton(box, "OK");
            });
            QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
            keptOpen = dialog->isVisible() && QApplication::activeModalWidget() == dialog;
            QCOMPARE(dialog->edtInvoiceTime->time(), QTime(11, 11, 11));
            QCOMPARE(dialog->edtCustomer->text(),
                     kind == "add" || kind == "empty" ? QString() : QStringLiteral("Harbour Supplies"));
            // Checked while the dialog is still open: the refused transaction must end with the
            // refusal and not wait for the user to close the window, since it could hold rows
            // against others.
            QVERIFY(!dialog->InvoiceForm()->trWrite->isActive());
            QTest::mouseClick(dialog->BitBtn2, Qt::LeftButton);
        });
        triggerAction(f, kind == "add" ? "actAddInvoice" : "actEditInvoice");
        QVERIFY(waitForModalsDone());
        QVERIFY(keptOpen);
        QVERIFY2(shown.contains(message), qPrintable(shown));
        if (other)
            other->rollback();
        // Shows that the refused "add" inserted nothing. The date checked next shows that the
        // 11:11:11 typed into the dialog was not saved in any of the rows.
        QCOMPARE(database().selectValue("SELECT COUNT(*) FROM invoice").toInt(), 1);
        QCOMPARE(stored(1001), wallClock("2015-09-10 14:25:36.789"));
        QCOMPARE(columnTexts(f->MasterGrid, "Number"),
                 kind == "empty" ? QStringList() : QStringList({"1001"}));
    }

    void lineEditorRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("no product") << "add"
                                    << "Not selected product.";
        QTest::newRow("quantity 0") << "edit"
                                    << "The quantity must be greater than zero";
        QTest::newRow("invoice 0 on an empty list") << "empty"
                                                    << "No invoice is chosen";
    }

    void lineEditorRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        seedInvoice();
        // Moves the end before the start, which stays at 18 July 2015, so the list is empty
        // although the seeded invoice and its line exist.
        if (kind == "empty")
            dmMain->setEndDate(db::encodeDate(2015, 7, 1));
        TInvoiceForm* f = openRegister();

        QString shown = "<none>";
        bool keptOpen = false;
        whenModal([&](QWidget* window) {
            auto* dialog = qobject_cast<TEditInvoiceLineForm*>(window);
            QVERIFY(dialog);
            if (kind == "edit") {
                // The product of an existing line is fixed: the pick button opens nothing.
                QTest::mouseClick(dialog->edtProduct->button(), Qt::LeftButton);
                QCOMPARE(QApplication::activeModalWidget(), dialog);
            }
            if (kind == "empty") {
                // Without a current invoice the dialog works with number 0. The product is set
                // directly so that the missing product is not refused first and the missing
                // invoice becomes the reason.
                QCOMPARE(dialog->InvoiceId(), 0);
                dialog->SetProduct(1, "Tea", TCurrency::fromDouble(2.5));
            }
            dialog->edtQuantity->selectAll();
            QTest::keyClicks(dialog->edtQuantity, kind == "edit" ? "0" : "5");
            whenMessage(&shown, "OK");
            QTest::keyClick(dialog->edtQuantity, Qt::Key_Return);
            keptOpen = dialog->isVisible() && QApplication::activeModalWidget() == dialog;
            QCOMPARE(dialog->edtQuantity->text(), kind == "edit" ? QStringLiteral("0") : QStringLiteral("5"));
            QVERIFY(!dialog->InvoiceForm()->trWrite->isActive());
            QTest::keyClick(dialog->edtQuantity, Qt::Key_Escape);
        });
        triggerAction(f, kind == "edit" ? "actEditInvoiceLine" : "actAddInvoiceLine");
        QVERIFY(waitForModalsDone());
        QVERIFY(keptOpen);
        // The text for a missing product is the whole message of the box, so it is compared
        // exactly. The other reasons are searched for within a message that may hold more.
        if (kind == "add")
            QCOMPARE(shown, message);
        else
            QVERIFY2(shown.contains(message), qPrintable(shown));
        // The seeded line keeps its 2 pieces and the invoice its 5.00, so the typed 0 was not
        // saved and no line of 5 was added.
        QCOMPARE(database().selectRows("SELECT quantity FROM invoice_line"), QList<QVariantList>({{2}}));
        QCOMPARE(database().selectValue("SELECT total_sale FROM invoice").toDouble(), 5.0);
    }

    // A quantity box whose text is no whole number the quantity can hold (typed past 32 bits, or letters
    // pasted) is refused with a sentence naming the box and what it takes, not as a quantity of 0.
    void quantityNotWhole_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("typed");
        QTest::newRow("edit, typed past 32 bits") << "actEditInvoiceLine"
                                                  << "99999999999" << true;
        QTest::newRow("add, typed past 32 bits") << "actAddInvoiceLine"
                                                 << "99999999999" << true;
        QTest::newRow("edit, letters pasted") << "actEditInvoiceLine"
                                              << "abc" << false;
    }

    // Quantity() gives 0 for such text, as quantityBox() shows, so a save based on that number
    // alone would complain about a 0 that nobody typed. The message has to quote the text from the
    // box instead.
    void quantityNotWhole()
    {
        QFETCH(QString, action);
        QFETCH(QString, text);
        QFETCH(bool, typed);
        seedInvoice();
        TInvoiceForm* f = openRegister();
        QString shown = "<none>";
        bool keptOpen = false;
        whenModal([&](QWidget* window) {
            auto* dialog = qobject_cast<TEditInvoiceLineForm*>(window);
            QVERIFY(dialog);
            // An added line starts without a product, which would be refused for its own reason.
            // Setting one leaves the quantity as the only thing wrong.
            if (action == "actAddInvoiceLine")
                dialog->SetProduct(1, "Tea", TCurrency::fromDouble(2.5));
            dialog->edtQuantity->selectAll();
            if (typed) {
                QTest::keyClicks(dialog->edtQuantity, text);
            } else {
                QGuiApplication::clipboard()->setText(text);
                dialog->edtQuantity->paste();
            }
            whenMessage(&shown, "OK");
            QTest::keyClick(dialog->edtQuantity, Qt::Key_Return);
            keptOpen = dialog->isVisible() && QApplication::activeModalWidget() == dialog;
            QCOMPARE(dialog->edtQuantity->text(), text);
            QTest::keyClick(dialog->edtQuantity, Qt::Key_Escape);
        });
        triggerAction(f, action);
        QVERIFY(waitForModalsDone());
        QVERIFY(keptOpen);
        // The typed text is quoted as it stands, while the upper limit is written in the default
        // locale with its digit grouping, so the expected message is built the same way.
        QCOMPARE(shown, QStringLiteral(
                            "The quantity %1 cannot be saved: Quantity takes a whole number from 1 to %2.")
                            .arg(text, QLocale().toString(2147483647)));
        QCOMPARE(database().selectRows("SELECT quantity FROM invoice_line"), QList<QVariantList>({{2}}));
    }

    // Another user changes the row the edit started from and commits while the dialog is open: OK is
    // refused, the dialog keeps what was typed and the other user's change stays.
    void editChangedMeanwhile_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("otherChange");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QVariantList>("stored");
        QTest::newRow("invoice header") << "actEditInvoice"
                                        << "EXECUTE PROCEDURE sp_edit_invoice(1001, 1, '2015-09-12 09:30:00')"
                                        << "SELECT invoice_date FROM invoice"
                                        << QVariantList{QDateTime(QDate(2015, 9, 12), QTime(9, 30), Qt::UTC)};
        // The line's number is filled in for %1 later, because this method runs before any row is
        // seeded. Three pieces at 2.50 make the expected total of 7.50.
        QTest::newRow("line quantity") << "actEditInvoiceLine"
                                       << "EXECUTE PROCEDURE sp_edit_invoice_line(%1, 3)"
                                       << "SELECT quantity, total_sale FROM invoice_line "
                                          "JOIN invoice ON invoice.invoice_id = invoice_line.invoice_id"
                                       << QVariantList{3, 7.5};
    }

    void editChangedMeanwhile()
    {
        QFETCH(QString, action);
        QFETCH(QString, otherChange);
        QFETCH(QString, kept);
        // Inside this method the name means the expected row from the table and hides the function
        // stored() above.
        QFETCH(QVariantList, stored);
        seedInvoice();
        TInvoiceForm* f = openRegister();
        auto other = database().connect();
        const bool header = action == "actEditInvoice";

        QString shown = "<none>";
        bool keptOpen = false;
        whenModal([&](QWidget* window) {
            // Runs when the dialog has already loaded the row, so what it holds is now out of
            // date. Done before the trigger, the dialog would start from the new values and there
            // would be nothing to refuse.
            qbtest::execute(other.get(), header ? otherChange : otherChange.arg(lineIdOf(1001, 1)));
            if (header) {
                static_cast<TEditInvoiceForm*>(window)->edtInvoiceTime->setTime(QTime(11, 11, 11));
            } else {
                auto* quantity = static_cast<TEditInvoiceLineForm*>(window)->edtQuantity;
                quantity->selectAll();
                QTest::keyClicks(quantity, "5");
            }
            whenMessage(&shown, "OK");
            qbtest::clickButton(window, "BitBtn1");
            keptOpen = window->isVisible() && QApplication::activeModalWidget() == window;
            if (header)
                QCOMPARE(static_cast<TEditInvoiceForm*>(window)->edtInvoiceTime->time(), QTime(11, 11, 11));
            else
                QCOMPARE(static_cast<TEditInvoiceLineForm*>(window)->edtQuantity->text(),
                         QStringLiteral("5"));
            QVERIFY(!f->trWrite->isActive());
            qbtest::clickButton(window, "BitBtn2");
        });
        triggerAction(f, action);
        QVERIFY(waitForModalsDone());
        QVERIFY(keptOpen);
        QCOMPARE(shown,
                 QStringLiteral(
                     "The row was changed or deleted by another user. Refresh the list and try again."));
        // The typed 11:11:11 or quantity 5 must not have replaced the other user's values.
        QCOMPARE(database().selectRows(kept), QList<QVariantList>({stored}));
    }

    // Another user adds a line while the question is open: Yes pays nothing, as the amount the user saw
    // is no longer the invoice's.
    void payChangedMeanwhile()
    {
        seedInvoice();
        TInvoiceForm* f = openRegister();
        QCOMPARE(cell(f->MasterGrid, 0, "Amount"), QStringLiteral("5.00"));
        auto other = database().connect();
        QString shown = "<none>";
        // The line is added before Yes is clicked, so the invoice changes between the question and
        // the payment. The seeded 2 pieces and the new 4 make 6 at 2.50, which is 15.00 against
        // the 5.00 still on screen.
        whenModal([&](QWidget* box) {
            QCOMPARE(boxText(box), QStringLiteral("Do you really want to pay by invoice?"));
            qbtest::execute(other.get(), "EXECUTE PROCEDURE sp_add_invoice_line(1001, 1, 4)");
            qbtest::clickButton(box, "Yes");
        });
        whenMessage(&shown, "OK");
        triggerAction(f, "actInvoicePay");
        QVERIFY(waitForModalsDone());
        QCOMPARE(shown,
                 QStringLiteral(
                     "The row was changed or deleted by another user. Refresh the list and try again."));
        // The invoice has the new amount and is still unpaid, so the refusal touched only the
        // payment and not the other user's line.
        QCOMPARE(database().selectRows("SELECT payed, total_sale FROM invoice"),
                 QList<QVariantList>({{0, 15.0}}));
        QCOMPARE(cell(f->MasterGrid, 0, "Payed"), QStringLiteral("No"));

        // Once the list shows the new amount, Yes pays it.
        triggerAction(f, "actRefresh");
        QCOMPARE(cell(f->MasterGrid, 0, "Amount"), QStringLiteral("15.00"));
        // Only the question is expected this time. An error box would find no handler, and the
        // stored flag below would not be 1.
        whenMessage(&shown, "Yes");
        triggerAction(f, "actInvoicePay");
        QVERIFY(waitForModalsDone());
        QCOMPARE(database().selectRows("SELECT payed, total_sale FROM invoice"),
                 QList<QVariantList>({{1, 15.0}}));
    }

    void cancelSavesNothing_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("invoice editor") << "actEditInvoice";
        QTest::newRow("line editor") << "actEditInvoiceLine";
    }

    // Types into each dialog and cancels. The row is held by another user, so even an attempted
    // write that was rolled back afterwards would give itself away by its error box.
    void cancelSavesNothing()
    {
        QFETCH(QString, action);
        seedInvoice();
        // Another user holds the invoice: a write from the dialog would fail and show an error box.
        qbtest::OtherUserChange other("EXECUTE PROCEDURE sp_edit_invoice_line(" +
                                      QString::number(lineIdOf(1001, 1)) + ", 7)");
        TInvoiceForm* f = openRegister();

        whenModal([](QWidget* window) {
            if (auto* dialog = qobject_cast<TEditInvoiceForm*>(window))
                dialog->edtInvoiceTime->setTime(QTime(11, 11, 11));
            else if (auto* dialog = qobject_cast<TEditInvoiceLineForm*>(window))
                dialog->edtQuantity->setText("9");
            qbtest::clickButton(window, "Cancel");
        });
        triggerAction(f, action);
        QVERIFY(waitForModalsDone());
        // Lets go of the held row before the final reads, and undoes the other user's 7 pieces.
        other.rollback();
        QVERIFY(!f->trWrite->isActive());
        QVERIFY(qbtest::shownMessages().isEmpty());
        QCOMPARE(stored(1001), wallClock("2015-09-10 10:00:00.000"));
        // The seeded 2 must remain: 9 would mean that the cancelled entry was saved.
        QCOMPARE(database().selectValue("SELECT quantity FROM invoice_line").toInt(), 2);
    }

    // Once the commit succeeded the change is saved: a failed re-read is shown and the dialog closes,
    // and an OK that arrives while the save runs saves nothing twice.
    void rereadFailsAfterCommit_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("invoice editor") << "actAddInvoice";
        QTest::newRow("line editor") << "actAddInvoiceLine";
    }

    // The dialogs are filled directly, without pickers, because the read transaction is stopped
    // before OK. The save itself goes through trWrite and succeeds; only the reading after it
    // fails.
    void rereadFailsAfterCommit()
    {
        QFETCH(QString, action);
        seedInvoice(InvoiceLines::None);
        // The new invoice is dated now: a range up to today lists it, with no word about its date.
        setRange(QDate(2015, 7, 18), QDate::currentDate());
        TInvoiceForm* f = openRegister();

        QString shown = "<none>";
        whenModal([&](QWidget* window) {
            auto* form = qobject_cast<ui::Form*>(window);
            QVERIFY(form);
            if (auto* dialog = qobject_cast<TEditInvoiceForm*>(window))
                dialog->SetCustomer(1, "Harbour Supplies");
            else if (auto* dialog = qobject_cast<TEditInvoiceLineForm*>(window))
                dialog->SetProduct(1, "Tea", TCurrency::fromDouble(2.5));
            // The lists read in trRead; without it the re-read after the commit fails.
            dmMain->trRead->commit();
            // The box appears when the change is already committed but the save has not returned.
            // A second OK in that moment must not start another save.
            whenModal([&, form](QWidget* box) {
                shown = boxText(box);
                form->setModalResult(ui::mrOk); // a second OK while the first save runs
                qbtest::clickButton(box, "OK");
            });
            QTest::mouseClick(form->findChild<QAbstractButton*>("BitBtn1"), Qt::LeftButton);
        });
        triggerAction(f, action);
        QVERIFY(waitForModalsDone());
        // Comes before the checks, since a failing one returns at once and would leave the shared
        // read transaction stopped for the tests that follow.
        dmMain->trRead->start();
        QVERIFY2(shown != "<none>", "the failed re-read was not shown");
        QVERIFY(!f->trWrite->isActive());
        // In contrast to a refused save the dialog must be gone. The change is stored, and an open
        // dialog would invite the user to save it again.
        QVERIFY(!QApplication::activeModalWidget());
        // The seed has one invoice and no lines, so a single save gives 2 invoices or 1 line. Had
        // the second OK saved as well, it would be 3 or 2.
        if (action == "actAddInvoice")
            QCOMPARE(database().selectValue("SELECT COUNT(*) FROM invoice").toInt(), 2);
        else
            QCOMPARE(database().selectValue("SELECT COUNT(*) FROM invoice_line").toInt(), 1);
    }

    // The second invoice is added behind the window's back. Coming to the front must not re-read
    // the list, so the new row appears only with the refresh command.
    void refreshAndActivation()
    {
        seedInvoice(InvoiceLines::None);
        TInvoiceForm* f = openRegister();
        addInvoice(1002, 1, "2015-09-11 10:00:00.000");
        f->activate();
        QCOMPARE(columnTexts(f->MasterGrid, "Number"), QStringList({"1001"}));
        triggerAction(f, "actRefresh");
        QCOMPARE(columnTexts(f->MasterGrid, "Number"), QStringList({"1002", "1001"}));
        // The newer invoice is now first, but the refresh keeps the user on the one that was
        // current before.
        QCOMPARE(f->qryInvoice->fieldByName("INVOICE_ID").asInteger(), 1001);

        triggerAction(f, "actExit");
        // Closing hides the window and closes its queries but does not destroy it: m_form still
        // owns it, so it can be examined here.
        QVERIFY(!f->qryInvoice->isActive());
        QVERIFY(!f->qryInvoiceLine->isActive());
        QVERIFY(!f->isVisible());
    }

    void handlerRemovedWhenDestroyed()
    {
        // Compared as a difference, because other parts of the program may have handlers
        // registered with the data module too.
        const int before = dmMain->DateChangeHandlerCount();
        openRegister();
        QCOMPARE(dmMain->DateChangeHandlerCount(), before + 1);
        m_form.reset();
        QCOMPARE(dmMain->DateChangeHandlerCount(), before);
        // Fires the remaining handlers after the window is gone. One left behind by it would call
        // into a destroyed object.
        setRange(QDate(2015, 9, 1), QDate(2015, 9, 30)); // calls no destroyed window
    }
};

// The class with Q_OBJECT is defined in a .cpp, so the code that moc generates for it has to be
// included at the end of the same file, where the class is fully known. Without it the program
// would not link.
QBTEST_MAIN(TestInvoices)

#include "tst_invoices.moc"
