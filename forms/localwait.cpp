#include "forms/localwait.h"

#include "dbaccess/query.h"
#include "dbaccess/worker.h"
#include "forms/application.h"
#include "forms/busyindicator.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <vector>

namespace ui {

namespace {

// A call that ends within this leaves the thread's events alone; together with the time the thread
// has already spent since it last handled them, no more than this passes without them.
constexpr int QuietMs = 30;
constexpr int AtLeastQuietMs = 10;
constexpr int PollMs = 10;

class LocalWait;

// Lives as long as the application: the worker's thread posts to it when a piece of work ends, also
// after the wait that asked for it has seen the end on its own.
class Waker : public QObject
{
public:
    explicit Waker(QObject* parent);
    ~Waker() override;
    static constexpr QEvent::Type WorkEnded = QEvent::Type(QEvent::User + 0x51);

protected:
    bool event(QEvent* event) override;
};

std::atomic<Waker*> installedWaker{nullptr};

Waker::Waker(QObject* parent) : QObject(parent)
{
    installedWaker = this;
}

Waker::~Waker()
{
    installedWaker = nullptr;
}

void wakeUp()
{
    if (Waker* w = installedWaker.load())
        QCoreApplication::postEvent(w, new QEvent(Waker::WorkEnded));
}

struct Shared
{
    std::chrono::milliseconds offerAfter{10000};
    std::chrono::milliseconds indicatorAfter{300};
    std::vector<LocalWait*> waits; // innermost last
    std::vector<WaitScope*> scopes;
    std::vector<QPointer<QWidget>> closeLater;
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> heldInput;
    QElapsedTimer sinceEvents;
};

Shared& shared()
{
    static Shared s;
    return s;
}

bool within(const QWidget* ancestor, const QWidget* widget)
{
    return ancestor && widget && (ancestor == widget || ancestor->isAncestorOf(widget));
}

// The window the user is in: the list window of the main window's area, a dialog, or the main window.
QWidget* waitingWindow()
{
    QWidget* w = QApplication::focusWidget();
    if (!w)
        w = QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                              : QApplication::activeWindow();
    for (QWidget* p = w; p; p = p->parentWidget()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(p))
            return sub->widget() ? sub->widget() : sub;
    }
    return w ? w->window() : nullptr;
}

class LocalWait
{
public:
    LocalWait(db::Wait& wait, WaitScope* scope)
        : m_wait(wait), m_scope(scope), m_window(waitingWindow()),
          m_startModal(QApplication::activeModalWidget())
    {
    }

    void exec()
    {
        QEventLoop loop;
        m_loop = &loop;
        // The worker's wake-up ends the loop, also when the work ended before it began.
        m_wait.whenFinished(wakeUp);
        QTimer indicator;
        indicator.setSingleShot(true);
        QObject::connect(&indicator, &QTimer::timeout, &loop, [this] { showIndicator(); });
        indicator.start(shared().indicatorAfter);
        m_offer.setSingleShot(true);
        QObject::connect(&m_offer, &QTimer::timeout, &loop, [this] { offer(); });
        m_offer.start(shared().offerAfter);
        shared().waits.push_back(this);
        loop.exec();
        std::erase(shared().waits, this);
        delete m_indicator.data();
    }

    void cancel() { m_wait.cancel(); }
    void quitIfFinished()
    {
        if (m_loop && m_wait.finished())
            m_loop->quit();
    }
    WaitScope* scope() const { return m_scope; }
    QWidget* window() const { return m_window; }
    bool finished() const { return m_wait.finished(); }
    bool indicatorShown() const { return m_indicator && m_indicator->isVisible(); }
    // A box opened while this waits (the offer, an error box) takes the user's input.
    bool openedMeanwhile(const QWidget* modal) const { return modal && modal != m_startModal; }

private:
    void showIndicator()
    {
        if (m_window && !m_indicator) {
            m_indicator = new BusyIndicator(m_window);
            m_indicator->show();
        }
    }

