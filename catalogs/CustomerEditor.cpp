/*
 * Builds the dialog in which one customer is added or changed, placing its controls at fixed pixel
 * positions in three steps run from the constructor. setCustomerForm then binds the boxes to
 * columns of the catalog's data source, so they work on the row that the catalog's query is
 * inserting or editing. Nothing is saved here: the catalog posts or cancels that row when the
 * dialog closes. The binding has to come before the dialog is shown, because showEvent reaches the
 * query through the form stored there to fill in two defaults of a new row.
 */
#include "catalogs/CustomerEditor.h"

#include "catalogs/CatalogForm.h"
#include "catalogs/Customers.h"
#include "dbaccess/query.h"
#include "forms/application.h"
#include "forms/characterlimit.h"
#include "forms/datasource.h"
#include "forms/dbcombobox.h"
#include "forms/dbedit.h"
#include "forms/dbmemo.h"
#include "forms/dialogparts.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

// The order of the three steps matters. The second starts its tab chain at DBEdit3 from the first,
// and the third starts at cbTaxTreatment from the second, so each needs the earlier controls to
// exist. Each later step also enlarges the dialog, from a height of 301 to 412 and then 504, and
// the last size set is the one that stays.
TEditCustomerForm::TEditCustomerForm(QWidget* AOwner) : ui::Form(AOwner)
{
    ui::setProgramFont(this);
    resize(373, 301);
    CreateDescribedControls();
    CreateTaxDetailControls();
    CreateEInvoiceControls();
}

void TEditCustomerForm::CreateDescribedControls()
{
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
    // Tab moves on to the next control instead of putting a tab character into the address.
    DBMemo1->setTabChangesFocus(true);
    Label3 = ui::addLabel(this, QStringLiteral("Label3"), tr("Zip code"), QRect(16, 183, 40, 13));
    DBEdit2 = new ui::DBEdit(this, QStringLiteral("DBEdit2"));
    DBEdit2->setGeometry(16, 200, 161, 21);
    ui::setCharacterLimit(DBEdit2, 10);
    Label2 = ui::addLabel(this, QStringLiteral("Label2"), tr("Phone"), QRect(194, 183, 30, 13));
    DBEdit1 = new ui::DBEdit(this, QStringLiteral("DBEdit1"));
    DBEdit1->setGeometry(194, 200, 161, 21);
    ui::setCharacterLimit(DBEdit1, 13);

    // This chain ends at DBEdit3, where the next one begins; a control added at the end here has
    // to become the start of the next chain as well.
    ui::setTabChain({BitBtn1, BitBtn2, DBEdit1, DBEdit2, DBMemo1, DBEdit3});
}

