// The editors through which a user enters what a legal invoice needs: the company's VAT rates, the
// seller's details, the customers' and the goods' tax details and an invoice's terms.
#include "catalogs/CustomerEditor.h"
#include "catalogs/Customers.h"
#include "catalogs/Goods.h"
#include "catalogs/GoodsEditor.h"
#include "catalogs/VatRates.h"
#include "dbaccess/connection.h"
#include "dbaccess/query.h"
#include "forms/buttonedit.h"
#include "forms/dbcombobox.h"
#include "forms/dbedit.h"
#include "forms/dbgrid.h"
#include "invoices/Invoice.h"
#include "invoices/InvoiceEditor.h"
#include "invoices/InvoiceLineEditor.h"
#include "printing/CompanyEditor.h"
#include "startup/dMain.h"
#include "support/catalog.h"
#include "support/datamodule.h"
#include "support/fixture.h"
#include "support/modal.h"
#include "support/seed.h"
#include "support/testmain.h"
#include "support/typing.h"
#include "support/window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <memory>

using qbtest::clickButton;
using qbtest::database;
using qbtest::openCatalog;
using qbtest::triggerAction;
using qbtest::typeInto;
using qbtest::waitForModalsDone;
using qbtest::whenModal;

namespace {

// Chooses the entry with that text as a user does with the keyboard, so that the choice is "activated".
void choose(QComboBox* combo, const QString& text)
{
    // A failed QVERIFY or QCOMPARE returns from this helper alone: the calling handler goes on,
    // though the test is already marked as failed. A text the combo box does not have is reported
    // here by name, before a key is pressed.
    QVERIFY(combo);
    QVERIFY2(combo->findText(text) >= 0, qPrintable(text));
    qbtest::focus(combo);
    // Home goes to the first entry, so that the walk down can reach the wanted one wherever the
    // choice stood before. The third entry, for example, takes Home and then two presses of Down.
    QTest::keyClick(combo, Qt::Key_Home);
    // The bound on the index ends the walk at the last entry; the comparison after the loop then
    // reports a text that was not reached. Of two entries with the same text the first is chosen.
    while (combo->currentText() != text && combo->currentIndex() < combo->count() - 1)
        QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(combo->currentText(), text);
}

// For a field that already holds text, such as the country code GB that countryOfBusiness() stores
// before it opens the dialog. The field is found by its object name, so a renamed widget fails
// here at run time, with the name as the message, and not at compile time.
void retypeInto(QWidget* window, const char* name, const QString& text)
{
    auto* box = window->findChild<QLineEdit*>(name);
    QVERIFY2(box, name);
    qbtest::focus(box);
    qbtest::retype(box, text);
}

// The rates a company in Germany uses: 19 % standard, 7 % reduced.
void seedGermanRates()
{
    // The ids are fixed because tests refer to them: 1 is the standard rate, which a product
    // without a choice is expected to get, and 2 is the reduced one. Changing them breaks the
    // products inserted with a vat_rate_id and the rows of vatRateDelete_data().
    database().exec("INSERT INTO vat_rate (vat_rate_id, category, rate, name, is_standard) "
                    "VALUES (1, 'S', 19, 'Standard 19 %', 1)");
    database().exec("INSERT INTO vat_rate (vat_rate_id, category, rate, name, is_standard) "
                    "VALUES (2, 'S', 7, 'Reduced 7 %', 0)");
}

// Turns each top-level row into one string with its cells parted by bars, so that a whole list
// compares in one step. Empty cells stay visible as bars with nothing between them: "S – Standard
// rate|7 %|Reduced 7 %||Yes" has five columns, the fourth of them empty.
QStringList listed(QTreeWidget* list)
{
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c)
            cells << list->topLevelItem(i)->text(c);
        rows << cells.join(u'|');
    }
    return rows;
}

} // namespace

