/*
 * Drives the main window, its child windows and its dialogs by keyboard, and judges the result by
 * the modal window that opens, the text in a list or the widget that has the focus. Before each
 * test row the database is reset and seeded and a new main window is shown; afterwards that window
 * is deleted. A modal window is handled by a function passed to whenModal before the step that
 * opens it, and waitForModalsDone then confirms that the handler has had its turn. The tests for
 * names and Alt letters share one helper that turns a route name into an open window.
 */
#include "catalogs/CatalogForm.h"
#include "dbaccess/connection.h"
#include "forms/dialogparts.h"
#include "invoices/Invoice.h"
#include "mainwindow/About.h"
#include "mainwindow/Main.h"
#include "startup/LoginPrompt.h"
#include "startup/Welcome.h"
#include "startup/dMain.h"
#include "support/datamodule.h"
#include "support/fixture.h"
#include "support/grid.h"
#include "support/modal.h"
#include "support/seed.h"
#include "support/testmain.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>
#include <functional>

using namespace qbtest;

namespace {

// What the user sees of a modal window: a message box's text, a file dialog's name, else the caption.
QString seen(QWidget* window)
{
    // The text is taken because the Del rows expect the whole question, such as "Are you sure you
    // want to delete the item?", which tells one delete command from another.
    if (auto* box = qobject_cast<QMessageBox*>(window))
        return box->text();
    // The object name is compared instead of the caption, so the Ctrl+Shift+S row expects
    // "SavePdfDialog".
    if (qobject_cast<QFileDialog*>(window))
        return window->objectName();
    // The editors and the print preview end up here: Ins in the customer list gives "Add
    // customer".
    return window->windowTitle();
}

// The focusable controls of a window that a screen reader cannot name, or names other than the
// button's own text says.
QStringList unnamedControls(QWidget* window)
{
    QStringList unnamed;
    // The search is recursive, so controls nested in panels or composite editors are visited too.
    QList<QWidget*> controls = window->findChildren<QWidget*>();
    for (QWidget* control : controls) {
        // A control without a focus policy is not reached by keyboard, and one with a focus proxy
        // hands the focus to another widget. A child that is a window of its own is passed over as
        // well, although its children are still in the list.
        if (control->focusPolicy() == Qt::NoFocus || control->focusProxy() || control->isWindow())
            continue;
        // Qt returns null for an object without an accessible interface; the name is then empty
        // and the control is reported.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        const QString name = accessible ? accessible->text(QAccessible::Name).trimmed() : QString();
        const auto* button = qobject_cast<QAbstractButton*>(control);
        // The ampersand marks the mnemonic and is not part of what is read out: "E&xit" has to be
        // named "Exit". A button without text, such as one with just an icon, needs some name but
        // not a particular one.
        const QString text = button ? QString(button->text()).remove(QLatin1Char('&')) : QString();
        // An entry gives the object name, the class and the name found, which is enough to locate
        // the control from the failure message.
        if (name.isEmpty() || (!text.isEmpty() && name != text))
            unnamed << QStringLiteral("%1 (%2): \"%3\"")
                           .arg(control->objectName(), control->metaObject()->className(), name);
    }
    return unnamed;
}

} // namespace

