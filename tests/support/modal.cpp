/*
 * Lets a test answer modal windows that block the code which opened them. Tests queue callbacks; a
 * watcher living on the application object polls the active modal window from a timer, which keeps
 * firing inside a dialog's own event loop, and hands the oldest callback to a window that has none
 * yet. A window left without one is closed after a time limit and fails the test. Because a modal
 * run returns only once its window closes, the callback has to be queued before the action that
 * opens the window. The other helpers click, focus and trigger, or pump events until the watcher
 * is idle.
 */
#include "modal.h"
#include "patience.h"

#include "forms/localwait.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <deque>

namespace qbtest {

namespace {

// Only records the failure: qFail does not leave the test function, so callers return by
// themselves. The location reported is this line, hence messages that name the window or button.
void fail(const QString& message)
{
    qWarning("%s", qPrintable(message));
    QTest::qFail(qPrintable(message), __FILE__, __LINE__);
}

// Polls the active modal window from a short timer. A callback runs as a queued call, outside the
// timer's slot: a callback that opens a nested modal run must not stop the polling, and a timer does
// not fire again while its own slot is blocked.
class ModalWatcher : public QObject
{
public:
    // Needs an existing application object, which owns the watcher and deletes it.
    static ModalWatcher& instance()
    {
        static ModalWatcher* watcher = new ModalWatcher(qApp);
        return *watcher;
    }

    std::deque<std::function<void(QWidget*)>> queue;
    QStringList messages;
    QStringList captions;
    int watchdogMs = 30000;

    // A callback already taken from the queue but not finished counts through m_running, so a wait
    // cannot end between the two.
    bool idle() const { return queue.empty() && m_running.isEmpty() && !QApplication::activeModalWidget(); }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* box = qobject_cast<QMessageBox*>(object)) {
                messages << box->text();
                captions << box->windowTitle();
            }
        }
        return QObject::eventFilter(object, event);
    }

private:
    explicit ModalWatcher(QObject* parent) : QObject(parent)
    {
        // A filter on the application object sees the events of other objects too, so boxes are
        // recorded without being registered. The text is read at the show event; a later change is
        // not recorded.
        qApp->installEventFilter(this);
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
    }

    void poll()
    {
        // While the program waits for the database a user's input waits too: so do the callbacks.
        QWidget* window = QApplication::activeModalWidget();
        // Restarting the clock keeps time spent waiting for the database from counting towards the
        // watchdog.
        if (window && !ui::takesInput(window)) {
            m_since.start();
            return;
        }
        if (!window) {
            m_waiting = nullptr;
            return;
        }
        // Its callback is still pending or running, so neither another callback nor the watchdog
        // touches this window. A nested modal window is a different pointer and gets its own.
        if (m_running.contains(window))
            return;
        if (!queue.empty()) {
            auto callback = std::move(queue.front());
            queue.pop_front();
            // Marked before the queued call is posted; otherwise the next poll would give the same
            // window a second callback.
            m_running.insert(window);
            // If the callback leaves the window open, the watchdog counts its full time afresh.
            m_waiting = nullptr;
            QPointer<QWidget> target(window);
            runWhenIdle(target, [this, callback = std::move(callback), target, window] {
                if (target)
                    callback(target);
                // Runs even when the window is gone, or idle() would stay false. The raw pointer
                // serves only as a key here.
                m_running.remove(window);
            });
            return;
        }
        if (m_waiting != window) {
            m_waiting = window;
            m_since.start();
            m_forced = false;
            return;
        }
        if (m_since.elapsed() < watchdogMs)
            return;
        closeStuck(window);
    }

    void runWhenIdle(QPointer<QWidget> target, std::function<void()> call)
    {
        // The wait is checked again at delivery, since it may have begun after the poll. A
        // destroyed target goes straight to the call, which then only cleans up.
        QMetaObject::invokeMethod(
            this,
            [this, target, call = std::move(call)] {
                if (target && !ui::takesInput(target))
                    QTimer::singleShot(10, this, [this, target, call] { runWhenIdle(target, call); });
                else
                    call();
            },
            Qt::QueuedConnection);
    }

    void closeStuck(QWidget* window)
    {
        // Polling goes on while the window stays open, so closing is retried at each tick but the
        // failure is reported once.
        if (!m_forced) {
            fail(QStringLiteral("A modal window was left open: \"%1\" %2")
                     .arg(window->windowTitle(), window->objectName()));
            m_forced = true;
        }
        if (auto* dialog = qobject_cast<QDialog*>(window)) {
            if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
                // Clicking the escape button lets the box return a normal answer; a box without
                // one falls through to the forced end.
                if (QAbstractButton* escape = box->escapeButton()) {
                    escape->click();
                    return;
                }
            }
            // Past any close handler of the window: it must not refuse.
            dialog->QDialog::done(QDialog::Rejected);
        } else {
            window->close();
        }
    }

    QTimer m_timer;
    QSet<QWidget*> m_running;
    QWidget* m_waiting = nullptr;
    QElapsedTimer m_since;
    bool m_forced = false;
};

