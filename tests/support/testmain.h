#pragma once

#include <QTest>

#include "support/patience.h"

// The main of every test program: QBTEST_MAIN(TestClass). A program that links the window part of
// the test support runs under the program's own application object, titled as the program is, so
// that the error box and the general handler are the program's; the others run as Qt's command-line
// tests do, without the window layer.
//
// A window test that starts itself as a child process (the program with a scripted user, say) names
// the child's run as well: QBTEST_MAIN(TestClass, runAsChild), where runAsChild() returns the child's
// exit code, or std::nullopt in the parent, which then runs the tests.
#ifdef QBTEST_WINDOWS
#include "forms/application.h"

#include <optional>

namespace qbtest {
inline std::optional<int> noChild()
{
    return std::nullopt;
}
} // namespace qbtest

#define QBTEST_MAIN(...) QBTEST_MAIN_WITH(__VA_ARGS__, qbtest::noChild)
#define QBTEST_MAIN_WITH(TestClass, runAsChild, ...)                                                         \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        if (const std::optional<int> code = runAsChild())                                                    \
            return *code;                                                                                    \
        ui::Application app(argc, argv);                                                                     \
        ui::Application::setTitle(QStringLiteral("Quillbrook"));                                             \
        TestClass test;                                                                                      \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
#else
#define QBTEST_MAIN(TestClass) QTEST_GUILESS_MAIN(TestClass)
#endif
