#pragma once

#include "catalogs/CatalogForm.h"

class QSplitter;
namespace ui {
class DBMemo;
}

// The goods catalog with the description pane of the current product. In pick mode the caller
// reads PRODUCT_ID, NAME and PRICE of qryGoods' current row.
class TGoodsForm : public TCatalogForm
{
    Q_OBJECT
public:
    explicit TGoodsForm(QWidget* AOwner = nullptr);
    ~TGoodsForm() override;

    db::Query* qryGoods;
    TFDUpdateSQL* FDUpdateGoods;
    QSplitter* Splitter1;
    ui::DBMemo* DBMemo1;

protected:
    ui::Form* CreateEditForm() override;
};
