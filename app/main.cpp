#include "Quillbrook.h"
#include "forms/application.h"
#include "startup/ApplicationFont.h"

int main(int argc, char** argv)
{
    ui::Application application(argc, argv);
    ui::Application::setTitle(QStringLiteral("Quillbrook"));
    UseTahomaFont();
    return RunQuillbrook(application);
}
