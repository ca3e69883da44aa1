/*
 * Lays out the login dialog and hands its two texts to the caller. The constructor builds the
 * button panel, then the edits with their labels, and gives the password box a style of its own.
 * The dialog checks nothing and does not log in; the caller reads the name and password and can
 * have the password wiped afterwards.
 */
#include "LoginPrompt.h"

#include "dbaccess/secret.h"
#include "forms/dialogparts.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>

namespace {

// Qt's styles mask a password with a dot of their own choosing; the program shows "*".
class AsteriskStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        // No delay: a typed character is masked at once instead of being readable for a moment.
        if (hint == SH_LineEdit_PasswordMaskDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

constexpr int EditLeft = 16;
constexpr int EditRightMargin = 20;

// Returns the edit and hands the label back through the reference. Both belong to parent.
QLineEdit* labeledEdit(QWidget* parent, const QString& name, const QString& caption, int top, QLabel*& label)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(EditLeft, top, 283, 21);
    edit->setMaxLength(31);
    label = new QLabel(caption, parent);
    label->setObjectName(name + QStringLiteral("Label"));
    label->setBuddy(edit);
    // The label must have its final height before it is moved, since its top is worked out from
    // it: 13 high above an edit at 32 gives 32 - 13 - 3 = 16.
    label->adjustSize();
    label->move(EditLeft, top - label->height() - 3);
    return edit;
}

} // namespace

TLoginPromptForm::TLoginPromptForm(QWidget* owner) : ui::Form(owner)
{
    setObjectName(QStringLiteral("LoginPromptForm"));
    setWindowTitle(tr("Login"));
    ui::makeFixedDialog(this, 319, 182);

    const ui::ButtonPanel buttons = ui::addButtonPanel(this, 128, 224);
    Panel1 = buttons.panel;
    BitBtn1 = buttons.ok;
    BitBtn2 = buttons.cancel;

    edtUser = labeledEdit(this, QStringLiteral("edtUser"), tr("User name"), 32, edtUserLabel);
    edtPassword = labeledEdit(this, QStringLiteral("edtPassword"), tr("Password"), 80, edtPasswordLabel);
    auto* asterisk = new AsteriskStyle;
    // setStyle does not take ownership, so the style is made a child of the box and goes with it.
    asterisk->setParent(edtPassword);
    edtPassword->setStyle(asterisk);
    edtPassword->setEchoMode(QLineEdit::Password);

    // The chain runs OK, Cancel, user name, password, and the focus starts on OK.
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, edtUser);
    setTabOrder(edtUser, edtPassword);
    BitBtn1->setFocus();
}

QString TLoginPromptForm::UserName() const
{
    return edtUser->text();
}

void TLoginPromptForm::setUserName(const QString& value)
{
    edtUser->setText(value);
}

QString TLoginPromptForm::Password() const
{
    return edtPassword->text();
}

void TLoginPromptForm::clearPassword()
{
    // The copy shares the box's characters: overwriting it overwrites them.
    QString typed = edtPassword->text();
    db::wipe(typed);
    edtPassword->clear();
}

void TLoginPromptForm::resizeEvent(QResizeEvent* event)
{
    // At the built width of 319 the edits get 319 - 16 - 20 = 283, the width they were created
    // with.
    ui::Form::resizeEvent(event);
    // The edits follow the right edge of the dialog.
    for (QLineEdit* edit : {edtUser, edtPassword})
        edit->resize(width() - EditLeft - EditRightMargin, edit->height());
}
