/*
 * Runs the main window against a pinned clock and checks which dates the operating range holds,
 * before and after a new start on a later day. Before a test the database is reset, today becomes
 * 15 March 2027, and the data module and then the main window are made. A test picks a menu item,
 * types dates or adds an invoice; it may then move the clock with pinToday and call restart, which
 * keeps the database. shownRange reads the range from dmMain, and checkedItem reads the chosen
 * period from the menu's check marks.
 */
#include "dbaccess/datetime.h"
#include "dbaccess/query.h"
#include "forms/dbgrid.h"
#include "invoices/Invoice.h"
#include "invoices/InvoiceEditor.h"
#include "mainwindow/Main.h"
#include "startup/RangeDateEditor.h"
#include "startup/dMain.h"
#include "support/datamodule.h"
#include "support/fixture.h"
#include "support/grid.h"
#include "support/mainwindow.h"
#include "support/modal.h"
#include "support/seed.h"
#include "support/testmain.h"

#include <QAction>
#include <QDateEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace qbtest;

namespace {

// Shared by the clock that pinToday installs and by addInvoiceDated, which expects a new invoice
// to propose this day.
QDate g_today;

// The lambda captures nothing and reads g_today when it is called, so the clock follows the
// variable. Half past ten UTC is the same calendar day for an offset from -10:30 to +13:29.
void pinToday(QDate day)
{
    g_today = day;
    db::setClock([] { return QDateTime(g_today, QTime(10, 30), Qt::UTC); });
}

// Drops the time of day, so a test compares calendar days whatever time the range's end carries.
QPair<QDate, QDate> shownRange()
{
    return {db::toQDateTime(dmMain->BeginDate()).date(), db::toQDateTime(dmMain->EndDate()).date()};
}

} // namespace

// The operating range of dates from one start to the next: the calendar period it follows, the dates
// typed by hand, and the period moving on while the program runs. "Today" is pinned by the test.
class TestWorkingPeriod : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void cleanupTestCase();

    void followsTheCalendar_data();
    void followsTheCalendar();
    void datesTypedByHandStayFixed();
    void okOnTheDatesAsTheyWereKeepsFollowing();
    void newInvoiceOfTodayAfterTheMonthEnded();
    void invoiceShownBeforeThePeriodWidensIt();

private:
    void restart();
    void choose(const char* item);
    QString checkedItem();
    TInvoiceForm* openRegister();
    int addInvoiceDated(QDate day, const QString& answer = {});
    TMainForm* m_main = nullptr;
};

// The clock is pinned before the data module and the window are made, so whatever they read of
// today while starting is 15 March 2027.
void TestWorkingPeriod::init()
{
    database().reset();
    shownMessages().clear();
    pinToday(QDate(2027, 3, 15));
    QVERIFY(createDataModule());
    QVERIFY(showMainWindow(m_main));
}

void TestWorkingPeriod::cleanup()
{
    QVERIFY(closeMainWindow(m_main));
    db::setClock({});
}

void TestWorkingPeriod::cleanupTestCase()
{
    destroyDataModule();
}

// A new start of the program: the window closes before its data module is replaced and shows again
// after it. Neither the database nor the pinned clock is touched, so the new run finds what the
// previous one stored.
void TestWorkingPeriod::restart()
{
    QVERIFY(closeMainWindow(m_main));
    QVERIFY(restartDataModule());
    QVERIFY(showMainWindow(m_main));
}

void TestWorkingPeriod::choose(const char* item)
{
    auto* menu = m_main->findChild<QMenu*>("miRangeFollows");
    QVERIFY(menu);
    auto* action = menu->findChild<QAction*>(item);
    QVERIFY(action);
    action->trigger();
}

// Joins the checked items as "name=text", so two marks would read "a=x,b=y" and none would read as
// empty; comparing with one item therefore also proves that no other is checked.
QString TestWorkingPeriod::checkedItem()
{
    auto* menu = m_main->findChild<QMenu*>("miRangeFollows");
    // The menu is not really opened here, so its signal is emitted by hand; what the program does
    // on opening happens before the marks are read.
    emit menu->aboutToShow();
    QStringList checked;
    for (QAction* action : menu->actions()) {
        if (action->isChecked())
            checked << action->objectName() + u'=' + action->text();
    }
    return checked.join(u',');
}

TInvoiceForm* TestWorkingPeriod::openRegister()
{
    m_main->miInvoice->trigger();
    // QVERIFY returns without a value on failure, which a function with a result cannot do; the
    // lambda takes that return and the function goes on.
    [] { QVERIFY(waitForModalsDone()); }();
    return qobject_cast<TInvoiceForm*>(m_main->tabWindow(m_main->mdiChildrenTabs->currentIndex()));
}