void TEditCustomerForm::CreateTaxDetailControls()
{
    // The tax details below the described boxes; the dialog grows by their height.
    auto addEdit = [this](QLabel*& label, ui::DBEdit*& edit, const QString& labelName, const QString& text,
                          const QString& editName, int left, int top, int width, int limit) {
        // The box sits 17 pixels below the top of its label and is 21 high. City with top 229 gets
        // its box from 246 to 267, and the next row starts at 275, so rows are 46 apart. The label
        // and edit parameters are references to pointers, which is how the members get set.
        label = ui::addLabel(this, labelName, text, QRect(left, top, width, 13));
        edit = new ui::DBEdit(this, editName);
        edit->setGeometry(left, top + 17, width, 21);
        ui::setCharacterLimit(edit, limit);
    };
    addEdit(lblCity, edtCity, QStringLiteral("lblCity"), tr("City"), QStringLiteral("edtCity"), 16, 229, 161,
            60);
    addEdit(lblCountryCode, edtCountryCode, QStringLiteral("lblCountryCode"), tr("Country code"),
            QStringLiteral("edtCountryCode"), 194, 229, 161, 2);
    addEdit(lblVatId, edtVatId, QStringLiteral("lblVatId"), tr("VAT ID"), QStringLiteral("edtVatId"), 16, 275,
            161, 20);
    addEdit(lblEMail, edtEMail, QStringLiteral("lblEMail"), tr("E-mail"), QStringLiteral("edtEMail"), 194,
            275, 161, 100);
    addEdit(lblBuyerReference, edtBuyerReference, QStringLiteral("lblBuyerReference"),
            tr("Buyer reference (Leitweg-ID)"), QStringLiteral("edtBuyerReference"), 16, 321, 161, 60);
    // A combo box does not fit addEdit, so the same offsets are written out: label at 321, box at
    // 321 + 17 = 338.
    lblTaxTreatment =
        ui::addLabel(this, QStringLiteral("lblTaxTreatment"), tr("Tax treatment"), QRect(194, 321, 161, 13));
    cbTaxTreatment = new ui::DBComboBox(this, QStringLiteral("cbTaxTreatment"));
    cbTaxTreatment->setGeometry(194, 338, 161, 21);
    // The first argument is the translated text on display, the second the value for
    // TAX_TREATMENT. The values must stay untranslated, and showEvent relies on DOMESTIC being one
    // of them.
    cbTaxTreatment->addChoice(tr("Domestic"), QStringLiteral("DOMESTIC"));
    cbTaxTreatment->addChoice(tr("EU business \u2014 reverse charge"), QStringLiteral("EU_REVERSE_CHARGE"));
    cbTaxTreatment->addChoice(tr("EU business \u2014 supply of goods"), QStringLiteral("EU_SUPPLY"));
    cbTaxTreatment->addChoice(tr("Outside the EU"), QStringLiteral("EXPORT"));
    resize(373, 412);
    // Country codes are two capital letters (ISO 3166 alpha-2).
    edtCountryCode->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z]{0,2}")), edtCountryCode));
    // The validator accepts small letters, and an empty box too, so capitals are made here: "de"
    // becomes "DE". textEdited is emitted for the user's edits but not for setText, so the handler
    // does not call itself.
    connect(edtCountryCode, &QLineEdit::textEdited, edtCountryCode,
            [box = edtCountryCode](const QString& text) {
                // Text already in capitals is left alone, since setText would move the cursor to
                // the end.
                if (text != text.toUpper())
                    box->setText(text.toUpper());
            });

    ui::setTabChain(
        {DBEdit3, edtCity, edtCountryCode, edtVatId, edtEMail, edtBuyerReference, cbTaxTreatment});
    BitBtn1->setFocus();
}

void TEditCustomerForm::CreateEInvoiceControls()
{
    // Where its e-invoices go, where a credit note's amount is refunded, and whether it is a public buyer.
    lblElectronicAddress = ui::addLabel(this, QStringLiteral("lblElectronicAddress"),
                                        tr("Electronic address"), QRect(16, 367, 161, 13));
    edtElectronicAddress = new ui::DBEdit(this, QStringLiteral("edtElectronicAddress"));
    edtElectronicAddress->setGeometry(16, 384, 161, 21);
    ui::setCharacterLimit(edtElectronicAddress, 100);
    lblElectronicScheme =
        ui::addLabel(this, QStringLiteral("lblElectronicScheme"), tr("Its scheme"), QRect(194, 367, 161, 13));
    cbElectronicScheme = new ui::DBComboBox(this, QStringLiteral("cbElectronicScheme"));
    cbElectronicScheme->setGeometry(194, 384, 161, 21);
    // QT_TR_NOOP only marks the names for translation; tr() in the loop below looks them up at run
    // time. The codes are strings, so that leading zeros as in "0088" survive.
    const struct
    {
        const char* code;
        const char* name;
    } schemes[] = {
        {"EM", QT_TR_NOOP("E-mail address")},
        {"0204", QT_TR_NOOP("Leitweg-ID")},
        {"0088", QT_TR_NOOP("GLN")},
        {"9930", QT_TR_NOOP("German VAT ID")},
        {"0060", QT_TR_NOOP("DUNS number")},
        {"0009", QT_TR_NOOP("SIRET")},
        {"0208", QT_TR_NOOP("Belgian company number")},
    };
    // The empty choice comes first and lets a customer have no scheme.
    cbElectronicScheme->addChoice(QString(), QString());
    // The user sees the name with its code, such as "GLN (0088)", while the value of the choice is
    // the bare code.
    for (const auto& scheme : schemes)
        cbElectronicScheme->addChoice(
            QStringLiteral("%1 (%2)").arg(tr(scheme.name), QLatin1String(scheme.code)),
            QLatin1String(scheme.code));
    lblIban = ui::addLabel(this, QStringLiteral("lblIban"), tr("IBAN for refunds"), QRect(16, 413, 161, 13));
    edtIban = new ui::DBEdit(this, QStringLiteral("edtIban"));
    edtIban->setGeometry(16, 430, 161, 21);
    ui::setCharacterLimit(edtIban, 42);
    lblPublicBuyer =
        ui::addLabel(this, QStringLiteral("lblPublicBuyer"), tr("Public buyer"), QRect(194, 413, 161, 13));
    cbPublicBuyer = new ui::DBComboBox(this, QStringLiteral("cbPublicBuyer"));
    cbPublicBuyer->setGeometry(194, 430, 161, 21);
    cbPublicBuyer->addChoice(tr("No"), QStringLiteral("0"));
    cbPublicBuyer->addChoice(tr("Yes: XRechnung with the Leitweg-ID"), QStringLiteral("1"));
    // Two more rows of 46 pixels each take the height from 412 to 504, which keeps the same 53
    // pixels below the last box as before.
    resize(373, 504);
    ui::setTabChain({cbTaxTreatment, edtElectronicAddress, cbElectronicScheme, edtIban, cbPublicBuyer});
    BitBtn1->setFocus();
}

