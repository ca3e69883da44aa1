#pragma once

#include <QLineEdit>
#include <QToolButton>
#include <functional>

namespace ui {

// A read-only box with a picture button at its right end.
class ButtonEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit ButtonEdit(QWidget* parent = nullptr, const QString& name = {});
    void setButtonIcon(const QIcon& icon);
    QToolButton* button() const { return m_button; }
    std::function<void()> onRightButtonClick; // guarded

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* m_button;
};

} // namespace ui