    void offer()
    {
        if (m_wait.finished())
            return;
        QMessageBox box(
            QMessageBox::Question, Application::title(),
            QCoreApplication::translate("ui", "The database has not answered for %1 seconds.")
                .arg(std::chrono::duration_cast<std::chrono::seconds>(shared().offerAfter).count()),
            QMessageBox::NoButton, m_window ? m_window->window() : nullptr);
        box.setObjectName(QStringLiteral("WaitOffer"));
        box.setInformativeText(QCoreApplication::translate(
            "ui", "Keep waiting, or give up? Giving up ends the connection to the database."));
        QPushButton* keep =
            box.addButton(QCoreApplication::translate("ui", "Keep waiting"), QMessageBox::AcceptRole);
        keep->setObjectName(QStringLiteral("btnKeepWaiting"));
        QPushButton* giveUp =
            box.addButton(QCoreApplication::translate("ui", "Give up"), QMessageBox::RejectRole);
        giveUp->setObjectName(QStringLiteral("btnGiveUp"));
        box.setDefaultButton(keep);
        box.setEscapeButton(keep);
        // An answer that arrives meanwhile makes the question moot.
        QTimer answered;
        QObject::connect(&answered, &QTimer::timeout, &box, [&] {
            if (m_wait.finished())
                box.done(0);
        });
        answered.start(PollMs);
        box.exec();
        if (m_wait.finished())
            return;
        if (box.clickedButton() == giveUp)
            m_wait.giveUp();
        else
            m_offer.start(shared().offerAfter);
    }

    db::Wait& m_wait;
    QEventLoop* m_loop = nullptr;
    WaitScope* m_scope;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_startModal;
    QPointer<BusyIndicator> m_indicator;
    QTimer m_offer;
};

bool Waker::event(QEvent* event)
{
    if (event->type() != WorkEnded)
        return QObject::event(event);
    for (LocalWait* wait : shared().waits)
        wait->quitIfFinished();
    return true;
}

// The wait the user sees: the innermost unfinished one whose indicator is shown. An inner wait begun
// meanwhile (another window's search, whose pause ended) shows nothing for a while; until any does,
// the innermost.
LocalWait* shownWait()
{
    const std::vector<LocalWait*>& waits = shared().waits;
    const auto shown = std::find_if(waits.rbegin(), waits.rend(), [](const LocalWait* wait) {
        return wait->indicatorShown() && !wait->finished();
    });
    return shown != waits.rend() ? *shown : waits.back();
}

bool inMeanwhileBox(const QWidget* widget)
{
    QWidget* modal = QApplication::activeModalWidget();
    return shared().waits.back()->openedMeanwhile(modal) && within(modal, widget);
}

bool inScope(const QWidget* widget)
{
    const std::vector<WaitScope*>& scopes = shared().scopes;
    return std::any_of(scopes.begin(), scopes.end(),
                       [widget](WaitScope* scope) { return within(scope->input(), widget); });
}

// Keys, clicks and shortcuts are handed on once the wait is over, as a window that did not handle its
// events would have had them; the rest of the input is dropped.
bool isReplayed(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return true;
    default:
        return false;
    }
}

bool isInput(QEvent::Type type)
{
    if (isReplayed(type))
        return true;
    switch (type) {
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

// Holds the user's input off the windows while the thread waits, but for the boxes opened meanwhile
// and the widgets of a wait's scope; Esc cancels the wait the user sees and a close cancels the waits of
// the window closed, which closes once no wait is left.
class InputHold : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        Shared& s = shared();
        if (s.waits.empty())
            return false;
        if (event->type() == QEvent::Close)
            return holdClose(watched, event);
        if (!isInput(event->type()))
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget && event->type() != QEvent::Shortcut)
            return false; // delivered on to a widget, and judged there
        if (widget && inMeanwhileBox(widget))
            return false;
        if (widget && isEscape(event)) {
            event->accept();
            if (event->type() == QEvent::KeyPress) {
                LocalWait* seen = shownWait();
                // The request the wait belongs to is cancelled whole, not just its statement.
                if (seen->scope())
                    seen->scope()->cancel();
                seen->cancel();
            }
            return true;
        }
        if (widget && inScope(widget))
            return false;
        if (event->type() == QEvent::ShortcutOverride)
            return false; // a shortcut it finds is held as one
        if (isReplayed(event->type()))
            s.heldInput.emplace_back(watched, std::unique_ptr<QEvent>(event->clone()));
        return true;
    }