// Adds an invoice through the register's editor, dated as given; answers the message about a date
// outside the range when one is expected.
int TestWorkingPeriod::addInvoiceDated(QDate day, const QString& answer)
{
    TInvoiceForm* f = openRegister();
    // Queued before the action is triggered, because the editor is modal and the trigger does not
    // return until it has been answered.
    whenModal([day](QWidget* window) {
        auto* dialog = qobject_cast<TEditInvoiceForm*>(window);
        QVERIFY(dialog);
        QCOMPARE(dialog->edtInvoiceDate->date(), g_today);
        dialog->edtInvoiceDate->setDate(day);
        dialog->SetCustomer(1, QStringLiteral("Harbour Supplies"));
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
    });
    QString text;
    if (!answer.isEmpty())
        whenMessage(&text, answer);
    triggerAction(f, "actAddInvoice");
    [] { QVERIFY(waitForModalsDone()); }();
    // A message must have come exactly when an answer was given for one: text stays empty unless
    // whenMessage filled it.
    [&] { QCOMPARE(text.isEmpty(), answer.isEmpty()); }();
    // Invoice 1001 is the seeded one; leaving it out makes the highest remaining number that of
    // the invoice just added.
    return database().selectValue("SELECT MAX(invoice_id) FROM invoice WHERE invoice_id <> 1001").toInt();
}

void TestWorkingPeriod::followsTheCalendar_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QDate>("begin");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<QDate>("later");
    QTest::addColumn<QDate>("laterBegin");
    QTest::addColumn<QDate>("laterEnd");
    QTest::newRow("this month, into the next")
        << QDate(2027, 3, 15) << "miRangeMonth=This month" << QDate(2027, 3, 1) << QDate(2027, 3, 31)
        << QDate(2027, 4, 2) << QDate(2027, 4, 1) << QDate(2027, 4, 30);
    // From the 31st into a month without one: on 29 February 2028 the range must be 1 to 29
    // February, the end of a leap year's February.
    QTest::newRow("this month, a leap February")
        << QDate(2028, 1, 31) << "miRangeMonth=This month" << QDate(2028, 1, 1) << QDate(2028, 1, 31)
        << QDate(2028, 2, 29) << QDate(2028, 2, 1) << QDate(2028, 2, 29);
    QTest::newRow("this quarter, into the next")
        << QDate(2027, 2, 10) << "miRangeQuarter=This quarter" << QDate(2027, 1, 1) << QDate(2027, 3, 31)
        << QDate(2027, 5, 1) << QDate(2027, 4, 1) << QDate(2027, 6, 30);
    // The first start is on the quarter's last day and the second on the next day, so quarter and
    // year change together.
    QTest::newRow("this quarter, the last of the year")
        << QDate(2027, 12, 31) << "miRangeQuarter=This quarter" << QDate(2027, 10, 1) << QDate(2027, 12, 31)
        << QDate(2028, 1, 1) << QDate(2028, 1, 1) << QDate(2028, 3, 31);
    QTest::newRow("this year, into the next")
        << QDate(2027, 12, 31) << "miRangeYear=This year" << QDate(2027, 1, 1) << QDate(2027, 12, 31)
        << QDate(2028, 1, 1) << QDate(2028, 1, 1) << QDate(2028, 12, 31);
    // No step of the test sets these dates of 2015; they are what the range holds before a choice,
    // and choosing fixed dates must leave them alone.
    QTest::newRow("fixed dates stay")
        << QDate(2027, 3, 15) << "miRangeFixed=Fixed dates" << QDate(2015, 7, 18) << QDate(2015, 10, 16)
        << QDate(2027, 4, 2) << QDate(2015, 7, 18) << QDate(2015, 10, 16);
}

void TestWorkingPeriod::followsTheCalendar()
{
    QFETCH(QDate, today);
    QFETCH(QString, item);
    QFETCH(QDate, begin);
    QFETCH(QDate, end);
    QFETCH(QDate, later);
    QFETCH(QDate, laterBegin);
    QFETCH(QDate, laterEnd);
    QCOMPARE(checkedItem(), QStringLiteral("miRangeFixed=Fixed dates"));
    pinToday(today);
    seedInvoice();
    // Moves the seeded invoice to the pinned today, which lies inside the chosen calendar period
    // but outside the fixed dates of 2015.
    database().exec(QStringLiteral("UPDATE invoice SET invoice_date = '%1 09:00:00' WHERE invoice_id = 1001")
                        .arg(today.toString(Qt::ISODate)));
    TInvoiceForm* f = openRegister();
    // The part before the equals sign is the action's object name: "miRangeMonth=This month" gives
    // "miRangeMonth". The temporary byte array lives until choose has returned.
    choose(item.section(u'=', 0, 0).toLatin1().constData());
    QCOMPARE(shownRange(), qMakePair(begin, end));
    QCOMPARE(checkedItem(), item);
    // The register re-read its list for the new range.
    QCOMPARE(columnTexts(f->MasterGrid, "Number").contains("1001"), item != "miRangeFixed=Fixed dates");

    pinToday(later);
    restart();
    QCOMPARE(shownRange(), qMakePair(laterBegin, laterEnd));
    QCOMPARE(checkedItem(), item);
    // The dialog must open with the moved dates; it is left with BitBtn2, so nothing is saved from
    // it.
    whenModal([&](QWidget* window) {
        auto* dialog = qobject_cast<TDateRangeForm*>(window);
        QVERIFY(dialog);
        QCOMPARE(dialog->edtDateBegin->date(), laterBegin);
        QCOMPARE(dialog->edtDateEnd->date(), laterEnd);
        clickButton(dialog, QStringLiteral("BitBtn2"));
    });
    m_main->miDateRange->trigger();
    QVERIFY(waitForModalsDone());
    QCOMPARE(shownMessages(), QStringList());
}

