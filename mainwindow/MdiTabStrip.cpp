#include "mainwindow/Main.h"

#include "forms/application.h"
#include "forms/toolbar.h"

#include <QMouseEvent>
#include <QShortcut>

// The tab strip of the open child windows, and the class test of CreateMDIChildForm.

bool TClassFrom::isClassOf(const QObject* window) const
{
    return window && std::type_index(typeid(*window)) == type;
}

TMdiTabStrip::TMdiTabStrip(QWidget* parent) : QTabBar(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setExpanding(false);
    setDrawBase(true);
    setShape(QTabBar::RoundedNorth);
    setUsesScrollButtons(true);

    // Ctrl+Tab and Ctrl+Shift+Tab are the strip's: the child-window area's own switching would bring
    // another window to the front behind the strip's back. A shortcut of the main window is taken
    // before the key reaches the area.
    const auto addKey = [this](ui::Command command, int step) {
        for (const QKeySequence& keys : ui::keysOf(command)) {
            auto* shortcut = new QShortcut(keys, this);
            shortcut->setContext(Qt::WindowShortcut);
            connect(shortcut, &QShortcut::activated, this,
                    [this, step] { ui::guarded([&] { selectNeighbour(step); }); });
        }
    };
    addKey(ui::Command::NextWindow, 1);
    addKey(ui::Command::PreviousWindow, -1);
}

void TMdiTabStrip::selectNeighbour(int step)
{
    if (count() == 0)
        return;
    const int from = currentIndex() < 0 ? 0 : currentIndex();
    selectTab(((from + step) % count() + count()) % count());
}

void TMdiTabStrip::selectTab(int index)
{
    if (index == currentIndex() && !m_unselected)
        return;
    m_unselected = false;
    bool allowChange = true;
    if (onChange)
        onChange(this, index, allowChange);
    if (allowChange) {
        setCurrentIndex(index);
        update();
    }
}

int TMdiTabStrip::appendTab(const QString& text, QObject* window)
{
    // Qt makes the first tab of an empty bar the current one by itself; to the strip it is not
    // selected until selectTab() has run the change handler for it.
    m_unselected = currentIndex() < 0;
    const int index = addTab(text);
    setTabData(index, QVariant::fromValue(window));
    return index;
}

QSize TMdiTabStrip::tabSizeHint(int index) const
{
    return {QTabBar::tabSizeHint(index).width(), height()};
}

void TMdiTabStrip::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const int index = tabAt(event->position().toPoint());
        if (index >= 0) {
            ui::guarded([&] { selectTab(index); });
            event->accept();
            return;
        }
    }
    QTabBar::mousePressEvent(event);
}

void TMdiTabStrip::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}
