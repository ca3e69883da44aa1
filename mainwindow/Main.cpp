/*
 * Builds the main window: a menu bar, a strip of tabs and an MDI area in which each list window
 * fills the space below its tab. The tab strip is the record of what is open. Each tab's data
 * points to its form, and opening, closing and the Data menu all look forms up there. Menu items
 * either open such a window or a modal dialog, or trigger an action inside a list window. Opening
 * a window for a class that already has one only selects its tab.
 */
#include "Main.h"

#include "catalogs/Customers.h"
#include "catalogs/Goods.h"
#include "catalogs/VatRates.h"
#include "dbaccess/datetime.h"
#include "forms/application.h"
#include "forms/dialogparts.h"
#include "forms/form.h"
#include "forms/localwait.h"
#include "forms/toolbar.h"
#include "forms/writtennotice.h"
#include "invoices/Invoice.h"
#include "mainwindow/About.h"
#include "mainwindow/KeyboardShortcuts.h"
#include "printing/CompanyEditor.h"
#include "startup/RangeDateEditor.h"
#include "startup/dMain.h"

#include <QActionGroup>
#include <QDateEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <memory>

// Null while there is no main window; the destructor clears it again.
TMainForm* MainForm = nullptr;

namespace {

// The handler receives the action as its sender and runs inside ui::guarded. Because the form is
// the context object of the connection, Qt drops the connection when the form goes.
template <typename Handler> void connectClick(QAction* action, TMainForm* form, Handler handler)
{
    QObject::connect(action, &QAction::triggered, form,
                     [form, action, handler] { ui::guarded([&] { (form->*handler)(action); }); });
}

// A dialog of its own, shown over the main window until it is closed.
template <typename Dialog> void showDialog(QWidget* owner)
{
    // The unique_ptr destroys the dialog as soon as the modal loop ends; without it each opening
    // would leave one more child on the owner. The result is dropped, so this suits only dialogs
    // from which the caller needs nothing back.
    auto form = std::make_unique<Dialog>(owner);
    form->showModal();
}

} // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(tr("Example"));
    setFont(ui::programFont());

    // The menus have to come first: CreateClientArea calls UpdateChildCommands, which already uses
    // the Export and Import items.
    CreateMenus();
    CreateClientArea();
    CreateStatusBar();

    // The menu bar's height is added so that the part below it keeps 641 pixels whatever the font.
    resize(984, 641 + MainMenu->sizeHint().height());
    ui::describeControls(this);
}

