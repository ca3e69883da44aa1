/*
 * Builds the register window in steps: two panels with a tool bar and a grid, then the actions,
 * their buttons, the find box and the keys. The steps share the form's members, so their order
 * matters: CreatePanels and CreateActions come before the methods that place buttons or bind keys,
 * and CreatePrintActions before CreateEInvoiceActions, which uses its action list and pictures.
 * The tool bar names are crossed: DetailToolBar sits above the invoices in MasterPanel, and
 * MasterToolBar above the invoice lines in DetailPanel. A triggered action calls a handler method
 * of the form.
 */
#include "invoices/Invoice.h"

#include "forms/characterlimit.h"
#include "forms/dbgrid.h"
#include "forms/dialogparts.h"
#include "forms/findbox.h"
#include "forms/imagelist.h"
#include "forms/toolbar.h"
#include "startup/dMain.h"

#include <QAction>
#include <QFrame>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

// The register's widgets and commands, placed in the order of its tab chain and tool bars.

namespace {

// The panel comes back with a vertical layout already installed, so callers add their widgets
// through panel->layout(), from top to bottom.
QFrame* makePanel(QWidget* parent, const QString& name)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    // The raised frame is the panel's one-pixel bevel: the tool bar and the grid sit right inside it.
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return panel;
}

} // namespace

void TInvoiceForm::CreatePanels()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setHandleWidth(3);
    // Neither list can be dragged down to nothing, so both stay reachable.
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter);

    MasterPanel = makePanel(splitter, QStringLiteral("MasterPanel"));
    DetailToolBar = ui::addToolBar(MasterPanel, QStringLiteral("DetailToolBar"), true);
    MasterPanel->layout()->addWidget(DetailToolBar);
    MasterGrid = new ui::DBGrid(MasterPanel, QStringLiteral("MasterGrid"));
    MasterPanel->layout()->addWidget(MasterGrid);
    DetailPanel = makePanel(splitter, QStringLiteral("DetailPanel"));
    MasterToolBar = ui::addToolBar(DetailPanel, QStringLiteral("MasterToolBar"), true);
    DetailPanel->layout()->addWidget(MasterToolBar);
    DetailGrid = new ui::DBGrid(DetailPanel, QStringLiteral("DetailGrid"));
    DetailPanel->layout()->addWidget(DetailGrid);
    // Adding the panels in this order fixes their indexes, 0 for the invoices and 1 for the lines.
    // The stretch factors and sizes below go by index.
    splitter->addWidget(MasterPanel);
    splitter->addWidget(DetailPanel);
    // Only the lower panel has a stretch factor, so it takes the extra height when the window
    // grows while the invoice list keeps its own.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    // These act as proportions if the splitter's height isn't their sum, 454: QSplitter then
    // shares out the difference by relative weight, about 43 to 57.
    splitter->setSizes({193, 261});
    // A splitter's handle 1 lies between widgets 0 and 1; handle 0 exists as well but is always
    // hidden. The handle is available only after both panels were added.
    Splitter1 = splitter->handle(1);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setCursor(Qt::SizeVerCursor);
    setTabOrder(MasterPanel, DetailPanel);
}

