#pragma once

#include "catalogs/CatalogForm.h"

class QSplitter;
namespace ui {
class DBMemo;
}

// The largest money amount either way: a price, a line's quantity × price, an invoice's amount; the
// database holds the same limit (database/schema.sql). Eleven digits with cents leave a double's
// rounding far below a cent in a line's product and in the sum of an invoice's lines, and fit a 64-bit
// count of ten-thousandths with room to spare.
inline constexpr double MaxMoneyAmount = 999999999.99;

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
    TImportTarget ImportTarget() const override;

private:
    // The window's parts, made in this order by the constructor.
    void CreateUpdateSql();
    void CreateGoodsList(); // the list query over the update set, with its search
    void PlaceWidgets();    // the tool bar and the grid, in the tab order
    std::vector<db::FieldDef> GoodsFields() const;
};