void TMainForm::CreateMenus()
{
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    setMenuBar(MainMenu);
    // The menu pointer is taken by reference, so the call fills the member itself. The menu and
    // its menuAction get the same name, and so a search for either type finds it.
    auto addMenu = [this](QMenu*& menu, const QString& name, const QString& caption) {
        menu = MainMenu->addMenu(caption);
        menu->setObjectName(name);
        menu->menuAction()->setObjectName(name);
    };
    auto addItem = [](QMenu* menu, const QString& name, const QString& caption) {
        QAction* item = menu->addAction(caption);
        item->setObjectName(name);
        return item;
    };
    addMenu(miCatalogs, QStringLiteral("miCatalogs"), tr("Catalogs"));
    miCustomers = addItem(miCatalogs, QStringLiteral("miCustomers"), tr("Customers"));
    miGoods = addItem(miCatalogs, QStringLiteral("miGoods"), tr("Goods"));
    addMenu(miRegisters, QStringLiteral("miRegisters"), tr("Registers"));
    miInvoice = addItem(miRegisters, QStringLiteral("miInvoice"), tr("Invoices"));
    addMenu(miSettings, QStringLiteral("miSettings"), tr("Settings"));
    miDateRange = addItem(miSettings, QStringLiteral("miDateRange"), tr("Operating range of dates"));
    // After the first menus and items, which stay as they are.
    miCompanyDetails = addItem(miSettings, QStringLiteral("miCompanyDetails"), tr("Company details\u2026"));
    miVatRates = addItem(miSettings, QStringLiteral("miVatRates"), tr("VAT rates\u2026"));
    CreateRangeFollowsMenu();
    addMenu(miPrint, QStringLiteral("miPrint"), tr("Print"));
    miInvoicePrint = addItem(miPrint, QStringLiteral("miInvoicePrint"), tr("Print\u2026"));
    miInvoicePdf = addItem(miPrint, QStringLiteral("miInvoicePdf"), tr("Save as PDF\u2026"));
    miRangePdf = addItem(miPrint, QStringLiteral("miRangePdf"), tr("Save range as PDF\u2026"));
    miCreditNote = addItem(miPrint, QStringLiteral("miCreditNote"), tr("Credit note\u2026"));
    miEInvoice = addItem(miPrint, QStringLiteral("miEInvoice"), tr("Save as e-invoice\u2026"));
    miRangeEInvoice =
        addItem(miPrint, QStringLiteral("miRangeEInvoice"), tr("Save range as e-invoices\u2026"));
    // The database's backups, before the list windows' menu.
    addMenu(miDatabase, QStringLiteral("miDatabase"), tr("Database"));
    miBackup = addItem(miDatabase, QStringLiteral("miBackup"), tr("Back up\u2026"));
    miRestore = addItem(miDatabase, QStringLiteral("miRestore"), tr("Restore\u2026"));
    miDatabase->addSeparator()->setObjectName(QStringLiteral("miBackupSettingsSeparator"));
    miBackupSettings = addItem(miDatabase, QStringLiteral("miBackupSettings"), tr("Automatic backups\u2026"));
    // The active list window's own commands; enabled while such a window is the selected tab.
    addMenu(miData, QStringLiteral("miData"), tr("Data"));
    miExport = addItem(miData, QStringLiteral("miExport"), tr("Export to CSV\u2026"));
    miImport = addItem(miData, QStringLiteral("miImport"), tr("Import from CSV\u2026"));
    // After the described menus and items: Quit ends the first menu, Help is the last menu.
    miCatalogs->addSeparator()->setObjectName(QStringLiteral("miQuitSeparator"));
    miQuit = addItem(miCatalogs, QStringLiteral("miQuit"), tr("Quit"));
    addMenu(miHelp, QStringLiteral("miHelp"), tr("Help"));
    miKeyboardShortcuts = addItem(miHelp, QStringLiteral("miKeyboardShortcuts"), tr("Keyboard shortcuts"));
    miHelp->addSeparator()->setObjectName(QStringLiteral("miAboutSeparator"));
    miAbout = addItem(miHelp, QStringLiteral("miAbout"), tr("About Quillbrook"));
    // Last, because it uses the items made above.
    ConnectMenuCommands();
}

void TMainForm::ConnectMenuCommands()
{
    miQuit->setShortcuts(ui::keysOf(ui::Command::Quit));
    miInvoicePrint->setShortcuts(ui::keysOf(ui::Command::Print));
    miInvoicePdf->setShortcuts(ui::keysOf(ui::Command::SaveAsPdf));
    connectClick(miQuit, this, &TMainForm::miQuitClick);
    connectClick(miKeyboardShortcuts, this, &TMainForm::miKeyboardShortcutsClick);
    connectClick(miAbout, this, &TMainForm::miAboutClick);
    connectClick(miCustomers, this, &TMainForm::miCustomersClick);
    connectClick(miGoods, this, &TMainForm::miGoodsClick);
    connectClick(miInvoice, this, &TMainForm::miInvoiceClick);
    connectClick(miDateRange, this, &TMainForm::miDateRangeClick);
    connectClick(miCompanyDetails, this, &TMainForm::miCompanyDetailsClick);
    connectClick(miVatRates, this, &TMainForm::miVatRatesClick);
    // The action is passed as a pointer to a member and not as an object, since the invoice
    // register may not exist yet. It is resolved on the click, once runInvoiceAction has opened
    // the register.
    const auto runInRegister = [this](QAction* item, QAction* TInvoiceForm::*action) {
        connect(item, &QAction::triggered, this,
                [this, action] { ui::guarded([&] { runInvoiceAction(action); }); });
    };
    runInRegister(miInvoicePrint, &TInvoiceForm::actInvoicePrint);
    runInRegister(miInvoicePdf, &TInvoiceForm::actInvoicePdf);
    runInRegister(miRangePdf, &TInvoiceForm::actRangePdf);
    runInRegister(miCreditNote, &TInvoiceForm::actCreditNote);
    runInRegister(miEInvoice, &TInvoiceForm::actEInvoice);
    runInRegister(miRangeEInvoice, &TInvoiceForm::actRangeEInvoice);
    connectClick(miExport, this, &TMainForm::miExportClick);
    connectClick(miBackup, this, &TMainForm::miBackupClick);
    connectClick(miRestore, this, &TMainForm::miRestoreClick);
    connectClick(miBackupSettings, this, &TMainForm::miBackupSettingsClick);
    // The target is looked up at the moment of the click, so the import goes to the window whose
    // tab is selected then.
    connect(miImport, &QAction::triggered, this, [this] {
        ui::guarded([this] {
            if (QAction* action = ActiveChildAction(QStringLiteral("actImport")))
                action->trigger();
        });
    });
    // Export and Import are checked afresh each time the menu opens, in addition to the updates
    // when windows change.
    connect(miData, &QMenu::aboutToShow, this, [this] { UpdateChildCommands(); });
}

