#pragma once

#include "mainwindow/Main.h"
#include "support/modal.h"

#include <QTest>

namespace qbtest {

// The main window as the program shows it after the login; false when it does not come on screen.
inline bool showMainWindow(TMainForm*& main)
{
    main = new TMainForm();
    main->show();
    return QTest::qWaitForWindowExposed(main);
}

// The end of the main window after a test, once the modal windows it left are gone; false when one
// stayed open.
inline bool closeMainWindow(TMainForm*& main)
{
    const bool modalsDone = waitForModalsDone();
    delete main;
    main = nullptr;
    return modalsDone;
}

} // namespace qbtest
