/*
 * Lists the customers in a catalog window and gives the shared catalog code what it needs to edit,
 * search and import them. The constructor builds the SQL that writes a row first, then the list
 * query that uses it, then the layout. A row travels from the SELECT through the field definitions
 * into the grid and the editor, and back through the insert, update or delete statement. A column
 * is therefore named in several places that have to agree: the SELECT, the field definitions, the
 * search columns and the statements that write or compare the row.
 */
#include "catalogs/Customers.h"

#include "catalogs/CustomerEditor.h"
#include "dbaccess/query.h"
#include "forms/dbedit.h"
#include "forms/dbgrid.h"

#include <QCoreApplication>
#include <QToolBar>
#include <QVBoxLayout>

// The base class takes seven object names and four texts, each by position, so neither list can be
// reordered freely. The names do not follow their own numbers: ToolButton2 stands last here, after
// ToolButton4. The fourth text is left empty for customers, while the goods catalog passes one of
// its own.
TCustomerForm::TCustomerForm(QWidget* AOwner)
    : TCatalogForm(AOwner,
                   {QStringLiteral("btnAddRecord"), QStringLiteral("btnEditRecord"),
                    QStringLiteral("btnDeleteRecord"), QStringLiteral("ToolButton1"),
                    QStringLiteral("ToolButton3"), QStringLiteral("ToolButton4"),
                    QStringLiteral("ToolButton2")},
                   {tr("Add customer"), tr("Edit customer"),
                    tr("Are you sure you want to delete the customer?"), QString()})
{
    setWindowTitle(tr("Customers"));
    resize(648, 359);

    // The update set has to exist before the list is created, because CreateCustomerList hands the
    // pointer FDUpdateCustomer to the query and nothing sets it earlier.
    CreateUpdateSql();
    CreateCustomerList();
    PlaceWidgets();
}

