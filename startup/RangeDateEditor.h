#pragma once

#include "forms/form.h"

class QDateEdit;
class QFrame;
class QLabel;
class QPushButton;

// The dialog that edits the operating range of dates. Whoever opens it reads and writes the pickers.
class TDateRangeForm : public ui::Form
{
    Q_OBJECT
public:
    explicit TDateRangeForm(QWidget* owner = nullptr);

    QLabel* Label1;
    QDateEdit* edtDateBegin;
    QLabel* Label2;
    QDateEdit* edtDateEnd;
    QFrame* Panel1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

protected:
    void resizeEvent(QResizeEvent* event) override;
};
