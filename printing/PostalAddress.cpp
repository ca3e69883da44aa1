/*
 * Turns a billing address into the lines printed on a letter. postalLines collects the street
 * lines, settles which text is the city, places the postcode by the country's rule and names the
 * country for mail going abroad; returnLine builds on it to put a sender into one line.
 */
#include "printing/PostalAddress.h"

#include "billing/countries.h"

#include <QHash>
#include <QLocale>

PostcodePlace postcodePlace(const QString& countryCode)
{
    // Most of the world writes the postcode before the city; these are the exceptions.
    static const QHash<QString, PostcodePlace> exceptions = {
        {QStringLiteral("GB"), PostcodePlace::OwnLine},   {QStringLiteral("IE"), PostcodePlace::OwnLine},
        {QStringLiteral("US"), PostcodePlace::AfterCity}, {QStringLiteral("CA"), PostcodePlace::AfterCity},
        {QStringLiteral("AU"), PostcodePlace::AfterCity},
    };
    // A blank or unlisted code gets the postcode before the city.
    return exceptions.value(countryCode.trimmed().toUpper(), PostcodePlace::BeforeCity);
}

namespace {

QStringList textLines(const QString& text)
{
    QStringList lines;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line.remove(QLatin1Char('\r'));
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    }
    return lines;
}

QString joined(const QString& first, const QString& second)
{
    return QStringList({first.trimmed(), second.trimmed()}).join(QLatin1Char(' ')).trimmed();
}

} // namespace

QStringList postalLines(const billing::Address& address, const QString& senderCountry)
{
    QStringList lines = textLines(address.lines);
    if (lines.isEmpty())
        lines = textLines(address.street) + textLines(address.additional);
    QString city = address.city.trimmed();
    // Without a city, the last line is taken for it only when there is a postcode and another line
    // remains as the street: "Hauptstr. 5", "Berlin" with 10999 and DE gives "Hauptstr. 5", "10999
    // Berlin". With a city, a last line that equals it apart from case is taken off, and its
    // spelling is the one printed.
    if (!lines.isEmpty() && (city.isEmpty() ? lines.size() > 1 && !address.postcode.trimmed().isEmpty()
                                            : lines.last().compare(city, Qt::CaseInsensitive) == 0))
        city = lines.takeLast();
    const QString country = address.countryCode.trimmed().toUpper();
    const QString postcode = address.postcode.trimmed();
    switch (postcodePlace(country)) {
    case PostcodePlace::BeforeCity:
        lines << joined(postcode, city);
        break;
    case PostcodePlace::AfterCity:
        lines << joined(city, postcode);
        break;
    case PostcodePlace::OwnLine:
        lines << city << postcode;
        break;
    }
    if (!country.isEmpty() && country != senderCountry.trimmed().toUpper()) {
        // In the letter's own language, as its post reads it: "NIEDERLANDE" on a German invoice.
        lines << billing::countryName(country).toUpper();
    }
    // A missing city or postcode has left an empty entry, which would print as a blank line.
    lines.removeAll(QString());
    return lines;
}

QString returnLine(const QString& name, const billing::Address& address, const QString& recipientCountry)
{
    QStringList parts;
    if (!name.trimmed().isEmpty())
        parts << name.trimmed();
    // The recipient's country is passed as the sender's, so the country line appears when the two
    // differ. A blank one is replaced by the address's own country, which leaves that line out.
    parts << postalLines(address,
                         recipientCountry.trimmed().isEmpty() ? address.countryCode : recipientCountry);
    return parts.join(QStringLiteral(" \u00B7 "));
}
