#pragma once

#include "forms/form.h"

class QDialogButtonBox;
class QPushButton;

// A dialog that only informs: the program's font, a frame with no buttons but its close button, and
// a Close button that is the default.
class TInfoDialog : public ui::Form
{
    Q_OBJECT
public:
    QPushButton* btnClose = nullptr;

protected:
    TInfoDialog(QWidget* AOwner, const QString& name, const QString& title);
    // The row with the Close button; made after the dialog's contents, so that it comes last in the
    // tab order.
    QDialogButtonBox* addCloseButton();
};
