/*
 * Lets the user enter one VAT rate and turns the entry into a TVatRate, without touching the
 * database. The constructor leaves the dialog ready for a new rate; to change an existing one,
 * SetRate is called before it is shown. CategoryChanged decides which fields are open for the
 * chosen category and empties the others, so SetRate runs it first and fills the fields
 * afterwards. EnteredRate reads the widgets back and throws db::Error with a sentence when a value
 * is refused.
 */
#include "catalogs/VatRates.h"

#include "billing/moneytext.h"
#include "billing/vat.h"
#include "dbaccess/error.h"
#include "dbaccess/text.h"
#include "forms/application.h"
#include "forms/characterlimit.h"
#include "forms/dialogparts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

// The dialog that adds or changes one VAT rate.

TEditVatRateForm::TEditVatRateForm(QWidget* AOwner) : ui::Form(AOwner)
{
    setObjectName(QStringLiteral("EditVatRateForm"));
    setWindowTitle(tr("Add VAT rate"));
    ui::setProgramFont(this);
    resize(372, 296);

    lblCategory = ui::addLabel(this, QStringLiteral("lblCategory"), tr("Category"), QRect(16, 12, 340, 13));
    cbCategory = new QComboBox(this);
    cbCategory->setObjectName(QStringLiteral("cbCategory"));
    cbCategory->setGeometry(16, 29, 340, 21);
    // The bare code is kept as item data: SetRate finds the item by it, and CategoryChanged and
    // EnteredRate read it back, so the caption can change freely.
    for (billing::VatCategory category : billing::allCategories())
        cbCategory->addItem(QStringLiteral("%1 \u2013 %2")
                                .arg(billing::categoryCode(category), billing::categoryName(category)),
                            billing::categoryCode(category));
    lblRate = ui::addLabel(this, QStringLiteral("lblRate"), tr("Rate in %"), QRect(16, 58, 100, 13));
    edtRate = new QLineEdit(this);
    edtRate->setObjectName(QStringLiteral("edtRate"));
    edtRate->setGeometry(16, 75, 100, 21);
    lblName = ui::addLabel(this, QStringLiteral("lblName"), tr("Name"), QRect(132, 58, 224, 13));
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setGeometry(132, 75, 224, 21);
    ui::setCharacterLimit(edtName, 40);
    lblExemptionReason = ui::addLabel(this, QStringLiteral("lblExemptionReason"),
                                      tr("Exemption reason printed on the invoice"), QRect(16, 104, 340, 13));
    edtExemptionReason = new QLineEdit(this);
    edtExemptionReason->setObjectName(QStringLiteral("edtExemptionReason"));
    edtExemptionReason->setGeometry(16, 121, 340, 21);
    ui::setCharacterLimit(edtExemptionReason, 250);
    chkStandard = new QCheckBox(tr("Standard rate of new products"), this);
    chkStandard->setObjectName(QStringLiteral("chkStandard"));
    chkStandard->setGeometry(16, 152, 340, 21);
    // Beside the reason, its code from the VATEX list, which an e-invoice carries.
    lblExemptionCode = ui::addLabel(this, QStringLiteral("lblExemptionCode"),
                                    tr("Its VATEX code (e-invoices)"), QRect(16, 182, 340, 13));
    edtExemptionCode = new QLineEdit(this);
    edtExemptionCode->setObjectName(QStringLiteral("edtExemptionCode"));
    edtExemptionCode->setGeometry(16, 199, 340, 21);
    ui::setCharacterLimit(edtExemptionCode, 30);

    const ui::ButtonPanel buttons = ui::addButtonPanel(this, 196, 281);
    Panel1 = buttons.panel;
    BitBtn1 = buttons.ok;
    BitBtn2 = buttons.cancel;
    ui::setTabChain(
        {cbCategory, edtRate, edtName, edtExemptionReason, chkStandard, edtExemptionCode, BitBtn1, BitBtn2});
    cbCategory->setFocus();

    connect(cbCategory, &QComboBox::currentIndexChanged, this, ui::guard([this](int) { CategoryChanged(); }));
    // The items were added before the signal was connected, so the fields must be matched to the
    // first category by hand.
    CategoryChanged();
}

