#pragma once

#include "forms/form.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The login dialog: asks for the user name and the password of the database account.
class TLoginPromptForm : public ui::Form
{
    Q_OBJECT
public:
    explicit TLoginPromptForm(QWidget* owner = nullptr);

    QString UserName() const;
    void setUserName(const QString& value);
    QString Password() const;
    // Overwrites the typed password where the box keeps it and empties the box.
    void clearPassword();

    QFrame* Panel1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QLabel* edtUserLabel;
    QLineEdit* edtUser;
    QLabel* edtPasswordLabel;
    QLineEdit* edtPassword;

protected:
    void resizeEvent(QResizeEvent* event) override;
};
