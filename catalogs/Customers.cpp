#include "catalogs/Customers.h"

#include "catalogs/CustomerEditor.h"
#include "dbaccess/query.h"
#include "forms/controls.h"
#include "startup/dMain.h"

#include <QToolBar>
#include <QVBoxLayout>

TCustomerForm::TCustomerForm(QWidget* AOwner)
    : TCatalogForm(AOwner,
                   {QStringLiteral("btnAddRecord"), QStringLiteral("btnEditRecord"),
                    QStringLiteral("btnDeleteRecord"), QStringLiteral("ToolButton1"),
                    QStringLiteral("ToolButton3"), QStringLiteral("ToolButton4"),
                    QStringLiteral("ToolButton2")},
                   {QStringLiteral("Add customer"), QStringLiteral("Edit customer"),
                    QStringLiteral("Are you sure you want to delete the customer?"), QString()})
{
    setWindowTitle(QStringLiteral("Customers"));
    resize(648, 359);

    FDUpdateCustomer = new TFDUpdateSQL(this);
    FDUpdateCustomer->setObjectName(QStringLiteral("FDUpdateCustomer"));
    FDUpdateCustomer->InsertSQL = {
        QStringLiteral("INSERT INTO customer (customer_id,"),
        QStringLiteral("                      name,"),
        QStringLiteral("                      address,"),
        QStringLiteral("                      zipcode,"),
        QStringLiteral("                      phone)"),
        QStringLiteral("VALUES (:new_customer_id,"),
        QStringLiteral("        :new_name,"),
        QStringLiteral("        :new_address,"),
        QStringLiteral("        :new_zipcode,"),
        QStringLiteral("        :new_phone)"),
    };
    FDUpdateCustomer->ModifySQL = {
        QStringLiteral("UPDATE customer"),
        QStringLiteral("SET name = :new_name,"),
        QStringLiteral("    address = :new_address,"),
        QStringLiteral("    zipcode = :new_zipcode,"),
        QStringLiteral("    phone = :new_phone"),
        QStringLiteral("WHERE (customer_id = :old_customer_id)"),
    };
    FDUpdateCustomer->DeleteSQL = {
        QStringLiteral("DELETE FROM customer"),
        QStringLiteral("WHERE (customer_id = :old_customer_id)"),
        QString(),
    };

    qryCustomer = new db::Query(this, QStringLiteral("qryCustomer"));
    if (dmMain) {
        qryCustomer->setConnection(dmMain->FDConnection);
        qryCustomer->setTransaction(dmMain->trRead);
    }
    qryCustomer->setUpdateTransaction(trWrite);
    qryCustomer->setSql({
        QStringLiteral("SELECT"),
        QStringLiteral("    customer_id,"),
        QStringLiteral("    name,"),
        QStringLiteral("    address,"),
        QStringLiteral("    zipcode,"),
        QStringLiteral("    phone"),
        QStringLiteral("FROM"),
        QStringLiteral("    customer"),
        QStringLiteral("ORDER BY name"),
    });
    std::vector<db::FieldDef> fields(5);
    fields[0].name = QStringLiteral("CUSTOMER_ID");
    fields[0].type = db::FieldType::Integer;
    fields[0].displayLabel = QStringLiteral("Id");
    fields[0].visible = false;
    fields[0].key = true;
    fields[0].component = QStringLiteral("qryCustomerCUSTOMER_ID");
    fields[1].name = QStringLiteral("NAME");
    fields[1].type = db::FieldType::String;
    fields[1].displayLabel = QStringLiteral("Name");
    fields[1].size = 60;
    fields[1].required = true;
    fields[1].component = QStringLiteral("qryCustomerNAME");
    fields[2].name = QStringLiteral("ADDRESS");
    fields[2].type = db::FieldType::String;
    fields[2].displayLabel = QStringLiteral("Address");
    fields[2].size = 250;
    fields[2].displayWidth = 50;
    fields[2].component = QStringLiteral("qryCustomerADDRESS");
    fields[3].name = QStringLiteral("ZIPCODE");
    fields[3].type = db::FieldType::FixedChar;
    fields[3].displayLabel = QStringLiteral("Zip code");
    fields[3].size = 10;
    fields[3].component = QStringLiteral("qryCustomerZIPCODE");
    fields[4].name = QStringLiteral("PHONE");
    fields[4].type = db::FieldType::String;
    fields[4].displayLabel = QStringLiteral("Phone");
    fields[4].size = 13;
    fields[4].component = QStringLiteral("qryCustomerPHONE");
    qryCustomer->setFields(fields);
    qryCustomer->setUpdateSql(
        {FDUpdateCustomer->InsertSQL, FDUpdateCustomer->ModifySQL, FDUpdateCustomer->DeleteSQL});
    qryCustomer->setGenerator(QStringLiteral("CUSTOMER_ID"), QStringLiteral("GEN_CUSTOMER_ID"));
    qryCustomer->setCheckRequired(true);
    SetListQuery(qryCustomer);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(DBGrid, 1);
    // The grid comes first in the tab order, so it has the focus when the window opens.
    setTabOrder(DBGrid, ToolBar1);
    DBGrid->setFocus();
}

TCustomerForm::~TCustomerForm() = default;

ui::Form* TCustomerForm::CreateEditForm()
{
    auto* editForm = new TEditCustomerForm(this);
    editForm->setCustomerForm(this);
    return editForm;
}

void TCustomerForm::EditPostFailed(ui::Form* AEditForm)
{
    auto* editForm = static_cast<TEditCustomerForm*>(AEditForm);
    if (qryCustomer->fieldByName(QStringLiteral("NAME")).isNull())
        editForm->DBEdit3->setFocus();
}
