/*
 * Drives the program's main window through its tabs, keys, menus and date-range dialog, and
 * compares what is seen with what is expected. One data module serves the whole run, while each
 * test gets a fresh main window. The test's own child windows write their captions to a shared
 * list when activated, and a helper turns that list, the tabs and the front window into one string
 * and empties the list. Answers to dialogs are set up before the command that opens them, and the
 * test then waits until they are done. Tests that change the date range put it back, because the
 * data module outlives them.
 */
#include "dbaccess/datetime.h"
#include "dbaccess/error.h"
#include "dbaccess/query.h"
#include "forms/form.h"
#include "invoices/Invoice.h"
#include "mainwindow/Main.h"
#include "startup/RangeDateEditor.h"
#include "startup/dMain.h"
#include "support/datamodule.h"
#include "support/fixture.h"
#include "support/mainwindow.h"
#include "support/modal.h"
#include "support/testmain.h"

#include <QAction>
#include <QDateEdit>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QTest>

using namespace qbtest;

namespace {

// Appended to by formActivate of the TTestChild classes; init() and each call of state() empty it.
QStringList g_activated; // captions of the child windows whose activation handler ran

// Child windows of the test's own, so that the tab rules do not depend on the real windows.
class TTestChild : public ui::Form
{
    Q_OBJECT
public:
    TTestChild(QWidget* owner, const QString& caption) : ui::Form(owner) { setWindowTitle(caption); }

protected:
    void formActivate() override { g_activated << windowTitle(); }
};

// Each caption needs a class of its own, because CreateMDIChildForm looks for an open window by
// class: a second request for the same class selects the first window instead of adding a tab.
class TTestCustomers : public TTestChild
{
    Q_OBJECT
public:
    explicit TTestCustomers(QWidget* owner) : TTestChild(owner, QStringLiteral("Customers")) {}
};

class TTestGoods : public TTestChild
{
    Q_OBJECT
public:
    explicit TTestGoods(QWidget* owner) : TTestChild(owner, QStringLiteral("Goods")) {}
};

class TTestInvoices : public TTestChild
{
    Q_OBJECT
public:
    explicit TTestInvoices(QWidget* owner) : TTestChild(owner, QStringLiteral("Invoices")) {}
};

// A window whose list cannot be opened: its activation handler fails.
class TTestFailing : public TTestChild
{
    Q_OBJECT
public:
    explicit TTestFailing(QWidget* owner) : TTestChild(owner, QStringLiteral("Failing")) {}

protected:
    // The caption is recorded before the throw, so state() can show that the handler ran although
    // it failed.
    void formActivate() override
    {
        TTestChild::formActivate();
        throw db::Error(QStringLiteral("The list could not be opened"));
    }
};

// Registers a date-change handler while it lives, as the invoice register does.
bool g_registerSawDataModule = false;
class TTestRegister : public ui::Form
{
    Q_OBJECT
public:
    explicit TTestRegister(QWidget* owner) : ui::Form(owner)
    {
        setWindowTitle(QStringLiteral("Register"));
        dmMain->AddDateChangeHandler(TNotifyEvent::bind(this, &TTestRegister::DateRangeChange));
    }
    // Notes whether the data module still existed when this child was destroyed, then takes its
    // handler off. The removal binds the same object and method as the constructor did, so that it
    // names the same handler.
    ~TTestRegister() override
    {
        g_registerSawDataModule = dmMain != nullptr;
        if (dmMain)
            dmMain->RemoveDateChangeHandler(TNotifyEvent::bind(this, &TTestRegister::DateRangeChange));
    }
    // Does nothing when called; the test is interested only in the handler being registered and
    // removed.
    void DateRangeChange(QObject*) {}
};

// Records the order in which date-change handlers are called. The tests keep it on the stack, so
// they must remove its handlers before it goes out of scope: dmMain lives on and would call into a
// dead object.
struct Notified : QObject
{
    QStringList calls;
    // A sender other than dmMain is recorded as "first?", which makes the comparison with "first"
    // fail, so the sender is checked along with the call.
    void first(QObject* sender) { calls << (sender == dmMain ? "first" : "first?"); }
    void second(QObject*) { calls << "second"; }
    void failing(QObject*)
    {
        calls << "failing";
        throw db::Error(QStringLiteral("The register could not re-read its lists"));
    }
};

} // namespace

