#pragma once

#include <QPointer>
#include <chrono>

class QObject;
class QWidget;

namespace ui {

// How the window's thread waits for the database work it hands to the connection's worker: for a
// moment it simply waits; longer, it keeps handling its events (the windows paint, timers fire) while
// the keys and clicks of the user are held off the windows, so that an action that depends on the
// result still ends before the next one starts. The window that waits shows the busy indicator after
// 300 ms; Esc cancels the statement of the wait whose indicator is shown (the innermost such, or the
// innermost wait while none shows one); closing it cancels what it waits for and closes it once that has
// ended; after offerAfter() it offers to keep waiting or to give up, and giving up ends the
// attachment, which then takes the lost-connection path. The data module installs it once.
void installLocalWait();

// The wait after which the waiting window offers to keep waiting or to give up (10 s).
void setOfferAfter(std::chrono::milliseconds wait);
std::chrono::milliseconds offerAfter();

// The wait after which the waiting window shows the busy indicator (300 ms); a wait reads it as it begins.
void setIndicatorAfter(std::chrono::milliseconds wait);

bool isWaiting(); // the window's thread is waiting for database work now
// Deletes the object from the event loop once the thread no longer waits and none of the object's
// lists is being read: a window closed meanwhile may own the list whose rows are on their way, and
// the read goes on with it afterwards.
void deleteAfterWaits(QObject* object);
// Whether the user's keys and clicks reach the widget now: always but while the thread waits, and then
// in the boxes opened meanwhile and the widgets of a WaitScope.
bool takesInput(const QWidget* widget);

// The waits begun while it lives belong to one request of a widget: the widget keeps taking keys and
// clicks during them, and a newer request of the widget cancels them with cancel().
class WaitScope
{
public:
    explicit WaitScope(QWidget* input);
    ~WaitScope();
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;

    // Cancels the statement waited for now and any work of the scope still to come.
    void cancel();
    bool isCancelled() const { return m_cancelled; }
    QWidget* input() const { return m_input; }

private:
    QPointer<QWidget> m_input;
    bool m_cancelled = false;
};

} // namespace ui
