#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace qbtest {

// Queues a callback for the next modal window (a dialog in its modal run or a message box) that
// becomes active; callbacks run first in, first out, each on its own window. A window that stays
// open without a callback for it (none queued, or the callback left it open) is closed by a watchdog
// after half a minute and the running test fails instead of hanging.
void whenModal(std::function<void(QWidget*)> callback);

// Clicks the button of the window whose objectName or text (with or without its "&") is given;
// fails the test when there is none.
void clickButton(QWidget* window, const QString& textOrObjectName);

// Queues a callback that presses the given standard button of the next message box.
void answerMessageBox(QMessageBox::StandardButton button);
// Queues a callback that keeps the next message box's text in *text and clicks its button "answer".
void whenMessage(QString* text, const QString& answer);
// A message box's text; for another window, a text that names its class.
QString boxText(QWidget* window);

// The texts of every message box shown so far in this program, in order; a test may clear it.
QStringList& shownMessages();
// The captions of the same boxes.
QStringList& shownCaptions();

// Gives the widget the keyboard focus as Tab would, its window made active first (there may be no
// window manager to do it); fails the test when the focus does not arrive.
void focus(QWidget* widget);

// Triggers the action with that objectName among the window's children; fails the test when absent.
void triggerAction(QWidget* window, const QString& actionName);

// Processes events until no callback is queued and no modal window is open; false on time-out
// (two minutes, as for every wait of the tests: see patience.h).
bool waitForModalsDone(int ms = 120000);

// Handles every event queued so far and those they queue in turn, so that a box an action queued
// has shown, met its callback and closed when this returns; no time is waited for.
void handleQueuedEvents();

// How long a modal window may stay open with no callback for it before the watchdog closes it.
void setWatchdogMs(int ms);

} // namespace qbtest
