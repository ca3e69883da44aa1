#include "Main.h"

#include "catalogs/Customers.h"
#include "catalogs/Goods.h"
#include "catalogs/VatRates.h"
#include "dbaccess/datetime.h"
#include "forms/application.h"
#include "forms/dialogparts.h"
#include "forms/form.h"
#include "forms/toolbar.h"
#include "invoices/Invoice.h"
#include "mainwindow/About.h"
#include "mainwindow/KeyboardShortcuts.h"
#include "printing/CompanyEditor.h"
#include "startup/RangeDateEditor.h"
#include "startup/dMain.h"

#include <QDateEdit>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QVBoxLayout>
#include <memory>

TMainForm* MainForm = nullptr;

namespace {

template <typename Handler> void connectClick(QAction* action, TMainForm* form, Handler handler)
{
    QObject::connect(action, &QAction::triggered, form,
                     [form, action, handler] { ui::guarded([&] { (form->*handler)(action); }); });
}

} // namespace

bool TClassFrom::isClassOf(const QObject* window) const
{
    return window && std::type_index(typeid(*window)) == type;
}

TMdiTabStrip::TMdiTabStrip(QWidget* parent) : QTabBar(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setExpanding(false);
    setDrawBase(true);
    setShape(QTabBar::RoundedNorth);
    setUsesScrollButtons(true);

    // Ctrl+Tab and Ctrl+Shift+Tab are the strip's: the child-window area's own switching would bring
    // another window to the front behind the strip's back. A shortcut of the main window is taken
    // before the key reaches the area.
    const auto addKey = [this](ui::Command command, int step) {
        for (const QKeySequence& keys : ui::keysOf(command)) {
            auto* shortcut = new QShortcut(keys, this);
            shortcut->setContext(Qt::WindowShortcut);
            connect(shortcut, &QShortcut::activated, this,
                    [this, step] { ui::guarded([&] { selectNeighbour(step); }); });
        }
    };
    addKey(ui::Command::NextWindow, 1);
    addKey(ui::Command::PreviousWindow, -1);
}

void TMdiTabStrip::selectNeighbour(int step)
{
    if (count() == 0)
        return;
    const int from = currentIndex() < 0 ? 0 : currentIndex();
    selectTab(((from + step) % count() + count()) % count());
}

void TMdiTabStrip::selectTab(int index)
{
    if (index == currentIndex() && !m_unselected)
        return;
    m_unselected = false;
    bool allowChange = true;
    if (onChange)
        onChange(this, index, allowChange);
    if (allowChange) {
        setCurrentIndex(index);
        update();
    }
}

int TMdiTabStrip::appendTab(const QString& text, QObject* window)
{
    // Qt makes the first tab of an empty bar the current one by itself; to the strip it is not
    // selected until selectTab() has run the change handler for it.
    m_unselected = currentIndex() < 0;
    const int index = addTab(text);
    setTabData(index, QVariant::fromValue(window));
    return index;
}

QSize TMdiTabStrip::tabSizeHint(int index) const
{
    return {QTabBar::tabSizeHint(index).width(), height()};
}

void TMdiTabStrip::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const int index = tabAt(event->position().toPoint());
        if (index >= 0) {
            ui::guarded([&] { selectTab(index); });
            event->accept();
            return;
        }
    }
    QTabBar::mousePressEvent(event);
}

void TMdiTabStrip::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(tr("Example"));
    setFont(ui::programFont());

    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    setMenuBar(MainMenu);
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
    addMenu(miPrint, QStringLiteral("miPrint"), tr("Print"));
    miInvoicePrint = addItem(miPrint, QStringLiteral("miInvoicePrint"), tr("Print\u2026"));
    miInvoicePdf = addItem(miPrint, QStringLiteral("miInvoicePdf"), tr("Save as PDF\u2026"));
    miRangePdf = addItem(miPrint, QStringLiteral("miRangePdf"), tr("Save range as PDF\u2026"));
    miCreditNote = addItem(miPrint, QStringLiteral("miCreditNote"), tr("Credit note\u2026"));
    miEInvoice = addItem(miPrint, QStringLiteral("miEInvoice"), tr("Save as e-invoice\u2026"));
    miRangeEInvoice =
        addItem(miPrint, QStringLiteral("miRangeEInvoice"), tr("Save range as e-invoices\u2026"));
    // The active list window's own commands; enabled while such a window is the selected tab.
    addMenu(miData, QStringLiteral("miData"), tr("Data"));
    miExport = addItem(miData, QStringLiteral("miExport"), tr("Export to CSV\u2026"));
    // After the described menus and items: Quit ends the first menu, Help is the last menu.
    miCatalogs->addSeparator()->setObjectName(QStringLiteral("miQuitSeparator"));
    miQuit = addItem(miCatalogs, QStringLiteral("miQuit"), tr("Quit"));
    addMenu(miHelp, QStringLiteral("miHelp"), tr("Help"));
    miKeyboardShortcuts = addItem(miHelp, QStringLiteral("miKeyboardShortcuts"), tr("Keyboard shortcuts"));
    miHelp->addSeparator()->setObjectName(QStringLiteral("miAboutSeparator"));
    miAbout = addItem(miHelp, QStringLiteral("miAbout"), tr("About Quillbrook"));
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
    connect(miData, &QMenu::aboutToShow, this, [this] { UpdateChildCommands(); });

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
    UpdateChildCommands();

    MDIClient = new QMdiArea(client);
    MDIClient->setObjectName(QStringLiteral("MDIClient"));
    MDIClient->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    MDIClient->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    MDIClient->setFrameShape(QFrame::NoFrame);
    layout->addWidget(MDIClient, 1);
    connect(MDIClient, &QMdiArea::subWindowActivated, this, &TMainForm::subWindowActivated);
    setCentralWidget(client);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setFixedHeight(19);
    auto* panel = new QLabel(StatusBar);
    panel->setObjectName(QStringLiteral("StatusBarPanel0"));
    panel->setFixedWidth(300);
    StatusBar->addWidget(panel);
    setStatusBar(StatusBar);

    resize(984, 641 + MainMenu->sizeHint().height());
    ui::describeControls(this);
}