// Fills the four statements the list query works with. Parameters starting with :new_ carry the
// edited values and those starting with :old_ the values the row had before, each followed by the
// name of its column. The conversions in the insert are repeated in the update, so a value is
// stored the same way whichever statement writes it; change them in pairs.
void TCustomerForm::CreateUpdateSql()
{
    FDUpdateCustomer = new TFDUpdateSQL(this);
    FDUpdateCustomer->setObjectName(QStringLiteral("FDUpdateCustomer"));
    // The key is passed in as a parameter, so it must be drawn from the generator before this
    // runs. A null tax treatment becomes DOMESTIC and a null public_buyer becomes 0, while an
    // empty electronic scheme becomes null. The IBAN loses its blanks and is put in capitals:
    // "de12 3456" is stored as "DE123456". VARCHAR(20) has room for the longest treatment code,
    // EU_REVERSE_CHARGE, with its 17 characters.
    FDUpdateCustomer->insertSql = {
        QStringLiteral("INSERT INTO customer (customer_id,"),
        QStringLiteral("                      name,"),
        QStringLiteral("                      address,"),
        QStringLiteral("                      zipcode,"),
        QStringLiteral("                      phone,"),
        QStringLiteral("                      city,"),
        QStringLiteral("                      country_code,"),
        QStringLiteral("                      vat_id,"),
        QStringLiteral("                      email,"),
        QStringLiteral("                      buyer_reference,"),
        QStringLiteral("                      tax_treatment,"),
        QStringLiteral("                      electronic_address,"),
        QStringLiteral("                      electronic_scheme,"),
        QStringLiteral("                      iban,"),
        QStringLiteral("                      public_buyer)"),
        QStringLiteral("VALUES (:new_customer_id,"),
        QStringLiteral("        :new_name,"),
        QStringLiteral("        :new_address,"),
        QStringLiteral("        :new_zipcode,"),
        QStringLiteral("        :new_phone,"),
        QStringLiteral("        :new_city,"),
        QStringLiteral("        :new_country_code,"),
        QStringLiteral("        :new_vat_id,"),
        QStringLiteral("        :new_email,"),
        QStringLiteral("        :new_buyer_reference,"),
        QStringLiteral("        COALESCE(CAST(:new_tax_treatment AS VARCHAR(20)), 'DOMESTIC'),"),
        QStringLiteral("        :new_electronic_address,"),
        QStringLiteral("        NULLIF(CAST(:new_electronic_scheme AS VARCHAR(4)), ''),"),
        QStringLiteral("        UPPER(REPLACE(CAST(:new_iban AS VARCHAR(42)), ' ', '')),"),
        QStringLiteral("        COALESCE(CAST(:new_public_buyer AS SMALLINT), 0))"),
    };
    // The row is found by its old key and the key itself is not among the columns set, so an edit
    // can't renumber a customer.
    FDUpdateCustomer->modifySql = {
        QStringLiteral("UPDATE customer"),
        QStringLiteral("SET name = :new_name,"),
        QStringLiteral("    address = :new_address,"),
        QStringLiteral("    zipcode = :new_zipcode,"),
        QStringLiteral("    phone = :new_phone,"),
        QStringLiteral("    city = :new_city,"),
        QStringLiteral("    country_code = :new_country_code,"),
        QStringLiteral("    vat_id = :new_vat_id,"),
        QStringLiteral("    email = :new_email,"),
        QStringLiteral("    buyer_reference = :new_buyer_reference,"),
        QStringLiteral("    tax_treatment = COALESCE(CAST(:new_tax_treatment AS VARCHAR(20)), 'DOMESTIC'),"),
        QStringLiteral("    electronic_address = :new_electronic_address,"),
        QStringLiteral("    electronic_scheme = NULLIF(CAST(:new_electronic_scheme AS VARCHAR(4)), ''),"),
        QStringLiteral("    iban = UPPER(REPLACE(CAST(:new_iban AS VARCHAR(42)), ' ', '')),"),
        QStringLiteral("    public_buyer = COALESCE(CAST(:new_public_buyer AS SMALLINT), 0)"),
        QStringLiteral("WHERE (customer_id = :old_customer_id)"),
    };
    FDUpdateCustomer->deleteSql = {
        QStringLiteral("DELETE FROM customer"),
        QStringLiteral("WHERE (customer_id = :old_customer_id)"),
        QString(),
    };
    // Returns a row only while the stored customer still equals the values read earlier, so an
    // empty result means that somebody changed or deleted it. IS NOT DISTINCT FROM counts two
    // nulls as equal, where "=" would yield null and make a customer without a phone look changed.
    // The scheme and the IBAN go through the same conversions as on writing: a row that still
    // holds "de12 3456" has to match the stored "DE123456". The text of public_buyer is cast back
    // to the column's number.
    FDUpdateCustomer->unchangedSql = {
        QStringLiteral("SELECT 1 FROM customer"),
        QStringLiteral("WHERE customer_id = :old_customer_id"),
        QStringLiteral("  AND name IS NOT DISTINCT FROM :old_name"),
        QStringLiteral("  AND address IS NOT DISTINCT FROM :old_address"),
        QStringLiteral("  AND zipcode IS NOT DISTINCT FROM :old_zipcode"),
        QStringLiteral("  AND phone IS NOT DISTINCT FROM :old_phone"),
        QStringLiteral("  AND city IS NOT DISTINCT FROM :old_city"),
        QStringLiteral("  AND country_code IS NOT DISTINCT FROM :old_country_code"),
        QStringLiteral("  AND vat_id IS NOT DISTINCT FROM :old_vat_id"),
        QStringLiteral("  AND email IS NOT DISTINCT FROM :old_email"),
        QStringLiteral("  AND buyer_reference IS NOT DISTINCT FROM :old_buyer_reference"),
        QStringLiteral("  AND tax_treatment IS NOT DISTINCT FROM :old_tax_treatment"),
        QStringLiteral("  AND electronic_address IS NOT DISTINCT FROM :old_electronic_address"),
        QStringLiteral("  AND electronic_scheme IS NOT DISTINCT FROM NULLIF(CAST(:old_electronic_scheme AS "
                       "VARCHAR(4)), '')"),
        QStringLiteral(
            "  AND iban IS NOT DISTINCT FROM UPPER(REPLACE(CAST(:old_iban AS VARCHAR(42)), ' ', ''))"),
        QStringLiteral("  AND public_buyer IS NOT DISTINCT FROM CAST(:old_public_buyer AS SMALLINT)"),
    };
}