void TEditVatRateForm::SetRate(const TVatRate& ARate)
{
    setWindowTitle(tr("Edit VAT rate"));
    FId = ARate.Id;
    FDefaultReason.clear();
    // findData gives -1 for a code that is not in the list; the first category is selected then.
    cbCategory->setCurrentIndex(std::max(cbCategory->findData(ARate.Category), 0));
    // Called directly as well, because no signal comes when the index stays the same. It must come
    // before the lines below, since it would empty the rate, the mark and the code they set.
    CategoryChanged();
    // The last two characters of the formatted rate are cut off, as EnteredRate parses this field
    // as a plain decimal in the same locale.
    edtRate->setText(
        billing::categoryCarriesRate(VatCategoryOf(ARate))
            ? billing::formatRate(billing::Rate::fromHundredthsOfPercent(ARate.Rate), QLocale()).chopped(2)
            : QString());
    edtName->setText(ARate.Name);
    edtExemptionReason->setText(ARate.ExemptionReason);
    chkStandard->setChecked(ARate.Standard);
    edtExemptionCode->setText(ARate.ExemptionCode);
}

void TEditVatRateForm::CategoryChanged()
{
    const auto category = billing::categoryFromCode(cbCategory->currentData().toString())
                              .value_or(billing::VatCategory::Standard);
    const bool carriesRate = billing::categoryCarriesRate(category);
    edtRate->setEnabled(carriesRate);
    if (!carriesRate)
        edtRate->clear();
    chkStandard->setEnabled(carriesRate);
    if (!carriesRate)
        chkStandard->setChecked(false);
    const bool needsReason = billing::categoryNeedsExemptionReason(category);
    edtExemptionReason->setEnabled(needsReason);
    edtExemptionCode->setEnabled(needsReason);
    if (!needsReason)
        edtExemptionCode->clear();
    // A reason the user typed stays; the one the previous category put in follows the category.
    if (edtExemptionReason->text().isEmpty() || edtExemptionReason->text() == FDefaultReason) {
        FDefaultReason = needsReason ? billing::defaultExemptionReason(category) : QString();
        edtExemptionReason->setText(FDefaultReason);
    } else if (!needsReason) {
        edtExemptionReason->clear();
    }
}

TVatRate TEditVatRateForm::EnteredRate() const
{
    TVatRate rate;
    rate.Id = FId;
    rate.Category = cbCategory->currentData().toString();
    const billing::VatCategory category = VatCategoryOf(rate);
    // The value is counted in hundredths of a percent: 19.5 gives 1950. Accepted are 1 to 9999, so
    // 0 and 100 (10000) are refused.
    if (billing::categoryCarriesRate(category)) {
        const auto hundredths = billing::parseDecimal(edtRate->text(), QLocale(), 2);
        if (!hundredths || *hundredths <= 0 || *hundredths >= 100'00)
            throw db::Error(tr("'%1' is no VAT rate: a standard rate lies above 0 and below 100 %, with at "
                               "most two decimals")
                                .arg(edtRate->text()));
        rate.Rate = int(*hundredths);
    }
    db::checkOneLineText(lblName->text(), edtName->text());
    db::checkOneLineText(lblExemptionReason->text(), edtExemptionReason->text());
    // An empty name is replaced by VatRateText, which builds it from the category and rate, so
    // both must be set by now. The text is stored like a typed name and does not follow later
    // changes of the rate.
    rate.Name = db::storedText(edtName->text().trimmed());
    if (rate.Name.isEmpty())
        rate.Name = VatRateText(rate);
    rate.ExemptionReason = billing::categoryNeedsExemptionReason(category)
                               ? db::storedText(edtExemptionReason->text().trimmed())
                               : QString();
    // SetRate can tick the box after CategoryChanged has disabled it, so the category is asked
    // again here.
    rate.Standard = chkStandard->isChecked() && billing::categoryCarriesRate(category);
    // The code may be left empty. Small letters are accepted and stored as capitals: vatex-eu-ae
    // becomes VATEX-EU-AE. VATEX alone is refused, as at least one hyphenated part must follow.
    const QString code = edtExemptionCode->text().trimmed().toUpper();
    // VATEX-EU-132-1I, VATEX-EU-AE, VATEX-FR-FRANCHISE: the list's form
    if (!code.isEmpty() && !QRegularExpression(QStringLiteral("^VATEX(-[A-Z0-9]+)+$")).match(code).hasMatch())
        throw db::Error(tr("'%1' is no VATEX code such as VATEX-EU-132-1I").arg(edtExemptionCode->text()));
    // As with the reason, a stored code that SetRate put into a disabled field is dropped here.
    rate.ExemptionCode = billing::categoryNeedsExemptionReason(category) ? code : QString();
    return rate;
}
