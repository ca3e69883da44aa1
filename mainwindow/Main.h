#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTabBar>
#include <functional>
#include <typeindex>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QStatusBar;
class QToolButton;
class TInvoiceForm;

namespace ui {
class Form;
enum class CloseAction;
} // namespace ui

// A class of child window: creates a window of that class given its owner.
struct TClassFrom
{
    std::type_index type = std::type_index(typeid(void));
    QString className;
    std::function<ui::Form*(QWidget* owner)> create;

    template <typename T> static TClassFrom of()
    {
        return {std::type_index(typeid(T)), QString::fromLatin1(T::staticMetaObject.className()),
                [](QWidget* owner) -> ui::Form* { return new T(owner); }};
    }
    bool isClassOf(const QObject* window) const;
};

// The strip of soft tabs over the child windows. Its selection moves only through selectTab(), which
// asks onChange first; selecting the selected tab does nothing. A click on a tab selects it the
// same way.
class TMdiTabStrip : public QTabBar
{
    Q_OBJECT
public:
    explicit TMdiTabStrip(QWidget* parent = nullptr);
    void selectTab(int index);
    void selectNeighbour(int step);                      // the next (1) or previous (-1) tab, wrapping around
    int appendTab(const QString& text, QObject* window); // the new tab's index; selects nothing
    std::function<void(QObject* Sender, int NewTab, bool& AllowChange)> onChange;

protected:
    QSize tabSizeHint(int index) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool m_unselected = false;
};

// The main window: the menu, the tab strip over the child windows and the status bar.
class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    void CreateMDIChildForm(const TClassFrom& AFormType);
    void MDIFormClose(QObject* Sender, ui::CloseAction& Action);

    QMenuBar* MainMenu;
    QMenu* miCatalogs;
    QAction* miCustomers;
    QAction* miGoods;
    QAction* miQuit;
    QMenu* miRegisters;
    QAction* miInvoice;
    QMenu* miSettings;
    QAction* miDateRange;
    QAction* miCompanyDetails;
    QAction* miVatRates;
    QMenu* miRangeFollows;
    QMenu* miPrint;
    QAction* miInvoicePrint;
    QAction* miInvoicePdf;
    QAction* miRangePdf;
    QAction* miCreditNote;
    QAction* miEInvoice;
    QAction* miRangeEInvoice;
    // The active list window's commands, in the menu once a child window has been opened.
    QMenu* miData = nullptr;
    QAction* miExport = nullptr;
    // The database's backups: after Print, before Data.
    QMenu* miDatabase;
    QAction* miBackup;
    QAction* miRestore;
    QAction* miBackupSettings;
    QAction* miImport = nullptr;
    QMenu* miHelp;
    QAction* miKeyboardShortcuts;
    QAction* miAbout;
    TMdiTabStrip* mdiChildrenTabs;
    QMdiArea* MDIClient;
    QStatusBar* StatusBar;
    // After the first panel: what the last command wrote, where, and a button that opens its
    // folder; at the right end, always, the operating range of dates.
    QLabel* lblWritten;
    QToolButton* btnOpenFolder;
    QLabel* lblDateRange;

    // Says in the status bar what was written; folder is where "Open folder" leads.
    void ShowWritten(const QString& AMessage, const QString& AFolder);

    // The child window of a tab, or nullptr.
    ui::Form* tabWindow(int index) const;

private:
    // The window's parts, made in this order by the constructor.
    void CreateMenus();         // the main menu and its items
    void ConnectMenuCommands(); // the items' keys and commands
    void CreateClientArea();    // the tab strip above the MDI area
    void CreateStatusBar();     // MainStatusBar.cpp, with what it shows
    void miCustomersClick(QObject* Sender);
    void miGoodsClick(QObject* Sender);
    void miInvoiceClick(QObject* Sender);
    void miDateRangeClick(QObject* Sender);
    void miCompanyDetailsClick(QObject* Sender);
    void miVatRatesClick(QObject* Sender);
    void CreateRangeFollowsMenu();
    // The register's command of that name, in the register, which is opened or brought to the front.
    void runInvoiceAction(QAction* TInvoiceForm::*action);
    void mdiChildrenTabsChange(QObject* Sender, int NewTab, bool& AllowChange);
    void subWindowActivated(QMdiSubWindow* window);
    void miExportClick(QObject* Sender);
    void miQuitClick(QObject* Sender);
    void miKeyboardShortcutsClick(QObject* Sender);
    void miAboutClick(QObject* Sender);
    // MainBackup.cpp
    void miBackupClick(QObject* Sender);
    void miRestoreClick(QObject* Sender);
    void miBackupSettingsClick(QObject* Sender);
    void UpdateChildCommands();
    QAction* ActiveChildAction(const QString& AName) const;

    void btnOpenFolderClick(QObject* Sender);
    void ShowDateRange();

    QPointer<QMdiSubWindow> m_activeChild;
    QString m_writtenFolder;
    bool m_centred = false;

protected:
    void showEvent(QShowEvent* event) override;
};

extern TMainForm* MainForm;
