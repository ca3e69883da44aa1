/*
 * Keeps at most one listener in a function-local static and hands it each announced message with a
 * folder worked out from the path; without a live receiver the announcement is dropped.
 */
#include "forms/writtennotice.h"

#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QPointer>

namespace ui {

namespace {

struct Listener
{
    QPointer<QObject> receiver;
    WrittenNotice notice;
};

Listener& listener()
{
    static Listener l;
    return l;
}

} // namespace

void setWrittenNotice(QObject* receiver, WrittenNotice notice)
{
    listener() = {receiver, std::move(notice)};
}

void removeWrittenNotice(QObject* receiver)
{
    // A receiver that a later one has replaced must not clear its successor.
    if (listener().receiver == receiver)
        listener() = {};
}

void announceWritten(const QString& message, const QString& path)
{
    const Listener& l = listener();
    if (!l.receiver || !l.notice)
        return;
    const QFileInfo info(path);
    l.notice(message, info.isDir() ? info.absoluteFilePath() : info.absolutePath());
}

QString shownPath(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

} // namespace ui
