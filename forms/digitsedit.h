#pragma once

#include <QLineEdit>

namespace ui {

// A box that takes only digits when typed (pasted text is let through and read by its owner).
class DigitsEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit DigitsEdit(QWidget* parent = nullptr, const QString& name = {});

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace ui
