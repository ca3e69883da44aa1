#pragma once

#include "forms/form.h"

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QSpinBox;

// The automatic backups of the personal database: how often one is made when the program ends, and how
// many of them are kept. Whoever opens it reads and writes the two boxes.
class TBackupSettingsForm : public ui::Form
{
    Q_OBJECT
public:
    explicit TBackupSettingsForm(QWidget* owner = nullptr);

    // The interval in days that the choice stands for, and back; 0 is never.
    int IntervalDays() const;
    void SetIntervalDays(int days);

    QLabel* lblBackupInterval;
    QComboBox* cmbBackupInterval;
    QLabel* lblBackupKeep;
    QSpinBox* edtBackupKeep;
    QFrame* Panel1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
};