void ensureWatcher()
{
    ModalWatcher::instance();
}

} // namespace

// Starts the watcher as the application object is constructed, so boxes are recorded and stuck
// windows closed even in a test that queues nothing.
Q_COREAPP_STARTUP_FUNCTION(ensureWatcher)

void whenModal(std::function<void(QWidget*)> callback)
{
    ModalWatcher::instance().queue.push_back(std::move(callback));
}

void clickButton(QWidget* window, const QString& textOrObjectName)
{
    if (!window) {
        fail(QStringLiteral("clickButton: no window for \"%1\"").arg(textOrObjectName));
        return;
    }
    QStringList seen;
    const auto buttons = window->findChildren<QAbstractButton*>();
    // The first match wins: a button with text "&Save" is found by "&Save", "Save" or its
    // objectName.
    for (QAbstractButton* button : buttons) {
        const QString text = button->text();
        if (button->objectName() == textOrObjectName || text == textOrObjectName ||
            QString(text).remove(u'&') == textOrObjectName) {
            button->click();
            return;
        }
        seen << (button->objectName() + u'/' + text);
    }
    fail(QStringLiteral("clickButton: no button \"%1\" in \"%2\" (there are %3)")
             .arg(textOrObjectName, window->windowTitle(), seen.join(u", ")));
}

void answerMessageBox(QMessageBox::StandardButton which)
{
    whenModal([which](QWidget* window) {
        auto* box = qobject_cast<QMessageBox*>(window);
        QAbstractButton* button = box ? box->button(which) : nullptr;
        // The window stays open after this failure, for the watchdog to close.
        if (!button) {
            fail(QStringLiteral("answerMessageBox: \"%1\" is no message box with that button")
                     .arg(window->windowTitle()));
            return;
        }
        button->click();
    });
}

void whenMessage(QString* text, const QString& answer)
{
    // The text is stored before the click, which may end the box. The caller's string must live
    // until the callback has run.
    whenModal([text, answer](QWidget* box) {
        *text = boxText(box);
        clickButton(box, answer);
    });
}

QString boxText(QWidget* window)
{
    auto* box = qobject_cast<QMessageBox*>(window);
    return box ? box->text()
               : QStringLiteral("<not a message box: %1>").arg(window->metaObject()->className());
}

QStringList& shownMessages()
{
    return ModalWatcher::instance().messages;
}

QStringList& shownCaptions()
{
    return ModalWatcher::instance().captions;
}

void focus(QWidget* widget)
{
    widget->window()->activateWindow();
    widget->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(widget->hasFocus());
}

void triggerAction(QWidget* window, const QString& actionName)
{
    QAction* action = window ? window->findChild<QAction*>(actionName) : nullptr;
    if (!action) {
        fail(QStringLiteral("triggerAction: no action \"%1\"").arg(actionName));
        return;
    }
    action->trigger();
}

bool waitForModalsDone(int ms)
{
    return QTest::qWaitFor([] { return ModalWatcher::instance().idle(); }, ms);
}

void handleQueuedEvents()
{
    // Three rounds: an event handled in one round may queue another (a refusal queues its box).
    for (int round = 0; round < 3; ++round) {
        // The marker is queued behind the events already posted, so once it runs they have been
        // handled. The loop must not end earlier, as the call writes to this local.
        bool reached = false;
        QMetaObject::invokeMethod(
            qApp, [&reached] { reached = true; }, Qt::QueuedConnection);
        while (!reached)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

void setWatchdogMs(int ms)
{
    // Read at each poll, so it also applies to a window already open.
    ModalWatcher::instance().watchdogMs = ms;
}

} // namespace qbtest
