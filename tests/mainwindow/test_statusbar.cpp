// The main window's status bar as the user reads it: what a save or an export wrote and where, with
// the button that opens its folder; the operating range of dates, kept for the next start; a new
// invoice that the range does not list; and the register's later columns in the user's locale.

#include "dbaccess/query.h"
#include "forms/dbgrid.h"
#include "forms/form.h"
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
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

using namespace qbtest;

namespace {

// Stands in for the desktop's file manager: keeps the addresses it was asked to open.
class FolderOpener : public QObject
{
    Q_OBJECT
public:
    // Addresses in the order they were asked for. init() empties the list, so a test row sees only
    // its own clicks.
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by the name "open", so it has to stay a slot that takes a single
    // QUrl.
    void open(const QUrl& url) { opened << url; }
};

// Names the file in a save dialog as a user does: the folder chosen, the name typed.
void answerSaveDialog(const QString& objectName, const QString& file, const QString& filter = {})
{
    // The handler runs once the dialog is up, after this function has returned, so it captures its
    // arguments by value. Callers queue it before they trigger the action that opens the dialog.
    whenModal([=](QWidget* window) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        QVERIFY2(dialog, window->metaObject()->className());
        QCOMPARE(dialog->objectName(), objectName);
        // Selecting a filter from code does not emit filterSelected as a user's choice does, so
        // the signal is emitted by hand for whatever listens to it.
        if (!filter.isEmpty()) {
            dialog->selectNameFilter(filter);
            emit dialog->filterSelected(filter);
        }
        // The folder is set first, because the name typed below carries no path and is resolved
        // against the dialog's current directory.
        dialog->setDirectory(QFileInfo(file).absolutePath());
        // This is the object name Qt gives the line edit in its own file dialog. A native dialog
        // has no such child, and the check below would fail.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(name);
        name->setText(QFileInfo(file).fileName());
        // QFileDialog declares accept() protected, while in QDialog it is public. The cast gets
        // past the access check, and the virtual call still runs the file dialog's own version.
        static_cast<QDialog*>(dialog)->accept();
    });
}

// Queues the answers for two dialogs in the order they appear: first a choice from a list, then
// the folder to write to.
void answerRangeEInvoiceDialogs(const QString& folder)
{
    whenModal([](QWidget* window) {
        auto* dialog = qobject_cast<QInputDialog*>(window);
        QVERIFY2(dialog, window->metaObject()->className());
        // Accepted untouched, so the value the dialog proposes is the one used.
        dialog->accept();
    });
    whenModal([=](QWidget* window) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        QVERIFY2(dialog, window->metaObject()->className());
        dialog->setDirectory(folder);
        // The name field gets the folder's full path, so that accepting picks the folder itself
        // and not an entry inside it.
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(folder);
        static_cast<QDialog*>(dialog)->accept();
    });
}

// Queues a cancel for the next dialog. The name is compared first, so that a different dialog
// turning up fails the test.
void reject(const QString& objectName)
{
    whenModal([=](QWidget* window) {
        QCOMPARE(window->objectName(), objectName);
        qobject_cast<QDialog*>(window)->reject();
    });
}

// A path in the form the status bar is expected to print: absolute, with the platform's
// separators, thus backslashes on Windows.
QString shown(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// Hidden entries are included, so an empty list means that not even a hidden temporary file was
// left in the folder.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Spells out the expected pattern instead of asking QLocale for its short format. 4 March 2014
// gives 04.03.2014 for de_DE and 3/4/2014 for any other locale, so a further locale needs its own
// pattern here.
QString day(const QDate& date, const QString& locale)
{
    return QLocale(locale).toString(date, locale == "de_DE" ? "dd.MM.yyyy" : "M/d/yyyy");
}

} // namespace

