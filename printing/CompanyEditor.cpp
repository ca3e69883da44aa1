/*
 * Edits the one row of the company table in a dialog. The constructor builds the boxes and the
 * save command, then FormCreate reads the row into the boxes and keeps a copy in FCompanyAsRead.
 * On OK, FormClose may first ask about the VAT rates of a new country, then checks the boxes,
 * compares the stored row with that copy and writes all columns in one write transaction. A save
 * that does not succeed leaves the dialog open; closing without OK discards the input. The query,
 * the reading by position and the save's parameters must cover the same columns.
 */
#include "printing/CompanyEditor.h"

#include "billing/countries.h"
#include "dbaccess/command.h"
#include "dbaccess/error.h"
#include "dbaccess/text.h"
#include "dbaccess/transaction.h"
#include "forms/application.h"
#include "forms/characterlimit.h"
#include "forms/dialogparts.h"
#include "session/writetransaction.h"
#include "startup/dMain.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <iterator>
#include <utility>

namespace {

// The parent widget owns the box and deletes it; the form's members only point to it. The same
// holds for the memos below.
QLineEdit* addLineEdit(QWidget* parent, const QString& name, const QRect& place, int maxLength)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(place);
    ui::setCharacterLimit(edit, maxLength);
    return edit;
}

QPlainTextEdit* addMemo(QWidget* parent, const QString& name, const QRect& place)
{
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    memo->setGeometry(place);
    // Without this, Tab would type a tab character into the memo instead of moving on along the
    // chain set in PlaceButtons.
    memo->setTabChangesFocus(true);
    return memo;
}

// The order of the columns is a contract: FormCreate reads them as row[0] to row[20], and
// FormClose takes the country code from position 10. A new column belongs at the end, or those
// numbers shift. FormClose runs the same text again to see whether the row has changed, so both
// reads must return the same columns.
const QString CompanySql = QStringLiteral(
    "SELECT name, address, phone, email, tax_number, bank_details, footer, street, postcode, city, "
    "country_code, "
    "vat_id, legal_registration, contact_name, iban, bic, currency, payment_days, payment_terms, "
    "electronic_address, logo FROM company WHERE company_id = 1");

// The database's default, and the program's when the box is left empty.
const QString DefaultCurrency = QStringLiteral("EUR");

// Brings codes typed in groups to one form: "de12 3456" becomes "DE123456". For the IBAN and the
// BIC, both the check and the save use it, so what was checked is what is stored.
QString withoutBlanks(const QString& text)
{
    QString compact = text;
    compact.remove(QRegularExpression(QStringLiteral("\\s")));
    return compact.toUpper();
}

// ISO 13616: the country and check digits moved to the end, every letter read as 10..35, the whole
// number leaves 1 when divided by 97.
bool isIban(const QString& compact)
{
    // Two letters, two digits and 11 to 30 more characters make 15 to 34 in all. The pattern also
    // guards the arithmetic below, which holds only for digits and the capitals A to Z.
    static const QRegularExpression form(QStringLiteral("^[A-Z]{2}[0-9]{2}[A-Z0-9]{11,30}$"));
    if (!form.match(compact).hasMatch())
        return false;
    const QString moved = compact.mid(4) + compact.left(4);
    int remainder = 0;
    for (const QChar c : moved) {
        const int value = c.isDigit() ? c.digitValue() : c.unicode() - u'A' + 10;
        // The number is far too long for an int, so only the remainder is carried along. A letter
        // adds two decimal digits and shifts by 100, a digit adds one and shifts by 10. For "DE"
        // from a remainder of 0: D is 13, giving 13; E is 14, giving 1314 % 97 = 53. The
        // intermediate value stays below 97 * 100, so it cannot overflow.
        remainder = (remainder * (value >= 10 ? 100 : 10) + value) % 97;
    }
    return remainder == 1;
}

bool isCountryCode(const QString& code)
{
    static const QRegularExpression form(QStringLiteral("^[A-Z]{2}$"));
    // The pattern alone would accept letter pairs that stand for no territory, and the lookup
    // alone also takes numeric codes, so both are needed. It expects capitals; CheckCodes converts
    // the text first.
    return form.match(code).hasMatch() && QLocale::codeToTerritory(code) != QLocale::AnyTerritory;
}

