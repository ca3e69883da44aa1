#include "Quillbrook.h"

#include "forms/application.h"
#include "forms/termination.h"
#include "mainwindow/Main.h"
#include "startup/dMain.h"

#include <QAction>
#include <QDir>
#include <QTimer>

int RunQuillbrook(ui::Application& application)
{
    ui::endOnTerminate([] {
        if (MainForm)
            MainForm->close();
    });
    new TdmMain(nullptr);      // sets dmMain
    ui::takeTerminateSignal(); // the client library has started by now
    if (!dmMain->Terminated() && !ui::isTerminating()) {
        MainForm = new TMainForm();
        MainForm->show();
        // A database made just now has no seller yet: its details come first, for the first invoice.
        if (dmMain->CompanyDetailsNeeded())
            QTimer::singleShot(0, MainForm, [] { MainForm->miCompanyDetails->trigger(); });
        application.exec();
        // The children and their own destruction steps go before the data module.
        delete MainForm;
        ui::guarded([] { dmMain->BackUpOnExit(); });
    }
    delete dmMain;
    return 0;
}

QIcon ApplicationIcon()
{
    QIcon icon;
    for (const QString& size : QDir(QStringLiteral(":/icons")).entryList(QDir::Dirs))
        icon.addFile(QStringLiteral(":/icons/%1/quillbrook.png").arg(size));
    return icon;
}
