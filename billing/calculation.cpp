/*
 * Computes a document's amounts in place, in two passes. The first checks each line, sets its net
 * amount and adds it to the subtotal of its category and rate; the second takes the VAT of every
 * finished subtotal, attaches an exemption reason where the category needs one and sums the
 * totals. A line that breaks a rule throws CalculationError before the old breakdown and totals
 * are touched. The sign of a credit note is no part of this: signedAmount applies it separately.
 */
#include "billing/calculation.h"

#include "billing/documenttext.h"

#include <QCoreApplication>

#include <algorithm>
#include <map>

namespace billing {

namespace {

// The reason and its code. Only the categories whose meaning fixes the code (AE, K, G, O) take the
// category's own when the reason names none; an exemption's code depends on why it is exempt.
ExemptionText exemptionFor(const Document& document, VatCategory category)
{
    // The first entry with a non-blank text wins; a blank one is passed over, so the category's
    // default below can still apply.
    for (const ExemptionText& text : document.exemptionReasons) {
        if (text.category == category && !text.reason.trimmed().isEmpty())
            return {category, text.reason.trimmed(),
                    text.code.trimmed().isEmpty() ? exemptionCode(category) : text.code.trimmed()};
    }
    const char* reason = exemptionReasonSource(category);
    return {category, *reason ? documentText(document, reason) : QString(), exemptionCode(category)};
}

void checkLine(const Line& line)
{
    if (line.quantity <= 0)
        throw CalculationError(
            QCoreApplication::translate("billing", "The quantity of line %1 must be greater than zero")
                .arg(line.position)
                .toStdString());
    if (line.unitPrice.tenThousandths() < 0)
        throw CalculationError(QCoreApplication::translate("billing", "The price of line %1 is negative")
                                   .arg(line.position)
                                   .toStdString());
    // Fails both ways: 19 % on a category that carries no rate, and 0 % on one that does.
    const bool hasRate = line.rate.hundredthsOfPercent() != 0;
    if (hasRate != categoryCarriesRate(line.category))
        throw CalculationError(
            QCoreApplication::translate("billing", "Line %1: the VAT category %2 cannot have the rate %3 %")
                .arg(line.position)
                .arg(categoryCode(line.category))
                .arg(line.rate.toPercent())
                .toStdString());
}

int categoryOrder(VatCategory category)
{
    // A category missing from the list gets the list's size and so sorts last.
    const auto& all = allCategories();
    return int(std::find(all.begin(), all.end(), category) - all.begin());
}

} // namespace

void calculate(Document& document)
{
    // (category order, −rate) → subtotal: the breakdown's order without a sort of its own
    std::map<std::pair<int, int>, VatSubtotal> groups;
    Totals totals;
    for (Line& line : document.lines) {
        checkLine(line);
        line.net = lineAmount(line.quantity, line.unitPrice);
        totals.lines += line.net;
        // The negated rate puts the highest first in the ascending map: 19 % gives -1900, ahead of
        // 7 % with -700.
        VatSubtotal& group = groups[{categoryOrder(line.category), -line.rate.hundredthsOfPercent()}];
        group.category = line.category;
        group.rate = line.rate;
        group.taxable += line.net;
    }
    document.breakdown.clear();
    for (auto& [order, group] : groups) {
        group.tax = vatAmount(group.taxable, group.rate);
        if (categoryNeedsExemptionReason(group.category)) {
            const ExemptionText text = exemptionFor(document, group.category);
            group.exemptionReason = text.reason;
            group.exemptionCode = text.code;
        }
        totals.vat += group.tax;
        document.breakdown.push_back(group);
    }
    totals.net = totals.lines;
    totals.gross = totals.net + totals.vat;
    // A stated prepayment wins over the paid flag, even when it is zero: gross 119.00 with 50.00
    // prepaid leaves 69.00 due, with only the flag set 0.00.
    totals.paid = document.prepaid ? *document.prepaid : document.paid ? totals.gross : Amount();
    totals.due = totals.gross - totals.paid;
    document.totals = totals;
}

Amount signedAmount(DocumentType type, Amount amount)
{
    return type == DocumentType::CreditNote ? -amount : amount;
}

Amount signedAmount(const Document& document, Amount amount)
{
    return signedAmount(document.type, amount);
}

} // namespace billing