void TMainForm::CreateClientArea()
{
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    mdiChildrenTabs = new TMdiTabStrip(client);
    mdiChildrenTabs->setObjectName(QStringLiteral("mdiChildrenTabs"));
    mdiChildrenTabs->setFont(ui::programFont());
    mdiChildrenTabs->setFixedHeight(21);
    mdiChildrenTabs->onChange = [this](QObject* sender, int newTab, bool& allowChange) {
        mdiChildrenTabsChange(sender, newTab, allowChange);
    };
    layout->addWidget(mdiChildrenTabs);
    // Needs the tab strip, whose current tab it reads. With no window open yet, both items start
    // disabled.
    UpdateChildCommands();

    MDIClient = new QMdiArea(client);
    MDIClient->setObjectName(QStringLiteral("MDIClient"));
    // mdiChildrenTabsChange maximizes the window it activates itself, so the area does not have
    // to.
    MDIClient->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    MDIClient->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    MDIClient->setFrameShape(QFrame::NoFrame);
    // The stretch factor gives the area all the height that the strip of 21 pixels leaves.
    layout->addWidget(MDIClient, 1);
    connect(MDIClient, &QMdiArea::subWindowActivated, this, &TMainForm::subWindowActivated);
    setCentralWidget(client);
}

TMainForm::~TMainForm()
{
    // The children go first, while the main window and dmMain are still whole; the area must not
    // report their removal to a window that is being torn down.
    disconnect(MDIClient, nullptr, this, nullptr);
    ui::removeWrittenNotice(this);
    // Deleting the children removes their tabs, and a change of tab must not call back into this
    // window any more.
    mdiChildrenTabs->onChange = nullptr;
    // subWindowList returns a list of its own, so deleting the windows does not disturb the loop.
    // Each deletion also destroys the form inside, whose destroyed signal takes its tab away.
    for (QMdiSubWindow* sub : MDIClient->subWindowList())
        delete sub;
    // Only cleared if it still points here, so another main window's pointer would survive.
    if (MainForm == this)
        MainForm = nullptr;
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Done on the first show only, so a window that the user has moved stays where it is when it
    // is shown again.
    if (!m_centred && screen()) {
        m_centred = true;
        const QRect area = screen()->availableGeometry();
        const QRect frame = frameGeometry();
        // The frame's size is used so that the title bar and borders count too. On an area 1920
        // wide starting at 0 the centre is 959, and a frame 984 wide is placed at 959 - 492 = 467.
        move(area.center() - QPoint(frame.width() / 2, frame.height() / 2));
    }
}

ui::Form* TMainForm::tabWindow(int index) const
{
    // A tab without a form gives null, which callers have to expect.
    return static_cast<ui::Form*>(mdiChildrenTabs->tabData(index).value<QObject*>());
}

// Keeps at most one window per class: the loop selects a tab that is already there, and the rest
// runs only when none was found.
void TMainForm::CreateMDIChildForm(const TClassFrom& AFormType)
{
    for (int i = 0; i < mdiChildrenTabs->count(); ++i) {
        if (AFormType.isClassOf(tabWindow(i))) {
            mdiChildrenTabs->selectTab(i);
            return;
        }
    }

    ui::Form* form = AFormType.create(this);
    form->setHosted(true);
    // The form becomes a child of this host window, and mdiChildrenTabsChange relies on that to
    // get from a form to its host. The tab takes the place of the title bar, so the host has
    // neither a frame nor a system menu.
    QMdiSubWindow* sub = MDIClient->addSubWindow(form, Qt::FramelessWindowHint);
    sub->setObjectName(form->objectName() + QStringLiteral("Host"));
    sub->setSystemMenu(nullptr);
    sub->showMaximized();
    form->setCloseHandler(
        [this](ui::Form* sender, ui::CloseAction& action) { MDIFormClose(sender, action); });
    // The signal comes from the form inside the host, so the host is hidden at once but not
    // deleted on the spot: that would destroy the form while it is still sending.
    connect(form, &ui::Form::freed, this, [sub] {
        sub->hide();
        ui::deleteAfterWaits(sub);
    });

    // A window destroyed in some other way must not leave its tab behind.
    connect(form, &QObject::destroyed, mdiChildrenTabs, [this](QObject* gone) {
        for (int t = 0; t < mdiChildrenTabs->count(); ++t) {
            // Compares plain QObject pointers and does not use tabWindow, because when destroyed
            // is sent the derived parts of the form are already gone.
            if (mdiChildrenTabs->tabData(t).value<QObject*>() == gone) {
                mdiChildrenTabs->removeTab(t);
                return;
            }
        }
    });

    // The tab is added only now because selecting it needs a finished host to show.
    mdiChildrenTabs->selectTab(mdiChildrenTabs->appendTab(form->windowTitle(), form));
    mdiChildrenTabs->update();

    // Comes after the selection, since it looks at the selected tab.
    UpdateChildCommands();
}