// Qt Test runs initTestCase and cleanupTestCase once, and init and cleanup around each test and
// around each row of a data-driven one. A test that deletes the window itself must set m_main to
// null, or cleanup would be handed a dangling pointer.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void looks();
    void tabRules_data();
    void tabRules();
    void clickingTabs();
    void ctrlTabGoesThroughTheTabs();
    void failingActivationKeepsTheWindowAndItsTab();
    void childrenHaveNoFrameAndFillTheArea();
    void closingTheMainWindowDestroysChildrenBeforeTheDataModule();
    void menuOpensTheWindows();

    void dateRangeDialogLooks();
    void dateRangeOkWithoutChangesNotifies();
    void dateRangeCancelKeepsEverything();
    void dateRangeOkTakesTheDates_data();
    void dateRangeOkTakesTheDates();
    void dateRangeHandlerErrorStopsTheRest();
    void dateRangeOkReReadsTheRegister();

private:
    ui::Form* window(const QString& caption) const;
    QString state() const;
    TMainForm* m_main = nullptr;
};

void TestMainWindow::initTestCase()
{
    QVERIFY(createDataModule());
}

// Captions and messages left by the test before are dropped before the window appears, so a test
// sees only what its own run produced.
void TestMainWindow::init()
{
    g_activated.clear();
    shownMessages().clear();
    QVERIFY(showMainWindow(m_main));
}

void TestMainWindow::cleanup()
{
    QVERIFY(closeMainWindow(m_main));
}

void TestMainWindow::cleanupTestCase()
{
    destroyDataModule();
}

// Searches by way of the tabs, so a window without a tab is not found and gives null. With equal
// captions the first tab would win, which is why the test windows have different ones.
ui::Form* TestMainWindow::window(const QString& caption) const
{
    for (int i = 0; i < m_main->mdiChildrenTabs->count(); ++i) {
        if (m_main->tabWindow(i)->windowTitle() == caption)
            return m_main->tabWindow(i);
    }
    return nullptr;
}

// "tab texts|selected tab|front window|activations since the last look"
QString TestMainWindow::state() const
{
    // Opening Customers and then Goods gives "Customers,Goods|1|Goods|Customers,Goods" when
    // state() was not called in between. With no window open the result is "|-1||".
    QStringList tabs;
    for (int i = 0; i < m_main->mdiChildrenTabs->count(); ++i)
        tabs << m_main->mdiChildrenTabs->tabText(i);
    // In stacking order the last window is the topmost. An active window that is not last gets a
    // mark in the string, so a wrong stacking order fails the ordinary comparisons too.
    const QList<QMdiSubWindow*> stack = m_main->MDIClient->subWindowList(QMdiArea::StackingOrder);
    QString front;
    if (QMdiSubWindow* active = m_main->MDIClient->activeSubWindow()) {
        front = active->widget()->windowTitle();
        if (stack.last() != active)
            front += QStringLiteral("(not on top)");
    }
    const QString s = QStringLiteral("%1|%2|%3|%4")
                          .arg(tabs.join(QLatin1Char(',')))
                          .arg(m_main->mdiChildrenTabs->currentIndex())
                          .arg(front, g_activated.join(QLatin1Char(',')));
    // Although the method is const, it empties the shared list, so two calls in a row can differ
    // in the last field. Some tests call it just to discard what happened so far.
    g_activated.clear();
    return s;
}

void TestMainWindow::looks()
{
    QCOMPARE(m_main->windowTitle(), QStringLiteral("Example"));
    // The client area lies below the menu bar: the tab strip, the child windows and the status bar.
    QCOMPARE(m_main->width(), 984);
    QCOMPARE(m_main->height() - m_main->MainMenu->height(), 641);
    QVERIFY(!m_main->isMaximized());
    // One pixel is allowed because a rectangle's centre is rounded to whole pixels when its width
    // or height is even.
    const QPoint offCentre =
        m_main->frameGeometry().center() - m_main->screen()->availableGeometry().center();
    QVERIFY2(qAbs(offCentre.x()) <= 1 && qAbs(offCentre.y()) <= 1, "not centred on the screen's work area");
    QCOMPARE(m_main->font().pixelSize(), 11);
    QCOMPARE(m_main->mdiChildrenTabs->height(), 21);
    QCOMPARE(m_main->mdiChildrenTabs->width(), 984);
    QCOMPARE(m_main->mdiChildrenTabs->y(), 0);
    QCOMPARE(m_main->mdiChildrenTabs->count(), 0);
    QCOMPARE(m_main->mdiChildrenTabs->font().pixelSize(), 11);
    QCOMPARE(m_main->StatusBar->height(), 19);
    QCOMPARE(m_main->StatusBar->width(), 984);
    // The first panel stays as it was; what the status bar says follows it.
    const auto* panel = m_main->StatusBar->findChild<QLabel*>("StatusBarPanel0");
    QVERIFY(panel);
    QCOMPARE(panel->width(), 300);
    QVERIFY(panel->geometry().right() < m_main->lblWritten->x());
    QVERIFY(panel->text().isEmpty());
    // The area gets what the tab strip and the status bar leave of the 641 pixels: 641 - 21 - 19 =
    // 601, starting at y = 21.
    QCOMPARE(m_main->MDIClient->geometry(), QRect(0, 21, 984, 641 - 21 - 19));

    // Each entry has the menu's object name, then a list with its title followed by pairs of an
    // item's object name and its text.
    const QList<QPair<QString, QStringList>> tree = {
        {"miCatalogs", {"Catalogs", "miCustomers", "Customers", "miGoods", "Goods"}},
        {"miRegisters", {"Registers", "miInvoice", "Invoices"}},
        {"miSettings", {"Settings", "miDateRange", "Operating range of dates"}},
    };
    // These menus and items come first; later additions follow them (checked where they are tested).
    const QList<QAction*> top = m_main->MainMenu->actions();
    QVERIFY(top.size() >= tree.size());
    for (int i = 0; i < tree.size(); ++i) {
        auto* menu = m_main->findChild<QMenu*>(tree[i].first);
        QVERIFY(menu);
        QCOMPARE(top[i], menu->menuAction());
        QCOMPARE(menu->title(), tree[i].second[0]);
        // The title is taken off and the rest halved: five strings for Catalogs give (5 - 1) / 2 =
        // 2 items. mid() returns fewer when the menu is shorter, and the next check catches that,
        // as 1 * 2 + 1 is not 5.
        const QList<QAction*> items = menu->actions().mid(0, (tree[i].second.size() - 1) / 2);
        QCOMPARE(items.size() * 2 + 1, tree[i].second.size());
        for (int j = 0; j < items.size(); ++j) {
            QCOMPARE(items[j]->objectName(), tree[i].second[1 + 2 * j]);
            QCOMPARE(items[j]->text(), tree[i].second[2 + 2 * j]);
            QVERIFY(items[j]->shortcut().isEmpty());
        }
    }
}

