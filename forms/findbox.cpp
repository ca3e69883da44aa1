#include "forms/findbox.h"

#include "dbaccess/cancellation.h"
#include "dbaccess/query.h"
#include "dbaccess/rowkey.h"
#include "dbaccess/text.h"
#include "forms/application.h"
#include "forms/localwait.h"

#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QShortcut>
#include <QTimer>
#include <QToolBar>

namespace ui {

FindBox::FindBox(QWidget* parent, const QString& name) : QLineEdit(parent), m_pause(new QTimer(this))
{
    setObjectName(name);
    setPlaceholderText(tr("Find…"));
    setClearButtonEnabled(true);
    setFixedWidth(200);
    // Reached by Ctrl+F or a click: the windows' Tab order stays as it was.
    setFocusPolicy(Qt::ClickFocus);
    m_pause->setSingleShot(true);
    m_pause->setInterval(PauseMs);
    connect(m_pause, &QTimer::timeout, this, [this] { run(); });
    connect(this, &QLineEdit::textChanged, this, [this] {
        m_pause->start();
        // The search running now looks for a text that is no longer wanted.
        if (m_search && text() != m_searched)
            m_search->cancel();
    });
}

void FindBox::placeOn(QToolBar* bar, QWidget* window)
{
    // The box is no tool-bar item: the bar's actions stay the described ones. It keeps itself at the
    // bar's right end, after a separator line.
    setParent(bar);
    m_separator = new QFrame(bar);
    m_separator->setObjectName(objectName() + QStringLiteral("Separator"));
    m_separator->setFrameShape(QFrame::VLine);
    m_separator->setFrameShadow(QFrame::Sunken);
    bar->installEventFilter(this);
    place();
    auto* shortcut = new QShortcut(QKeySequence::Find, window);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] {
        setFocus(Qt::ShortcutFocusReason);
        selectAll();
    });
}

void FindBox::place()
{
    QWidget* bar = parentWidget();
    if (!bar || !m_separator)
        return;
    const int height = sizeHint().height();
    const int left = bar->width() - width() - 2;
    setGeometry(left, (bar->height() - height) / 2, width(), height);
    m_separator->setGeometry(left - 6, 4, 2, bar->height() - 8);
}

bool FindBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        place();
    return QLineEdit::eventFilter(watched, event);
}

void FindBox::applyNow()
{
    if (m_pause->isActive() || text() != m_applied)
        run();
}

void FindBox::run()
{
    m_pause->stop();
    // A filtering that shows an error box runs a nested event loop: what is typed meanwhile waits
    // for it to end.
    if (m_running) {
        m_again = true;
        return;
    }
    const QString wanted = text();
    if (wanted == m_applied)
        return;
    m_running = true;
    bool done = false;
    bool cancelled = false;
    bool refused = false;
    {
        // Typing goes on into the box while the list is searched.
        WaitScope search(this);
        m_search = &search;
        m_searched = wanted;
        guarded([&] {
            try {
                // Names are stored in normal form C; a text typed or pasted in another form finds them
                // too.
                if (onFind)
                    onFind(db::storedText(wanted));
                done = true;
            } catch (const std::exception& e) {
                // A search stopped for a newer one leaves the list as it was, and says nothing.
                if (!db::isCancellation(e))
                    throw;
                // Not stopped by Esc, a close or newer typing: the list was being read for another
                // reason, and the search is asked again once the pause has passed.
                refused = !search.isCancelled();
                cancelled = !refused;
            }
        });
        m_search = nullptr;
    }
    m_running = false;
    if (done)
        m_applied = wanted;
    // A search cancelled by Esc or a closing window is not asked for again; one that newer typing
    // cancelled makes way for the newer text, whose pause counts from its last key: it runs at once
    // when that pause ended during the cancelled search, else when the pause ends.
    if (refused) {
        m_again = false;
        m_pause->start();
        return;
    }
    if (m_again || cancelled) {
        const bool pauseEnded = m_again;
        m_again = false;
        if ((done && text() != m_applied) || (cancelled && text() != wanted)) {
            if (pauseEnded)
                QMetaObject::invokeMethod(this, [this] { run(); }, Qt::QueuedConnection);
            else if (!m_pause->isActive())
                m_pause->start();
        }
    }
}

void FindBox::keyPressEvent(QKeyEvent* event)
{
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (event->key() == Qt::Key_Escape && plain) {
        if (!text().isEmpty())
            clear();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Down && plain) {
        applyNow();
        if (onDown)
            guarded(onDown);
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && plain) {
        applyNow();
        if (onEnter)
            guarded(onEnter);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void requeryKeepingCurrent(db::Query* query, const QStringList& lines, const QVariantMap& values)
{
    const bool active = query->isActive();
    const db::RowKey key = db::RowKey::ofCurrentRow(*query);
    const int fetched = active ? query->recordCount() : 0;
    query->requery(lines, values);
    if (!query->isActive() || key.isNull())
        return;
    const int row = key.findAgain(*query, fetched);
    if (row >= 0) {
        query->setRecNo(row);
        return;
    }
    if (!query->isEmpty())
        query->first();
}

} // namespace ui
