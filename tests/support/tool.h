#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

namespace qbtest {

struct ToolResult
{
    bool ran = false;  // started and ended by itself, whatever its exit code
    int exitCode = -1; // -1 when it did not run or did not end normally
    QByteArray output; // what it printed, with its standard error when the channels are merged
    QByteArray errors; // its standard error when the channels are separate
};

// Runs a command-line tool to its end. A tool that cannot be started (not installed) fails the
// calling test with its name, so a check that needs it can never pass without it. There is no time
// limit of our own: on a busy machine a tool may take long, and ctest's limit ends a real hang.
inline ToolResult runTool(const QString& program, const QStringList& arguments,
                          QProcess::ProcessChannelMode channels = QProcess::MergedChannels)
{
    ToolResult result;
    QProcess process;
    process.setProcessChannelMode(channels);
    process.start(program, arguments);
    if (!process.waitForStarted(-1)) {
        QTest::qFail(qPrintable(QStringLiteral("%1 cannot be run (%2): install it (scripts/setup does)")
                                    .arg(program, process.errorString())),
                     __FILE__, __LINE__);
        return result;
    }
    process.waitForFinished(-1);
    result.ran = true;
    result.output = process.readAllStandardOutput();
    if (channels != QProcess::MergedChannels)
        result.errors = process.readAllStandardError();
    if (process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    return result;
}

} // namespace qbtest