// Each row pairs a list of steps with the string state() must give after each of them, so both
// lists have the same length.
void TestMainWindow::tabRules_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QStringList>("states");

    // C, G, I open a window of that class; xC, xG, xI close the open one through its own close.
    QTest::newRow("open three") << "C G I"
                                << QStringList{"Customers|0|Customers|Customers",
                                               "Customers,Goods|1|Goods|Goods",
                                               "Customers,Goods,Invoices|2|Invoices|Invoices"};
    QTest::newRow("open again selects the open one")
        << "C G C"
        << QStringList{"Customers|0|Customers|Customers", "Customers,Goods|1|Goods|Goods",
                       "Customers,Goods|0|Customers|Customers"};
    // The last field is empty the second time: the window is already in front, so its activation
    // handler does not run again.
    QTest::newRow("open the selected one again changes nothing")
        << "C C" << QStringList{"Customers|0|Customers|Customers", "Customers|0|Customers|"};
    // Closing the selected tab 1 selects its left neighbour, so Customers at 0 comes to the front
    // and is activated.
    QTest::newRow("close the middle of three")
        << "C G I G xG"
        << QStringList{"Customers|0|Customers|Customers", "Customers,Goods|1|Goods|Goods",
                       "Customers,Goods,Invoices|2|Invoices|Invoices",
                       "Customers,Goods,Invoices|1|Goods|Goods", "Customers,Invoices|0|Customers|Customers"};
    // With no neighbour on the left, the tab that moves into place 0 is selected, here Goods.
    QTest::newRow("close the first of three")
        << "C G I C xC"
        << QStringList{"Customers|0|Customers|Customers", "Customers,Goods|1|Goods|Goods",
                       "Customers,Goods,Invoices|2|Invoices|Invoices",
                       "Customers,Goods,Invoices|0|Customers|Customers", "Goods,Invoices|0|Goods|Goods"};
    QTest::newRow("close the last of three")
        << "C G I xI"
        << QStringList{"Customers|0|Customers|Customers", "Customers,Goods|1|Goods|Goods",
                       "Customers,Goods,Invoices|2|Invoices|Invoices", "Customers,Goods|1|Goods|Goods"};
    QTest::newRow("close the only one") << "C xC" << QStringList{"Customers|0|Customers|Customers", "|-1||"};
    // Customers is closed while Goods is selected. Goods stays in front and is not activated
    // again; only its index drops from 1 to 0. The reopened Customers goes to the end of the
    // strip, not back to its old place.
    QTest::newRow("close and open again")
        << "C G xC C"
        << QStringList{"Customers|0|Customers|Customers", "Customers,Goods|1|Goods|Goods", "Goods|0|Goods|",
                       "Goods,Customers|1|Customers|Customers"};
}

