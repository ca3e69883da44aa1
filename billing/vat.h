#pragma once

#include <QString>

#include <vector>

#include <optional>

namespace billing {

// The VAT categories of EN 16931 (UNTDID 5305).
enum class VatCategory
{
    Standard,       // S
    ZeroRated,      // Z
    Exempt,         // E
    ReverseCharge,  // AE
    IntraCommunity, // K: intra-community supply of goods
    Export,         // G: export outside the EU
    OutsideScope,   // O: not subject to VAT
};

// The code of a category as the standard and the database write it ("S", "AE", …).
QString categoryCode(VatCategory category);
std::optional<VatCategory> categoryFromCode(const QString& code);
// Every category in the order the invoice's breakdown lists them.
const std::vector<VatCategory>& allCategories();

// Only a standard-rated line carries a rate above zero; every other category's rate is 0.
bool categoryCarriesRate(VatCategory category);
// Whether the invoice must say why no VAT is charged (E, AE, K, G, O).
bool categoryNeedsExemptionReason(VatCategory category);
// The VATEX code the category itself implies (CEF's code list): AE, K, G and O have one; S and Z need
// none, and an exemption's code depends on its reason, which the company's VAT rate names.
QString exemptionCode(VatCategory category);
// The reason printed on the invoice when the company has set none of its own, in the user's language.
QString defaultExemptionReason(VatCategory category);
// The same reason untranslated ("" for none), for a document to say in its own language.
const char* exemptionReasonSource(VatCategory category);
// The category's name for lists and editors ("Standard rate", "Reverse charge", …).
QString categoryName(VatCategory category);

// How a customer is taxed: the category their lines take.
enum class TaxTreatment
{
    Domestic,        // the product's own category and rate
    EuReverseCharge, // a business in another EU country receiving services: AE
    EuSupply,        // a business in another EU country receiving goods: K
    Export,          // outside the EU: G
};

QString treatmentCode(TaxTreatment treatment);
std::optional<TaxTreatment> treatmentFromCode(const QString& code);
// The category a line of a customer with this treatment takes, given its product's category.
VatCategory categoryFor(TaxTreatment treatment, VatCategory productCategory);

} // namespace billing