// Each field names only what differs from the defaults.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
std::vector<db::FieldDef> TCustomerForm::CustomerFields() const
{
    using db::FieldType;
    // These are the listed columns, apart from the hidden key, in the order of the SELECT. An
    // address may have 250 characters, but its display width is set to 50 so that it doesn't crowd
    // out the other columns.
    std::vector<db::FieldDef> fields = {
        {.name = "CUSTOMER_ID",
         .type = FieldType::Integer,
         .displayLabel = tr("Id"),
         .visible = false,
         .key = true,
         .component = "qryCustomerCUSTOMER_ID"},
        {.name = "NAME",
         .type = FieldType::String,
         .displayLabel = tr("Name"),
         .size = 60,
         .required = true,
         .component = "qryCustomerNAME"},
        {.name = "ADDRESS",
         .type = FieldType::String,
         .displayLabel = tr("Address"),
         .size = 250,
         .displayWidth = 50,
         .component = "qryCustomerADDRESS"},
        {.name = "ZIPCODE",
         .type = FieldType::FixedChar,
         .displayLabel = tr("Zip code"),
         .size = 10,
         .component = "qryCustomerZIPCODE"},
        {.name = "PHONE",
         .type = FieldType::String,
         .displayLabel = tr("Phone"),
         .size = 13,
         .component = "qryCustomerPHONE"},
    };
    // The tax details are edited, not listed.
    const std::vector<db::FieldDef> taxDetails = TaxDetailFields();
    // The hidden fields go behind the listed ones, which keeps the whole vector in the order of
    // the SELECT list.
    fields.insert(fields.end(), taxDetails.begin(), taxDetails.end());
    return fields;
}

// Every field here is invisible, so the grid leaves it out while the query still loads it for the
// editor. The sizes count characters and also limit imported cells, since the import dialog takes
// its definitions from this query.
std::vector<db::FieldDef> TCustomerForm::TaxDetailFields() const
{
    using db::FieldType;
    // An IBAN has at most 34 characters, which makes nine groups of four or fewer with eight
    // blanks between them, hence the size 42; the blanks are taken out when the row is written.
    // PUBLIC_BUYER is a text of one character although the table holds a number, because the
    // editor's choices are the texts "0" and "1".
    return {
        {.name = "CITY",
         .type = FieldType::String,
         .displayLabel = tr("City"),
         .size = 60,
         .visible = false,
         .component = "qryCustomerCITY"},
        {.name = "COUNTRY_CODE",
         .type = FieldType::FixedChar,
         .displayLabel = tr("Country code"),
         .size = 2,
         .visible = false,
         .component = "qryCustomerCOUNTRY_CODE"},
        {.name = "VAT_ID",
         .type = FieldType::String,
         .displayLabel = tr("VAT ID"),
         .size = 20,
         .visible = false,
         .component = "qryCustomerVAT_ID"},
        {.name = "EMAIL",
         .type = FieldType::String,
         .displayLabel = tr("E-mail"),
         .size = 100,
         .visible = false,
         .component = "qryCustomerEMAIL"},
        {.name = "BUYER_REFERENCE",
         .type = FieldType::String,
         .displayLabel = tr("Buyer reference"),
         .size = 60,
         .visible = false,
         .component = "qryCustomerBUYER_REFERENCE"},
        {.name = "TAX_TREATMENT",
         .type = FieldType::String,
         .displayLabel = tr("Tax treatment"),
         .size = 20,
         .visible = false,
         .component = "qryCustomerTAX_TREATMENT"},
        {.name = "ELECTRONIC_ADDRESS",
         .type = FieldType::String,
         .displayLabel = tr("Electronic address"),
         .size = 100,
         .visible = false,
         .component = "qryCustomerELECTRONIC_ADDRESS"},
        {.name = "ELECTRONIC_SCHEME",
         .type = FieldType::String,
         .displayLabel = tr("Scheme"),
         .size = 4,
         .visible = false,
         .component = "qryCustomerELECTRONIC_SCHEME"},
        {.name = "IBAN",
         .type = FieldType::String,
         .displayLabel = tr("IBAN"),
         .size = 42, // as typed, in groups of four
         .visible = false,
         .component = "qryCustomerIBAN"},
        {.name = "PUBLIC_BUYER",
         .type = FieldType::String,
         .displayLabel = tr("Public buyer"),
         .size = 1,
         .visible = false,
         .component = "qryCustomerPUBLIC_BUYER"},
    };
}
#pragma GCC diagnostic pop

