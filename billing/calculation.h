#pragma once

#include "billing/document.h"

#include <stdexcept>

namespace billing {

// A document the rules cannot compute: a rate on a category without VAT, a quantity of zero, …
class CalculationError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Computes every line's net amount, the VAT breakdown (one row per category and rate, in the order of
// allCategories() and, within a category, by rate from the highest) and the totals. The VAT of a rate
// is computed once, on that rate's net sum. A paid document's paid amount is its gross.
void calculate(Document& document);

// An amount as it counts in the register and its sums: a credit note's amounts count negatively.
Amount signedAmount(const Document& document, Amount amount);
Amount signedAmount(DocumentType type, Amount amount);

} // namespace billing