// 1 February to 20 March matches no month, quarter or year. Saving these dates ends the following
// of the month, and a start in June still shows them.
void TestWorkingPeriod::datesTypedByHandStayFixed()
{
    choose("miRangeMonth");
    whenModal([](QWidget* window) {
        auto* dialog = qobject_cast<TDateRangeForm*>(window);
        QVERIFY(dialog);
        QCOMPARE(dialog->edtDateBegin->date(), QDate(2027, 3, 1));
        dialog->edtDateBegin->setDate(QDate(2027, 2, 1));
        dialog->edtDateEnd->setDate(QDate(2027, 3, 20));
        clickButton(dialog, QStringLiteral("BitBtn1"));
    });
    m_main->miDateRange->trigger();
    QVERIFY(waitForModalsDone());
    QCOMPARE(checkedItem(), QStringLiteral("miRangeFixed=Fixed dates"));
    pinToday(QDate(2027, 6, 1));
    restart();
    QCOMPARE(shownRange(), qMakePair(QDate(2027, 2, 1), QDate(2027, 3, 20)));
    QCOMPARE(checkedItem(), QStringLiteral("miRangeFixed=Fixed dates"));
}

// Pressing OK without a change must not turn the range into fixed dates: the quarter stays
// checked, and a start on 1 April moves on to April to June.
void TestWorkingPeriod::okOnTheDatesAsTheyWereKeepsFollowing()
{
    choose("miRangeQuarter");
    whenModal([](QWidget* window) { clickButton(window, QStringLiteral("BitBtn1")); });
    m_main->miDateRange->trigger();
    QVERIFY(waitForModalsDone());
    QCOMPARE(checkedItem(), QStringLiteral("miRangeQuarter=This quarter"));
    pinToday(QDate(2027, 4, 1));
    restart();
    QCOMPARE(shownRange(), qMakePair(QDate(2027, 4, 1), QDate(2027, 6, 30)));
}

void TestWorkingPeriod::newInvoiceOfTodayAfterTheMonthEnded()
{
    seedInvoice();
    choose("miRangeMonth");
    QCOMPARE(shownRange(), qMakePair(QDate(2027, 3, 1), QDate(2027, 3, 31)));
    // The program runs on past midnight into April: today's new invoice is listed, without a question.
    pinToday(QDate(2027, 4, 1));
    const int added = addInvoiceDated(QDate(2027, 4, 1));
    QCOMPARE(shownRange(), qMakePair(QDate(2027, 4, 1), QDate(2027, 4, 30)));
    // Takes the register from the current tab without triggering its command again, so the list
    // compared is the one that adding the invoice left behind.
    auto* f = qobject_cast<TInvoiceForm*>(m_main->tabWindow(m_main->mdiChildrenTabs->currentIndex()));
    QCOMPARE(columnTexts(f->MasterGrid, "Number"), QStringList{QString::number(added)});
    QCOMPARE(shownMessages(), QStringList());
}

void TestWorkingPeriod::invoiceShownBeforeThePeriodWidensIt()
{
    seedInvoice();
    choose("miRangeMonth");
    // 20 February lies before the month of March, so a question is expected and answered with
    // "Show it"; the begin moves back to that day while the end stays 31 March.
    const int added = addInvoiceDated(QDate(2027, 2, 20), QStringLiteral("Show it"));
    QCOMPARE(shownRange(), qMakePair(QDate(2027, 2, 20), QDate(2027, 3, 31)));
    auto* f = qobject_cast<TInvoiceForm*>(m_main->tabWindow(m_main->mdiChildrenTabs->currentIndex()));
    QCOMPARE(f->qryInvoice->fieldByName("INVOICE_ID").asInteger(), added);
    // Widened, the range still follows the month: the next start keeps the earlier day and today's end.
    QCOMPARE(checkedItem(), QStringLiteral("miRangeMonth=This month"));
    pinToday(QDate(2027, 3, 31));
    restart();
    QCOMPARE(shownRange(), qMakePair(QDate(2027, 2, 20), QDate(2027, 3, 31)));
    // Once the month is over, its widening goes with it.
    pinToday(QDate(2027, 4, 3));
    restart();
    QCOMPARE(shownRange(), qMakePair(QDate(2027, 4, 1), QDate(2027, 4, 30)));
}

QBTEST_MAIN(TestWorkingPeriod)

#include "test_workingperiod.moc"