// Runs the real main window against a test database. The data module is created once for the run,
// while init() and cleanup() give each data row a reset database, the same starting range and a
// fresh window. Tests queue their answers to dialogs first, then trigger the action, then wait for
// the dialogs to finish, and only after that check the status bar, the files and the messages.
class TestStatusBar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void savingSaysWhatWasWrittenWhere_data();
    void savingSaysWhatWasWrittenWhere();
    void cancelOrFailureSaysNothing_data();
    void cancelOrFailureSaysNothing();
    void rangeShownInTheStatusBar_data();
    void rangeShownInTheStatusBar();
    void rangeKeptForTheNextStart();
    void newInvoiceOutsideTheRange_data();
    void newInvoiceOutsideTheRange();
    void laterColumnsInTheLocale_data();
    void laterColumnsInTheLocale();

private:
    // The demo, with what XRechnung asks of every buyer, and without the draft that has no lines.
    void loadDemo();
    TInvoiceForm* openRegister();
    ui::Form* openWindow(QAction* item);
    void setRangeInDialog(QDate begin, QDate end);
    // Looks below the status bar only, so a widget of the same name elsewhere in the window is not
    // found. Returns null if there is no such child, which the tests check before they use it.
    template <typename T> T* statusBarPart(const char* name) const
    {
        return m_main->findChild<QStatusBar*>("StatusBar")->findChild<T*>(name);
    }
    // Set by init() and closed by cleanup(). rangeKeptForTheNextStart() deletes the window and
    // puts new ones in its place.
    TMainForm* m_main = nullptr;
    // Registered as the handler of file addresses for the whole run, so it has to outlive the
    // tests. It is unregistered in cleanupTestCase().
    FolderOpener m_opener;
};

void TestStatusBar::initTestCase()
{
    QVERIFY(createDataModule());
    // From here on, opening a file address lands in m_opener and starts no program on the desktop.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_opener, "open");
}

void TestStatusBar::init()
{
    // The database is reset and the range set before the window is created, so that the window
    // starts from known data.
    database().reset();
    // The end carries the last millisecond of its day, so an invoice made on 16 October at any
    // hour still falls inside the range.
    setDateRange(QDate(2015, 7, 18), QDate(2015, 10, 16), QTime(23, 59, 59, 999));
    shownMessages().clear();
    m_opener.opened.clear();
    QVERIFY(showMainWindow(m_main));
}

void TestStatusBar::cleanup()
{
    QVERIFY(closeMainWindow(m_main));
    // Some tests change the default locale, which is global to the process. Later tests count on
    // the C locale for texts such as "24 Sep 2015".
    QLocale::setDefault(QLocale::c());
}

void TestStatusBar::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    destroyDataModule();
}

void TestStatusBar::loadDemo()
{
    database().loadDemoData();
    database().exec("UPDATE customer SET buyer_reference = COALESCE(buyer_reference, 'REF-' || customer_id),"
                    " email = COALESCE(email, 'invoices' || customer_id || '@example.com')");
    // Invoices hold their own copy of the reference, so it is filled here as well, built from the
    // customer's number.
    database().exec("UPDATE invoice SET buyer_reference = COALESCE(buyer_reference, 'REF-' || customer_id)");
    // Touches only the party rows with role 'B'. The address is built from the invoice number
    // here, not the customer's.
    database().exec("UPDATE invoice_party SET email = COALESCE(email, 'invoices' || invoice_id || "
                    "'@example.com') WHERE party_role = 'B'");
    database().exec("DELETE FROM invoice i WHERE NOT EXISTS (SELECT 1 FROM invoice_line l WHERE "
                    "l.invoice_id = i.invoice_id)");
}

ui::Form* TestStatusBar::openWindow(QAction* item)
{
    // Dialogs that opening the window may raise must have their answers queued before this call.
    item->trigger();
    // On failure QVERIFY returns without a value, which does not compile in a function that
    // returns a pointer. The lambda gives it a void function to leave. A failure is still
    // recorded, but the code after it runs on.
    [] { QVERIFY(waitForModalsDone()); }();
    // Relies on the window just opened being the current tab.
    return m_main->tabWindow(m_main->mdiChildrenTabs->currentIndex());
}

TInvoiceForm* TestStatusBar::openRegister()
{
    // Gives null if the current tab holds some other kind of window.
    return qobject_cast<TInvoiceForm*>(openWindow(m_main->miInvoice));
}

