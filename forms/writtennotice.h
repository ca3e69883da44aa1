#pragma once

#include <QString>
#include <functional>

class QObject;

namespace ui {

// How a command says what it wrote and where: the main window shows the message in its status bar and
// offers to open the folder. A window opened without a main window says nothing.
using WrittenNotice = std::function<void(const QString& message, const QString& folder)>;
// The receiver listens until it is destroyed or removes itself; the last one installed is the one.
void setWrittenNotice(QObject* receiver, WrittenNotice notice);
void removeWrittenNotice(QObject* receiver);

// Says the message; path is the file written, or the folder of several files.
void announceWritten(const QString& message, const QString& path);
// A path as the user reads it in a message: absolute, with the system's separators.
QString shownPath(const QString& path);

} // namespace ui
