#pragma once

#include "billing/document.h"

#include <QString>
#include <QStringList>

// Where a country's post wants the postcode: before the city ("10999 Berlin"), after it
// ("Springfield IL 62704"), or on a line of its own below the city (the United Kingdom).
enum class PostcodePlace
{
    BeforeCity,
    AfterCity,
    OwnLine,
};

PostcodePlace postcodePlace(const QString& countryCode);

// The lines of an address below the name, as the post of its country reads them: the street lines,
// the postcode and city placed for the country, and the country's name in capitals as the last line
// when it is not the sender's. A city kept as the last line of the address text (as older records
// do) is taken from there once, not printed twice.
QStringList postalLines(const billing::Address& address, const QString& senderCountry);

// The sender's name and address in one line, for the return line above the recipient; the sender's
// country is named when the recipient lives in another.
QString returnLine(const QString& name, const billing::Address& address, const QString& recipientCountry);