// Sets the range the way a user does, through the menu and the dialog, whereas setDateRange() sets
// it without them. BitBtn1 confirms the dialog.
void TestStatusBar::setRangeInDialog(QDate begin, QDate end)
{
    whenModal([=](QWidget* window) {
        auto* dialog = qobject_cast<TDateRangeForm*>(window);
        QVERIFY(dialog);
        dialog->edtDateBegin->setDate(begin);
        dialog->edtDateEnd->setDate(end);
        clickButton(dialog, QStringLiteral("BitBtn1"));
    });
    m_main->miDateRange->trigger();
    QVERIFY(waitForModalsDone());
}

void TestStatusBar::savingSaysWhatWasWrittenWhere_data()
{
    // Up to three parts separated by spaces: a menu item starting with "mi" that opens another
    // window, the action to trigger, and "lines" for the export that includes the invoice lines.
    QTest::addColumn<QString>("command");
    // {number} the current invoice's, {count} the documents of the range, {path} what was written
    QTest::addColumn<QString>("message");
    QTest::newRow("invoice as PDF") << "actInvoicePdf"
                                    << "Invoice {number} saved as {path}";
    QTest::newRow("range as PDF") << "actRangePdf"
                                  << "{count} invoices saved as {path}";
    QTest::newRow("e-invoice") << "actEInvoice"
                               << "Invoice {number} saved as {path}";
    QTest::newRow("range as e-invoices") << "actRangeEInvoice"
                                         << "{count} e-invoices saved in {path}";
    QTest::newRow("register as CSV") << "actExport"
                                     << "Invoices exported to {path}";
    QTest::newRow("register with lines as CSV") << "actExport lines"
                                                << "Invoices with their lines exported to {path}";
    QTest::newRow("customers as CSV") << "miCustomers actExport"
                                      << "Customers exported to {path}";
    QTest::newRow("goods as CSV") << "miGoods actExport"
                                  << "Goods exported to {path}";
}