// An empty box is saved as no value, a text as the catalogs store theirs.
QVariant valueOf(const QString& text)
{
    // A box holding nothing but blanks counts as empty too and is saved as null.
    return text.trimmed().isEmpty() ? QVariant() : QVariant(db::storedText(text));
}

} // namespace

// The order matters: PlaceButtons chains the boxes, so they must exist by then, and FormCreate
// comes last because it fills them, overwriting the presets of currency and payment days.
TEditCompanyForm::TEditCompanyForm(QWidget* AOwner) : ui::Form(AOwner)
{
    setObjectName(QStringLiteral("EditCompanyForm"));
    setWindowTitle(tr("Company details"));
    ui::setProgramFont(this);
    resize(420, 433);

    CreateDescribedControls();
    CreateTaxDetailControls();
    CreateLogoControls();
    PlaceButtons();

    CreateSaveCommand();

    setCloseHandler([this](ui::Form* sender, ui::CloseAction& action) { FormClose(sender, action); });
    ui::guarded([this] { FormCreate(this); });
}

// Each label is 13 high with its box 17 below the label's top; the next label starts 8 below the
// box. For the name: label at 12, box from 29 to 50, next label at 58. The memos are 61 high
// instead of 21, which moves what follows down by 40.
void TEditCompanyForm::CreateDescribedControls()
{
    Label1 = ui::addLabel(this, QStringLiteral("Label1"), tr("Name"), QRect(16, 12, 388, 13));
    edtName = addLineEdit(this, QStringLiteral("edtName"), QRect(16, 29, 388, 21), 100);
    Label2 = ui::addLabel(this, QStringLiteral("Label2"), tr("Address"), QRect(16, 58, 388, 13));
    edtAddress = addMemo(this, QStringLiteral("edtAddress"), QRect(16, 75, 388, 61));
    Label3 = ui::addLabel(this, QStringLiteral("Label3"), tr("Phone"), QRect(16, 144, 186, 13));
    edtPhone = addLineEdit(this, QStringLiteral("edtPhone"), QRect(16, 161, 186, 21), 40);
    Label4 = ui::addLabel(this, QStringLiteral("Label4"), tr("E-mail"), QRect(218, 144, 186, 13));
    edtEMail = addLineEdit(this, QStringLiteral("edtEMail"), QRect(218, 161, 186, 21), 100);
    Label5 = ui::addLabel(this, QStringLiteral("Label5"), tr("Tax or registration number"),
                          QRect(16, 190, 388, 13));
    edtTaxNumber = addLineEdit(this, QStringLiteral("edtTaxNumber"), QRect(16, 207, 186, 21), 40);
    Label6 = ui::addLabel(this, QStringLiteral("Label6"), tr("Bank details"), QRect(16, 236, 388, 13));
    edtBankDetails = addMemo(this, QStringLiteral("edtBankDetails"), QRect(16, 253, 388, 61));
    Label7 = ui::addLabel(this, QStringLiteral("Label7"), tr("Footer line"), QRect(16, 322, 388, 13));
    edtFooter = addLineEdit(this, QStringLiteral("edtFooter"), QRect(16, 339, 388, 21), 250);
}