// The dialogs run modally, so a test cannot act on them in the line after it opens them. It first
// hands whenModal() the code that plays the user, then opens the dialog, waits with
// waitForModalsDone() and compares the database and the messages shown. Handlers for dialogs
// opened from within a dialog are nested the same way. A failed check inside a handler leaves that
// handler only, so what it found is often kept in a local variable and compared at the end.
class TestTaxDetails : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs no test function when initTestCase() fails, so a missing data module gives one
    // failure and not a failure in each test.
    void initTestCase() { QVERIFY(qbtest::createDataModule()); }
    void cleanupTestCase() { qbtest::destroyDataModule(); }
    void init()
    {
        // Runs before each test function and each of its data rows, so rows cannot build on one
        // another. The rates are deleted after the reset, so that a test starts with none,
        // whatever the reset put there.
        database().reset();
        // Each test sets the rates it needs.
        database().exec("DELETE FROM vat_rate");
        // The tests compare the complete list of messages, so one left from an earlier test would
        // make the next one fail.
        qbtest::shownMessages().clear();
    }
    // Runs also after a test that returned early at a failed check, so that a dialog still pending
    // is waited for here and does not reach into the next test.
    void cleanup() { QVERIFY(waitForModalsDone()); }

    // Add, edit and the one standard rate: marking a rate standard takes the mark from the other.
    void vatRates()
    {
        // Filled while the form is open and compared after it has closed.
        QStringList shown;
        // Only arms the handler; the editor opens later, at the click on btnAddRate. The strings
        // are therefore captured by copy: the temporaries passed in are gone by the time the
        // handler runs, and capturing by reference would leave it with dangling ones.
        const auto addRate = [](const QString& category, const QString& rate, const QString& name) {
            whenModal([=](QWidget* w) {
                auto* editor = qobject_cast<TEditVatRateForm*>(w);
                QVERIFY(editor);
                choose(editor->cbCategory, category);
                // An empty rate means that nothing is typed. The exempt rate is added this way and
                // is expected to be saved with 0 %.
                if (!rate.isEmpty())
                    typeInto(editor, "edtRate", rate);
                typeInto(editor, "edtName", name);
                QTest::mouseClick(editor->BitBtn1, Qt::LeftButton);
            });
        };
        // Capturing by reference works here because the form is shown, and waited for, before this
        // function returns.
        whenModal([&](QWidget* w) {
            auto* form = qobject_cast<TVatRatesForm*>(w);
            QVERIFY(form);
            // One call of addRate() belongs to one click: the handler has to be in place before
            // the click opens the editor it serves.
            addRate("S \u2013 Standard rate", "19", "Standard 19 %");
            QTest::mouseClick(form->btnAddRate, Qt::LeftButton);
            addRate("S \u2013 Standard rate", "7", "Reduced 7 %");
            QTest::mouseClick(form->btnAddRate, Qt::LeftButton);
            addRate("E \u2013 Exempt from VAT", QString(), "Exempt");
            QTest::mouseClick(form->btnAddRate, Qt::LeftButton);
            // The reduced rate becomes the standard one.
            form->lvVatRates->setCurrentItem(form->lvVatRates->topLevelItem(1));
            // Item 1 is the second rate added, as the list is expected in the order of adding and
            // not by name. The check for "7" makes sure that the editor has opened on that row
            // before it is changed.
            whenModal([](QWidget* e) {
                auto* editor = qobject_cast<TEditVatRateForm*>(e);
                QVERIFY(editor);
                QCOMPARE(editor->edtRate->text(), QStringLiteral("7"));
                QVERIFY(!editor->chkStandard->isChecked());
                // A click toggles the box, so the check before it matters: had the box been ticked
                // already, the click would take the mark away.
                editor->chkStandard->click();
                QTest::mouseClick(editor->BitBtn1, Qt::LeftButton);
            });
            QTest::mouseClick(form->btnEditRate, Qt::LeftButton);
            // Read before the form is closed, so that it shows what the user sees right after the
            // edit, without opening the form again.
            shown = listed(form->lvVatRates);
            QTest::mouseClick(form->btnClose, Qt::LeftButton);
        });
        TVatRatesForm form;
        form.showModal();
        QVERIFY(waitForModalsDone());
        // Joined into one string, so that an unexpected message appears with its text in the
        // failure.
        QCOMPARE(qbtest::shownMessages().join(u'|'), QString());
        // Sorted by name, so the order differs from that of the list below. Nobody typed the
        // exemption reason: "Exempt from VAT." is expected to come with category E, while the S
        // rates have NULL. The 19 % rate ends with 0 and the 7 % rate with 1, though only the
        // latter was edited.
        QCOMPARE(
            database().selectRows(
                "SELECT category, rate, name, exemption_reason, is_standard FROM vat_rate ORDER BY name"),
            (QList<QVariantList>{{"E", 0.0, "Exempt", "Exempt from VAT.", 0},
                                 {"S", 7.0, "Reduced 7 %", QVariant(), 1},
                                 {"S", 19.0, "Standard 19 %", QVariant(), 0}}));
        QCOMPARE(shown, (QStringList{"S \u2013 Standard rate|19 %|Standard 19 %||",
                                     "S \u2013 Standard rate|7 %|Reduced 7 %||Yes",
                                     "E \u2013 Exempt from VAT|0 %|Exempt|Exempt from VAT.|"}));
    }

    void vatRateRefused_data()
    {
        // The first two rows are the limits themselves, both of which are refused. 19.125 lies
        // within the range and fails for its third decimal alone; the last row is no number at
        // all.
        QTest::addColumn<QString>("rate");
        QTest::newRow("zero") << "0";
        QTest::newRow("a hundred") << "100";
        QTest::newRow("three decimals") << "19.125";
        QTest::newRow("no number") << "nineteen";
    }

    // A standard rate outside (0, 100) % is refused; the dialog stays open with what was typed.
    void vatRateRefused()
    {
        QFETCH(QString, rate);
        bool keptOpen = false;
        QString kept;
        whenModal([&](QWidget* w) {
            auto* form = qobject_cast<TVatRatesForm*>(w);
            QVERIFY(form);
            // No category is chosen here. The expected message speaks of a standard rate, so the
            // test relies on the editor starting with that category.
            whenModal([&](QWidget* e) {
                auto* editor = qobject_cast<TEditVatRateForm*>(e);
                QVERIFY(editor);
                typeInto(editor, "edtRate", rate);
                typeInto(editor, "edtName", "Odd");
                // Armed before the click, because the box opens while OK is being handled and the
                // click cannot return until it is answered.
                qbtest::answerMessageBox(QMessageBox::Ok);
                QTest::mouseClick(editor->BitBtn1, Qt::LeftButton);
                // Read between OK and Cancel: only here does visibility tell whether the refusal
                // kept the dialog open.
                keptOpen = editor->isVisible();
                kept = editor->edtRate->text();
                // The refused editor has to be closed by hand; until it is, the click on
                // btnAddRate in the outer handler does not return and the form cannot be closed.
                QTest::mouseClick(editor->BitBtn2, Qt::LeftButton);
            });
            QTest::mouseClick(form->btnAddRate, Qt::LeftButton);
            QTest::mouseClick(form->btnClose, Qt::LeftButton);
        });
        TVatRatesForm form;
        form.showModal();
        QVERIFY(waitForModalsDone());
        QVERIFY(keptOpen);
        QCOMPARE(kept, rate);
        // The message quotes the text as typed, not a parsed number: for the third row it begins
        // with "'19.125' is no VAT rate". Comparing the whole list also proves that no second
        // message followed.
        QCOMPARE(
            qbtest::shownMessages(),
            QStringList{QStringLiteral("'%1' is no VAT rate: a standard rate lies above 0 and below 100 %, "
                                       "with at most two decimals.")
                            .arg(rate)});
        QCOMPARE(database().selectValue("SELECT COUNT(*) FROM vat_rate").toInt(), 0);
    }

    void vatRateDelete_data()
    {
        // The vat_rate_id from seedGermanRates(), not a percentage: 2 stands for the 7 % rate and
        // 1 for the 19 % rate.
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("message"); // empty: deleted
        QTest::newRow("unused") << 2 << QString();
        QTest::newRow("used by a product")
            << 2
            << "The VAT rate \"Reduced 7 %\" is given to products and cannot be deleted: give them another "
               "rate first";
        QTest::newRow("the standard rate")
            << 1 << "This is the standard rate of new products: mark another rate as the standard rate first";
    }

    void vatRateDelete()
    {
        QFETCH(int, rate);
        QFETCH(QString, message);
        seedGermanRates();
        // Depends on the name of the data row: when the row is renamed here or there alone, the
        // product is missing and the rate gets deleted.
        if (QByteArray(QTest::currentDataTag()) == "used by a product")
            database().exec(
                "INSERT INTO product (product_id, name, price, vat_rate_id) VALUES (1, 'Book', 10, 2)");
        whenModal([&](QWidget* w) {
            auto* form = qobject_cast<TVatRatesForm*>(w);
            QVERIFY(form);
            // The row is found by the id kept in the first column's user data, so the test does
            // not depend on how the list is sorted or worded.
            for (int i = 0; i < form->lvVatRates->topLevelItemCount(); ++i) {
                if (form->lvVatRates->topLevelItem(i)->data(0, Qt::UserRole).toInt() == rate)
                    form->lvVatRates->setCurrentItem(form->lvVatRates->topLevelItem(i));
            }
            // Which boxes come depends on the rate. The unused rate 2 brings only the question,
            // answered with Yes; rate 2 used by a product brings the question and then the
            // refusal; the standard rate 1 is refused without a question. An answer is armed only
            // for a box that is expected.
            if (rate != 1)
                qbtest::answerMessageBox(QMessageBox::Yes);
            if (!message.isEmpty())
                qbtest::answerMessageBox(QMessageBox::Ok);
            QTest::mouseClick(form->btnDeleteRate, Qt::LeftButton);
            QTest::mouseClick(form->btnClose, Qt::LeftButton);
        });
        TVatRatesForm form;
        form.showModal();
        QVERIFY(waitForModalsDone());
        const QStringList messages = qbtest::shownMessages();
        // The question is among the messages too, so only those containing the expected refusal
        // are counted. Filtering by an empty string would match every message, hence the control
        // character when no refusal is expected; in that case the row count below decides.
        QCOMPARE(messages.filter(message.isEmpty() ? QStringLiteral("\u0001") : message).size(),
                 message.isEmpty() ? 0 : 1);
        QCOMPARE(
            database()
                .selectValue(QStringLiteral("SELECT COUNT(*) FROM vat_rate WHERE vat_rate_id = %1").arg(rate))
                .toInt(),
            message.isEmpty() ? 0 : 1);
    }

    void companyDetails_data()
    {
        // Typed as a user might: the valid row gives "de" and an IBAN in groups of four, and
        // companyDetails() expects "DE" and the IBAN without spaces in the database.
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("iban");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("message"); // empty: saved
        QTest::newRow("valid") << "de"
                               << "DE89 3704 0044 0532 0130 00"
                               << "EUR" << QString();
        // Differs from the valid row in the last digit only, so that the check digits 89 no longer
        // fit and nothing else can be the cause of the refusal.
        QTest::newRow("IBAN with a wrong check")
            << "DE"
            << "DE89 3704 0044 0532 0130 01"
            << "EUR"
            << "'DE89 3704 0044 0532 0130 01' is no valid IBAN: its check "
               "digits do not match its account.";
        // Two letters, so the form of the code is right; it is refused because no country has it.
        QTest::newRow("no country")
            << "XX"
            << "DE89 3704 0044 0532 0130 00"
            << "EUR"
            << "'XX' is no country code: give the two letters of ISO 3166, such as DE "
               "or FR.";
        QTest::newRow("a currency without hundredths") << "DE"
                                                       << "DE89 3704 0044 0532 0130 00"
                                                       << "JPY"
                                                       << "Amounts in JPY have 0 decimals; Quillbrook keeps "
                                                          "amounts in hundredths and cannot invoice in JPY.";
        // Typed in small letters while the message says KWD: the code is put into capitals before
        // it is judged.
        QTest::newRow("a currency of thousandths") << "DE"
                                                   << "DE89 3704 0044 0532 0130 00"
                                                   << "kwd"
                                                   << "Amounts in KWD have 3 decimals; Quillbrook keeps "
                                                      "amounts in hundredths and cannot invoice in KWD.";
    }

    // The new fields are saved and read again; a code that is wrong is refused with the dialog open.
    void companyDetails()
    {
        QFETCH(QString, country);
        QFETCH(QString, iban);
        QFETCH(QString, currency);
        QFETCH(QString, message);
        bool keptOpen = false;
        whenModal([&](QWidget* w) {
            auto* form = qobject_cast<TEditCompanyForm*>(w);
            QVERIFY(form);
            typeInto(form, "edtName", "Quill & Brook GmbH");
            typeInto(form, "edtStreet", "Hafenstra\u00dfe 1");
            typeInto(form, "edtPostcode", "20457");
            typeInto(form, "edtCity", "Hamburg");
            typeInto(form, "edtCountryCode", country);
            typeInto(form, "edtVatId", "DE123456789");
            typeInto(form, "edtLegalRegistration", "Amtsgericht Hamburg HRB 12345");
            typeInto(form, "edtContactName", "Anna Berg");
            typeInto(form, "edtIban", iban);
            typeInto(form, "edtBic", "COBADEFFXXX");
            retypeInto(form, "edtCurrency", currency);
            form->edtPaymentDays->setValue(30);
            typeInto(form, "edtPaymentTerms", "Payable within 30 days without deduction.");
            typeInto(form, "edtElectronicAddress", "invoices@quillbrook.example");
            // Armed only when a refusal is expected: in the valid case no box comes that could use
            // up the answer.
            if (!message.isEmpty())
                qbtest::answerMessageBox(QMessageBox::Ok);
            QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
            qbtest::handleQueuedEvents(); // a box the refusal queued has shown
            keptOpen = form->isVisible();
            // A saved form has closed itself. A refused one must still hold the text as typed,
            // with the spaces of the IBAN and the case of the country code, and then needs BitBtn2
            // to let showModal() return.
            if (keptOpen) {
                QCOMPARE(form->edtIban->text(), iban);
                QCOMPARE(form->edtCountryCode->text(), country);
                QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
            }
        });
        {
            // The block ends the life of this form before the checks, so that the second form
            // below can show only what was stored.
            TEditCompanyForm form;
            form.showModal();
        }
        QVERIFY(waitForModalsDone());
        QCOMPARE(qbtest::shownMessages(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(keptOpen, !message.isEmpty());
        // The count of 0 shows that a single wrong field keeps back the whole record, the valid
        // name and address included.
        if (!message.isEmpty()) {
            QCOMPARE(database().selectValue("SELECT COUNT(*) FROM company").toInt(), 0);
            return;
        }
        QCOMPARE(
            database().selectRows("SELECT street, postcode, city, country_code, vat_id, legal_registration, "
                                  "contact_name, iban, bic, currency, payment_days, payment_terms, "
                                  "electronic_address FROM company"),
            (QList<QVariantList>{{"Hafenstra\u00dfe 1", "20457", "Hamburg", "DE", "DE123456789",
                                  "Amtsgericht Hamburg HRB 12345", "Anna Berg", "DE89370400440532013000",
                                  "COBADEFFXXX", "EUR", 30, "Payable within 30 days without deduction.",
                                  "invoices@quillbrook.example"}}));
        // This form is never shown: the constructor alone has to load the stored values into the
        // fields. They come back in their stored form, the IBAN without the spaces that were
        // typed.
        TEditCompanyForm again;
        QCOMPARE(again.edtCountryCode->text(), QStringLiteral("DE"));
        QCOMPARE(again.edtIban->text(), QStringLiteral("DE89370400440532013000"));
        QCOMPARE(again.edtPaymentDays->value(), 30);
        QCOMPARE(again.edtElectronicAddress->text(), QStringLiteral("invoices@quillbrook.example"));
    }

    void countryOfBusiness_data()
    {
        // True seeds the German rates and a product that uses the 19 % one. An empty answer means
        // that no question may come. The rates are listed in the order of their ids, in the text
        // form that countryOfBusiness() builds.
        QTest::addColumn<bool>("germanRates");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("rates");
        const QStringList german{"S 19.00 Standard 19 % standard", "S 7.00 Reduced 7 %"};
        // Of the German rates, 19 % stays because the product uses it, but without the mark, which
        // goes to 23 %; 7 % is used by nothing and disappears. The kept rate has the lowest id and
        // so comes first.
        QTest::newRow("moving to Ireland")
            << true << "ie"
            << "Yes" << QStringList{"S 19.00 Standard 19 %",          "S 23.00 Standard 23 % standard",
                                    "S 13.50 Reduced 13.5 %",         "S 9.00 Second reduced 9 %",
                                    "S 4.80 Livestock 4.8 %",         "Z 0.00 Zero rated",
                                    "E 0.00 Exempt: Exempt from VAT."};
        // The answer No concerns the rates alone: the new country is still expected to be saved.
        QTest::newRow("moving to Ireland, keeping the rates") << true << "IE"
                                                              << "No" << german;
        // The company moves from GB to DE but already has exactly the German rates, so there is
        // nothing to ask and nothing to change.
        QTest::newRow("the same rates ask nothing") << true << "DE"
                                                    << "" << german;
        QTest::newRow("no rates yet ask nothing")
            << false << "FR"
            << ""
            << QStringList{"S 20.00 Taux normal 20 % standard", "S 10.00 Taux intermédiaire 10 %",
                           "S 5.50 Taux réduit 5,5 %", "S 2.10 Taux particulier 2,1 %",
                           "E 0.00 Franchise en base: TVA non applicable, art. 293 B du CGI."};
    }

    // Another country of business brings its VAT rates, after a question when the company has others;
    // a rate the goods use stays, no longer the standard one.
    void countryOfBusiness()
    {
        QFETCH(bool, germanRates);
        QFETCH(QString, country);
        QFETCH(QString, answer);
        QFETCH(QStringList, rates);
        if (germanRates) {
            seedGermanRates();
            // This product is what protects the 19 % rate when the rates are replaced. Without it
            // the first expected row of the move to Ireland would be missing.
            database().exec(
                "INSERT INTO product (product_id, name, price, vat_rate_id) VALUES (1, 'Desk', 10, 1)");
        }
        // GB is the country of none of the data rows, so each of them is a real change of country.
        database().exec("INSERT INTO company (company_id, name, country_code) VALUES (1, 'Quill', 'GB')");
        QString question;
        whenModal([&](QWidget* w) {
            auto* form = qobject_cast<TEditCompanyForm*>(w);
            QVERIFY(form);
            retypeInto(form, "edtCountryCode", country);
            // Stores the text of the question for the comparison below and presses the button with
            // the given caption.
            if (!answer.isEmpty())
                qbtest::whenMessage(&question, answer);
            QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        });
        {
            TEditCompanyForm form;
            form.showModal();
        }
        QVERIFY(waitForModalsDone());
        // Both rows that ask move to Ireland, so its text is fixed here; a new row that asks for
        // another country needs its own. The question lists the four S rates only, not the zero
        // rated and exempt ones.
        QCOMPARE(question, answer.isEmpty()
                               ? QString()
                               : QStringLiteral("Use the VAT rates of Ireland (23 %, 13.5 %, 9 %, "
                                                "4.8 %)? The rates your goods use are kept."));
        QStringList have;
        for (const QVariantList& row :
             database().selectRows("SELECT category, rate, name, exemption_reason, is_standard FROM vat_rate "
                                   "ORDER BY vat_rate_id")) {
            // Two decimals for each rate, so 13.5 becomes "S 13.50 Reduced 13.5 %". A reason
            // follows after a colon, as in "E 0.00 Exempt: Exempt from VAT.", and the standard
            // rate ends with the word "standard". The category is trimmed so that padding in the
            // column does not matter.
            QString text = row[0].toString().trimmed() + u' ' + QString::number(row[1].toDouble(), 'f', 2) +
                           u' ' + row[2].toString();
            if (!row[3].isNull())
                text += QStringLiteral(": ") + row[3].toString();
            if (row[4].toInt() == 1)
                text += QStringLiteral(" standard");
            have << text;
        }
        QCOMPARE(have, rates);
        QCOMPARE(database().selectValue("SELECT country_code FROM company").toString(), country.toUpper());
        // The product must still point at rate 1, so the kept rate is the same row and not a new
        // one with equal values. Without the German rates there is no product, and the missing
        // value reads as 0.
        QCOMPARE(database().selectValue("SELECT vat_rate_id FROM product").toInt(), germanRates ? 1 : 0);
        QCOMPARE(qbtest::shownMessages(), answer.isEmpty() ? QStringList() : QStringList{question});
    }

    void customerTaxDetails_data()
    {
        QTest::addColumn<QString>("treatment");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QVariantList>("line"); // category and rate of the customer's new invoice line
        QTest::newRow("domestic") << "Domestic"
                                  << "DOMESTIC" << QVariantList{"S", 19.0};
        QTest::newRow("reverse charge") << "EU business \u2014 reverse charge"
                                        << "EU_REVERSE_CHARGE" << QVariantList{"AE", 0.0};
        QTest::newRow("outside the EU") << "Outside the EU"
                                        << "EXPORT" << QVariantList{"G", 0.0};
    }

    // The customer's tax details go through the catalog's editor and come back in it, and the
    // customer's new invoice line takes the category of the tax treatment.
    void customerTaxDetails()
    {
        QFETCH(QString, treatment);
        QFETCH(QString, code);
        QFETCH(QVariantList, line);
        seedGermanRates();
        // Inserted without a rate, yet the domestic row expects 19 % on the line: the product or
        // its line has to fall back on the standard rate.
        database().exec("INSERT INTO product (product_id, name, price) VALUES (1, 'Book', 10)");
        {
            // The block closes the customer catalog before the invoice window is opened.
            auto window = openCatalog("customers");
            whenModal([&](QWidget* w) {
                auto* editor = qobject_cast<TEditCustomerForm*>(w);
                QVERIFY(editor);
                typeInto(editor, "DBEdit3", "Nordlicht AB");
                typeInto(editor, "edtCity", "Malm\u00f6");
                typeInto(editor, "edtCountryCode", "se");
                typeInto(editor, "edtVatId", "SE556677889901");
                typeInto(editor, "edtEMail", "ap@nordlicht.example");
                typeInto(editor, "edtBuyerReference", "PO-4711");
                choose(editor->cbTaxTreatment, treatment);
                QTest::mouseClick(editor->BitBtn1, Qt::LeftButton);
            });
            qbtest::setWatchdogMs(1000);
            triggerAction(window.get(), "actAddRecord");
            QVERIFY(waitForModalsDone());
            QCOMPARE(qbtest::shownMessages().join(u'|'), QString());
            QCOMPARE(
                database().selectRows(
                    "SELECT city, country_code, vat_id, email, buyer_reference, tax_treatment FROM customer"),
                (QList<QVariantList>{
                    {"Malm\u00f6", "SE", "SE556677889901", "ap@nordlicht.example", "PO-4711", code}}));
            // Back in the editor as saved; a second save is no change another user made.
            whenModal([&](QWidget* w) {
                auto* editor = qobject_cast<TEditCustomerForm*>(w);
                QVERIFY(editor);
                QCOMPARE(editor->edtCountryCode->text(), QStringLiteral("SE"));
                QCOMPARE(editor->edtBuyerReference->text(), QStringLiteral("PO-4711"));
                QCOMPARE(editor->cbTaxTreatment->currentText(), treatment);
                // The second save has to change something, so that the city in the database shows
                // that it was really written.
                qbtest::retype(editor->edtCity, "Lund");
                QTest::mouseClick(editor->BitBtn1, Qt::LeftButton);
            });
            triggerAction(window.get(), "actEditRecord");
            QVERIFY(waitForModalsDone());
            QCOMPARE(qbtest::shownMessages().join(u'|'), QString());
            QCOMPARE(database().selectValue("SELECT city FROM customer").toString(), QStringLiteral("Lund"));
        }
        // The editor created the customer, so the id is read back and not assumed.
        const int customer = database().selectValue("SELECT customer_id FROM customer").toInt();
        qbtest::addInvoice(1001, customer, QDate::currentDate().toString(Qt::ISODate) + " 10:00:00");
        // The invoice window lists the invoices of this range; today's range has to contain the
        // invoice just added, or there would be no invoice to add the line to.
        qbtest::setDateRange(QDate::currentDate(), QDate::currentDate());
        std::unique_ptr<TInvoiceForm> holder;
        TInvoiceForm* f = qbtest::openWindow(holder);
        // The window may still be loading when it appears, so the check is repeated until the
        // invoice is there or Qt Test's time limit is reached.
        QTRY_VERIFY(f->qryInvoice->isActive() && !f->qryInvoice->isEmpty());
        // Two dialogs deep: the line dialog opens the goods picker. The picker's handler is armed
        // inside the first one, just before the click on the product button that opens it.
        whenModal([](QWidget* w) {
            auto* dialog = qobject_cast<TEditInvoiceLineForm*>(w);
            QVERIFY(dialog);
            whenModal([](QWidget* picker) {
                auto* goods = qobject_cast<TGoodsForm*>(picker);
                QVERIFY(goods);
                QTRY_VERIFY(goods->qryGoods->isActive());
                QVERIFY(goods->qryGoods->locate("PRODUCT_ID", 1));
                // Return on the grid takes the current row, so locate() must have moved to the
                // product first.
                QTest::keyClick(goods->DBGrid, Qt::Key_Return);
            });
            QTest::mouseClick(dialog->edtProduct->button(), Qt::LeftButton);
            QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
        });
        triggerAction(f, "actAddInvoiceLine");
        QVERIFY(waitForModalsDone());
        QCOMPARE(qbtest::shownMessages().join(u'|'), QString());
        // The user chose a product and nothing about VAT, so category and rate can come only from
        // the customer's treatment and the product: S with 19 % at home, AE or G with 0 % abroad.
        QCOMPARE(database().selectRows("SELECT vat_category, vat_rate FROM invoice_line"),
                 QList<QVariantList>{line});
    }

    // The customer's e-invoice details and the product's kind go through their editors and come back in
    // them; a customer abroad then gets the category of what is supplied: a service reverse charged,
    // goods an intra-community supply.
    void eInvoiceDetailsInTheEditors()
    {
        seedGermanRates();
        {
            auto window = openCatalog("customers");
            whenModal([&](QWidget* w) {
                auto* editor = qobject_cast<TEditCustomerForm*>(w);
                QVERIFY(editor);
                typeInto(editor, "DBEdit3", "Wien Amt");
                typeInto(editor, "edtCountryCode", "at");
                typeInto(editor, "edtElectronicAddress", "9915:b");
                // The scheme is chosen by its caption, while only the code 0088 is stored. The
                // address is kept as typed, although its own beginning looks like another scheme.
                choose(editor->cbElectronicScheme, "GLN (0088)");
                typeInto(editor, "edtIban", "AT61 1904 3002 3457 3201");
                choose(editor->cbPublicBuyer, "Yes: XRechnung with the Leitweg-ID");
                choose(editor->cbTaxTreatment, "EU business \u2014 supply of goods");
                QTest::mouseClick(editor->BitBtn1, Qt::LeftButton);
            });
            triggerAction(window.get(), "actAddRecord");
            QVERIFY(waitForModalsDone());
            QCOMPARE(qbtest::shownMessages().join(u'|'), QString());
            QCOMPARE(database().selectRows(
                         "SELECT electronic_address, electronic_scheme, iban, public_buyer FROM customer"),
                     (QList<QVariantList>{{"9915:b", "0088", "AT611904300234573201", 1}}));
            // The stored code and flag have to lead back to the same captions. Changing Yes to No
            // then shows that the flag can be cleared as well as set.
            whenModal([&](QWidget* w) {
                auto* editor = qobject_cast<TEditCustomerForm*>(w);
                QVERIFY(editor);
                QCOMPARE(editor->cbElectronicScheme->currentText(), QStringLiteral("GLN (0088)"));
                QCOMPARE(editor->cbPublicBuyer->currentText(),
                         QStringLiteral("Yes: XRechnung with the Leitweg-ID"));
                choose(editor->cbPublicBuyer, "No");
                QTest::mouseClick(editor->BitBtn1, Qt::LeftButton);
            });
            triggerAction(window.get(), "actEditRecord");
            QVERIFY(waitForModalsDone());
            QCOMPARE(qbtest::shownMessages().join(u'|'), QString());
            QCOMPARE(database().selectValue("SELECT public_buyer FROM customer").toInt(), 0);
        }
        {
            auto window = openCatalog("goods");
            // The handler refers to the loop variable, which works because each pass waits for its
            // dialog to finish before the next begins.
            for (const char* name : {"Consulting", "Screw"}) {
                whenModal([&](QWidget* w) {
                    auto* editor = qobject_cast<TEditGoodsForm*>(w);
                    QVERIFY(editor);
                    // Checked before the choice: a new product has no kind of its own and leaves
                    // the matter to the customer's tax treatment.
                    QCOMPARE(editor->cbKind->currentText(),
                             QStringLiteral("As the customer's tax treatment says"));
                    typeInto(editor, "DBEdit1", name);
                    typeInto(editor, "DBEdit2", "10");
                    choose(editor->cbKind, QString(name) == "Screw" ? "Goods" : "Service");
                    QTest::mouseClick(editor->BitBtn1, Qt::LeftButton);
                });
                triggerAction(window.get(), "actAddRecord");
                QVERIFY(waitForModalsDone());
                QCOMPARE(qbtest::shownMessages().join(u'|'), QString());
            }
        }
        QCOMPARE(database().selectRows("SELECT name, kind FROM product ORDER BY name"),
                 (QList<QVariantList>{{"Consulting", "SERVICE"}, {"Screw", "GOODS"}}));
        const int customer = database().selectValue("SELECT customer_id FROM customer").toInt();
        qbtest::addInvoice(1001, customer, "2015-08-01 10:00:00");
        // The lines are added straight to the database, without the line dialog, so the categories
        // checked below do not depend on any dialog setting them.
        for (const QVariantList& product :
             database().selectRows("SELECT product_id FROM product ORDER BY name"))
            qbtest::addLine(1001, product[0].toInt(), 1);
        // The customer's treatment is the supply of goods, which gives K for the screw. The
        // consulting line gets AE nevertheless, because the product's kind of service counts for
        // more than that treatment.
        QCOMPARE(database().selectRows("SELECT p.name, l.vat_category FROM invoice_line l JOIN product p ON "
                                       "p.product_id = l.product_id ORDER BY p.name"),
                 (QList<QVariantList>{{"Consulting", "AE"}, {"Screw", "K"}}));
    }

    // A price typed in German with three decimals is kept exactly; a new product starts with the
    // standard rate and the unit "one", and the choices are saved.
    void goodsTaxDetails()
    {
        seedGermanRates();
        // A default-constructed QLocale holds the current default, which is kept here to be put
        // back. The German locale is set before the catalog opens, so that its widgets are created
        // with the decimal comma.
        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        auto window = openCatalog("goods");
        QString rateShown;
        QString unitShown;
        whenModal([&](QWidget* w) {
            auto* editor = qobject_cast<TEditGoodsForm*>(w);
            QVERIFY(editor);
            // Read before anything is typed, so these are the choices a new product starts with;
            // the handler then saves without touching them.
            rateShown = editor->cbVatRate->currentText();
            unitShown = editor->cbUnit->currentText();
            typeInto(editor, "DBEdit1", "Screw");
            typeInto(editor, "DBEdit2", "0,125");
            QTest::mouseClick(editor->BitBtn1, Qt::LeftButton);
        });
        triggerAction(window.get(), "actAddRecord");
        QVERIFY(waitForModalsDone());
        // Kept as a snapshot, because the second pass through the editor changes the same row.
        const QList<QVariantList> added =
            database().selectRows("SELECT name, price, vat_rate_id, unit_code FROM product");
        QString priceShown;
        whenModal([&](QWidget* w) {
            auto* editor = qobject_cast<TEditGoodsForm*>(w);
            QVERIFY(editor);
            // The stored price has to come back with a comma and all three decimals; "0,13" here
            // would mean that the field rounds to cents.
            priceShown = editor->DBEdit2->text();
            choose(editor->cbVatRate, "Reduced 7 %");
            choose(editor->cbUnit, QStringLiteral("KGM kilogram"));
            QTest::mouseClick(editor->BitBtn1, Qt::LeftButton);
        });
        triggerAction(window.get(), "actEditRecord");
        QVERIFY(waitForModalsDone());
        // Put back before the values are compared: a failed comparison returns at once, and the
        // German locale would then stay for the tests that follow.
        QLocale::setDefault(previous);
        QCOMPARE(qbtest::shownMessages().join(u'|'), QString());
        QCOMPARE(rateShown, QStringLiteral("Standard 19 %"));
        QCOMPARE(unitShown, QStringLiteral("C62 one"));
        QCOMPARE(priceShown, QStringLiteral("0,125"));
        // 0.125 is an eighth, which a double holds exactly, so it can be compared without a
        // tolerance. Rate 1 and unit C62 are the untouched starting choices.
        QCOMPARE(added, (QList<QVariantList>{{"Screw", 0.125, 1, "C62"}}));
        // The second save changed the rate and the unit only. The price, which went out to the
        // field as "0,125" and back, is still the same.
        QCOMPARE(database().selectRows("SELECT name, price, vat_rate_id, unit_code FROM product"),
                 (QList<QVariantList>{{"Screw", 0.125, 2, "KGM"}}));
    }

    void invoiceTerms_data()
    {
        QTest::addColumn<bool>("overrideDue");
        QTest::addColumn<QDate>("due");
        // The invoice date set in the test is 1 March 2026; 30 payment days later is 31 March.
        QTest::newRow("default: the date and the payment days") << false << QDate(2026, 3, 31);
        QTest::newRow("changed by the user") << true << QDate(2026, 4, 15);
    }

    // The due date follows the invoice date until the user sets it; the terms are saved with the
    // invoice, the buyer reference taken from the customer.
    void invoiceTerms()
    {
        QFETCH(bool, overrideDue);
        QFETCH(QDate, due);
        // The 30 payment days are what the default due date is reckoned with; the first data row
        // depends on them.
        database().exec("INSERT INTO company (company_id, name, payment_days) VALUES (1, 'Quill', 30)");
        database().exec("INSERT INTO customer (customer_id, name, buyer_reference) "
                        "VALUES (1, 'City of Kiel', '04011000-12345-06')");
        qbtest::setDateRange(QDate(2026, 1, 1), QDate(2026, 12, 31));
        std::unique_ptr<TInvoiceForm> holder;
        TInvoiceForm* f = qbtest::openWindow(holder);
        QDate dueShown;
        whenModal([&](QWidget* w) {
            auto* dialog = qobject_cast<TEditInvoiceForm*>(w);
            QVERIFY(dialog);
            whenModal([](QWidget* picker) {
                // The picker is reached through the object names of its query and grid, without a
                // cast to its class; a rename of either breaks the test at run time only.
                auto* query = picker->findChild<db::Query*>("qryCustomer");
                QTRY_VERIFY(query->isActive());
                QVERIFY(query->locate("CUSTOMER_ID", 1));
                QTest::keyClick(picker->findChild<ui::DBGrid*>("DBGrid"), Qt::Key_Return);
            });
            QTest::mouseClick(dialog->edtCustomer->button(), Qt::LeftButton);
            // The reference has to appear as soon as the customer is picked, before anything is
            // saved, so that the user can still change it.
            QCOMPARE(dialog->edtBuyerReference->text(), QStringLiteral("04011000-12345-06"));
            if (overrideDue)
                dialog->edtDueDate->setDate(QDate(2026, 4, 15));
            // Set after the due date on purpose. A due date that still followed the invoice date
            // would now jump to 31 March; the user's 15 April has to survive this step.
            dialog->edtInvoiceDate->setDate(QDate(2026, 3, 1));
            dueShown = dialog->edtDueDate->date();
            // The delivery date was not touched, so it has to follow the invoice date.
            QCOMPARE(dialog->edtDeliveryDate->date(), QDate(2026, 3, 1));
            // The end of the period is optional, and ticking the box is what makes the date in the
            // next line count.
            dialog->chkPeriodEnd->click();
            dialog->edtPeriodEnd->setDate(QDate(2026, 3, 31));
            QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
        });
        triggerAction(f, "actAddInvoice");
        QVERIFY(waitForModalsDone());
        QCOMPARE(qbtest::shownMessages().join(u'|'), QString());
        QCOMPARE(dueShown, due);
        QCOMPARE(
            database().selectRows("SELECT due_date, delivery_date, period_end, buyer_reference FROM invoice"),
            (QList<QVariantList>{{due, QDate(2026, 3, 1), QDate(2026, 3, 31), "04011000-12345-06"}}));
    }

    // An invoice edited shows its stored terms; when another user changed them meanwhile, OK refuses
    // to write over them and keeps the dialog open.
    void invoiceTermsChangedMeanwhile()
    {
        database().exec("INSERT INTO customer (customer_id, name) VALUES (1, 'Anna')");
        // The stored due date of 20 March and delivery date of 27 February differ from the invoice
        // date of 1 March, so the dialog cannot pass by showing dates it worked out from that one.
        database().exec(
            "INSERT INTO invoice (invoice_id, customer_id, invoice_date, total_sale, payed, due_date, "
            "delivery_date) VALUES (1001, 1, '2026-03-01 10:00:00', 0, 0, '2026-03-20', '2026-02-27')");
        qbtest::setDateRange(QDate(2026, 1, 1), QDate(2026, 12, 31));
        std::unique_ptr<TInvoiceForm> holder;
        TInvoiceForm* f = qbtest::openWindow(holder);
        QTRY_VERIFY(f->qryInvoice->isActive() && !f->qryInvoice->isEmpty());
        // A connection of its own plays the other user, so that the change comes from outside the
        // one the dialog works with.
        auto other = database().connect();
        bool keptOpen = false;
        whenModal([&](QWidget* w) {
            auto* dialog = qobject_cast<TEditInvoiceForm*>(w);
            QVERIFY(dialog);
            QCOMPARE(dialog->edtDueDate->date(), QDate(2026, 3, 20));
            QCOMPARE(dialog->edtDeliveryDate->date(), QDate(2026, 2, 27));
            QVERIFY(!dialog->chkPeriodEnd->isChecked());
            // The moment matters: the dialog has already read the terms and has not yet saved.
            // Made earlier, the change would simply be shown in the dialog; made after OK, there
            // would be no conflict.
            qbtest::execute(
                other.get(),
                "EXECUTE PROCEDURE sp_set_invoice_terms(1001, '2026-04-30', '2026-02-27', NULL, 'X-1')");
            // The user's own change, so that OK has something to write and the refusal can be told
            // from a save that had nothing to do.
            dialog->edtDueDate->setDate(QDate(2026, 3, 25));
            qbtest::answerMessageBox(QMessageBox::Ok);
            QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
            keptOpen = dialog->isVisible();
            // Cancel closes the dialog that the refusal left open, so that the action that opened
            // it can return.
            QTest::mouseClick(dialog->BitBtn2, Qt::LeftButton);
        });
        triggerAction(f, "actEditInvoice");
        QVERIFY(waitForModalsDone());
        QVERIFY(keptOpen);
        QCOMPARE(
            qbtest::shownMessages(),
            QStringList{"The row was changed or deleted by another user. Refresh the list and try again."});
        // The other user's 30 April and X-1 are still there, and the 25 March from the dialog was
        // not written, not even in part.
        QCOMPARE(database().selectRows("SELECT due_date, buyer_reference FROM invoice"),
                 (QList<QVariantList>{{QDate(2026, 4, 30), "X-1"}}));
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the moc output
// has to be included after it, as the next line does; without that the program does not link.
QBTEST_MAIN(TestTaxDetails)
#include "test_taxdetails.moc"