void TestStatusBar::savingSaysWhatWasWrittenWhere()
{
    QFETCH(QString, command);
    QFETCH(QString, message);
    loadDemo();
    const int id = database().selectValue("SELECT MIN(invoice_id) FROM invoice WHERE doc_type = 380").toInt();
    database().exec(QStringLiteral("EXECUTE PROCEDURE sp_issue_invoice(%1)").arg(id));
    // Counted after loadDemo() has removed the invoices without lines, and with the same bounds as
    // the range set in init(). The messages and the number of files written are compared with it.
    const int documents =
        database()
            .selectValue("SELECT COUNT(*) FROM invoice WHERE invoice_date BETWEEN '2015-07-18' AND "
                         "'2015-10-16 23:59:59.999'")
            .toInt();
    TInvoiceForm* invoices = openRegister();
    // The commands for one invoice work on the current record, so the register is moved to the
    // invoice whose number the message must show.
    QVERIFY(invoices->qryInvoice->locate("INVOICE_ID", id));
    ui::Form* window = invoices;
    // For "miCustomers actExport" the first section finds the menu item and the rest, "actExport",
    // stays as the command. Other rows keep the register as their window.
    if (command.startsWith("mi")) {
        window = openWindow(m_main->findChild<QAction*>(command.section(' ', 0, 0)));
        command = command.section(' ', 1);
    }
    auto* said = statusBarPart<QLabel>("lblWritten");
    auto* openFolder = statusBarPart<QToolButton>("btnOpenFolder");
    QVERIFY(said && openFolder);
    // Before anything is saved there is no text and no button, so what is checked further down
    // must come from this command.
    QVERIFY(said->text().isEmpty());
    QVERIFY(openFolder->isHidden());

    QTemporaryDir dir;
    QString written = dir.filePath("written");
    // Here the folder itself is what gets written to, so the message names the folder and not a
    // file.
    if (command == "actRangeEInvoice") {
        written = dir.path();
        answerRangeEInvoiceDialogs(written);
        // the range's drafts are issued with it
        answerMessageBox(QMessageBox::Yes);
    } else if (command == "actEInvoice") {
        written = dir.filePath(QStringLiteral("Invoice-%1.xml").arg(id));
        answerSaveDialog("EInvoiceDialog", written);
    } else if (command.startsWith("actExport")) {
        // An empty filter leaves the dialog at the one it starts with. The row with "lines"
        // switches to the second kind of export.
        answerSaveDialog("ExportDialog", written + ".csv",
                         command.endsWith("lines") ? "Invoices with their lines (*.csv)" : QString());
        written += ".csv";
        // Drops the "lines" part, which served only to pick the filter, so that the plain action
        // name remains.
        command = "actExport";
    } else {
        written += ".pdf";
        answerSaveDialog("SavePdfDialog", written);
    }
    triggerAction(window, command);
    QVERIFY(waitForModalsDone());
    // the range asks once whether to issue its drafts, and says nothing else
    if (command == "actRangeEInvoice" && shownMessages().size() == 1 &&
        shownMessages().front().startsWith("These drafts are sent only once they are issued:"))
        shownMessages().clear();
    QVERIFY2(shownMessages().isEmpty(), qPrintable(shownMessages().join('\n')));

    QVERIFY(QFileInfo::exists(written));
    // One file is expected for each document in the range, and nothing besides.
    if (command == "actRangeEInvoice")
        QCOMPARE(entries(written).size(), documents);
    // The path goes in last, so that nothing inside it can be mistaken for one of the other
    // placeholders.
    message.replace("{number}", QString::number(id))
        .replace("{count}", QString::number(documents))
        .replace("{path}", shown(written));
    QCOMPARE(said->text(), message);
    QVERIFY(said->isVisible());
    QVERIFY(openFolder->isVisible());
    QCOMPARE(openFolder->text(), QStringLiteral("Open folder"));
    QTest::mouseClick(openFolder, Qt::LeftButton);
    // Exactly one address is expected: the folder of the written file or, for the range of
    // e-invoices, the chosen folder itself. Both are the temporary directory.
    QCOMPARE(m_opener.opened, QList<QUrl>{QUrl::fromLocalFile(QDir(dir.path()).absolutePath())});
    QCOMPARE(shownMessages(), QStringList());
}

void TestStatusBar::cancelOrFailureSaysNothing_data()
{
    // Picks the branch in the test. An empty error means that no message may appear at all.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");
    QTest::newRow("PDF dialog cancelled") << "pdf cancelled" << QString();
    QTest::newRow("export dialog cancelled") << "csv cancelled" << QString();
    QTest::newRow("e-invoice type cancelled") << "e-invoices cancelled" << QString();
    QTest::newRow("invoice deleted while its PDF was named") << "pdf of a deleted invoice"
                                                             << "Invoice 1001 does not exist.";
    QTest::newRow("e-invoices refused")
        << "e-invoices refused"
        << "No e-invoice was written: these invoices lack what the rules require.";
}