void TEditCompanyForm::CreateTaxDetailControls()
{
    // The second column; the described buttons stay where they were.
    resize(824, 433);
    // The column starts at 420, which is the first column's 16 + 388 and a gap of 16; its boxes
    // end at 808, leaving a margin of 16 in the width of 824. Rows are 46 apart, from 12 to 334.
    auto label = [this](const QString& name, const QString& text, int left, int top, int width) {
        return ui::addLabel(this, name, text, QRect(left, top, width, 13));
    };
    lblStreet = label(QStringLiteral("lblStreet"), tr("Street"), 420, 12, 388);
    edtStreet = addLineEdit(this, QStringLiteral("edtStreet"), QRect(420, 29, 388, 21), 100);
    lblPostcode = label(QStringLiteral("lblPostcode"), tr("Postcode"), 420, 58, 100);
    edtPostcode = addLineEdit(this, QStringLiteral("edtPostcode"), QRect(420, 75, 100, 21), 10);
    lblCity = label(QStringLiteral("lblCity"), tr("City"), 536, 58, 272);
    edtCity = addLineEdit(this, QStringLiteral("edtCity"), QRect(536, 75, 272, 21), 60);
    lblCountryCode = label(QStringLiteral("lblCountryCode"), tr("Country code"), 420, 104, 100);
    edtCountryCode = addLineEdit(this, QStringLiteral("edtCountryCode"), QRect(420, 121, 100, 21), 2);
    lblVatId = label(QStringLiteral("lblVatId"), tr("VAT ID"), 536, 104, 272);
    edtVatId = addLineEdit(this, QStringLiteral("edtVatId"), QRect(536, 121, 272, 21), 20);
    lblLegalRegistration = label(QStringLiteral("lblLegalRegistration"),
                                 tr("Legal registration (court, register number)"), 420, 150, 388);
    edtLegalRegistration =
        addLineEdit(this, QStringLiteral("edtLegalRegistration"), QRect(420, 167, 388, 21), 100);
    lblContactName = label(QStringLiteral("lblContactName"), tr("Contact name"), 420, 196, 388);
    edtContactName = addLineEdit(this, QStringLiteral("edtContactName"), QRect(420, 213, 388, 21), 60);
    lblIban = label(QStringLiteral("lblIban"), tr("IBAN"), 420, 242, 256);
    // Room for the longest IBAN written in groups of four: 34 characters and 8 blanks make 42. The
    // blanks are removed before checking and saving.
    edtIban = addLineEdit(this, QStringLiteral("edtIban"), QRect(420, 259, 256, 21), 42);
    lblBic = label(QStringLiteral("lblBic"), tr("BIC"), 692, 242, 116);
    edtBic = addLineEdit(this, QStringLiteral("edtBic"), QRect(692, 259, 116, 21), 11);
    lblCurrency = label(QStringLiteral("lblCurrency"), tr("Currency"), 420, 288, 60);
    edtCurrency = addLineEdit(this, QStringLiteral("edtCurrency"), QRect(420, 305, 60, 21), 3);
    // This and the 14 payment days below are what a company sees that has no row yet; FormCreate
    // replaces them when there is one.
    edtCurrency->setText(DefaultCurrency);
    lblPaymentDays = label(QStringLiteral("lblPaymentDays"), tr("Payment days"), 488, 288, 100);
    edtPaymentDays = new QSpinBox(this);
    edtPaymentDays->setObjectName(QStringLiteral("edtPaymentDays"));
    edtPaymentDays->setGeometry(488, 305, 80, 21);
    // The range also bounds what FormCreate loads, since a spin box clamps the value it is given:
    // 400 would show as 365.
    edtPaymentDays->setRange(0, 365);
    edtPaymentDays->setValue(14);
    lblElectronicAddress =
        label(QStringLiteral("lblElectronicAddress"), tr("E-mail for e-invoices"), 600, 288, 208);
    edtElectronicAddress =
        addLineEdit(this, QStringLiteral("edtElectronicAddress"), QRect(600, 305, 208, 21), 100);
    lblPaymentTerms = label(QStringLiteral("lblPaymentTerms"), tr("Payment terms"), 420, 334, 388);
    edtPaymentTerms = addLineEdit(this, QStringLiteral("edtPaymentTerms"), QRect(420, 351, 388, 21), 250);
}

void TEditCompanyForm::PlaceButtons()
{
    const ui::ButtonPanel buttons = ui::addButtonPanel(this, 233, 329);
    Panel1 = buttons.panel;
    BitBtn1 = buttons.ok;
    BitBtn2 = buttons.cancel;

    // Tab goes down the first column, over OK and Cancel, and only then through the second column
    // to the logo buttons. A new box needs its place in this list as well as on the form.
    ui::setTabChain({edtName,         edtAddress,     edtPhone,
                     edtEMail,        edtTaxNumber,   edtBankDetails,
                     edtFooter,       BitBtn1,        BitBtn2,
                     edtStreet,       edtPostcode,    edtCity,
                     edtCountryCode,  edtVatId,       edtLegalRegistration,
                     edtContactName,  edtIban,        edtBic,
                     edtCurrency,     edtPaymentDays, edtElectronicAddress,
                     edtPaymentTerms, btnLogo,        btnRemoveLogo});
    edtName->setFocus();
}