QAction* TMainForm::ActiveChildAction(const QString& AName) const
{
    // The selected tab is the active child, also while the main window itself is not active.
    ui::Form* form = tabWindow(mdiChildrenTabs->currentIndex());
    // Null both when no tab is selected and when the window has no action of that name, so callers
    // need only one test.
    return form ? form->findChild<QAction*>(AName) : nullptr;
}

void TMainForm::UpdateChildCommands()
{
    // A list window offers export or import simply by owning an action with this object name;
    // nothing has to be registered here.
    miExport->setEnabled(ActiveChildAction(QStringLiteral("actExport")) != nullptr);
    miImport->setEnabled(ActiveChildAction(QStringLiteral("actImport")) != nullptr);
}

void TMainForm::miExportClick(QObject*)
{
    // Looked up again on the click, and nothing happens if the selected window has no such action.
    if (QAction* action = ActiveChildAction(QStringLiteral("actExport")))
        action->trigger();
}

void TMainForm::mdiChildrenTabsChange(QObject*, int NewTab, bool&)
{
    ui::Form* form = tabWindow(NewTab);
    if (!form)
        return;
    // The parent is the host made in CreateMDIChildForm; a form without such a host is left alone.
    auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
    if (!sub)
        return;
    sub->show();
    MDIClient->setActiveSubWindow(sub);
    sub->raise();
    // Needed on every change of tab because the area was told not to maximize a window when it
    // becomes active.
    sub->showMaximized();
}

// The close handler of every hosted form: it takes the tab away and lets the form be freed, which
// leads to the freed handler set up in CreateMDIChildForm.
void TMainForm::MDIFormClose(QObject* Sender, ui::CloseAction& Action)
{
    int i = -1;
    for (int t = 0; t < mdiChildrenTabs->count(); ++t) {
        if (tabWindow(t) == Sender) {
            i = t;
            break;
        }
    }
    if (i >= 0) {
        // The neighbour is selected while the indexes are still valid, the left one if there is
        // one. Closing tab 2 of 0 to 2 selects 1; closing tab 0 selects 1, which moves to 0 with
        // the removal. A sole tab has no neighbour, so nothing is selected.
        if (i > 0)
            mdiChildrenTabs->selectTab(i - 1);
        else if (i < mdiChildrenTabs->count() - 1)
            mdiChildrenTabs->selectTab(i + 1);
        mdiChildrenTabs->removeTab(i);
        mdiChildrenTabs->update();
    }
    // Set also when no tab was found, so the form is freed either way.
    Action = ui::CloseAction::Free;
}

void TMainForm::subWindowActivated(QMdiSubWindow* window)
{
    // The area reports every change of its active child, and nullptr when the main window loses
    // the focus; the child's activation handler runs once per change.
    if (!window || window == m_activeChild)
        return;
    // Remembered before the form's activation runs, so a repeated report that arrives meanwhile is
    // ignored above.
    m_activeChild = window;
    UpdateChildCommands();
    if (auto* form = qobject_cast<ui::Form*>(window->widget()))
        form->activate();
}

void TMainForm::miCustomersClick(QObject*)
{
    CreateMDIChildForm(TClassFrom::of<TCustomerForm>());
}

void TMainForm::miGoodsClick(QObject*)
{
    CreateMDIChildForm(TClassFrom::of<TGoodsForm>());
}

void TMainForm::miInvoiceClick(QObject*)
{
    CreateMDIChildForm(TClassFrom::of<TInvoiceForm>());
}

