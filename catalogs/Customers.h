#pragma once

#include "catalogs/CatalogForm.h"

// The customer catalog. In pick mode the caller reads CUSTOMER_ID and NAME of qryCustomer's
// current row.
class TCustomerForm : public TCatalogForm
{
    Q_OBJECT
public:
    explicit TCustomerForm(QWidget* AOwner = nullptr);
    ~TCustomerForm() override;

    db::Query* qryCustomer;
    TFDUpdateSQL* FDUpdateCustomer;

protected:
    ui::Form* CreateEditForm() override;
    void EditPostFailed(ui::Form* AEditForm) override;
    TImportTarget ImportTarget() const override;

private:
    // The window's parts, made in this order by the constructor.
    void CreateUpdateSql();
    void CreateCustomerList(); // the list query over the update set, with its search
    void PlaceWidgets();       // the tool bar and the grid, in the tab order
    std::vector<db::FieldDef> CustomerFields() const;
    std::vector<db::FieldDef> TaxDetailFields() const; // the hidden columns the editor fills
};