// The command runs in trWrite, the transaction in which FormClose also rereads the row and sets
// the country's rates, so all three see the same state of the database.
void TEditCompanyForm::CreateSaveCommand()
{
    trWrite = session::createWriteTransaction(this, dmMain->FDConnection);
    qrySaveCompany = new db::Command(this, QStringLiteral("qrySaveCompany"));
    qrySaveCompany->setConnection(dmMain->FDConnection);
    qrySaveCompany->setTransaction(trWrite);
    // The key is the literal 1 and MATCHING compares just that column, so the first save inserts
    // the row and later ones update it. All the other columns are written on every save, which is
    // why FormClose must set every parameter, including those of unchanged boxes.
    qrySaveCompany->setSql({
        QStringLiteral("UPDATE OR INSERT INTO company"),
        QStringLiteral("  (company_id, name, address, phone, email, tax_number, bank_details, footer,"),
        QStringLiteral(
            "   street, postcode, city, country_code, vat_id, legal_registration, contact_name, iban,"),
        QStringLiteral("   bic, currency, payment_days, payment_terms, electronic_address, logo)"),
        QStringLiteral("VALUES"),
        QStringLiteral("  (1, :name, :address, :phone, :email, :tax_number, :bank_details, :footer,"),
        QStringLiteral(
            "   :street, :postcode, :city, :country_code, :vat_id, :legal_registration, :contact_name,"),
        QStringLiteral(
            "   :iban, :bic, :currency, :payment_days, :payment_terms, :electronic_address, :logo)"),
        QStringLiteral("MATCHING (company_id)"),
    });
}

void TEditCompanyForm::FormCreate(QObject*)
{
    const std::vector<QVariant> row = db::selectRow(dmMain->FDConnection, dmMain->trRead, CompanySql);
    // Kept before the test for an empty row: with no company saved yet the copy is empty too, and
    // the comparison in FormClose then succeeds only if there is still no row.
    FCompanyAsRead = row;
    if (row.empty())
        return;
    edtName->setText(row[0].toString());
    edtAddress->setPlainText(row[1].toString());
    edtPhone->setText(row[2].toString());
    edtEMail->setText(row[3].toString());
    edtTaxNumber->setText(row[4].toString());
    edtBankDetails->setPlainText(row[5].toString());
    edtFooter->setText(row[6].toString());
    edtStreet->setText(row[7].toString());
    edtPostcode->setText(row[8].toString());
    edtCity->setText(row[9].toString());
    edtCountryCode->setText(row[10].toString().trimmed());
    edtVatId->setText(row[11].toString());
    edtLegalRegistration->setText(row[12].toString());
    edtContactName->setText(row[13].toString());
    edtIban->setText(row[14].toString());
    edtBic->setText(row[15].toString());
    edtCurrency->setText(row[16].toString().trimmed());
    // A null converts to 0, so a row without payment days shows 0 and not the preset 14.
    edtPaymentDays->setValue(row[17].toInt());
    edtPaymentTerms->setText(row[18].toString());
    edtElectronicAddress->setText(row[19].toString());
    // The column holds the image as Base64 text; FLogo holds the decoded bytes, and a null gives
    // an empty FLogo. FormClose encodes it again when saving.
    FLogo = QByteArray::fromBase64(row[20].toString().toLatin1());
    ShowLogo();
}

// Leaves out the two memos, which may have several lines, and the boxes for country code, IBAN,
// BIC and currency, whose form CheckCodes tests. The label goes along with each text to name the
// box.
void TEditCompanyForm::CheckOneLineBoxes() const
{
    for (const auto& [label, box] :
         {std::pair{Label1, edtName}, std::pair{Label3, edtPhone}, std::pair{Label4, edtEMail},
          std::pair{Label5, edtTaxNumber}, std::pair{Label7, edtFooter}, std::pair{lblStreet, edtStreet},
          std::pair{lblPostcode, edtPostcode}, std::pair{lblCity, edtCity}, std::pair{lblVatId, edtVatId},
          std::pair{lblLegalRegistration, edtLegalRegistration}, std::pair{lblContactName, edtContactName},
          std::pair{lblElectronicAddress, edtElectronicAddress}, std::pair{lblPaymentTerms, edtPaymentTerms}})
        db::checkOneLineText(label->text(), box->text());
}