// The data module lives for the whole program, while the database content and the main window are
// rebuilt for each data row, so a row may change both freely.
class TestKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // This must come first: the database and the windows used by the tests are reached through
        // the data module.
        QVERIFY(createDataModule());
        // Quit closes the last window; the test program goes on.
        qApp->setQuitOnLastWindowClosed(false);
    }

    void init()
    {
        // The reset comes before the seeding because the same ids, such as customer 2, are
        // inserted again for every row.
        database().reset();
        seedInvoice();
        // The procedure works on invoice 1001, so seedInvoice has to run before it.
        database().exec("EXECUTE PROCEDURE sp_issue_invoice(1001)");
        // The second customer brings the count to the 2 that keyRunsItsCommand checks, and it is
        // the customer of invoice 1002 in refreshKeyReReadsTheList.
        addCustomer(2, "Baltic Traders");
        // Messages left from an earlier row would spoil the check in textBoxKeepsItsEditingKeys
        // that none was shown.
        shownMessages().clear();
        // The global MainForm is set by hand to the same object; cleanup sets it back to null so
        // that it does not point at a deleted window.
        m_main = new TMainForm();
        MainForm = m_main;
        m_main->show();
        // The tests send keys to the window handle, so the window must be on screen before they
        // start.
        QVERIFY(QTest::qWaitForWindowExposed(m_main));
    }

    void cleanup()
    {
        // A handler still waiting for its modal window could otherwise run after the main window
        // it works with is gone, so the wait precedes the delete.
        QVERIFY(waitForModalsDone());
        delete m_main;
        MainForm = nullptr;
    }

    void cleanupTestCase() { destroyDataModule(); }

    // Each key runs its command in the window that is in front, with the focus in the list named;
    // the main menu's keys work from any window.
    void keyRunsItsCommand_data()
    {
        // The window column holds the object name of a main menu action, not a caption. The list
        // column is the object name of a grid in the window it opens, and shown is the text that
        // seen() must return.
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<QString>("shown");
        // The names follow the keys so that the rows below stay readable; Ins and Ctrl+N are two
        // ways to the same command, as are F2 and Ctrl+E.
        const QKeySequence ins(Qt::Key_Insert), ctrlN(Qt::CTRL | Qt::Key_N), f2(Qt::Key_F2),
            ctrlE(Qt::CTRL | Qt::Key_E), del(Qt::Key_Delete), ctrlP(Qt::CTRL | Qt::Key_P),
            ctrlShiftS(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
        QTest::newRow("customers Ins") << "miCustomers"
                                       << "DBGrid" << ins << "Add customer";
        QTest::newRow("customers Ctrl+N") << "miCustomers"
                                          << "DBGrid" << ctrlN << "Add customer";
        QTest::newRow("customers F2") << "miCustomers"
                                      << "DBGrid" << f2 << "Edit customer";
        QTest::newRow("customers Ctrl+E") << "miCustomers"
                                          << "DBGrid" << ctrlE << "Edit customer";
        // The expected text is the question, not a result: the test rejects the box, so the record
        // has to survive.
        QTest::newRow("customers Del") << "miCustomers"
                                       << "DBGrid" << del << "Are you sure you want to delete the customer?";
        QTest::newRow("goods Ins") << "miGoods"
                                   << "DBGrid" << ins << "Add item";
        QTest::newRow("goods F2") << "miGoods"
                                  << "DBGrid" << f2 << "Edit item";
        QTest::newRow("goods Del") << "miGoods"
                                   << "DBGrid" << del << "Are you sure you want to delete the item?";
        QTest::newRow("invoices Ins") << "miInvoice"
                                      << "MasterGrid" << ins << "Add invoice";
        QTest::newRow("invoices Ctrl+N") << "miInvoice"
                                         << "MasterGrid" << ctrlN << "Add invoice";
        QTest::newRow("invoices F2") << "miInvoice"
                                     << "MasterGrid" << f2 << "Edit invoice";
        QTest::newRow("invoices Del") << "miInvoice"
                                      << "MasterGrid" << del << "Are you sure you want to delete an invoice?";
        // The invoice window has two grids, and the same key means different things in them: Ins
        // gives "Add invoice" in MasterGrid but "Add invoice line" in DetailGrid. These rows prove
        // that the focus decides.
        QTest::newRow("lines Ins") << "miInvoice"
                                   << "DetailGrid" << ins << "Add invoice line";
        QTest::newRow("lines Ctrl+E") << "miInvoice"
                                      << "DetailGrid" << ctrlE << "Edit invoice line";
        QTest::newRow("lines Del") << "miInvoice"
                                   << "DetailGrid" << del
                                   << "Are you sure you want to delete an invoice line?";
        QTest::newRow("menu Ctrl+P from the register") << "miInvoice"
                                                       << "MasterGrid" << ctrlP << "Print preview";
        // Print preview must open although the customer list is in front, which shows that the key
        // belongs to the main menu and not to the invoice window.
        QTest::newRow("menu Ctrl+P from the customers") << "miCustomers"
                                                        << "DBGrid" << ctrlP << "Print preview";
        QTest::newRow("menu Ctrl+Shift+S") << "miGoods"
                                           << "DBGrid" << ctrlShiftS << "SavePdfDialog";
    }

    void keyRunsItsCommand()
    {
        QFETCH(QString, window);
        QFETCH(QString, list);
        QFETCH(QKeySequence, key);
        QFETCH(QString, shown);
        // Every kind of window open, the one named in front: only it takes the key.
        for (const char* item : {"miCustomers", "miGoods", "miInvoice"})
            triggerAction(m_main, QString::fromLatin1(item));
        // This second trigger brings an open window to the front. In the "miCustomers" rows the
        // invoices are in front after the loop, and the customers come back over them.
        triggerAction(m_main, window);
        // The front window is read after this wait, so that nothing modal is left over from
        // opening the windows.
        QVERIFY(waitForModalsDone());
        QWidget* front = m_main->MDIClient->activeSubWindow()->widget();
        auto* grid = front->findChild<QWidget*>(list);
        QVERIFY(grid);
        // The shortcut is resolved from the widget that has the focus, so the grid must have it
        // before the key is sent.
        focus(grid);

        // Stays empty if no window opens, so a key without effect cannot pass the comparison
        // below.
        QString got;
        // The handler writes to a local by reference; the wait after the key keeps that local
        // alive until the handler has run.
        whenModal([&got](QWidget* modal) {
            got = seen(modal);
            // Rejecting is the same as Cancel or No: editors save nothing and the delete questions
            // are declined.
            qobject_cast<QDialog*>(modal)->reject();
        });
        // The key goes to the main window's handle, as a real key press does, and Qt passes it on
        // to the focus widget and the shortcuts. It is not aimed at the grid directly.
        QTest::keySequence(m_main->windowHandle(), key);
        QVERIFY(waitForModalsDone());
        QCOMPARE(got, shown);
        // Nothing was deleted on the way.
        QCOMPARE(database().selectValue("SELECT COUNT(*) FROM invoice_line").toInt(), 1);
        // One customer comes from the seed and one from init, and the seeded invoice has a single
        // line; a lower count would mean that a Del row deleted without consent.
        QCOMPARE(database().selectValue("SELECT COUNT(*) FROM customer").toInt(), 2);
    }

    // F5 shows what another user saved meanwhile.
    void refreshKeyReReadsTheList_data()
    {
        // The column names the heading under which the new text must appear, and added is a text
        // that the seeded data does not contain.
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("added");
        QTest::newRow("customers") << "miCustomers"
                                   << "DBGrid"
                                   << "Name"
                                   << "Coastal Goods";
        QTest::newRow("goods") << "miGoods"
                               << "DBGrid"
                               << "Name"
                               << "Coffee";
        // The invoice is recognised by its number, so the expected text is the id 1002 that the
        // test inserts.
        QTest::newRow("invoices") << "miInvoice"
                                  << "MasterGrid"
                                  << "Number"
                                  << "1002";
    }

    void refreshKeyReReadsTheList()
    {
        QFETCH(QString, window);
        QFETCH(QString, list);
        QFETCH(QString, column);
        QFETCH(QString, added);
        triggerAction(m_main, window);
        QVERIFY(waitForModalsDone());
        auto* grid = m_main->MDIClient->activeSubWindow()->widget()->findChild<QAbstractItemView*>(list);
        QVERIFY(grid);
        // The text must be absent first; otherwise its presence after F5 would prove nothing.
        QVERIFY(!columnTexts(grid, column).contains(added));
        // The three records are inserted whichever window is tested. They go straight to the
        // database, so the open list does not learn of them until it is read again.
        addCustomer(3, "Coastal Goods");
        addProduct(2, "Coffee", 4);
        // Customer 2 exists since init. The date lies within the operating range of 18 July to 16
        // October 2015, without which the register would not list the invoice.
        addInvoice(1002, 2, "2015-09-12 09:00:00");
        focus(grid);
        QTest::keyClick(grid, Qt::Key_F5);
        // The check is repeated until it holds or times out, because the list may be filled after
        // the key event has returned.
        QTRY_VERIFY(columnTexts(grid, column).contains(added));
    }

    // In the find box Insert, Delete and F2 edit the text; no command runs.
    void textBoxKeepsItsEditingKeys_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("customers") << "miCustomers";
        QTest::newRow("invoices") << "miInvoice";
    }

    void textBoxKeepsItsEditingKeys()
    {
        QFETCH(QString, window);
        triggerAction(m_main, window);
        QVERIFY(waitForModalsDone());
        auto* box = m_main->MDIClient->activeSubWindow()->widget()->findChild<QLineEdit*>("edtFind");
        QVERIFY(box);
        // The mouse reason matters: with the Tab reason a line edit selects its whole text.
        box->setFocus(Qt::MouseFocusReason);
        // The focus change may take a moment, and keys sent earlier could end up in the grid.
        QTRY_COMPARE(QApplication::focusWidget(), box);
        QTest::keyClicks(box, "Tea");
        // Home puts the cursor before the "T", so that Delete has a character to remove. At the
        // end of the text it would change nothing, and the test could not tell whether the box had
        // received it.
        QTest::keyClick(box, Qt::Key_Home);
        // These three go through the window handle so that the shortcuts get their chance to take
        // them; keys that run commands in the grid must stay with the box here.
        QTest::keySequence(m_main->windowHandle(), QKeySequence(Qt::Key_Insert));
        QTest::keySequence(m_main->windowHandle(), QKeySequence(Qt::Key_F2));
        QTest::keySequence(m_main->windowHandle(), QKeySequence(Qt::Key_Delete));
        // "Tea" without its first letter is "ea": Delete edited the text once, and Insert and F2
        // left it alone.
        QCOMPARE(box->text(), QStringLiteral("ea"));
        QCOMPARE(QApplication::focusWidget(), box);
        // A command would have shown itself by an editor or a delete question, or by a recorded
        // message.
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(shownMessages().isEmpty());
    }

    // Every control that takes the focus has a name a screen reader can say.
    void everyControlHasAnAccessibleName_data()
    {
        // A route is a name that inspect() knows; a name added here without a branch there makes
        // the test fail.
        QTest::addColumn<QString>("route");
        for (const char* route :
             {"main window", "customers", "goods", "register", "customer editor", "goods editor",
              "invoice editor", "invoice line editor", "VAT rates", "VAT rate editor", "company details",
              "date range", "about", "keyboard shortcuts", "login", "welcome"})
            QTest::newRow(route) << route;
    }

    void everyControlHasAnAccessibleName()
    {
        QFETCH(QString, route);
        // The starting value makes the test fail if the window never opens, since the list is
        // replaced only when the check runs.
        QStringList unnamed{QStringLiteral("not reached")};
        inspect(route, [&unnamed](QWidget* window) { unnamed = unnamedControls(window); });
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
    }

    // Alt and a caption's letter move the focus to its box; the letters differ within the dialog.
    void altLetterMovesToTheBox_data()
    {
        // Each pair holds the object names of a label and its box, separated by one space; the
        // test splits them there.
        QTest::addColumn<QString>("route");
        QTest::addColumn<QStringList>("pairs");
        QTest::newRow("customer editor") << "customer editor"
                                         << QStringList{"Label4 DBEdit3",
                                                        "Label1 DBMemo1",
                                                        "Label3 DBEdit2",
                                                        "Label2 DBEdit1",
                                                        "lblCity edtCity",
                                                        "lblCountryCode edtCountryCode",
                                                        "lblVatId edtVatId",
                                                        "lblEMail edtEMail",
                                                        "lblBuyerReference edtBuyerReference",
                                                        "lblTaxTreatment cbTaxTreatment"};
        QTest::newRow("goods editor") << "goods editor"
                                      << QStringList{"Label1 DBEdit1", "Label2 DBEdit2", "Label3 DBMemo1",
                                                     "lblVatRate cbVatRate", "lblUnit cbUnit"};
        QTest::newRow("invoice editor")
            << "invoice editor" << QStringList{"Label1 edtInvoiceDate",
                                               "Label2 edtInvoiceTime",
                                               "Label3 edtCustomer",
                                               "lblDueDate edtDueDate",
                                               "lblDeliveryDate edtDeliveryDate",
                                               "lblBuyerReference edtBuyerReference"};
        QTest::newRow("invoice line editor")
            << "invoice line editor"
            << QStringList{"Label1 edtProduct", "Label2 edtPrice", "Label3 edtQuantity"};
        QTest::newRow("VAT rate editor")
            << "VAT rate editor"
            << QStringList{"lblCategory cbCategory", "lblRate edtRate", "lblName edtName",
                           "lblExemptionReason edtExemptionReason"};
        QTest::newRow("company details") << "company details"
                                         << QStringList{"Label1 edtName",
                                                        "Label2 edtAddress",
                                                        "Label5 edtTaxNumber",
                                                        "Label7 edtFooter",
                                                        "lblIban edtIban",
                                                        "lblPaymentDays edtPaymentDays",
                                                        "lblPaymentTerms edtPaymentTerms"};
        QTest::newRow("date range") << "date range"
                                    << QStringList{"Label1 edtDateBegin", "Label2 edtDateEnd"};
        QTest::newRow("login") << "login"
                               << QStringList{"edtUserLabel edtUser", "edtPasswordLabel edtPassword"};
        QTest::newRow("welcome") << "welcome"
                                 << QStringList{"edtServerLabel edtServer", "edtRoleLabel edtRole"};
    }

    void altLetterMovesToTheBox()
    {
        QFETCH(QString, route);
        QFETCH(QStringList, pairs);
        // As with the accessible names, this entry is cleared only once the window has been
        // reached.
        QStringList failures{QStringLiteral("not reached")};
        inspect(route, [&](QWidget* window) {
            failures.clear();
            QStringList letters;
            for (const QLabel* label : window->findChildren<QLabel*>()) {
                // Labels without a buddy, or with one that cannot take the focus, are plain
                // captions and need no letter. The loop covers labels missing from the pairs too,
                // so a newly added label is checked for a clash.
                if (label->buddy() && label->buddy()->focusPolicy() != Qt::NoFocus) {
                    // The letter is asked from ui::labelAccelerator because the label's text must
                    // not contain it as an ampersand.
                    const QKeySequence key = ui::labelAccelerator(label);
                    // Keys are compared as text. If two labels both answer to Alt+N, the first is
                    // accepted and the second is reported.
                    if (key.isEmpty() || letters.contains(key.toString()))
                        failures << label->objectName() + " has no letter of its own";
                    letters << key.toString();
                    if (label->text().contains(QLatin1Char('&')))
                        failures << label->objectName() + " shows an ampersand";
                }
            }
            for (const QString& pair : pairs) {
                const QStringList names = pair.split(QLatin1Char(' '));
                auto* label = window->findChild<QLabel*>(names[0]);
                auto* box = window->findChild<QWidget*>(names[1]);
                // The label must point to exactly this box. A missing label or box is reported in
                // the same way, and the loop goes on with the next pair.
                if (!label || !box || label->buddy() != box) {
                    failures << pair + ": not the label's box";
                    continue;
                }
                // A disabled or hidden box cannot take the focus, so for such a pair just the link
                // between label and box is checked.
                if (!box->isEnabled() || !box->isVisible())
                    continue;
                // From another box of the dialog.
                const QString other = (pair == pairs.first() ? pairs.last() : pairs.first()).section(' ', 1);
                // The focus must start elsewhere, or a dead key would go unnoticed. For the first
                // pair it starts in the last pair's box, for the others in the first pair's: in
                // the date range, Label1 is tried from edtDateEnd and Label2 from edtDateBegin. A
                // list therefore needs at least two pairs.
                window->findChild<QWidget*>(other)->setFocus();
                QTest::keySequence(window->windowHandle(), ui::labelAccelerator(label));
                // Three outcomes count as arrival: the box itself, its focus proxy, or a widget
                // inside it, as in an editor built from several widgets.
                if (QApplication::focusWidget() != box && box->focusProxy() != QApplication::focusWidget() &&
                    !box->isAncestorOf(QApplication::focusWidget()))
                    failures << pair + ": the focus went to " +
                                    (QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                                 : QStringLiteral("nothing"));
            }
        });
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("; "))));
    }

    void aboutShowsTheVersions()
    {
        // The version is asked from the server itself, so the test needs no fixed number and
        // follows whichever server it runs against.
        const QString server =
            database()
                .selectValue("SELECT rdb$get_context('SYSTEM', 'ENGINE_VERSION') FROM rdb$database")
                .toString();
        QVERIFY(!server.isEmpty());
        QString program, qt, client, shownServer;
        // The handler copies the labels' texts to locals, which can be compared after the dialog
        // has been closed.
        whenModal([&](QWidget* window) {
            auto* about = qobject_cast<TAboutForm*>(window);
            QVERIFY(about);
            QCOMPARE(about->windowTitle(), QStringLiteral("About Quillbrook"));
            program = about->lblProgram->text();
            qt = about->lblQtVersion->text();
            client = about->lblClientVersion->text();
            shownServer = about->lblServerVersion->text();
            QVERIFY(about->lblLicence->text().contains(QStringLiteral("proprietary")));
            about->reject();
        });
        triggerAction(m_main, "miAbout");
        QVERIFY(waitForModalsDone());
        QCOMPARE(program, QStringLiteral("Quillbrook " QB_VERSION));
        // qVersion() is the version of the Qt library loaded at run time, which may differ from
        // the one compiled against.
        QCOMPARE(qt, QString::fromLatin1(qVersion()));
        // The client version has just two numbers, while the server reports more.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d+\\.\\d+$")).match(client).hasMatch(),
                 qPrintable(client));
        // The added dot keeps whole numbers apart: a client "1.2" matches a server "1.2.5" but not
        // "1.20.5".
        QVERIFY2(server.startsWith(client + QLatin1Char('.')), qPrintable(client + " / " + server));
        QCOMPARE(shownServer, server);
    }

    // The dialog lists each command with the keys the menus show.
    void shortcutsDialogListsTheKeys()
    {
        QStringList rows;
        whenModal([&rows](QWidget* window) {
            auto* list = window->findChild<QTreeWidget*>("lvShortcuts");
            QVERIFY(list);
            // Column 0 holds the command and column 1 its keys, so a row reads like "Edit: F2,
            // Ctrl+E".
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                rows << list->topLevelItem(i)->text(0) + ": " + list->topLevelItem(i)->text(1);
            qobject_cast<QDialog*>(window)->reject();
        });
        triggerAction(m_main, "miKeyboardShortcuts");
        QVERIFY(waitForModalsDone());
        // Only the presence of these rows is checked; their order and further rows are free.
        for (const char* row :
             {"Add: Ins, Ctrl+N", "Edit: F2, Ctrl+E", "Delete: Del", "Refresh: F5", "Print: Ctrl+P",
              "Save as PDF: Ctrl+Shift+S", "Previous window: Ctrl+Shift+Tab", "Quit: Ctrl+Q"})
            QVERIFY2(rows.contains(row), qPrintable(rows.join(" | ")));
        // The menu actions are compared as well, so that the dialog's text and the keys that
        // really work cannot drift apart.
        QCOMPARE(m_main->miInvoicePrint->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
        QCOMPARE(m_main->miInvoicePdf->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
        QCOMPARE(m_main->miQuit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    }

    // Quit, the first menu's last item, closes the main window, by menu and by Ctrl+Q.
    void quitCloses_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("menu") << false;
        QTest::newRow("Ctrl+Q") << true;
    }

    void quitCloses()
    {
        QFETCH(bool, byKey);
        // Being last is part of the rule: an item added to this menu below Quit fails here, as
        // does a menu added after Help.
        QCOMPARE(m_main->miCatalogs->actions().constLast(), m_main->miQuit);
        QCOMPARE(m_main->MainMenu->actions().constLast(), m_main->miHelp->menuAction());
        triggerAction(m_main, "miCustomers");
        QVERIFY(waitForModalsDone());
        // With the focus in a child window's grid, Ctrl+Q has to work from there and not merely
        // from the main window itself.
        focus(m_main->MDIClient->activeSubWindow()->widget()->findChild<QWidget*>("DBGrid"));
        if (byKey)
            QTest::keySequence(m_main->windowHandle(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        else
            m_main->miQuit->trigger();
        // Closing hides the window but does not free it, so it can still be asked here and deleted
        // in cleanup.
        QTRY_VERIFY(!m_main->isVisible());
    }

private:
    // Opens the window or dialog the route names, the way the user does, and runs check on it.
    void inspect(const QString& route, const std::function<void(QWidget*)>& check)
    {
        // Rejecting after the check lets the step that opened the dialog continue. The reference
        // to check stays valid because inspect() waits for the modals before it returns.
        const auto onModal = [&check](QWidget* window) {
            check(window);
            qobject_cast<QDialog*>(window)->reject();
        };
        // Returns the form inside the MDI subwindow, not the subwindow, since the controls and
        // actions belong to the form.
        const auto child = [this](const char* item) -> QWidget* {
            triggerAction(m_main, QString::fromLatin1(item));
            waitForModalsDone();
            return m_main->MDIClient->activeSubWindow()->widget();
        };
        // The first name is the menu action that opens the list, the second the action in that
        // list which opens the editor. Editing needs a current record, which the seeded data
        // supplies.
        const QHash<QString, std::pair<const char*, const char*>> modalRoutes{
            {"customer editor", {"miCustomers", "actAddRecord"}},
            {"goods editor", {"miGoods", "actEditRecord"}},
            {"invoice editor", {"miInvoice", "actEditInvoice"}},
            {"invoice line editor", {"miInvoice", "actEditInvoiceLine"}},
        };
        // These dialogs open straight from the main menu, without a child window in between.
        const QHash<QString, const char*> menuRoutes{{"VAT rates", "miVatRates"},
                                                     {"company details", "miCompanyDetails"},
                                                     {"date range", "miDateRange"},
                                                     {"about", "miAbout"},
                                                     {"keyboard shortcuts", "miKeyboardShortcuts"}};
        if (route == "main window") {
            check(m_main);
        } else if (route == "customers" || route == "goods" || route == "register") {
            check(child(route == "customers" ? "miCustomers" : route == "goods" ? "miGoods" : "miInvoice"));
        } else if (modalRoutes.contains(route)) {
            QWidget* window = child(modalRoutes[route].first);
            // The handler is set before the action is triggered, because the call that opens a
            // modal dialog may not return until the dialog is closed.
            whenModal(onModal);
            triggerAction(window, QString::fromLatin1(modalRoutes[route].second));
        } else if (menuRoutes.contains(route)) {
            whenModal(onModal);
            triggerAction(m_main, QString::fromLatin1(menuRoutes[route]));
        } else if (route == "VAT rate editor") {
            // The three handlers are used up in the order given: the first opens the editor from
            // the rates dialog, the second checks and rejects the editor, and the third closes the
            // rates dialog that is then in front again. Another order would put the check on the
            // wrong window.
            whenModal([](QWidget* rates) { clickButton(rates, QStringLiteral("btnAddRate")); });
            whenModal(onModal);
            whenModal([](QWidget* rates) { qobject_cast<QDialog*>(rates)->reject(); });
            triggerAction(m_main, QStringLiteral("miVatRates"));
        } else if (route == "login") {
            // The login has no menu item, so the dialog is created here and lives until showModal
            // has returned.
            TLoginPromptForm dialog;
            whenModal(onModal);
            dialog.showModal();
        } else if (route == "welcome") {
            // The client library is taken from the data module's connection, so this route works
            // only between initTestCase and cleanupTestCase.
            TWelcomeForm dialog(dmMain->FDConnection->clientLibrary());
            whenModal([&](QWidget* window) {
                // The server option is switched on before the check, so that the check sees the
                // dialog in that state.
                clickButton(window, QStringLiteral("rbServer"));
                onModal(window);
            });
            dialog.showModal();
        } else {
            QFAIL(qPrintable("no route " + route));
        }
        QVERIFY(waitForModalsDone());
    }

    // Created in init and deleted in cleanup, so it is valid throughout a test and its data rows
    // do not share it.
    TMainForm* m_main = nullptr;
};

// The class with Q_OBJECT is declared in a source file, not a header, so its moc output has to be
// included below.
QBTEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