void TInvoiceForm::CreateActions()
{
    // A plain QObject that groups the actions under one name and is destroyed with the form.
    ActionList = new QObject(this);
    ActionList->setObjectName(QStringLiteral("ActionList"));
    // Takes the handler as a member pointer, so one lambda serves the whole list. The inner lambda
    // captures it by value because it is called long after this parameter is gone.
    auto action = [this](const QString& name, const QString& caption, int picture,
                         void (TInvoiceForm::*handler)(QObject*)) {
        return ui::addAction(ActionList, name, caption, dmMain->ImageList->icon(picture),
                             [this, handler](QObject* sender) { (this->*handler)(sender); });
    };
    // The number is an index into the ImageList of dmMain, which must exist by now. The invoice
    // and line commands share pictures 0 to 2 and their captions; only the object names and
    // handlers tell them apart.
    actAddInvoice =
        action(QStringLiteral("actAddInvoice"), tr("Add"), 0, &TInvoiceForm::actAddInvoiceExecute);
    actEditInvoice =
        action(QStringLiteral("actEditInvoice"), tr("Edit"), 1, &TInvoiceForm::actEditInvoiceExecute);
    actDeleteInvoice =
        action(QStringLiteral("actDeleteInvoice"), tr("Delete"), 2, &TInvoiceForm::actDeleteInvoiceExecute);
    actRefresh = action(QStringLiteral("actRefresh"), tr("Refresh"), 3, &TInvoiceForm::actRefreshExecute);
    actInvoicePay =
        action(QStringLiteral("actInvoicePay"), tr("Pay"), 5, &TInvoiceForm::actInvoicePayExecute);
    actExit = action(QStringLiteral("actExit"), tr("Close"), 4, &TInvoiceForm::actExitExecute);
    actAddInvoiceLine =
        action(QStringLiteral("actAddInvoiceLine"), tr("Add"), 0, &TInvoiceForm::actAddInvoiceLineExecute);
    actEditInvoiceLine =
        action(QStringLiteral("actEditInvoiceLine"), tr("Edit"), 1, &TInvoiceForm::actEditInvoiceLineExecute);
    actDeleteInvoiceLine = action(QStringLiteral("actDeleteInvoiceLine"), tr("Delete"), 2,
                                  &TInvoiceForm::actDeleteInvoiceLineExecute);
}

void TInvoiceForm::PlaceInvoiceCommands()
{
    // The numbers in the button names don't give the position: this bar runs 1, 2, 3, 7, 11, 10,
    // 9, 8, while 4 to 6 are on the bar of the invoice lines.
    ui::addToolButton(DetailToolBar, actAddInvoice, QStringLiteral("ToolButton1"));
    ui::addToolButton(DetailToolBar, actEditInvoice, QStringLiteral("ToolButton2"));
    ui::addToolButton(DetailToolBar, actDeleteInvoice, QStringLiteral("ToolButton3"));
    ui::addToolSeparator(DetailToolBar, QStringLiteral("ToolButton7"));
    ui::addToolButton(DetailToolBar, actInvoicePay, QStringLiteral("ToolButton11"));
    ui::addToolButton(DetailToolBar, actRefresh, QStringLiteral("ToolButton10"));
    ui::addToolSeparator(DetailToolBar, QStringLiteral("ToolButton9"));
    ui::addToolButton(DetailToolBar, actExit, QStringLiteral("ToolButton8"));
}

// Differs from the helper in CreateActions in its owner and pictures: it uses PrintActionList and
// PrintImageList, so both must have been created before the first call.
QAction* TInvoiceForm::AddPrintAction(const QString& name, const QString& caption, int picture,
                                      void (TInvoiceForm::*handler)(QObject*))
{
    return ui::addAction(PrintActionList, name, caption, PrintImageList->icon(picture),
                         [this, handler](QObject* sender) { (this->*handler)(sender); });
}

void TInvoiceForm::CreatePrintActions()
{
    PrintActionList = new QObject(this);
    PrintActionList->setObjectName(QStringLiteral("PrintActionList"));
    // Has to precede the actions below, because AddPrintAction takes their icons from it at once.
    PrintImageList = new ui::ImageList(this, QStringLiteral("PrintImageList"), ui::ImageList::Printing);
    actInvoicePrint = AddPrintAction(QStringLiteral("actInvoicePrint"), tr("Print\u2026"), 0,
                                     &TInvoiceForm::actInvoicePrintExecute);
    actInvoicePdf = AddPrintAction(QStringLiteral("actInvoicePdf"), tr("Save as PDF\u2026"), 1,
                                   &TInvoiceForm::actInvoicePdfExecute);
    actRangePdf = AddPrintAction(QStringLiteral("actRangePdf"), tr("Save range as PDF\u2026"), 2,
                                 &TInvoiceForm::actRangePdfExecute);
    // These buttons share the tool bar with those of PlaceInvoiceCommands, so the order in which
    // the two methods run decides which group comes first.
    ui::addToolSeparator(DetailToolBar, QStringLiteral("btnPrintSeparator"));
    ui::addToolButton(DetailToolBar, actInvoicePrint, QStringLiteral("btnInvoicePrint"));
    ui::addToolButton(DetailToolBar, actInvoicePdf, QStringLiteral("btnInvoicePdf"));
    ui::addToolButton(DetailToolBar, actRangePdf, QStringLiteral("btnRangePdf"));
    actCreditNote = AddPrintAction(QStringLiteral("actCreditNote"), tr("Credit note\u2026"), 3,
                                   &TInvoiceForm::actCreditNoteExecute);
    ui::addToolButton(DetailToolBar, actCreditNote, QStringLiteral("btnCreditNote"));
}