// Tests each code in the form in which it counts, with outer blanks or all blanks removed and,
// except for the e-mail address, in capitals. Empty boxes pass. The first wrong one ends the
// checks, because refuse throws; called inside the save, that happens before anything is written.
void TEditCompanyForm::CheckCodes() const
{
    // Each refusal puts the cursor into its box, with the text as typed.
    const auto refuse = [](QLineEdit* box, const QString& message) {
        box->setFocus();
        box->selectAll();
        throw db::Error(message);
    };
    const QString country = edtCountryCode->text().trimmed().toUpper();
    if (!country.isEmpty() && !isCountryCode(country))
        refuse(edtCountryCode,
               tr("'%1' is no country code: give the two letters of ISO 3166, such as DE or FR")
                   .arg(edtCountryCode->text()));
    const QString iban = withoutBlanks(edtIban->text());
    if (!iban.isEmpty() && !isIban(iban))
        refuse(edtIban,
               tr("'%1' is no valid IBAN: its check digits do not match its account").arg(edtIban->text()));
    // Six letters and two letters or digits make 8 characters, and an optional group of three
    // makes 11; a length of 9 or 10 fails.
    static const QRegularExpression bic(QStringLiteral("^[A-Z]{6}[A-Z0-9]{2}([A-Z0-9]{3})?$"));
    const QString bicText = withoutBlanks(edtBic->text());
    if (!bicText.isEmpty() && !bic.match(bicText).hasMatch())
        refuse(edtBic,
               tr("'%1' is no BIC: it has 8 or 11 letters and digits, such as DEUTDEFF").arg(edtBic->text()));
    static const QRegularExpression currency(QStringLiteral("^[A-Z]{3}$"));
    const QString currencyText = edtCurrency->text().trimmed().toUpper();
    if (!currencyText.isEmpty() && !currency.match(currencyText).hasMatch())
        refuse(edtCurrency, tr("'%1' is no currency code: give the three letters of ISO 4217, such as EUR")
                                .arg(edtCurrency->text()));
    static const QRegularExpression email(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    const QString address = edtElectronicAddress->text().trimmed();
    if (!address.isEmpty() && !email.match(address).hasMatch())
        refuse(edtElectronicAddress, tr("'%1' is no e-mail address").arg(edtElectronicAddress->text()));
}

// Decides through Action whether the form goes away. It stays while a save is running or after one
// that failed, and is freed after a successful save or when it was not closed with OK.
void TEditCompanyForm::FormClose(QObject*, ui::CloseAction& Action)
{
    // OK, Enter or Esc arriving while the save runs neither saves twice nor closes under it.
    if (m_saving) {
        Action = ui::CloseAction::None;
        return;
    }
    if (modalResult() != ui::mrOk) {
        Action = ui::CloseAction::Free;
        return;
    }
    // Set before the question about the rates, so a second close request during that question is
    // held off too. The old value returns on every way out, exceptions included, so a failed save
    // can be tried again.
    QScopedValueRollback busy(m_saving, true);
    // A seller who moves to another country bills with that country's rates from now on; a company
    // without rates gets them without a question.
    const QString readCountry =
        FCompanyAsRead.size() > 10 ? FCompanyAsRead[10].toString().trimmed() : QString();
    // From here on, a null country means that the rates are left alone. That is the case for a
    // code countryOf does not know, for an unchanged country, and for the refusals below. With no
    // row read, readCountry is empty and any known country counts as new.
    const billing::Country* country = billing::countryOf(edtCountryCode->text().trimmed().toUpper());
    if (country && country->code != readCountry) {
        const billing::RatesOf rates = billing::compareRates(dmMain->trRead, *country);
        // Equal rates need no change, and different ones are replaced only if the user agrees. Any
        // other result keeps country set without asking. The question comes before
        // writeInTransaction is called, so the save itself does not wait for an answer.
        if (rates == billing::RatesOf::Same ||
            (rates == billing::RatesOf::Different &&
             !ui::confirm(tr("Use the VAT rates of %1 (%2)? The rates your goods use are kept.")
                              .arg(billing::countryName(country->code), billing::rateList(*country)))))
            country = nullptr;
    } else {
        country = nullptr;
    }
    // Order inside the save: checks of the input, comparison with the row as read, then the
    // writing. An exception from the checks or the comparison leaves before the command has run.
    const bool saved = session::writeInTransaction(trWrite, this, [this, country] {
        CheckOneLineBoxes();
        CheckCodes();
        // Every column is written, so any change another user committed since the row was read would
        // be lost. trWrite is a snapshot: a commit after this check makes the save itself fail.
        if (db::selectRow(dmMain->FDConnection, trWrite, CompanySql) != FCompanyAsRead)
            throw db::rowChangedError();
        qrySaveCompany->setParam(QStringLiteral("NAME"), valueOf(edtName->text()));
        qrySaveCompany->setParam(QStringLiteral("ADDRESS"), valueOf(edtAddress->toPlainText()));
        qrySaveCompany->setParam(QStringLiteral("PHONE"), valueOf(edtPhone->text()));
        qrySaveCompany->setParam(QStringLiteral("EMAIL"), valueOf(edtEMail->text()));
        qrySaveCompany->setParam(QStringLiteral("TAX_NUMBER"), valueOf(edtTaxNumber->text()));
        qrySaveCompany->setParam(QStringLiteral("BANK_DETAILS"), valueOf(edtBankDetails->toPlainText()));
        qrySaveCompany->setParam(QStringLiteral("FOOTER"), valueOf(edtFooter->text()));
        qrySaveCompany->setParam(QStringLiteral("STREET"), valueOf(edtStreet->text()));
        qrySaveCompany->setParam(QStringLiteral("POSTCODE"), valueOf(edtPostcode->text()));
        qrySaveCompany->setParam(QStringLiteral("CITY"), valueOf(edtCity->text()));
        qrySaveCompany->setParam(QStringLiteral("COUNTRY_CODE"), valueOf(edtCountryCode->text().toUpper()));
        // withoutBlanks also turns the letters into capitals, so "de 123" is stored as "DE123".
        qrySaveCompany->setParam(QStringLiteral("VAT_ID"), valueOf(withoutBlanks(edtVatId->text())));
        qrySaveCompany->setParam(QStringLiteral("LEGAL_REGISTRATION"), valueOf(edtLegalRegistration->text()));
        qrySaveCompany->setParam(QStringLiteral("CONTACT_NAME"), valueOf(edtContactName->text()));
        qrySaveCompany->setParam(QStringLiteral("IBAN"), valueOf(withoutBlanks(edtIban->text())));
        qrySaveCompany->setParam(QStringLiteral("BIC"), valueOf(withoutBlanks(edtBic->text())));
        const QString currency = edtCurrency->text().trimmed().toUpper();
        // Unlike the other boxes, an empty currency is not saved as null but as the default.
        qrySaveCompany->setParam(QStringLiteral("CURRENCY"), currency.isEmpty() ? DefaultCurrency : currency);
        qrySaveCompany->setParam(QStringLiteral("PAYMENT_DAYS"), edtPaymentDays->value());
        qrySaveCompany->setParam(QStringLiteral("PAYMENT_TERMS"), valueOf(edtPaymentTerms->text()));
        qrySaveCompany->setParam(QStringLiteral("ELECTRONIC_ADDRESS"), valueOf(edtElectronicAddress->text()));
        // A removed logo leaves FLogo empty and clears the column with a null.
        qrySaveCompany->setParam(QStringLiteral("LOGO"),
                                 FLogo.isEmpty() ? QVariant()
                                                 : QVariant(QString::fromLatin1(FLogo.toBase64())));
        qrySaveCompany->execute();
        // Done in the same transaction as the company row, so the new country and its rates are
        // not saved one without the other.
        if (country)
            billing::setCountryOfBusiness(trWrite, *country);
    });
    // A save that failed keeps the form open with everything as typed, ready to be corrected.
    Action = saved ? ui::CloseAction::Free : ui::CloseAction::None;
}
