#include "catalogs/CustomerEditor.h"

#include "catalogs/CatalogForm.h"
#include "catalogs/Customers.h"
#include "forms/characterlimit.h"
#include "forms/datasource.h"
#include "forms/dbedit.h"
#include "forms/dbmemo.h"
#include "forms/dialogparts.h"

#include <QPushButton>

TEditCustomerForm::TEditCustomerForm(QWidget* AOwner) : ui::Form(AOwner)
{
    ui::setProgramFont(this);
    resize(373, 301);
    const ui::ButtonPanel buttons = ui::addButtonPanel(this, 184, 280);
    Panel1 = buttons.panel;
    BitBtn1 = buttons.ok;
    BitBtn2 = buttons.cancel;

    Label4 = ui::addLabel(this, QStringLiteral("Label4"), tr("Name"), QRect(16, 15, 27, 13));
    DBEdit3 = new ui::DBEdit(this, QStringLiteral("DBEdit3"));
    DBEdit3->setGeometry(16, 34, 339, 21);
    ui::setCharacterLimit(DBEdit3, 60);
    Label1 = ui::addLabel(this, QStringLiteral("Label1"), tr("Address"), QRect(16, 61, 39, 13));
    DBMemo1 = new ui::DBMemo(this, QStringLiteral("DBMemo1"));
    DBMemo1->setGeometry(16, 80, 339, 89);
    DBMemo1->setTabChangesFocus(true);
    Label3 = ui::addLabel(this, QStringLiteral("Label3"), tr("Zip code"), QRect(16, 183, 40, 13));
    DBEdit2 = new ui::DBEdit(this, QStringLiteral("DBEdit2"));
    DBEdit2->setGeometry(16, 200, 161, 21);
    ui::setCharacterLimit(DBEdit2, 10);
    Label2 = ui::addLabel(this, QStringLiteral("Label2"), tr("Phone"), QRect(194, 183, 30, 13));
    DBEdit1 = new ui::DBEdit(this, QStringLiteral("DBEdit1"));
    DBEdit1->setGeometry(194, 200, 161, 21);
    ui::setCharacterLimit(DBEdit1, 13);

    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, DBEdit1);
    setTabOrder(DBEdit1, DBEdit2);
    setTabOrder(DBEdit2, DBMemo1);
    setTabOrder(DBMemo1, DBEdit3);
    BitBtn1->setFocus();
}

void TEditCustomerForm::setCustomerForm(TCustomerForm* AForm)
{
    FCustomerForm = AForm;
    DBEdit3->bind(AForm->DataSource, QStringLiteral("NAME"));
    DBMemo1->bind(AForm->DataSource, QStringLiteral("ADDRESS"));
    DBEdit2->bind(AForm->DataSource, QStringLiteral("ZIPCODE"));
    DBEdit1->bind(AForm->DataSource, QStringLiteral("PHONE"));
}