// Creates the query behind the grid and ties it to its fields and its update set. The customer_id
// after the name in ORDER BY gives customers of the same name a fixed order, so they don't change
// places when the list is read again.
void TCustomerForm::CreateCustomerList()
{
    qryCustomer = CreateListQuery(QStringLiteral("qryCustomer"),
                                  {
                                      QStringLiteral("SELECT"),
                                      QStringLiteral("    customer_id,"),
                                      QStringLiteral("    name,"),
                                      QStringLiteral("    address,"),
                                      QStringLiteral("    zipcode,"),
                                      QStringLiteral("    phone,"),
                                      QStringLiteral("    city,"),
                                      QStringLiteral("    country_code,"),
                                      QStringLiteral("    vat_id,"),
                                      QStringLiteral("    email,"),
                                      QStringLiteral("    buyer_reference,"),
                                      QStringLiteral("    tax_treatment,"),
                                      QStringLiteral("    electronic_address,"),
                                      QStringLiteral("    electronic_scheme,"),
                                      QStringLiteral("    iban,"),
                                      QStringLiteral("    CAST(public_buyer AS VARCHAR(1)) AS public_buyer"),
                                      QStringLiteral("FROM"),
                                      QStringLiteral("    customer"),
                                      QStringLiteral("ORDER BY name, customer_id"),
                                  },
                                  CustomerFields(), FDUpdateCustomer);
    // The insert statement expects a finished key and returns nothing, so the number comes from
    // the generator on this side. The import draws from the same generator, which keeps the two
    // ways of adding customers from handing out the same number.
    qryCustomer->setGenerator(QStringLiteral("CUSTOMER_ID"), QStringLiteral("GEN_CUSTOMER_ID"));
    // NAME is the only field marked as required, so it is the one this check concerns;
    // EditPostFailed looks at the same field when a post fails.
    qryCustomer->setCheckRequired(true);
    // The search reads the same columns as the list, including the cast of public_buyer, so a row
    // it finds has the same shape and types as a listed one. A column added to the SELECT belongs
    // here too. The 60 matches the size of NAME.
    SetFindSource(
        QStringLiteral("customer_id, name, address, zipcode, phone, city, country_code, vat_id, "
                       "email, buyer_reference, tax_treatment, electronic_address, electronic_scheme, "
                       "iban, CAST(public_buyer AS VARCHAR(1)) AS public_buyer"),
        QStringLiteral("customer"), QStringLiteral("customer_id"), 60);
}

// Stacks the tool bar above the grid without margins. Only the grid has a stretch factor, so it
// takes all the height that is gained when the window grows.
void TCustomerForm::PlaceWidgets()
{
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

// The editor is bound to this window's data source before it is returned, so its boxes follow
// whichever row is current from then on. It is also a child of this window and can't outlive it.
ui::Form* TCustomerForm::CreateEditForm()
{
    auto* editForm = new TEditCustomerForm(this);
    editForm->setCustomerForm(this);
    return editForm;
}

// Moves the focus to DBEdit3 if the post failed while NAME was null; after other failures the
// focus stays where it was. The cast is unchecked and relies on CreateEditForm being the place
// where the form was made, so the two must keep naming the same class.
void TCustomerForm::EditPostFailed(ui::Form* AEditForm)
{
    auto* editForm = static_cast<TEditCustomerForm*>(AEditForm);
    if (qryCustomer->fieldByName(QStringLiteral("NAME")).isNull())
        editForm->DBEdit3->setFocus();
}

// Describes the import to TImportForm, which builds its own INSERT and doesn't use
// FDUpdateCustomer. The conversions of that update set therefore don't apply to imported rows,
// which matters if a column such as IBAN is ever added here.
TImportTarget TCustomerForm::ImportTarget() const
{
    // NAME has to stay first, because the import treats the first column as the name that must be
    // mapped and be unique. The key's value is an SQL expression that is placed in the statement
    // as it stands. A cell for TAX_TREATMENT may hold the code or its caption, translated in the
    // editor's context; an empty one becomes DOMESTIC. ADDRESS, named last, may span several
    // lines.
    return {
        QStringLiteral("customer"),
        QStringLiteral("CUSTOMER_ID"),
        QStringLiteral("NEXT VALUE FOR gen_customer_id"),
        {QStringLiteral("NAME"), QStringLiteral("ADDRESS"), QStringLiteral("ZIPCODE"),
         QStringLiteral("PHONE"), QStringLiteral("CITY"), QStringLiteral("COUNTRY_CODE"),
         QStringLiteral("VAT_ID"), QStringLiteral("EMAIL"), QStringLiteral("BUYER_REFERENCE"),
         QStringLiteral("TAX_TREATMENT")},
        {{QStringLiteral("TAX_TREATMENT"),
          {{QStringLiteral("DOMESTIC"), QCoreApplication::translate("TEditCustomerForm", "Domestic")},
           {QStringLiteral("EU_REVERSE_CHARGE"),
            QCoreApplication::translate("TEditCustomerForm", "EU business \u2014 reverse charge")},
           {QStringLiteral("EU_SUPPLY"),
            QCoreApplication::translate("TEditCustomerForm", "EU business \u2014 supply of goods")},
           {QStringLiteral("EXPORT"), QCoreApplication::translate("TEditCustomerForm", "Outside the EU")}}}},
        {{QStringLiteral("TAX_TREATMENT"), QStringLiteral("DOMESTIC")}},
        {QStringLiteral("ADDRESS")}};
}
