#pragma once

namespace ui {
class Application;
}

// The program from the creation of the data module to its destruction: the login, the main window
// and the message loop. Returns the exit code, which is 0 in every case.
int RunQuillbrook(ui::Application& application);