void TestStatusBar::cancelOrFailureSaysNothing()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);
    // Invoice 1001 without lines serves all the rows, including the last, where the e-invoices
    // have to be refused.
    seedInvoice(InvoiceLines::None);
    TInvoiceForm* f = openRegister();
    QVERIFY(f->qryInvoice->locate("INVOICE_ID", 1001));
    QTemporaryDir dir;
    if (kind == "pdf cancelled") {
        reject("SavePdfDialog");
        triggerAction(f, "actInvoicePdf");
    } else if (kind == "csv cancelled") {
        reject("ExportDialog");
        triggerAction(f, "actExport");
    } else if (kind == "e-invoices cancelled") {
        reject("EInvoiceTypeDialog");
        triggerAction(f, "actRangeEInvoice");
    } else if (kind == "pdf of a deleted invoice") {
        // Another user deletes the draft while the file is being named.
        whenModal([&](QWidget* window) {
            // Runs while the save dialog is open, so the action has already started on invoice
            // 1001 but has no file name yet. The row is gone by the time the name is accepted.
            database().exec("DELETE FROM invoice WHERE invoice_id = 1001");
            auto* dialog = qobject_cast<QFileDialog*>(window);
            dialog->setDirectory(dir.path());
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText("gone.pdf");
            static_cast<QDialog*>(dialog)->accept();
        });
        // Queued after the save dialog's answer, because the error message comes up second.
        answerMessageBox(QMessageBox::Ok);
        triggerAction(f, "actInvoicePdf");
    } else {
        answerRangeEInvoiceDialogs(dir.path());
        answerMessageBox(QMessageBox::Ok);
        triggerAction(f, "actRangeEInvoice");
    }
    QVERIFY(waitForModalsDone());
    // Only the start of the first message is compared, as details may follow it. value(0) yields
    // an empty text if there was no message, so the check fails cleanly instead of reading past
    // the list.
    if (error.isEmpty())
        QCOMPARE(shownMessages(), QStringList());
    else
        QVERIFY2(shownMessages().value(0).startsWith(error), qPrintable(shownMessages().join('\n')));
    // In the failing rows this folder was chosen as the target, so it shows that no partial file
    // stays behind.
    QCOMPARE(entries(dir.path()), QStringList());
    auto* said = statusBarPart<QLabel>("lblWritten");
    auto* openFolder = statusBarPart<QToolButton>("btnOpenFolder");
    QVERIFY(said && openFolder);
    QCOMPARE(said->text(), QString());
    QVERIFY(openFolder->isHidden());
}

void TestStatusBar::rangeShownInTheStatusBar_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("English (US)") << "en_US";
    QTest::newRow("German") << "de_DE";
}

void TestStatusBar::rangeShownInTheStatusBar()
{
    QFETCH(QString, locale);
    // The window already exists at this point. The range is set afterwards, so the label's text is
    // made anew under this locale.
    QLocale::setDefault(QLocale(locale));
    auto* label = statusBarPart<QLabel>("lblDateRange");
    QVERIFY(label);
    setRangeInDialog(QDate(2014, 3, 4), QDate(2014, 12, 31));
    // For German this reads "04.03.2014 – 31.12.2014" after the colon, with an en dash between the
    // dates.
    QCOMPARE(label->text(), QStringLiteral("Operating range of dates: %1 \u2013 %2")
                                .arg(day(QDate(2014, 3, 4), locale), day(QDate(2014, 12, 31), locale)));
    QVERIFY(label->isVisible());

    // Every change shows, also one made in the register.
    setDateRange(QDate(2016, 1, 2), QDate(2016, 2, 3));
    // This second change was made without the dialog, and the label has to follow it just the
    // same.
    QCOMPARE(label->text(), QStringLiteral("Operating range of dates: %1 \u2013 %2")
                                .arg(day(QDate(2016, 1, 2), locale), day(QDate(2016, 2, 3), locale)));
}

