/*
 * Builds a form with a title and a tool bar holding one Close command, whose action leads through
 * ui::guarded to actExitExecute() and so to the form's close(). The derived classes only supply
 * captions.
 */
#include "Placeholders.h"

#include "forms/application.h"
#include "forms/controls.h"
#include "startup/dMain.h"

#include <QAction>
#include <QToolBar>
#include <QVBoxLayout>

TPlaceholderForm::TPlaceholderForm(QWidget* owner, const QString& caption) : ui::Form(owner)
{
    setWindowTitle(caption);
    auto* actionList = new QObject(this);
    actionList->setObjectName(QStringLiteral("ActionList"));
    actExit = new QAction(QStringLiteral("Close"), actionList);
    actExit->setObjectName(QStringLiteral("actExit"));
    actExit->setToolTip(QStringLiteral("Close"));
    // Without dmMain there is no image list to take the icon from, and the action keeps its text
    // alone.
    if (dmMain)
        actExit->setIcon(dmMain->ImageList->icon(4));
    connect(actExit, &QAction::triggered, this, [this] { ui::guarded([this] { actExitExecute(actExit); }); });

    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("ToolBar"));
    toolBar->setIconSize(QSize(24, 24));
    toolBar->addAction(actExit);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolBar);
    layout->addStretch();
}

void TPlaceholderForm::actExitExecute(QObject*)
{
    close();
}
