/*
 * Holds a built-in table of sellers' countries with their VAT rates and applies one of them to the
 * company's database. The table is built once on first use, and the lookup hands out pointers into
 * it, which the other functions take as their country. Two functions turn a country into text for
 * the user, its name and a list of its rates. The two that take a transaction work on the vat_rate
 * table: one reads it and tells whether its rates match the country's, the other rewrites it
 * statement by statement. Neither commits, so the caller decides whether the change stays.
 */
#include "billing/countries.h"

#include "dbaccess/command.h"
#include "dbaccess/transaction.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>
#include <algorithm>

namespace billing {

namespace {

// The four helpers fill CountryVatRate by position, so they depend on the order of its fields.
// Name and exemption reason are both QString: swapping them in the struct would still compile and
// put each text in the other's place. The last value marks the country's standard rate, and no
// other helper sets it to true.
CountryVatRate standard(double rate, const QString& name)
{
    return {QStringLiteral("S"), rate, name, {}, true};
}

// Shares category S with the standard rate, so the flag alone tells the two apart. In the database
// it ends up as is_standard = 0.
CountryVatRate reduced(double rate, const QString& name)
{
    return {QStringLiteral("S"), rate, name, {}, false};
}

// Zero-rated and exempt both have rate 0, which means that the category is what separates them
// when stored rates are matched later.
CountryVatRate zero(const QString& name)
{
    return {QStringLiteral("Z"), 0, name, {}, false};
}

// The reason goes into the exemption_reason column. A country may have several of these, as DE and
// AT do, all with category E and rate 0, so within one country the names must differ:
// setCountryOfBusiness() finds an exempt row by its name.
CountryVatRate exempt(const QString& name, const QString& reason)
{
    return {QStringLiteral("E"), 0, name, reason, false};
}

// Each country lists exactly one standard() rate, and it comes first. Keep it at one when adding a
// country, because is_standard may be set on one row at a time. Within a country no two S rates
// are equal either, since category and rate are what a stored row is found by.
std::vector<Country> makeCountries()
{
    const QStringList de{QStringLiteral("de")}, fr{QStringLiteral("fr")};
    return {
        {QStringLiteral("DE"),
         de,
         {standard(19, QStringLiteral("Regelsatz 19 %")), reduced(7, QStringLiteral("Ermäßigt 7 %")),
          zero(QStringLiteral("Nullsatz 0 %")),
          exempt(QStringLiteral("Steuerfrei"), QStringLiteral("Steuerfreie Leistung gemäß § 4 UStG.")),
          exempt(QStringLiteral("Kleinunternehmer"),
                 QStringLiteral("Gemäß § 19 UStG wird keine Umsatzsteuer berechnet."))}},
        {QStringLiteral("AT"),
         de,
         {standard(20, QStringLiteral("Normalsteuersatz 20 %")), reduced(13, QStringLiteral("Ermäßigt 13 %")),
          reduced(10, QStringLiteral("Ermäßigt 10 %")),
          exempt(QStringLiteral("Steuerfrei"), QStringLiteral("Steuerfreie Leistung gemäß § 6 UStG.")),
          exempt(QStringLiteral("Kleinunternehmer"),
                 QStringLiteral("Umsatzsteuerbefreit – Kleinunternehmer gemäß § 6 Abs. 1 Z 27 UStG."))}},
        {QStringLiteral("CH"),
         {QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("it")},
         {standard(8.1, QStringLiteral("Normalsatz 8,1 %")),
          reduced(2.6, QStringLiteral("Reduzierter Satz 2,6 %")),
          reduced(3.8, QStringLiteral("Sondersatz Beherbergung 3,8 %")),
          exempt(QStringLiteral("Von der Steuer ausgenommen"),
                 QStringLiteral("Von der Steuer ausgenommene Leistung (Art. 21 MWSTG)."))}},
        {QStringLiteral("FR"),
         fr,
         {standard(20, QStringLiteral("Taux normal 20 %")),
          reduced(10, QStringLiteral("Taux intermédiaire 10 %")),
          reduced(5.5, QStringLiteral("Taux réduit 5,5 %")),
          reduced(2.1, QStringLiteral("Taux particulier 2,1 %")),
          exempt(QStringLiteral("Franchise en base"),
                 QStringLiteral("TVA non applicable, art. 293 B du CGI."))}},
        {QStringLiteral("BE"),
         {QStringLiteral("nl"), QStringLiteral("fr"), QStringLiteral("de")},
         {standard(21, QStringLiteral("Normaal tarief 21 %")),
          reduced(12, QStringLiteral("Verlaagd tarief 12 %")),
          reduced(6, QStringLiteral("Verlaagd tarief 6 %")), zero(QStringLiteral("Nultarief 0 %")),
          exempt(QStringLiteral("Vrijstelling kleine ondernemingen"),
                 QStringLiteral("Bijzondere vrijstellingsregeling kleine ondernemingen."))}},
        {QStringLiteral("NL"),
         {QStringLiteral("nl")},
         {standard(21, QStringLiteral("Algemeen tarief 21 %")),
          reduced(9, QStringLiteral("Verlaagd tarief 9 %")), zero(QStringLiteral("Nultarief 0 %")),
          exempt(QStringLiteral("Vrijgesteld"), QStringLiteral("Vrijgesteld van btw."))}},
        {QStringLiteral("LU"),
         {QStringLiteral("fr"), QStringLiteral("de")},
         {standard(17, QStringLiteral("Taux normal 17 %")),
          reduced(14, QStringLiteral("Taux intermédiaire 14 %")),
          reduced(8, QStringLiteral("Taux réduit 8 %")), reduced(3, QStringLiteral("Taux super-réduit 3 %")),
          exempt(QStringLiteral("Franchise"),
                 QStringLiteral("Franchise de TVA, article 57 de la loi TVA."))}},
        {QStringLiteral("IE"),
         {QStringLiteral("en")},
         {standard(23, QStringLiteral("Standard 23 %")), reduced(13.5, QStringLiteral("Reduced 13.5 %")),
          reduced(9, QStringLiteral("Second reduced 9 %")), reduced(4.8, QStringLiteral("Livestock 4.8 %")),
          zero(QStringLiteral("Zero rated")),
          exempt(QStringLiteral("Exempt"), QStringLiteral("Exempt from VAT."))}},
        {QStringLiteral("GB"),
         {QStringLiteral("en")},
         {standard(20, QStringLiteral("Standard 20 %")), reduced(5, QStringLiteral("Reduced 5 %")),
          zero(QStringLiteral("Zero rated")),
          exempt(QStringLiteral("Exempt"), QStringLiteral("Exempt from VAT."))}},
        {QStringLiteral("ES"),
         {QStringLiteral("es")},
         {standard(21, QStringLiteral("Tipo general 21 %")),
          reduced(10, QStringLiteral("Tipo reducido 10 %")),
          reduced(4, QStringLiteral("Tipo superreducido 4 %")),
          exempt(QStringLiteral("Exento"),
                 QStringLiteral("Operación exenta de IVA (art. 20 Ley 37/1992)."))}},
        {QStringLiteral("IT"),
         {QStringLiteral("it")},
         {standard(22, QStringLiteral("Aliquota ordinaria 22 %")),
          reduced(10, QStringLiteral("Aliquota ridotta 10 %")),
          reduced(5, QStringLiteral("Aliquota ridotta 5 %")),
          reduced(4, QStringLiteral("Aliquota minima 4 %")),
          exempt(QStringLiteral("Esente"),
                 QStringLiteral("Operazione esente da IVA ai sensi dell'art. 10 del D.P.R. 633/1972."))}},
        {QStringLiteral("PL"),
         {QStringLiteral("pl")},
         {standard(23, QStringLiteral("Stawka podstawowa 23 %")),
          reduced(8, QStringLiteral("Stawka obniżona 8 %")),
          reduced(5, QStringLiteral("Stawka obniżona 5 %")), zero(QStringLiteral("Stawka 0 %")),
          exempt(QStringLiteral("Zwolnione"),
                 QStringLiteral("Zwolnienie z VAT na podstawie art. 113 ust. 1 ustawy o VAT."))}},
        {QStringLiteral("DK"),
         {QStringLiteral("da")},
         {standard(25, QStringLiteral("Moms 25 %")), zero(QStringLiteral("Nulmoms 0 %")),
          exempt(QStringLiteral("Momsfritaget"), QStringLiteral("Momsfritaget efter momslovens § 13."))}},
        {QStringLiteral("SE"),
         {QStringLiteral("sv")},
         {standard(25, QStringLiteral("Normalskattesats 25 %")),
          reduced(12, QStringLiteral("Reducerad 12 %")), reduced(6, QStringLiteral("Reducerad 6 %")),
          exempt(
              QStringLiteral("Undantagen"),
              QStringLiteral("Undantag från skatteplikt för mervärdesskatt enligt mervärdesskattelagen."))}},
    };
}

} // namespace

const std::vector<Country>& knownCountries()
{
    // Built on the first call and never changed afterwards, so references and pointers into it
    // stay valid until the program ends. The initialization of a local static is also safe when
    // several threads make the first call together.
    static const std::vector<Country> countries = makeCountries();
    return countries;
}

// The comparison is exact, case included: "DE" is found, "de" gives null. The pointer belongs to
// the static table, so the caller must not delete it.
const Country* countryOf(const QString& code)
{
    // Has to be a reference: with a copy, the address returned below would point to a loop
    // variable that is gone after the return.
    for (const Country& country : knownCountries()) {
        if (country.code == code)
            return &country;
    }
    return nullptr;
}

// Covers more countries than the rate table, so a name is no sign that countryOf() finds the code
// too. QT_TRANSLATE_NOOP only marks the strings for the translation tools; the table keeps the
// English source text.
QString countryName(const QString& code)
{
    // The names a letter gives the countries, in the language the program writes its documents in;
    // another country keeps the name Qt knows it by.
    static const std::pair<const char*, const char*> names[] = {
        {"DE", QT_TRANSLATE_NOOP("billing::countries", "Germany")},
        {"AT", QT_TRANSLATE_NOOP("billing::countries", "Austria")},
        {"CH", QT_TRANSLATE_NOOP("billing::countries", "Switzerland")},
        {"FR", QT_TRANSLATE_NOOP("billing::countries", "France")},
        {"BE", QT_TRANSLATE_NOOP("billing::countries", "Belgium")},
        {"NL", QT_TRANSLATE_NOOP("billing::countries", "Netherlands")},
        {"LU", QT_TRANSLATE_NOOP("billing::countries", "Luxembourg")},
        {"IE", QT_TRANSLATE_NOOP("billing::countries", "Ireland")},
        {"GB", QT_TRANSLATE_NOOP("billing::countries", "United Kingdom")},
        {"ES", QT_TRANSLATE_NOOP("billing::countries", "Spain")},
        {"IT", QT_TRANSLATE_NOOP("billing::countries", "Italy")},
        {"PL", QT_TRANSLATE_NOOP("billing::countries", "Poland")},
        {"DK", QT_TRANSLATE_NOOP("billing::countries", "Denmark")},
        {"SE", QT_TRANSLATE_NOOP("billing::countries", "Sweden")},
        {"PT", QT_TRANSLATE_NOOP("billing::countries", "Portugal")},
        {"FI", QT_TRANSLATE_NOOP("billing::countries", "Finland")},
        {"GR", QT_TRANSLATE_NOOP("billing::countries", "Greece")},
        {"CZ", QT_TRANSLATE_NOOP("billing::countries", "Czechia")},
        {"SK", QT_TRANSLATE_NOOP("billing::countries", "Slovakia")},
        {"SI", QT_TRANSLATE_NOOP("billing::countries", "Slovenia")},
        {"HU", QT_TRANSLATE_NOOP("billing::countries", "Hungary")},
        {"HR", QT_TRANSLATE_NOOP("billing::countries", "Croatia")},
        {"RO", QT_TRANSLATE_NOOP("billing::countries", "Romania")},
        {"BG", QT_TRANSLATE_NOOP("billing::countries", "Bulgaria")},
        {"EE", QT_TRANSLATE_NOOP("billing::countries", "Estonia")},
        {"LV", QT_TRANSLATE_NOOP("billing::countries", "Latvia")},
        {"LT", QT_TRANSLATE_NOOP("billing::countries", "Lithuania")},
        {"CY", QT_TRANSLATE_NOOP("billing::countries", "Cyprus")},
        {"MT", QT_TRANSLATE_NOOP("billing::countries", "Malta")},
        {"NO", QT_TRANSLATE_NOOP("billing::countries", "Norway")},
        {"IS", QT_TRANSLATE_NOOP("billing::countries", "Iceland")},
        {"LI", QT_TRANSLATE_NOOP("billing::countries", "Liechtenstein")},
        {"US", QT_TRANSLATE_NOOP("billing::countries", "United States")},
        {"CA", QT_TRANSLATE_NOOP("billing::countries", "Canada")},
        {"AU", QT_TRANSLATE_NOOP("billing::countries", "Australia")},
        {"JP", QT_TRANSLATE_NOOP("billing::countries", "Japan")},
        {"CN", QT_TRANSLATE_NOOP("billing::countries", "China")},
        {"TR", QT_TRANSLATE_NOOP("billing::countries", "Turkey")},
    };
    for (const auto& [c, name] : names) {
        // Translated at each call and not when the table is built, so a translator installed later
        // still takes effect. The context must be the same text as in the table above, or the
        // translation is not found.
        if (code == QLatin1String(c))
            return QCoreApplication::translate("billing::countries", name);
    }
    // Reached only by codes outside the table. Qt's name for a territory is English and does not
    // go through the program's translations, so a country whose name should be translated needs an
    // entry above.
    const QLocale::Territory territory = QLocale::codeToTerritory(code);
    return territory == QLocale::AnyTerritory ? code : QLocale::territoryToString(territory);
}

QString rateList(const Country& country)
{
    QStringList rates;
    for (const CountryVatRate& rate : country.rates) {
        // Leaves out zero-rated and exempt entries. Four significant digits are enough for rates
        // such as 13.5, and 'g' adds no trailing zeros. With a German default locale, CH gives
        // "8,1 %, 2,6 %, 3,8 %", in the order of the table.
        if (rate.rate > 0)
            rates << QLocale().toString(rate.rate, 'g', 4) + QStringLiteral(" %");
    }
    return rates.join(QStringLiteral(", "));
}

// Compares the percentages of category S as two sorted lists of whole hundredths. Names, exemption
// reasons, the standard flag and the Z and E rows play no part, so Same does not mean that the
// rows equal the country's in every column.
RatesOf compareRates(db::Transaction* transaction, const Country& country)
{
    // Hundredths make whole numbers of the rates, 13.5 becoming 1350, so that they can be compared
    // exactly instead of as floating point. LIST returns them as one comma-separated text, or NULL
    // when no row has category S.
    const std::vector<QVariant> row =
        db::selectRow(transaction->connection(), transaction,
                      QStringLiteral("SELECT LIST(DISTINCT CAST(rate * 100 AS INTEGER)) FROM vat_rate WHERE "
                                     "category = 'S'"));
    QList<int> have;
    // NULL turns into an empty text, and skipping empty parts then leaves the list empty. Without
    // that, splitting would yield one empty part, read as the number 0, and the result None could
    // not occur.
    for (const QString& rate :
         (row.empty() ? QString() : row.front().toString()).split(u',', Qt::SkipEmptyParts))
        have << rate.trimmed().toInt();
    QList<int> wanted;
    for (const CountryVatRate& rate : country.rates) {
        // Rounded and not cut off, since a product in floating point may fall just short of the
        // whole number. The check for duplicates matches the DISTINCT in the query; a rate listed
        // twice would otherwise make equal sets differ in length.
        if (rate.rate > 0 && !wanted.contains(qRound(rate.rate * 100)))
            wanted << qRound(rate.rate * 100);
    }
    // LIST promises no order and the country's table has its own, so both are sorted before being
    // compared. CH's 810, 260, 380 becomes 260, 380, 810.
    std::sort(have.begin(), have.end());
    std::sort(wanted.begin(), wanted.end());
    // Tested before the comparison, which would report a company without such rates as Different.
    if (have.isEmpty())
        return RatesOf::None;
    return have == wanted ? RatesOf::Same : RatesOf::Different;
}

// The order of the steps matters: unused rates go first, then the standard flag is cleared, and
// only then are the country's rates inserted or matched to the rows that are left. An error thrown
// midway leaves the earlier statements in the caller's transaction, which should then be rolled
// back.
void setCountryOfBusiness(db::Transaction* transaction, const Country& country)
{
    db::Connection* connection = transaction->connection();
    // A fresh command for each statement, so no parameter of one is carried over into the next.
    // All of them run in the caller's transaction, and thus each sees what the ones before it
    // changed.
    const auto run = [&](const QString& sql, const std::vector<std::pair<QString, QVariant>>& params = {}) {
        db::Command command;
        command.setConnection(connection);
        command.setTransaction(transaction);
        command.setSql({sql});
        for (const auto& [name, value] : params)
            command.setParam(name, value);
        command.execute();
    };
    // The company is the single row with id 1. Matching on that id updates the row if it exists
    // and creates it if not.
    run(QStringLiteral("UPDATE OR INSERT INTO company (company_id, country_code) VALUES (1, :code) "
                       "MATCHING (company_id)"),
        {{QStringLiteral("CODE"), country.code}});
    // Rows that products refer to survive with their ids. After a change from DE to AT, a used 19
    // % row remains beside the Austrian rates, no longer as the standard one, while an unused 7 %
    // row is gone.
    run(QStringLiteral("DELETE FROM vat_rate r WHERE NOT EXISTS "
                       "(SELECT 1 FROM product p WHERE p.vat_rate_id = r.vat_rate_id)"));
    // One standard rate at any moment: the index on it is checked statement by statement.
    run(QStringLiteral("UPDATE vat_rate SET is_standard = 0 WHERE is_standard = 1"));
    // Each rate either takes over a surviving row or gets a new one. From AT to FR, a used row of
    // 20 % keeps its id, is renamed "Taux normal 20 %" and becomes the standard again; an unused
    // one was deleted above and is inserted anew.
    for (const CountryVatRate& rate : country.rates) {
        const std::vector<std::pair<QString, QVariant>> params = {
            {QStringLiteral("CATEGORY"), rate.category},
            {QStringLiteral("RATE"), rate.rate},
            {QStringLiteral("NAME"), rate.name},
            {QStringLiteral("REASON"),
             rate.exemptionReason.isEmpty() ? QVariant() : QVariant(rate.exemptionReason)},
            {QStringLiteral("STANDARD"), rate.standard ? 1 : 0},
        };
        // A rate goods keep is the country's own when category and rate agree: it takes its name.
        const std::vector<QVariant> kept = db::selectRow(
            connection, transaction,
            QStringLiteral("SELECT FIRST 1 vat_rate_id FROM vat_rate WHERE category = ? AND rate = ? AND "
                           "(category <> 'E' OR name = ?) ORDER BY vat_rate_id"),
            {rate.category, rate.rate, rate.name});
        // Exempt rows were matched by name as well, since their rate is always 0. From DE to AT a
        // used "Steuerfrei" row is therefore found and gets the Austrian reason, while a used
        // exempt row with a name the new country lacks stays as it was.
        if (kept.empty())
            run(QStringLiteral("INSERT INTO vat_rate (category, rate, name, exemption_reason, is_standard) "
                               "VALUES (:category, :rate, :name, :reason, :standard)"),
                params);
        else
            run(QStringLiteral("UPDATE vat_rate SET name = :name, exemption_reason = :reason, "
                               "is_standard = :standard WHERE vat_rate_id = :id"),
                [&] {
                    auto withId = params;
                    withId.emplace_back(QStringLiteral("ID"), kept.front());
                    // Drops CATEGORY and RATE, which the UPDATE has no placeholders for; the row
                    // was found by these two, so they already agree. This goes by position, so
                    // they must remain the first two entries of params.
                    withId.erase(withId.begin(), withId.begin() + 2);
                    return withId;
                }());
    }
}

} // namespace billing
