/*
 * Supplies the wording, locale and date form of a document's own texts, and builds its payment
 * sentence from them. paymentTermsFor() first separates credit notes through asksForPayment(),
 * then chooses between the stored terms and a sentence with the due date.
 */
#include "billing/documenttext.h"

#include "billing/moneytext.h"

#include <QCoreApplication>

namespace billing {

QString documentText(const Document&, const char* sourceText)
{
    return QCoreApplication::translate("billing", sourceText);
}

QLocale documentLocale(const Document&)
{
    return QLocale();
}

QString documentDate(const Document& document, const QDate& date)
{
    const QLocale locale = documentLocale(document);
    // A short form such as "dd.MM.yy" becomes "dd.MM.yyyy". The test comes first because replacing
    // inside "yyyy" would double it to eight letters.
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return locale.toString(date, format);
}

bool asksForPayment(const Document& document)
{
    return document.type != DocumentType::CreditNote;
}

QString paymentTermsFor(const Document& d, int companyPaymentDays)
{
    if (!asksForPayment(d)) {
        const QString amount =
            formatAmount(d.totals.due, documentLocale(d), Grouping::Locale) + QLatin1Char(' ') + d.currency;
        if (!d.buyer.iban.trimmed().isEmpty())
            return documentText(d, QT_TRANSLATE_NOOP("billing",
                                                     "The amount of %1 will be refunded to your account %2."))
                .arg(amount, d.buyer.iban.trimmed());
        return documentText(d, QT_TRANSLATE_NOOP("billing",
                                                 "The amount of %1 will be offset against your open or "
                                                 "next invoices."))
            .arg(amount);
    }
    const QString own = d.paymentTerms.trimmed();
    if (!d.dueDate.isValid())
        return own;
    // Issued on 1 March and due on 15 March is 14 days: the stored terms stand if
    // companyPaymentDays is 14, but with 30 the sentence names 15 March instead. Empty terms or an
    // invalid issue date lead to that sentence as well.
    if (!own.isEmpty() && d.issueDate.isValid() && d.issueDate.daysTo(d.dueDate) == companyPaymentDays)
        return own;
    return documentText(d, QT_TRANSLATE_NOOP("billing", "Payable without deduction by %1."))
        .arg(documentDate(d, d.dueDate));
}

} // namespace billing