void TestMainWindow::tabRules()
{
    QFETCH(QString, steps);
    QFETCH(QStringList, states);
    const QStringList list = steps.split(QLatin1Char(' '));
    QCOMPARE(list.size(), states.size());
    const QHash<QString, QString> captions = {{"C", "Customers"}, {"G", "Goods"}, {"I", "Invoices"}};
    // A QPointer turns null when its window is destroyed, so an entry never points to freed memory
    // after a close step.
    QHash<QString, QPointer<ui::Form>> previous;
    for (int i = 0; i < list.size(); ++i) {
        const QString& step = list[i];
        if (step.startsWith(QLatin1Char('x'))) {
            ui::Form* form = window(captions[step.mid(1)]);
            QVERIFY(form);
            QPointer<ui::Form> gone(form);
            form->close();
            // The form is not necessarily gone when close() returns, so the events are run until
            // it is; only then is the state compared.
            QTRY_VERIFY(!gone); // freed
        } else if (step == "C") {
            m_main->CreateMDIChildForm(TClassFrom::of<TTestCustomers>());
        } else if (step == "G") {
            m_main->CreateMDIChildForm(TClassFrom::of<TTestGoods>());
        } else {
            m_main->CreateMDIChildForm(TClassFrom::of<TTestInvoices>());
        }
        QCOMPARE(state(), states[i]);
        // Each tab must stand for one child window: a window left behind without a tab, or a tab
        // without a window, shows up here.
        QCOMPARE(m_main->MDIClient->subWindowList().size(), m_main->mdiChildrenTabs->count());
        if (!step.startsWith(QLatin1Char('x'))) {
            // One window per class: a second opening finds the first window.
            ui::Form* form = window(captions[step]);
            // In "C G C" the third step must give the form of the first. In "C G xC C" the entry
            // for C is null by the last step, so the new window is not compared with the old one.
            if (previous.contains(step) && previous[step])
                QCOMPARE(form, previous[step].data());
            previous[step] = form;
        }
    }
}

void TestMainWindow::clickingTabs()
{
    m_main->CreateMDIChildForm(TClassFrom::of<TTestCustomers>());
    m_main->CreateMDIChildForm(TClassFrom::of<TTestGoods>());
    // Discards the activations caused by the two openings, so that the next look shows only what
    // the click did.
    state();
    TMdiTabStrip* tabs = m_main->mdiChildrenTabs;
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    QCOMPARE(state(), QStringLiteral("Customers,Goods|0|Customers|Customers"));
    // A click on the tab already selected must not activate its window again, so the last field
    // stays empty below.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    QCOMPARE(state(), QStringLiteral("Customers,Goods|0|Customers|"));
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    QCOMPARE(state(), QStringLiteral("Customers,Goods|1|Goods|Goods"));
}