TMainForm::~TMainForm()
{
    // The children go first, while the main window and dmMain are still whole; the area must not
    // report their removal to a window that is being torn down.
    disconnect(MDIClient, nullptr, this, nullptr);
    mdiChildrenTabs->onChange = nullptr;
    for (QMdiSubWindow* sub : MDIClient->subWindowList())
        delete sub;
    if (MainForm == this)
        MainForm = nullptr;
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_centred && screen()) {
        m_centred = true;
        const QRect area = screen()->availableGeometry();
        const QRect frame = frameGeometry();
        move(area.center() - QPoint(frame.width() / 2, frame.height() / 2));
    }
}

ui::Form* TMainForm::tabWindow(int index) const
{
    return static_cast<ui::Form*>(mdiChildrenTabs->tabData(index).value<QObject*>());
}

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
    QMdiSubWindow* sub = MDIClient->addSubWindow(form, Qt::FramelessWindowHint);
    sub->setObjectName(form->objectName() + QStringLiteral("Host"));
    sub->setSystemMenu(nullptr);
    sub->showMaximized();
    form->setCloseHandler(
        [this](ui::Form* sender, ui::CloseAction& action) { MDIFormClose(sender, action); });
    connect(form, &ui::Form::freed, this, [sub] {
        sub->hide();
        sub->deleteLater();
    });

    // A window destroyed in some other way must not leave its tab behind.
    connect(form, &QObject::destroyed, mdiChildrenTabs, [this](QObject* gone) {
        for (int t = 0; t < mdiChildrenTabs->count(); ++t) {
            if (mdiChildrenTabs->tabData(t).value<QObject*>() == gone) {
                mdiChildrenTabs->removeTab(t);
                return;
            }
        }
    });

    mdiChildrenTabs->selectTab(mdiChildrenTabs->appendTab(form->windowTitle(), form));
    mdiChildrenTabs->update();

    UpdateChildCommands();
}

QAction* TMainForm::ActiveChildAction(const QString& AName) const
{
    // The selected tab is the active child, also while the main window itself is not active.
    ui::Form* form = tabWindow(mdiChildrenTabs->currentIndex());
    return form ? form->findChild<QAction*>(AName) : nullptr;
}

void TMainForm::UpdateChildCommands()
{
    miExport->setEnabled(ActiveChildAction(QStringLiteral("actExport")) != nullptr);
}

void TMainForm::miExportClick(QObject*)
{
    if (QAction* action = ActiveChildAction(QStringLiteral("actExport")))
        action->trigger();
}

void TMainForm::mdiChildrenTabsChange(QObject*, int NewTab, bool&)
{
    ui::Form* form = tabWindow(NewTab);
    if (!form)
        return;
    auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
    if (!sub)
        return;
    sub->show();
    MDIClient->setActiveSubWindow(sub);
    sub->raise();
    sub->showMaximized();
}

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
        if (i > 0)
            mdiChildrenTabs->selectTab(i - 1);
        else if (i < mdiChildrenTabs->count() - 1)
            mdiChildrenTabs->selectTab(i + 1);
        mdiChildrenTabs->removeTab(i);
        mdiChildrenTabs->update();
    }
    Action = ui::CloseAction::Free;
}

void TMainForm::subWindowActivated(QMdiSubWindow* window)
{
    // The area reports every change of its active child, and nullptr when the main window loses
    // the focus; the child's activation handler runs once per change.
    if (!window || window == m_activeChild)
        return;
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
    form->edtDateBegin->setDate(db::toQDateTime(dmMain->BeginDate()).date());
    form->edtDateEnd->setDate(db::toQDateTime(dmMain->EndDate()).date());
    if (form->showModal() == ui::mrOk) {
        const auto pickerValue = [](const QDateEdit* picker) {
            return db::toDateTime(QDateTime(picker->date(), picker->time(), Qt::UTC));
        };
        dmMain->setBeginDate(pickerValue(form->edtDateBegin));
        dmMain->setEndDate(pickerValue(form->edtDateEnd));
        dmMain->DateChangeNotify();
    }
}

void TMainForm::miCompanyDetailsClick(QObject*)
{
    auto form = std::make_unique<TEditCompanyForm>(this);
    form->showModal();
}

void TMainForm::miVatRatesClick(QObject*)
{
    auto form = std::make_unique<TVatRatesForm>(this);
    form->showModal();
}

void TMainForm::runInvoiceAction(QAction* TInvoiceForm::*action)
{
    CreateMDIChildForm(TClassFrom::of<TInvoiceForm>());
    for (int i = 0; i < mdiChildrenTabs->count(); ++i) {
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
    close();
}

void TMainForm::miKeyboardShortcutsClick(QObject*)
{
    auto form = std::make_unique<TKeyboardShortcutsForm>(this);
    form->showModal();
}

void TMainForm::miAboutClick(QObject*)
{
    auto form = std::make_unique<TAboutForm>(this);
    form->showModal();
}