// AForm must not be null, and its DataSource must already exist, as it does once the TCatalogForm
// constructor has run.
void TEditCustomerForm::setCustomerForm(TCustomerForm* AForm)
{
    FCustomerForm = AForm;
    // The numbers in the control names do not follow the layout: DBEdit3 is the name, DBEdit2 the
    // zip code and DBEdit1 the phone, as captioned in CreateDescribedControls.
    DBEdit3->bind(AForm->DataSource, QStringLiteral("NAME"));
    DBMemo1->bind(AForm->DataSource, QStringLiteral("ADDRESS"));
    DBEdit2->bind(AForm->DataSource, QStringLiteral("ZIPCODE"));
    DBEdit1->bind(AForm->DataSource, QStringLiteral("PHONE"));
    edtCity->bind(AForm->DataSource, QStringLiteral("CITY"));
    edtCountryCode->bind(AForm->DataSource, QStringLiteral("COUNTRY_CODE"));
    edtVatId->bind(AForm->DataSource, QStringLiteral("VAT_ID"));
    edtEMail->bind(AForm->DataSource, QStringLiteral("EMAIL"));
    edtBuyerReference->bind(AForm->DataSource, QStringLiteral("BUYER_REFERENCE"));
    cbTaxTreatment->bind(AForm->DataSource, QStringLiteral("TAX_TREATMENT"));
    edtElectronicAddress->bind(AForm->DataSource, QStringLiteral("ELECTRONIC_ADDRESS"));
    cbElectronicScheme->bind(AForm->DataSource, QStringLiteral("ELECTRONIC_SCHEME"));
    edtIban->bind(AForm->DataSource, QStringLiteral("IBAN"));
    cbPublicBuyer->bind(AForm->DataSource, QStringLiteral("PUBLIC_BUYER"));
}

// The defaults are set before the base class handles the event. A show event can come more than
// once for the same dialog, so each default is written only while its field is still null and a
// choice already made is kept.
void TEditCustomerForm::showEvent(QShowEvent* event)
{
    // The catalog inserts the row after the dialog is made: a new customer is taxed at home.
    ui::guarded([this] {
        // Without a customer form or its query, nothing is filled in.
        db::Query* customers = FCustomerForm ? FCustomerForm->qryCustomer : nullptr;
        // Only a row being inserted gets the default; opening an existing customer whose field is
        // null leaves it null.
        if (customers && customers->state() == db::Query::State::Insert &&
            customers->fieldByName(QStringLiteral("TAX_TREATMENT")).isNull())
            customers->fieldByName(QStringLiteral("TAX_TREATMENT")).setValue(QStringLiteral("DOMESTIC"));
        // "0" is the value behind the No choice of cbPublicBuyer, so the two have to be changed
        // together.
        if (customers && customers->state() == db::Query::State::Insert &&
            customers->fieldByName(QStringLiteral("PUBLIC_BUYER")).isNull())
            customers->fieldByName(QStringLiteral("PUBLIC_BUYER")).setValue(QStringLiteral("0"));
    });
    ui::Form::showEvent(event);
}