void TMainForm::miDateRangeClick(QObject*)
{
    auto form = std::make_unique<TDateRangeForm>(this);
    // The pickers start with the range in force, so pressing OK at once changes no date.
    form->edtDateBegin->setDate(db::toQDateTime(dmMain->BeginDate()).date());
    form->edtDateEnd->setDate(db::toQDateTime(dmMain->EndDate()).date());
    if (form->showModal() == ui::mrOk) {
        const auto pickerValue = [](const QDateEdit* picker) {
            // Built as UTC, which has no daylight-saving gaps, so each picked date and time
            // exists.
            return db::toDateTime(QDateTime(picker->date(), picker->time(), Qt::UTC));
        };
        // Only the days are compared below; a different time of day does not count as a change.
        // The comparison has to come before the setters, which replace the old dates.
        const db::DateTime begin = db::dateOf(pickerValue(form->edtDateBegin));
        const db::DateTime end = db::dateOf(pickerValue(form->edtDateEnd));
        // Dates typed by hand are the user's choice; OK on the dates as they were keeps what they follow.
        if (begin != db::dateOf(dmMain->BeginDate()) || end != db::dateOf(dmMain->EndDate()))
            dmMain->FixDateRange();
        dmMain->setBeginDate(pickerValue(form->edtDateBegin));
        dmMain->setEndDate(pickerValue(form->edtDateEnd));
        // Sent once, after both ends are set, so whoever listens does not see a half-changed
        // range.
        dmMain->DateChangeNotify();
    }
}

void TMainForm::CreateRangeFollowsMenu()
{
    miRangeFollows = miSettings->addMenu(tr("Range of dates follows"));
    miRangeFollows->setObjectName(QStringLiteral("miRangeFollows"));
    miRangeFollows->menuAction()->setObjectName(QStringLiteral("miRangeFollows"));
    // An action group is exclusive by default, so checking one entry unchecks the others.
    auto* group = new QActionGroup(miRangeFollows);
    const std::pair<const char*, std::pair<RangeFollows, QString>> items[] = {
        {"miRangeMonth", {RangeFollows::Month, tr("This month")}},
        {"miRangeQuarter", {RangeFollows::Quarter, tr("This quarter")}},
        {"miRangeYear", {RangeFollows::Year, tr("This year")}},
        {"miRangeFixed", {RangeFollows::Fixed, tr("Fixed dates")}},
    };
    for (const auto& [name, item] : items) {
        QAction* action = miRangeFollows->addAction(item.second);
        action->setObjectName(QLatin1String(name));
        action->setCheckable(true);
        // The enum value is stored with the action so that the check marks can be compared with
        // the range's present kind later.
        action->setData(int(item.first));
        group->addAction(action);
        // Copied because the lambda outlives the array, which ends with this function.
        const RangeFollows kind = item.first;
        connect(action, &QAction::triggered, this, [kind] {
            ui::guarded([kind] {
                if (kind == RangeFollows::Fixed)
                    dmMain->FixDateRange();
                else
                    dmMain->FollowCalendar(kind);
                // Both branches only change the range, so the windows are told afterwards in one
                // place.
                dmMain->DateChangeNotify();
            });
        });
    }
    // The marks are set on opening and not on the click, since the kind also changes elsewhere:
    // new dates entered in miDateRangeClick make it fixed.
    connect(miRangeFollows, &QMenu::aboutToShow, this, [this] {
        if (!dmMain)
            return;
        for (QAction* action : miRangeFollows->actions())
            action->setChecked(action->data().toInt() == int(dmMain->DateRangeFollows()));
    });
}

void TMainForm::miCompanyDetailsClick(QObject*)
{
    // Whether the dialog was confirmed is not looked at; nothing in this window depends on it.
    showDialog<TEditCompanyForm>(this);
}

void TMainForm::miVatRatesClick(QObject*)
{
    showDialog<TVatRatesForm>(this);
}

// Makes the menu commands work without an open register: the window is opened or selected first,
// then its own action is triggered, so the menu and the register run the same code.
void TMainForm::runInvoiceAction(QAction* TInvoiceForm::*action)
{
    CreateMDIChildForm(TClassFrom::of<TInvoiceForm>());
    for (int i = 0; i < mdiChildrenTabs->count(); ++i) {
        // CreateMDIChildForm returns nothing, so the register is found again through the tabs by
        // its type.
        if (auto* form = qobject_cast<TInvoiceForm*>(tabWindow(i))) {
            // A register opened just now reads its lists on activation, which may still be on its way.
            form->activate();
            (form->*action)->trigger();
            return;
        }
    }
}

void TMainForm::miQuitClick(QObject*)
{
    // Closes the window instead of ending the application directly, so Quit takes the same way as
    // the window's close button.
    close();
}

void TMainForm::miKeyboardShortcutsClick(QObject*)
{
    showDialog<TKeyboardShortcutsForm>(this);
}

void TMainForm::miAboutClick(QObject*)
{
    showDialog<TAboutForm>(this);
}