void TInvoiceForm::CreateEInvoiceActions()
{
    // Pictures 4 and 5 continue the numbering that CreatePrintActions uses from 0 to 3 in the same
    // image list.
    actEInvoice = AddPrintAction(QStringLiteral("actEInvoice"), tr("Save as e-invoice\u2026"), 4,
                                 &TInvoiceForm::actEInvoiceExecute);
    ui::addToolButton(DetailToolBar, actEInvoice, QStringLiteral("btnEInvoice"));
    actRangeEInvoice =
        AddPrintAction(QStringLiteral("actRangeEInvoice"), tr("Save range as e-invoices\u2026"), 5,
                       &TInvoiceForm::actRangeEInvoiceExecute);
    ui::addToolButton(DetailToolBar, actRangeEInvoice, QStringLiteral("btnRangeEInvoice"));
}

void TInvoiceForm::CreateExportAction()
{
    // The list commands added to the described ones keep an action list of their own.
    ListActions = new QObject(this);
    ListActions->setObjectName(QStringLiteral("ListActions"));
    // Gets an empty icon and no tool button here.
    actExport = ui::addAction(ListActions, QStringLiteral("actExport"), tr("Export to CSV…"), QIcon(),
                              [this](QObject* sender) { actExportExecute(sender); });
    // The export is also on the invoice grid's context menu.
    MasterGrid->addAction(actExport);
    // With this policy Qt builds the menu from the grid's own actions, so a further action added
    // to MasterGrid would show up in the menu too.
    MasterGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
}

void TInvoiceForm::CreateFindBox()
{
    edtFind = new ui::FindBox(DetailToolBar);
    ui::setCharacterLimit(edtFind, 60);
    edtFind->placeOn(DetailToolBar, this);
    edtFind->onFind = [this](const QString& text) { FindInvoices(text); };
    // Down and Enter both hand the keyboard to the invoice grid, so the user can go on from the
    // search text to the rows without the mouse.
    edtFind->onDown = [this] { MasterGrid->setFocus(Qt::OtherFocusReason); };
    edtFind->onEnter = [this] { MasterGrid->setFocus(Qt::OtherFocusReason); };
}

void TInvoiceForm::PlaceLineCommands()
{
    // Goes on the bar above the line grid and needs both CreatePanels and CreateActions to have
    // run.
    ui::addToolButton(MasterToolBar, actAddInvoiceLine, QStringLiteral("ToolButton4"));
    ui::addToolButton(MasterToolBar, actEditInvoiceLine, QStringLiteral("ToolButton5"));
    ui::addToolButton(MasterToolBar, actDeleteInvoiceLine, QStringLiteral("ToolButton6"));
}

void TInvoiceForm::BindCommandKeys()
{
    // Each list's commands take their keys while the focus is in its panel; Print and PDF are the menu's.
    ui::bindCommand(actAddInvoice, ui::Command::Add, MasterPanel);
    ui::bindCommand(actEditInvoice, ui::Command::Edit, MasterPanel);
    ui::bindCommand(actDeleteInvoice, ui::Command::Delete, MasterPanel);
    // The same three commands are bound a second time, told apart only by the panel. With one
    // common scope a key would have two candidates.
    ui::bindCommand(actAddInvoiceLine, ui::Command::Add, DetailPanel);
    ui::bindCommand(actEditInvoiceLine, ui::Command::Edit, DetailPanel);
    ui::bindCommand(actDeleteInvoiceLine, ui::Command::Delete, DetailPanel);
    // Bound to the whole form, so it works from either panel.
    ui::bindCommand(actRefresh, ui::Command::Refresh, this);
    ui::showCommandKey(actInvoicePrint, ui::Command::Print);
    ui::showCommandKey(actInvoicePdf, ui::Command::SaveAsPdf);
}