void TestStatusBar::rangeKeptForTheNextStart()
{
    QLocale::setDefault(QLocale("en_US"));
    // The window goes before the data module is made again. The pointer is cleared at once, so
    // that a check failing before the new window exists does not leave cleanup() with a dangling
    // one.
    delete m_main;
    m_main = nullptr;
    // A first start has nothing kept: the initial range.
    QVERIFY(createDataModule());
    m_main = new TMainForm();
    QCOMPARE(dmMain->BeginDateSt(), (db::SqlTimestamp{2015, 7, 18, 0, 0, 0, 0}));
    QCOMPARE(dmMain->EndDateSt(), (db::SqlTimestamp{2015, 10, 16, 23, 59, 59, 999}));
    setRangeInDialog(QDate(2014, 3, 4), QDate(2014, 12, 31));
    // Cancel changes nothing, so nothing new is kept.
    whenModal([](QWidget* window) {
        qobject_cast<TDateRangeForm*>(window)->edtDateBegin->setDate(QDate(2001, 1, 1));
        clickButton(window, QStringLiteral("BitBtn2"));
    });
    // The date entered before the cancel, 1 January 2001, must not turn up after the restart
    // below.
    m_main->miDateRange->trigger();
    QVERIFY(waitForModalsDone());

    delete m_main;
    m_main = nullptr;
    // Stands for closing and starting the program again. Unlike the createDataModule() call above,
    // it is expected to bring back the range set in the dialog.
    QVERIFY(restartDataModule());
    m_main = new TMainForm();
    m_main->show();
    // The dialog was given dates without times. The begin stands for the start of its day and the
    // end for the last millisecond of its day.
    QCOMPARE(dmMain->BeginDateSt(), (db::SqlTimestamp{2014, 3, 4, 0, 0, 0, 0}));
    QCOMPARE(dmMain->EndDateSt(), (db::SqlTimestamp{2014, 12, 31, 23, 59, 59, 999}));
    QVERIFY(statusBarPart<QLabel>("lblDateRange"));
    QCOMPARE(statusBarPart<QLabel>("lblDateRange")->text(),
             QStringLiteral("Operating range of dates: 3/4/2014 \u2013 12/31/2014"));
    // The dialog must open with the kept dates too. It is then cancelled, so that looking at them
    // changes nothing.
    whenModal([](QWidget* window) {
        auto* dialog = qobject_cast<TDateRangeForm*>(window);
        QCOMPARE(dialog->edtDateBegin->date(), QDate(2014, 3, 4));
        QCOMPARE(dialog->edtDateEnd->date(), QDate(2014, 12, 31));
        clickButton(window, QStringLiteral("BitBtn2"));
    });
    m_main->miDateRange->trigger();
    QVERIFY(waitForModalsDone());
    // The register lists the kept range's invoices.
    seedInvoice();
    // 1 June 2014 lies inside the kept range but outside the initial one of 2015, so the register
    // can list the invoice only if it uses the kept range.
    database().exec("UPDATE invoice SET invoice_date = '2014-06-01 09:00:00' WHERE invoice_id = 1001");
    QCOMPARE(columnTexts(openRegister()->MasterGrid, "Number"), QStringList{"1001"});
    QCOMPARE(shownMessages(), QStringList());
}

void TestStatusBar::newInvoiceOutsideTheRange_data()
{
    // A new invoice is dated today, so the rows are built around the current date.
    const QDate today = QDate::currentDate();
    QTest::addColumn<QDate>("begin");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QDate>("shownBegin");
    QTest::addColumn<QDate>("shownEnd");
    // Today lies past 16 October 2015, so showing the invoice moves only the end, to today, and
    // the begin stays.
    QTest::newRow("after the range, shown")
        << QDate(2015, 7, 18) << QDate(2015, 10, 16) << "Show it" << QDate(2015, 7, 18) << today;
    // The range starts ten days from now, so the new invoice comes before it. Only the begin
    // moves, back to today.
    QTest::newRow("before the range, shown")
        << today.addDays(10) << today.addDays(20) << "Show it" << today << today.addDays(20);
    // With "OK" both ends stay as they were.
    QTest::newRow("after the range, left")
        << QDate(2015, 7, 18) << QDate(2015, 10, 16) << "OK" << QDate(2015, 7, 18) << QDate(2015, 10, 16);
}

