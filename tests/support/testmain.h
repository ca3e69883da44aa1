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
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace qbtest {

// An embedded engine without a lock folder of its own shares /tmp/firebird with the server, which
// the superuser may do: a test process killed there in the middle of its work can leave the
// server's shared memory broken and bring the server down for every program. A test program run by
// hand, outside ctest (which names a folder for those that need one), gets a folder of its own.
inline void keepEngineLocksApart(const char* program)
{
    if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        return;
    const QString folder = QDir::tempPath() + QStringLiteral("/quillbrook-test-locks-%1/%2")
                                                  .arg(getuid())
                                                  .arg(QFileInfo(QString::fromLocal8Bit(program)).fileName());
    QDir().mkpath(folder);
    qputenv("FIREBIRD_LOCK", QFile::encodeName(folder));
}

} // namespace qbtest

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
        qbtest::keepEngineLocksApart(argv[0]);                                                               \
        if (const std::optional<int> code = runAsChild())                                                    \
            return *code;                                                                                    \
        ui::Application app(argc, argv);                                                                     \
        ui::Application::setTitle(QStringLiteral("Quillbrook"));                                             \
        TestClass test;                                                                                      \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
#else
#define QBTEST_MAIN(TestClass)                                                                               \
    QTEST_MAIN_WRAPPER(TestClass, qbtest::keepEngineLocksApart(argv[0]); QTEST_QAPP_SETUP(QCoreApplication))
#endif
