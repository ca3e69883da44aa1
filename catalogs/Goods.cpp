#include "catalogs/Goods.h"

#include "catalogs/GoodsEditor.h"
#include "dbaccess/query.h"
#include "forms/controls.h"
#include "startup/dMain.h"

#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

TGoodsForm::TGoodsForm(QWidget* AOwner)
    : TCatalogForm(
          AOwner,
          {QStringLiteral("ToolButton1"), QStringLiteral("ToolButton2"), QStringLiteral("ToolButton3"),
           QStringLiteral("ToolButton4"), QStringLiteral("ToolButton7"), QStringLiteral("ToolButton6"),
           QStringLiteral("ToolButton5")},
          {QStringLiteral("Add item"), QStringLiteral("Edit item"),
           QStringLiteral("Are you sure you want to delete the item?"), QStringLiteral("Delete record?")})
{
    setWindowTitle(QStringLiteral("Goods"));
    resize(560, 388);

    FDUpdateGoods = new TFDUpdateSQL(this);
    FDUpdateGoods->setObjectName(QStringLiteral("FDUpdateGoods"));
    FDUpdateGoods->InsertSQL = {
        QStringLiteral("INSERT INTO PRODUCT"),
        QStringLiteral("(NAME, PRICE, DESCRIPTION)"),
        QStringLiteral("VALUES (:NEW_NAME, :NEW_PRICE, :NEW_DESCRIPTION)"),
        QStringLiteral("RETURNING PRODUCT_ID"),
    };
    FDUpdateGoods->ModifySQL = {
        QStringLiteral("UPDATE PRODUCT"),
        QStringLiteral("SET PRODUCT_ID = :NEW_PRODUCT_ID, NAME = :NEW_NAME, PRICE = :NEW_PRICE, "),
        QStringLiteral("  DESCRIPTION = :NEW_DESCRIPTION"),
        QStringLiteral("WHERE PRODUCT_ID = :OLD_PRODUCT_ID"),
    };
    FDUpdateGoods->DeleteSQL = {
        QStringLiteral("DELETE FROM PRODUCT"),
        QStringLiteral("WHERE PRODUCT_ID = :OLD_PRODUCT_ID"),
    };

    qryGoods = new db::Query(this, QStringLiteral("qryGoods"));
    if (dmMain) {
        qryGoods->setConnection(dmMain->FDConnection);
        qryGoods->setTransaction(dmMain->trRead);
    }
    qryGoods->setUpdateTransaction(trWrite);
    qryGoods->setSql({
        QStringLiteral("SELECT"),
        QStringLiteral("    product_id,"),
        QStringLiteral("    name,"),
        QStringLiteral("    price,"),
        QStringLiteral("    description"),
        QStringLiteral("FROM"),
        QStringLiteral("    product"),
        QStringLiteral("ORDER BY name"),
    });
    std::vector<db::FieldDef> fields(4);
    fields[0].name = QStringLiteral("PRODUCT_ID");
    fields[0].type = db::FieldType::Integer;
    fields[0].displayLabel = QStringLiteral("Id");
    fields[0].visible = false;
    fields[0].key = true;
    fields[0].readOnly = true;
    fields[0].component = QStringLiteral("qryGoodsPRODUCT_ID");
    fields[1].name = QStringLiteral("NAME");
    fields[1].type = db::FieldType::String;
    fields[1].displayLabel = QStringLiteral("Name");
    fields[1].size = 40;
    fields[1].required = true;
    fields[1].component = QStringLiteral("qryGoodsNAME");
    fields[2].name = QStringLiteral("PRICE");
    fields[2].type = db::FieldType::Float;
    fields[2].displayLabel = QStringLiteral("Price");
    fields[2].required = true;
    fields[2].displayFormat = QStringLiteral("0.00");
    fields[2].displayWidth = 10;
    fields[2].component = QStringLiteral("qryGoodsPRICE");
    fields[3].name = QStringLiteral("DESCRIPTION");
    fields[3].type = db::FieldType::Memo;
    fields[3].displayLabel = QStringLiteral("Description");
    fields[3].visible = false;
    fields[3].component = QStringLiteral("qryGoodsDESCRIPTION");
    qryGoods->setFields(fields);
    qryGoods->setUpdateSql({FDUpdateGoods->InsertSQL, FDUpdateGoods->ModifySQL, FDUpdateGoods->DeleteSQL});
    qryGoods->setCheckRequired(false);
    SetListQuery(qryGoods);

    DBMemo1 = new ui::DBMemo(this, QStringLiteral("DBMemo1"));
    DBMemo1->setReadOnly(true);
    DBMemo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    DBMemo1->setFocusPolicy(Qt::StrongFocus);
    DBMemo1->setTabChangesFocus(true);
    DBMemo1->bind(DataSource, QStringLiteral("DESCRIPTION"));

    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(3);
    Splitter1->setChildrenCollapsible(false);
    Splitter1->addWidget(DBGrid);
    Splitter1->addWidget(DBMemo1);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    DBGrid->setMinimumHeight(30);
    DBMemo1->setMinimumHeight(30);
    Splitter1->setSizes({244, 106});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(Splitter1, 1);
    setTabOrder(DBGrid, DBMemo1);
    DBGrid->setFocus();
}

TGoodsForm::~TGoodsForm()
{
    // The pane hangs on the query, which goes before it otherwise.
    delete DBMemo1;
    DBMemo1 = nullptr;
}

ui::Form* TGoodsForm::CreateEditForm()
{
    auto* editForm = new TEditGoodsForm(this);
    editForm->setGoodsForm(this);
    return editForm;
}
