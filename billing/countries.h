#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace db {
class Transaction;
}

namespace billing {

// One VAT rate as the seller's country has it, named in the language its documents are written in.
struct CountryVatRate
{
    QString category; // UNTDID 5305: S, Z or E
    double rate = 0;
    QString name;
    QString exemptionReason; // for E: the sentence an invoice must carry
    bool standard = false;
};

// A seller's country: the languages its documents are written in, the first the one its rates are
// named in, and its VAT rates.
struct Country
{
    QString code; // ISO 3166-1 alpha-2
    QStringList languages;
    std::vector<CountryVatRate> rates;
};

// The countries whose rates the program knows, in the order a list offers them.
const std::vector<Country>& knownCountries();
// Null for a code the program has no rates of.
const Country* countryOf(const QString& code);
// The country's name in the language of the program's documents and windows ("Netherlands",
// "Niederlande"); a code Qt does not know stays as it is.
QString countryName(const QString& code);
// "23 %, 13.5 %, 9 %, 4.8 %" in the user's locale: the rates above zero, for a question.
QString rateList(const Country& country);

// Whether the company's rates above zero are the country's already, others, or none at all.
enum class RatesOf
{
    Same,
    Different,
    None,
};
RatesOf compareRates(db::Transaction* transaction, const Country& country);

// Makes the company's VAT rates the country's, in the transaction: every rate no product uses is
// replaced; a rate goods use stays, renamed when the country has the same one, so that no product
// loses its rate. The country's standard rate becomes a new product's. The company's country code
// is set too.
void setCountryOfBusiness(db::Transaction* transaction, const Country& country);

} // namespace billing
