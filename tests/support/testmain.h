#pragma once

#include <QTest>

// The main of every test program: QBTEST_MAIN(TestClass). A program that links the window part of
// the test support runs under the program's own application object, titled as the program is, so
// that the error box and the general handler are the program's; the others run as Qt's command-line
// tests do, without the window layer.
#ifdef QBTEST_WINDOWS
#include "forms/application.h"
#define QBTEST_MAIN(TestClass)                                                                               \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        ui::Application app(argc, argv);                                                                     \
        ui::Application::setTitle(QStringLiteral("Quillbrook"));                                             \
        TestClass test;                                                                                      \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
#else
#define QBTEST_MAIN(TestClass) QTEST_GUILESS_MAIN(TestClass)
#endif
