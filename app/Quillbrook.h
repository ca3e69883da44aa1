#pragma once

#include <QIcon>

namespace ui {
class Application;
}

// The program from the creation of the data module to its destruction: the login, the main window
// and the message loop. Returns the exit code, which is 0 in every case.
int RunQuillbrook(ui::Application& application);

// The program's icon in every size it is drawn in: the windows' icon, the same as the desktop's.
QIcon ApplicationIcon();