private:
    static bool isEscape(QEvent* event)
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride &&
            event->type() != QEvent::KeyRelease)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        return key->key() == Qt::Key_Escape && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    }

    static bool holdClose(QObject* watched, QEvent* event)
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        bool held = false;
        for (LocalWait* wait : shared().waits) {
            if (!within(widget, wait->window()))
                continue;
            held = true;
            if (wait->scope())
                wait->scope()->cancel();
            wait->cancel();
        }
        if (!held)
            return false;
        event->ignore();
        shared().closeLater.push_back(widget);
        return true;
    }
};

void replayHeldInput()
{
    for (auto& [target, event] : std::exchange(shared().heldInput, {})) {
        if (target)
            QCoreApplication::postEvent(target, event.release());
    }
}

void closeWhatWaited()
{
    for (const QPointer<QWidget>& widget : std::exchange(shared().closeLater, {})) {
        if (widget)
            QTimer::singleShot(0, widget, [widget] {
                if (widget)
                    widget->close();
            });
    }
}

void waitLocally(db::Wait& wait)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread())
        return;
    Shared& s = shared();
    WaitScope* scope = s.scopes.empty() ? nullptr : s.scopes.back();
    if (scope && scope->isCancelled())
        wait.cancel();
    const int quiet = int(qMax<qint64>(AtLeastQuietMs, QuietMs - s.sinceEvents.elapsed()));
    if (wait.waitFor(quiet))
        return;
    LocalWait local(wait, scope);
    local.exec();
    if (s.waits.empty()) {
        replayHeldInput();
        closeWhatWaited();
    }
}

} // namespace

void installLocalWait()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    static InputHold* hold = nullptr;
    if (!hold) {
        hold = new InputHold(app);
        app->installEventFilter(hold);
        new Waker(app);
        shared().sinceEvents.start();
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(app->thread()))
            QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, hold,
                             [] { shared().sinceEvents.restart(); });
    }
    db::setWaiter(waitLocally);
}

void setOfferAfter(std::chrono::milliseconds wait)
{
    shared().offerAfter = wait;
}

void setIndicatorAfter(std::chrono::milliseconds wait)
{
    shared().indicatorAfter = wait;
}

std::chrono::milliseconds offerAfter()
{
    return shared().offerAfter;
}

bool isWaiting()
{
    return !shared().waits.empty();
}

static bool readsMeanwhile(const QObject* object)
{
    const QList<db::Query*> queries = object->findChildren<db::Query*>();
    return std::any_of(queries.begin(), queries.end(), [](const db::Query* q) { return q->isReading(); });
}

void deleteAfterWaits(QObject* object)
{
    // Between two waits of one read the thread handles no events; a check from the event loop that
    // finds no wait and none of the object's lists being read comes after the read has ended.
    if (!isWaiting() && !readsMeanwhile(object)) {
        object->deleteLater();
        return;
    }
    QTimer::singleShot(PollMs, object, [object] { deleteAfterWaits(object); });
}

bool takesInput(const QWidget* widget)
{
    return shared().waits.empty() || inMeanwhileBox(widget) || inScope(widget);
}

WaitScope::WaitScope(QWidget* input) : m_input(input)
{
    shared().scopes.push_back(this);
}

WaitScope::~WaitScope()
{
    std::erase(shared().scopes, this);
}

void WaitScope::cancel()
{
    m_cancelled = true;
    for (LocalWait* wait : shared().waits) {
        if (wait->scope() == this)
            wait->cancel();
    }
}

} // namespace ui
