/*
 * Translates VAT categories and customer tax treatments to and from their codes, and supplies the
 * names and exemption texts that go with a category. Two constant tables hold the data: a lookup
 * by enum value falls back to a table's first row, while a lookup by code reports an unknown code
 * as nullopt. Display texts are stored untranslated and translated on each call, so they follow
 * the language in use at that moment.
 */
#include "billing/vat.h"

#include <QCoreApplication>

#include <vector>

namespace billing {

namespace {

// Texts are never null; "" stands for none, and callers rely on that. The order of the rows
// matters too: allCategories() passes it on, and the first row is the fallback of infoOf().
struct CategoryInfo
{
    VatCategory category;
    const char* code;
    const char* vatex;
    const char* name;
    const char* reason;
};

// The reasons are the wording tax advisers give for each case; the company may set its own.
const CategoryInfo categories[] = {
    {VatCategory::Standard, "S", "", QT_TRANSLATE_NOOP("billing", "Standard rate"), ""},
    {VatCategory::ZeroRated, "Z", "", QT_TRANSLATE_NOOP("billing", "Zero rated"), ""},
    {VatCategory::Exempt, "E", "", QT_TRANSLATE_NOOP("billing", "Exempt from VAT"),
     QT_TRANSLATE_NOOP("billing", "Exempt from VAT.")},
    {VatCategory::ReverseCharge, "AE", "VATEX-EU-AE", QT_TRANSLATE_NOOP("billing", "Reverse charge"),
     QT_TRANSLATE_NOOP("billing", "Reverse charge: VAT is due from the recipient.")},
    {VatCategory::IntraCommunity, "K", "VATEX-EU-IC", QT_TRANSLATE_NOOP("billing", "Intra-community supply"),
     QT_TRANSLATE_NOOP("billing", "Intra-community supply of goods, exempt from VAT.")},
    {VatCategory::Export, "G", "VATEX-EU-G", QT_TRANSLATE_NOOP("billing", "Export outside the EU"),
     QT_TRANSLATE_NOOP("billing", "Export outside the EU, exempt from VAT.")},
    {VatCategory::OutsideScope, "O", "VATEX-EU-O", QT_TRANSLATE_NOOP("billing", "Outside the scope of VAT"),
     QT_TRANSLATE_NOOP("billing", "Not subject to VAT.")},
};

const CategoryInfo& infoOf(VatCategory category)
{
    for (const CategoryInfo& info : categories) {
        if (info.category == category)
            return info;
    }
    return categories[0];
}

struct TreatmentInfo
{
    TaxTreatment treatment;
    const char* code;
};

// Domestic stays first because treatmentCode() falls back to that row.
const TreatmentInfo treatments[] = {
    {TaxTreatment::Domestic, "DOMESTIC"},
    {TaxTreatment::EuReverseCharge, "EU_REVERSE_CHARGE"},
    {TaxTreatment::EuSupply, "EU_SUPPLY"},
    {TaxTreatment::Export, "EXPORT"},
};

} // namespace

QString categoryCode(VatCategory category)
{
    return QLatin1String(infoOf(category).code);
}

// Blanks around the code are ignored but case counts: " AE " is found, "ae" is not.
std::optional<VatCategory> categoryFromCode(const QString& code)
{
    const QString wanted = code.trimmed();
    for (const CategoryInfo& info : categories) {
        if (wanted == QLatin1String(info.code))
            return info.category;
    }
    return std::nullopt;
}

const std::vector<VatCategory>& allCategories()
{
    // Built from the table on the first call and kept for the rest of the run, so the returned
    // reference stays valid.
    static const std::vector<VatCategory> all = [] {
        std::vector<VatCategory> list;
        for (const CategoryInfo& info : categories)
            list.push_back(info.category);
        return list;
    }();
    return all;
}

bool categoryCarriesRate(VatCategory category)
{
    return category == VatCategory::Standard;
}

bool categoryNeedsExemptionReason(VatCategory category)
{
    // Phrased as an exclusion: a category added later needs a reason unless it is named here.
    return category != VatCategory::Standard && category != VatCategory::ZeroRated;
}

QString exemptionCode(VatCategory category)
{
    return QLatin1String(infoOf(category).vatex);
}

QString defaultExemptionReason(VatCategory category)
{
    const char* reason = infoOf(category).reason;
    // The context "billing" must match the one in the table's QT_TRANSLATE_NOOP marks, or the text
    // comes back untranslated.
    return *reason ? QCoreApplication::translate("billing", reason) : QString();
}

const char* exemptionReasonSource(VatCategory category)
{
    return infoOf(category).reason;
}

QString categoryName(VatCategory category)
{
    return QCoreApplication::translate("billing", infoOf(category).name);
}

QString treatmentCode(TaxTreatment treatment)
{
    for (const TreatmentInfo& info : treatments) {
        if (info.treatment == treatment)
            return QLatin1String(info.code);
    }
    return QLatin1String(treatments[0].code);
}

std::optional<TaxTreatment> treatmentFromCode(const QString& code)
{
    const QString wanted = code.trimmed();
    // A blank code counts as domestic, whereas an unknown one gives nullopt.
    if (wanted.isEmpty())
        return TaxTreatment::Domestic;
    for (const TreatmentInfo& info : treatments) {
        if (wanted == QLatin1String(info.code))
            return info.treatment;
    }
    return std::nullopt;
}

// Every treatment but Domestic overrides the product: a standard-rated product sold under EuSupply
// becomes K, and so does an exempt one.
VatCategory categoryFor(TaxTreatment treatment, VatCategory productCategory)
{
    switch (treatment) {
    case TaxTreatment::Domestic:
        return productCategory;
    case TaxTreatment::EuReverseCharge:
        return VatCategory::ReverseCharge;
    case TaxTreatment::EuSupply:
        return VatCategory::IntraCommunity;
    case TaxTreatment::Export:
        return VatCategory::Export;
    }
    return productCategory;
}

} // namespace billing
