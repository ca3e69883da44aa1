#include "catalogs/GoodsEditor.h"

#include "catalogs/CatalogForm.h"
#include "catalogs/Goods.h"
#include "forms/characterlimit.h"
#include "forms/datasource.h"
#include "forms/dbedit.h"
#include "forms/dbmemo.h"
#include "forms/dialogparts.h"

#include <QPushButton>

TEditGoodsForm::TEditGoodsForm(QWidget* AOwner) : ui::Form(AOwner)
{
    ui::setProgramFont(this);
    resize(376, 334);
    const ui::ButtonPanel buttons = ui::addButtonPanel(this, 184, 280);
    Panel1 = buttons.panel;
    BitBtn1 = buttons.ok;
    BitBtn2 = buttons.cancel;

    Label1 = ui::addLabel(this, QStringLiteral("Label1"), tr("Name"), QRect(16, 13, 27, 13));
    DBEdit1 = new ui::DBEdit(this, QStringLiteral("DBEdit1"));
    DBEdit1->setGeometry(16, 32, 339, 21);
    ui::setCharacterLimit(DBEdit1, 40);
    Label2 = ui::addLabel(this, QStringLiteral("Label2"), tr("Cost"), QRect(16, 61, 22, 13));
    DBEdit2 = new ui::DBEdit(this, QStringLiteral("DBEdit2"));
    DBEdit2->setGeometry(16, 80, 339, 21);
    DBEdit2->setNumeric(true);
    Label3 = ui::addLabel(this, QStringLiteral("Label3"), tr("Comments"), QRect(16, 109, 50, 13));
    DBMemo1 = new ui::DBMemo(this, QStringLiteral("DBMemo1"));
    DBMemo1->setGeometry(16, 128, 339, 129);
    DBMemo1->setTabChangesFocus(true);

    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, DBEdit1);
    setTabOrder(DBEdit1, DBEdit2);
    setTabOrder(DBEdit2, DBMemo1);
    BitBtn1->setFocus();
}

void TEditGoodsForm::setGoodsForm(TGoodsForm* AForm)
{
    FGoodsForm = AForm;
    DBEdit1->bind(AForm->DataSource, QStringLiteral("NAME"));
    DBEdit2->bind(AForm->DataSource, QStringLiteral("PRICE"));
    DBMemo1->bind(AForm->DataSource, QStringLiteral("DESCRIPTION"));
}