void TestStatusBar::newInvoiceOutsideTheRange()
{
    QFETCH(QDate, begin);
    QFETCH(QDate, end);
    QFETCH(QString, answer);
    QFETCH(QDate, shownBegin);
    QFETCH(QDate, shownEnd);
    seedInvoice();
    setDateRange(begin, end);
    TInvoiceForm* f = openRegister();
    // Kept for comparison, as declining must leave the list exactly as it was.
    const QStringList before = columnTexts(f->MasterGrid, "Number");
    whenModal([](QWidget* window) {
        auto* dialog = qobject_cast<TEditInvoiceForm*>(window);
        QVERIFY(dialog);
        // A customer is chosen before BitBtn1 confirms the editor.
        dialog->SetCustomer(1, QStringLiteral("Harbour Supplies"));
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
    });
    QString text;
    // The text is filled in when the message appears, so the variable has to live until
    // waitForModalsDone() returns. The answer is the caption of the button to press.
    whenMessage(&text, answer);
    triggerAction(f, "actAddInvoice");
    QVERIFY(waitForModalsDone());
    // The seeded invoice is 1001, so any other one is the new one. With no such row the value
    // converts to 0, which the next check catches.
    const int added =
        database().selectValue("SELECT invoice_id FROM invoice WHERE invoice_id <> 1001").toInt();
    QVERIFY(added > 0);
    QCOMPARE(text, QStringLiteral("Invoice %1 is saved. It is dated %2, outside the operating range of "
                                  "dates, so the register does not list it.")
                       .arg(added)
                       .arg(QLocale().toString(QDate::currentDate(), "d MMM yyyy")));
    // The casts are needed because braces do not allow an int to be narrowed to the smaller fields
    // of the timestamp.
    QCOMPARE(dmMain->BeginDateSt(),
             (db::SqlTimestamp{int16_t(shownBegin.year()), uint16_t(shownBegin.month()),
                               uint16_t(shownBegin.day()), 0, 0, 0, 0}));
    QCOMPARE(dmMain->EndDateSt(), (db::SqlTimestamp{int16_t(shownEnd.year()), uint16_t(shownEnd.month()),
                                                    uint16_t(shownEnd.day()), 23, 59, 59, 999}));
    const bool listed = answer == "Show it";
    const QStringList numbers = columnTexts(f->MasterGrid, "Number");
    QCOMPARE(numbers.contains(QString::number(added)), listed);
    if (!listed)
        QCOMPARE(numbers, before);
    // Once shown, the new invoice must also be the current record in the query and the current row
    // in the grid, not merely somewhere in the list.
    if (listed) {
        QCOMPARE(f->qryInvoice->fieldByName("INVOICE_ID").asInteger(), added);
        QCOMPARE(cell(f->MasterGrid, f->MasterGrid->currentIndex().row(), "Number"), QString::number(added));
    }
    QVERIFY(statusBarPart<QLabel>("lblDateRange"));
    // No locale is set in this test, so the C locale from cleanup() applies and the date reads
    // like "16 Oct 2015".
    QVERIFY(
        statusBarPart<QLabel>("lblDateRange")->text().contains(QLocale().toString(shownEnd, "d MMM yyyy")));
    // The notice about the range must be the only message.
    QCOMPARE(shownMessages(), QStringList{text});
}

void TestStatusBar::laterColumnsInTheLocale_data()
{
    // Amount is expected without a thousands separator, while Gross has one where the locale
    // groups digits: 1,469.06 in en_US, 1.469,06 in de_DE and 1469.06 in C.
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("gross");
    QTest::addColumn<QString>("due");
    QTest::newRow("C") << "C"
                       << "1234.50"
                       << "1469.06"
                       << "24 Sep 2015";
    QTest::newRow("English (US)") << "en_US"
                                  << "1234.50"
                                  << "1,469.06"
                                  << "9/24/2015";
    QTest::newRow("German") << "de_DE"
                            << "1234,50"
                            << "1.469,06"
                            << "24.09.2015";
}

void TestStatusBar::laterColumnsInTheLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, amount);
    QFETCH(QString, gross);
    QFETCH(QString, due);
    // Set before the register is opened, so that its columns are formatted under this locale from
    // the start.
    QLocale::setDefault(QLocale(locale));
    seedInvoice();
    // 1234.5 is stored with one decimal and must be shown with two. Both totals are above a
    // thousand, so that grouping can be seen.
    database().exec("UPDATE invoice SET total_sale = 1234.5, total_gross = 1469.06, due_date = '2015-09-24' "
                    "WHERE invoice_id = 1001");
    TInvoiceForm* f = openRegister();
    // The expected lists hold one text, so these checks also require that the register lists
    // exactly one invoice.
    QCOMPARE(columnTexts(f->MasterGrid, "Amount"), QStringList{amount});
    QCOMPARE(columnTexts(f->MasterGrid, "Gross"), QStringList{gross});
    QCOMPARE(columnTexts(f->MasterGrid, "Due"), QStringList{due});
}

// The moc include that follows is needed because the classes with Q_OBJECT are declared in this
// source file and not in a header.
QBTEST_MAIN(TestStatusBar)

#include "test_statusbar.moc"
