#pragma once

#include <QLineEdit>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class QFrame;
class QTimer;
class QToolBar;

namespace db {
class Query;
}

namespace ui {

class WaitScope;

// The search box of a list window: it asks for the list to be filtered a moment after the user
// stops typing, never while a filtering it asked for is still running; typing on meanwhile cancels
// that filtering on the server (the list stays as it was) and asks for the newer text. Esc empties it, Down
// hands the keyboard on (to the grid), Enter applies a pending filter at once and then runs onEnter.
class FindBox : public QLineEdit
{
    Q_OBJECT
public:
    // Short enough to go unnoticed after the last key, long enough that a search does not start and
    // get cancelled between the keys of a word typed at speed.
    static constexpr int PauseMs = 60;

    explicit FindBox(QWidget* parent = nullptr, const QString& name = QStringLiteral("edtFind"));

    // Puts the box at the right end of a tool bar, after a separator, and makes Ctrl+F in the
    // window focus it.
    void placeOn(QToolBar* bar, QWidget* window);

    // The text the list is filtered by now (what was typed, once its filtering has run).
    QString appliedText() const { return m_applied; }
    // Runs a pending filtering now.
    void applyNow();

    // Gets the text in the normal form texts are stored in (db::storedText).
    std::function<void(const QString& text)> onFind; // guarded; throws: the filter is not applied
    std::function<void()> onDown;                    // guarded
    std::function<void()> onEnter;                   // guarded

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void run();
    void place();

    QTimer* m_pause;
    QFrame* m_separator = nullptr;
    QString m_applied;
    bool m_running = false;
    bool m_again = false;
    WaitScope* m_search = nullptr; // the search running, while it runs
    QString m_searched;
};

// A list filtered anew: the query re-reads with the given statement and values (see
// db::Query::requery). The row that was current stays current when it is still listed; it is looked
// for only as far as the list had been read before and one block more (db::RowKey), so a row that no longer
// matches never makes a long list be read further. Otherwise the first row is current.
void requeryKeepingCurrent(db::Query* query, const QStringList& lines, const QVariantMap& values = {});

} // namespace ui
