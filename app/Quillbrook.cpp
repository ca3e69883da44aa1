#include "Quillbrook.h"

#include "forms/application.h"
#include "mainwindow/Main.h"
#include "startup/dMain.h"

int RunQuillbrook(ui::Application& application)
{
    new TdmMain(nullptr); // sets dmMain
    if (!dmMain->Terminated()) {
        MainForm = new TMainForm();
        MainForm->show();
        application.exec();
        // The children and their own destruction steps go before the data module.
        delete MainForm;
    }
    delete dmMain;
    return 0;
}
