#pragma once

#include <QLabel>

namespace ui {

// The sign in a window that it waits for the database: a framed line at the top of the window, over
// its contents, saying that Esc cancels the wait.
class BusyIndicator : public QLabel
{
    Q_OBJECT
public:
    explicit BusyIndicator(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
};

} // namespace ui