// Ctrl+Tab and Ctrl+Shift+Tab, wherever the focus is in the front window, select the next or the
// previous tab (wrapping around), which brings its window to the front as a click on it does.
void TestMainWindow::ctrlTabGoesThroughTheTabs()
{
    // These are the program's real windows, which do not write to the list of activations. The
    // last field is therefore empty in every state this test compares.
    m_main->miCustomers->trigger();
    m_main->miGoods->trigger();
    m_main->miInvoice->trigger();
    QVERIFY(waitForModalsDone());
    m_main->activateWindow();
    // Without an active window the application has no focus widget, and the key presses below
    // would have nowhere to go.
    QVERIFY(QTest::qWaitForWindowActive(m_main));
    state();
    // The area's own switching acts on a timer of the keyboard's input interval: at 0 it fires in the
    // first round of events, so whether it acted is known once the queued events are handled.
    const int interval = QApplication::keyboardInputInterval();
    QApplication::setKeyboardInputInterval(0);
    // A failed QCOMPARE returns from the test at once; the guard puts the interval back on that
    // path too, so later tests are not affected.
    auto restoreInterval = qScopeGuard([interval] { QApplication::setKeyboardInputInterval(interval); });
    // The focus widget is looked up at each press, because the press before it may have brought
    // another window to the front. Shift+Tab is sent as Key_Backtab, the key that Qt reports for
    // it.
    const auto press = [](bool back) {
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        if (back)
            QTest::keyClick(focused, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        else
            QTest::keyClick(focused, Qt::Key_Tab, Qt::ControlModifier);
        qbtest::handleQueuedEvents();
    };
    // The last window opened is at tab 2, so the first step forward wraps round to 0.
    press(false);
    QCOMPARE(state(), QStringLiteral("Customers,Goods,Invoices|0|Customers|"));
    press(false);
    QCOMPARE(state(), QStringLiteral("Customers,Goods,Invoices|1|Goods|"));
    press(true);
    QCOMPARE(state(), QStringLiteral("Customers,Goods,Invoices|0|Customers|"));
    // From tab 0 a step back wraps round to the last tab, 2.
    press(true);
    QCOMPARE(state(), QStringLiteral("Customers,Goods,Invoices|2|Invoices|"));
    // Another round of events gives a late switch by the area the chance to act; the state must
    // still be the same.
    qbtest::handleQueuedEvents();
    QCOMPARE(state(), QStringLiteral("Customers,Goods,Invoices|2|Invoices|"));
    // Every tab still answers its click.
    TMdiTabStrip* tabs = m_main->mdiChildrenTabs;
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    QCOMPARE(state(), QStringLiteral("Customers,Goods,Invoices|1|Goods|"));
    QVERIFY(shownMessages().isEmpty());
}

void TestMainWindow::failingActivationKeepsTheWindowAndItsTab()
{
    // The answer has to be waiting before the window opens, because the message box is modal and
    // blocks until it is closed.
    answerMessageBox(QMessageBox::Ok);
    m_main->CreateMDIChildForm(TClassFrom::of<TTestFailing>());
    QVERIFY(waitForModalsDone());
    QCOMPARE(state(), QStringLiteral("Failing|0|Failing|Failing"));
    // The message shown ends with a full stop that the text of the thrown error lacks.
    QCOMPARE(shownMessages(), QStringList{QStringLiteral("The list could not be opened.")});

    m_main->CreateMDIChildForm(TClassFrom::of<TTestGoods>());
    QCOMPARE(state(), QStringLiteral("Failing,Goods|1|Goods|Goods"));
    answerMessageBox(QMessageBox::Ok);
    // The open window is found again and brought to the front, so its handler runs and fails a
    // second time. That makes two messages, but still two windows.
    m_main->CreateMDIChildForm(TClassFrom::of<TTestFailing>());
    QVERIFY(waitForModalsDone());
    QCOMPARE(state(), QStringLiteral("Failing,Goods|0|Failing|Failing"));
    QCOMPARE(shownMessages().size(), 2);
    QCOMPARE(m_main->MDIClient->subWindowList().size(), 2);
}

void TestMainWindow::childrenHaveNoFrameAndFillTheArea()
{
    m_main->CreateMDIChildForm(TClassFrom::of<TTestCustomers>());
    m_main->CreateMDIChildForm(TClassFrom::of<TTestGoods>());
    // Resized after the children are opened, so the checks below also prove that they follow the
    // area's new size.
    m_main->resize(800, 500);
    m_main->mdiChildrenTabs->selectTab(0);
    QVERIFY(QTest::qWaitForWindowExposed(m_main));
    for (const char* caption : {"Customers", "Goods"}) {
        // The comparison with a QString compares the text, not the pointers, so it picks the right
        // tab for each caption.
        m_main->mdiChildrenTabs->selectTab(caption == QStringLiteral("Customers") ? 0 : 1);
        ui::Form* form = window(QString::fromLatin1(caption));
        auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
        QVERIFY(sub);
        QVERIFY(sub->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(!sub->systemMenu());
        QVERIFY(sub->isMaximized());
        QCOMPARE(form->parentWidget()->parentWidget(), m_main->MDIClient->viewport());
        // The child may take its new geometry only when later events are handled, so this
        // comparison is retried, unlike the ones around it.
        QTRY_COMPARE(sub->geometry(), m_main->MDIClient->viewport()->rect());
        QCOMPARE(form->geometry(), QRect(QPoint(0, 0), sub->size()));
        QVERIFY(form->isVisible());
        QVERIFY(form->isHosted());
        QCOMPARE(m_main->MDIClient->activeSubWindow(), sub);
    }
    QCOMPARE(m_main->MDIClient->viewport()->rect().size(), m_main->MDIClient->size());
    // QRect::bottom() is the last row inside the rectangle, so one is added to get the first row
    // below it: a strip at y = 0 and 21 high has its bottom at 20, and the area starts at 21.
    QCOMPARE(m_main->MDIClient->y(), m_main->mdiChildrenTabs->geometry().bottom() + 1);
    QCOMPARE(m_main->MDIClient->geometry().bottom() + 1, m_main->centralWidget()->height());
}

void TestMainWindow::closingTheMainWindowDestroysChildrenBeforeTheDataModule()
{
    m_main->CreateMDIChildForm(TClassFrom::of<TTestRegister>());
    QCOMPARE(dmMain->DateChangeHandlerCount(), 1);
    // Cleared just before the window is destroyed, so a true value afterwards can come only from
    // this child's destructor.
    g_registerSawDataModule = false;
    m_main->close();
    delete m_main;
    m_main = nullptr;
    QVERIFY(g_registerSawDataModule);
    // The data module is still alive, so the child's destructor must have taken its handler off; a
    // handler left behind would point to a destroyed window.
    QCOMPARE(dmMain->DateChangeHandlerCount(), 0);
}

void TestMainWindow::menuOpensTheWindows()
{
    m_main->miCustomers->trigger();
    m_main->miGoods->trigger();
    m_main->miInvoice->trigger();
    QVERIFY(waitForModalsDone());
    QStringList tabs;
    for (int i = 0; i < m_main->mdiChildrenTabs->count(); ++i)
        tabs << m_main->mdiChildrenTabs->tabText(i);
    QCOMPARE(tabs, (QStringList{"Customers", "Goods", "Invoices"}));
    QCOMPARE(m_main->mdiChildrenTabs->currentIndex(), 2);
    // Customers is already open, so the menu command selects its tab and the count stays at 3.
    m_main->miCustomers->trigger();
    QCOMPARE(m_main->mdiChildrenTabs->count(), 3);
    QCOMPARE(m_main->mdiChildrenTabs->currentIndex(), 0);

    // Customers is closed with its own action. Goods moves from 1 to 0 and becomes the selected
    // tab.
    QPointer<ui::Form> customers = m_main->tabWindow(0);
    triggerAction(customers, QStringLiteral("actExit"));
    QTRY_VERIFY(!customers);
    QCOMPARE(m_main->mdiChildrenTabs->count(), 2);
    QCOMPARE(m_main->mdiChildrenTabs->tabText(0), QStringLiteral("Goods"));
    QCOMPARE(m_main->mdiChildrenTabs->currentIndex(), 0);
    QVERIFY(shownMessages().isEmpty());
}

void TestMainWindow::dateRangeDialogLooks()
{
    // The checks run inside the modal answer, because the dialog exists only while the menu
    // command is being carried out. Escape at the end closes it and lets the command return.
    whenModal([](QWidget* window) {
        auto* dialog = qobject_cast<TDateRangeForm*>(window);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Operating range of dates"));
        QCOMPARE(dialog->size(), QSize(335, 203));
        // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
        QCOMPARE(dialog->font().pixelSize(), 11);
        QCOMPARE(dialog->Label1->text(), QStringLiteral("Start date"));
        QCOMPARE(dialog->Label2->text(), QStringLiteral("Finish date"));
        QCOMPARE(dialog->Label1->pos(), QPoint(24, 13));
        QCOMPARE(dialog->Label2->pos(), QPoint(24, 67));
        QCOMPARE(dialog->edtDateBegin->geometry(), QRect(24, 32, 285, 21));
        QCOMPARE(dialog->edtDateEnd->geometry(), QRect(24, 86, 285, 21));
        QCOMPARE(dialog->Panel1->geometry(), QRect(0, 162, 335, 41));
        QCOMPARE(dialog->BitBtn1->geometry(), QRect(112, 8, 75, 25));
        QCOMPARE(dialog->BitBtn2->geometry(), QRect(224, 8, 75, 25));
        QCOMPARE(dialog->BitBtn1->text(), QStringLiteral("OK"));
        QCOMPARE(dialog->BitBtn2->text(), QStringLiteral("Cancel"));
        QVERIFY(dialog->BitBtn1->isDefault());
        QCOMPARE(dialog->focusWidget(), dialog->edtDateBegin);
        const QList<QWidget*> tabOrder = {dialog->edtDateBegin, dialog->edtDateEnd, dialog->BitBtn1,
                                          dialog->BitBtn2};
        QList<QWidget*> chain;
        // The focus chain is a ring that can also hold inner widgets of the date editors. One full
        // round from the first editor keeps just the four of interest, in the order Tab reaches
        // them.
        QWidget* w = dialog->edtDateBegin;
        do {
            if (tabOrder.contains(w))
                chain << w;
            w = w->nextInFocusChain();
        } while (w != dialog->edtDateBegin);
        QCOMPARE(chain, tabOrder);
        // The allowance is the thickness of the frame plus one pixel. With a border of 1 and a
        // title bar of 20, the centre may be 2 pixels off sideways and 21 up or down.
        const QPoint offCentre = dialog->geometry().center() - dialog->parentWidget()->geometry().center();
        // Within the frame's own width: the window system places the frame, not the client area.
        const QPoint slack = dialog->geometry().topLeft() - dialog->frameGeometry().topLeft();
        QVERIFY2(qAbs(offCentre.x()) <= slack.x() + 1 && qAbs(offCentre.y()) <= slack.y() + 1,
                 "not centred on the main window");
        for (QDateEdit* picker : {dialog->edtDateBegin, dialog->edtDateEnd}) {
            QVERIFY(picker->calendarPopup());
            QCOMPARE(picker->displayFormat(), QLocale().dateFormat(QLocale::ShortFormat));
        }
        // This is the range the data module starts with, and it holds here only because each test
        // that changes the range puts it back.
        QCOMPARE(dialog->edtDateBegin->date(), QDate(2015, 7, 18));
        QCOMPARE(dialog->edtDateEnd->date(), QDate(2015, 10, 16));
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    m_main->miDateRange->trigger();
    QVERIFY(waitForModalsDone());
    // The closed dialog must also be destroyed, or one more would pile up under the main window
    // with each opening.
    QVERIFY(m_main->findChildren<TDateRangeForm*>().isEmpty());
}

void TestMainWindow::dateRangeOkWithoutChangesNotifies()
{
    Notified notified;
    dmMain->AddDateChangeHandler(TNotifyEvent::bind(&notified, &Notified::first));
    const db::DateTime begin = dmMain->BeginDate(), end = dmMain->EndDate();
    // OK is pressed without touching the dates; the handlers must be called all the same, once, so
    // that open lists can be read again.
    whenModal([](QWidget* w) { clickButton(w, QStringLiteral("BitBtn1")); });
    m_main->miDateRange->trigger();
    QVERIFY(waitForModalsDone());
    dmMain->RemoveDateChangeHandler(TNotifyEvent::bind(&notified, &Notified::first));
    QCOMPARE(notified.calls, QStringList{"first"});
    QCOMPARE(dmMain->BeginDate(), begin);
    QCOMPARE(dmMain->EndDate(), end);
    QVERIFY(m_main->findChildren<TDateRangeForm*>().isEmpty());
}

void TestMainWindow::dateRangeCancelKeepsEverything()
{
    Notified notified;
    dmMain->AddDateChangeHandler(TNotifyEvent::bind(&notified, &Notified::first));
    const db::DateTime begin = dmMain->BeginDate(), end = dmMain->EndDate();
    whenModal([](QWidget* w) {
        auto* dialog = qobject_cast<TDateRangeForm*>(w);
        // A date is changed before Cancel, so the test shows that the edit is dropped and not
        // merely that nothing was edited.
        dialog->edtDateBegin->setDate(QDate(2001, 1, 1));
        clickButton(w, QStringLiteral("BitBtn2"));
    });
    m_main->miDateRange->trigger();
    QVERIFY(waitForModalsDone());
    dmMain->RemoveDateChangeHandler(TNotifyEvent::bind(&notified, &Notified::first));
    QVERIFY(notified.calls.isEmpty());
    QCOMPARE(dmMain->BeginDate(), begin);
    QCOMPARE(dmMain->EndDate(), end);
}

void TestMainWindow::dateRangeOkTakesTheDates_data()
{
    QTest::addColumn<QDate>("begin");
    QTest::addColumn<QDate>("end");
    QTest::newRow("a wider range") << QDate(2015, 1, 1) << QDate(2015, 12, 31);
    QTest::newRow("one day") << QDate(2015, 9, 1) << QDate(2015, 9, 1);
    // A start later than the finish is accepted as entered: the dates are neither swapped nor
    // refused.
    QTest::newRow("start after finish") << QDate(2015, 10, 1) << QDate(2015, 9, 1);
}

void TestMainWindow::dateRangeOkTakesTheDates()
{
    QFETCH(QDate, begin);
    QFETCH(QDate, end);
    Notified notified;
    dmMain->AddDateChangeHandler(TNotifyEvent::bind(&notified, &Notified::first));
    whenModal([=](QWidget* w) {
        auto* dialog = qobject_cast<TDateRangeForm*>(w);
        dialog->edtDateBegin->setDate(begin);
        dialog->edtDateEnd->setDate(end);
        clickButton(w, QStringLiteral("BitBtn1"));
    });
    m_main->miDateRange->trigger();
    QVERIFY(waitForModalsDone());
    dmMain->RemoveDateChangeHandler(TNotifyEvent::bind(&notified, &Notified::first));
    QCOMPARE(notified.calls, QStringList{"first"});
    // The start is taken at 00:00:00 and the finish at 23:59:59 with 999 in the last field. For
    // the row "one day" the range thus covers the whole of 1 September 2015 instead of a single
    // moment.
    const db::SqlTimestamp b = dmMain->BeginDateSt(), e = dmMain->EndDateSt();
    // The casts are needed because braces do not allow an int to be narrowed to the smaller field
    // types.
    QCOMPARE(b, (db::SqlTimestamp{int16_t(begin.year()), uint16_t(begin.month()), uint16_t(begin.day()), 0, 0,
                                  0, 0}));
    QCOMPARE(e, (db::SqlTimestamp{int16_t(end.year()), uint16_t(end.month()), uint16_t(end.day()), 23, 59, 59,
                                  999}));

    // The next opening shows the range in force.
    whenModal([=](QWidget* w) {
        auto* dialog = qobject_cast<TDateRangeForm*>(w);
        QCOMPARE(dialog->edtDateBegin->date(), begin);
        QCOMPARE(dialog->edtDateEnd->date(), end);
        clickButton(w, QStringLiteral("BitBtn2"));
    });
    m_main->miDateRange->trigger();
    QVERIFY(waitForModalsDone());
    // The data module keeps the range between tests, so the starting one is restored for the tests
    // and rows that follow.
    dmMain->setBeginDate(db::encodeDate(2015, 7, 18));
    dmMain->setEndDate(db::encodeDate(2015, 10, 16));
}

void TestMainWindow::dateRangeHandlerErrorStopsTheRest()
{
    Notified notified;
    // Kept in an array so that the same three handlers can be removed afterwards. The failing one
    // stands in the middle to show both that the earlier one ran and that the later one did not.
    const TNotifyEvent handlers[] = {TNotifyEvent::bind(&notified, &Notified::first),
                                     TNotifyEvent::bind(&notified, &Notified::failing),
                                     TNotifyEvent::bind(&notified, &Notified::second)};
    for (const TNotifyEvent& h : handlers)
        dmMain->AddDateChangeHandler(h);
    whenModal([](QWidget* w) {
        qobject_cast<TDateRangeForm*>(w)->edtDateBegin->setDate(QDate(2014, 3, 4));
        clickButton(w, QStringLiteral("BitBtn1"));
    });
    // Two modal windows follow each other: the dialog, answered above, and then the message box
    // with the handler's error.
    answerMessageBox(QMessageBox::Ok);
    m_main->miDateRange->trigger();
    QVERIFY(waitForModalsDone());
    for (const TNotifyEvent& h : handlers)
        dmMain->RemoveDateChangeHandler(h);
    QCOMPARE(notified.calls, (QStringList{"first", "failing"}));
    QCOMPARE(shownMessages(), QStringList{"The register could not re-read its lists."});
    // The new start date is in force although a handler failed, so the range is stored before the
    // handlers are called and is not rolled back.
    QCOMPARE(dmMain->BeginDateSt(), (db::SqlTimestamp{2014, 3, 4, 0, 0, 0, 0}));
    QVERIFY(m_main->findChildren<TDateRangeForm*>().isEmpty());
    // Only the start date was changed, so only that is put back.
    dmMain->setBeginDate(db::encodeDate(2015, 7, 18));

    // The menu command still works after the error.
    whenModal([](QWidget* w) { clickButton(w, QStringLiteral("BitBtn2")); });
    m_main->miDateRange->trigger();
    QVERIFY(waitForModalsDone());
}

void TestMainWindow::dateRangeOkReReadsTheRegister()
{
    database().reset();
    // The customer must be there for the invoice added below, which refers to it by customer_id 1.
    database().exec(
        QStringLiteral("INSERT INTO customer (customer_id, name) VALUES (1, 'Harbour Supplies')"));
    m_main->miInvoice->trigger();
    QVERIFY(waitForModalsDone());
    auto* invoices = m_main->findChild<TInvoiceForm*>();
    QVERIFY(invoices);
    // No invoice exists yet, so the later count of 1 can come only from the list being read again.
    QCOMPARE(invoices->qryInvoice->recordCount(), 0);

    // Another user's invoice appears once the range is confirmed, even unchanged.
    database().exec(
        QStringLiteral("INSERT INTO invoice (invoice_id, customer_id, invoice_date, total_sale, payed) "
                       "VALUES (1001, 1, '2015-09-01 10:00:00', 0, 0)"));
    // The invoice of 1 September 2015 lies within the range of 18 July to 16 October, so reading
    // the list again is enough to show it.
    whenModal([](QWidget* w) { clickButton(w, QStringLiteral("BitBtn1")); });
    m_main->miDateRange->trigger();
    QVERIFY(waitForModalsDone());
    QCOMPARE(invoices->qryInvoice->recordCount(), 1);

    whenModal([](QWidget* w) {
        auto* dialog = qobject_cast<TDateRangeForm*>(w);
        // No date is both on or after 1 October and on or before 1 September, so the reversed
        // range gives an empty list, without an error message.
        dialog->edtDateBegin->setDate(QDate(2015, 10, 1));
        dialog->edtDateEnd->setDate(QDate(2015, 9, 1));
        clickButton(w, QStringLiteral("BitBtn1"));
    });
    m_main->miDateRange->trigger();
    QVERIFY(waitForModalsDone());
    QCOMPARE(invoices->qryInvoice->recordCount(), 0);
    QVERIFY(shownMessages().isEmpty());

    dmMain->setBeginDate(db::encodeDate(2015, 7, 18));
    dmMain->setEndDate(db::encodeDate(2015, 10, 16));
    // The window is deleted here and not left to cleanup, so that the register is gone before the
    // database is reset. The count then shows that the real register also takes off its handler.
    delete m_main;
    m_main = nullptr;
    QCOMPARE(dmMain->DateChangeHandlerCount(), 0);
    database().reset();
}

// The classes with Q_OBJECT are defined in this source file, so the moc output must be included
// below; without it their meta-object code would be missing at link time.
QBTEST_MAIN(TestMainWindow)

#include "test_mainwindow.moc"
