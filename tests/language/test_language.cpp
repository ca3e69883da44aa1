/*
 * Opens the application's windows, menus, dialogs, message boxes and exports under the locale of
 * the run and compares what they show with an English or a German text, so one set of tests serves
 * both runs. The expected pairs go through shown(), which picks by german(). The tests share one
 * data module and one database, set up in initTestCase() and reset between tests. A test that
 * opens a modal dialog queues its handlers first, in the order the dialogs will appear, then
 * triggers the action and waits for them. The last three tests open no window: two read the
 * translation file, and one scans the sources with the small reader of C++ literals, brackets and
 * arguments at the top.
 */
#include "catalogs/CustomerEditor.h"
#include "catalogs/Customers.h"
#include "catalogs/Goods.h"
#include "catalogs/GoodsEditor.h"
#include "dbaccess/query.h"
#include "forms/application.h"
#include "forms/dbedit.h"
#include "forms/dbgrid.h"
#include "invoices/Invoice.h"
#include "invoices/InvoiceEditor.h"
#include "invoices/InvoiceLineEditor.h"
#include "mainwindow/Main.h"
#include "printing/CompanyEditor.h"
#include "printing/PostalAddress.h"
#include "startup/ApplicationFont.h"
#include "startup/LoginPrompt.h"
#include "startup/RangeDateEditor.h"
#include "startup/Translations.h"
#include "startup/dMain.h"
#include "support/datamodule.h"
#include "support/fixture.h"
#include "support/modal.h"
#include "support/otheruser.h"
#include "support/seed.h"
#include "support/testmain.h"
#include "support/typing.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QXmlStreamReader>
#include <algorithm>
#include <functional>
#include <vector>

using namespace qbtest;

namespace {

// Compares the language of the default locale and not its country, so an Austrian or Swiss German
// locale counts as German too.
bool german()
{
    return QLocale().language() == QLocale::German;
}

// The text a user of this run's language sees: German under a German locale, else the English one.
QString shown(const char* english, const char* germanText)
{
    // Decoded as UTF-8, so that umlauts and typographic quotes written in the literals compare
    // equal to the texts of the widgets.
    return QString::fromUtf8(german() ? germanText : english);
}

// The position of the quote that closes the literal opening at i.
qsizetype literalEnd(const QString& code, qsizetype i)
{
    // The caller must stand on the opening quote: that character is what the loop looks for. A
    // literal that is not closed gives a position at or past the end of the code, which also ends
    // the loops of the callers.
    const QChar quote = code[i];
    for (++i; i < code.size() && code[i] != quote; ++i) {
        // Steps over the escaped character, so the quote in "a\"b" does not end the literal, while
        // "a\\" does end at its last quote.
        if (code[i] == u'\\')
            ++i;
    }
    return i;
}

// Single quotes count as well: a character literal such as '"' or '(' would otherwise open a
// string or upset the bracket depth.
bool opensLiteral(QChar c)
{
    return c == u'"' || c == u'\'';
}

// The source with its comments blanked out (line breaks kept), string and character literals untouched.
QString withoutComments(const QString& source)
{
    // Comments are overwritten with spaces instead of being cut out, so the result has the length
    // of the source and an offset found in it is valid in the source. The scan relies on this when
    // it counts line breaks to report a line number.
    QString out = source;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (opensLiteral(out[i])) {
            // Jumps over the literal, so that two slashes inside a string are not taken for the
            // start of a comment.
            i = literalEnd(out, i);
        } else if (out[i] == u'/' && i + 1 < out.size() && (out[i + 1] == u'/' || out[i + 1] == u'*')) {
            const bool line = out[i + 1] == u'/';
            for (; i < out.size(); ++i) {
                if (line ? out[i] == u'\n' : (out[i] == u'/' && out[i - 1] == u'*' && out[i - 2] != u'/')) {
                    if (!line)
                        out[i] = u' ';
                    break;
                }
                if (out[i] != u'\n')
                    out[i] = u' ';
            }
        }
    }
    return out;
}

// The position just past the bracket that closes the one at open.
qsizetype closingBracket(const QString& code, qsizetype open)
{
    // One counter serves the three kinds of brackets, which is enough for code that nests them
    // properly. The position given must be that of an opening bracket, which brings the depth to
    // 1. In f(a[1], ")") with open at 1 the depth goes 1, 2, 1, the quoted bracket is skipped, and
    // the last one brings 0, which returns 12.
    int depth = 0;
    for (qsizetype i = open; i < code.size(); ++i) {
        const QChar c = code[i];
        if (opensLiteral(c))
            i = literalEnd(code, i);
        else if (c == u'(' || c == u'{' || c == u'[')
            ++depth;
        else if ((c == u')' || c == u'}' || c == u']') && --depth == 0)
            return i + 1;
    }
    // The bracket does not close within the text. Taking the rest as its content lets
    // untranslatedWords() remove a call whose end was cut off.
    return code.size();
}

// The arguments of the call whose parenthesis opens at open, split at its own commas.
QStringList argumentsAt(const QString& code, qsizetype open)
{
    // closingBracket() gives the place after the bracket; one less is the closing parenthesis
    // itself, which belongs to no argument.
    const qsizetype end = closingBracket(code, open) - 1;
    QStringList arguments;
    qsizetype start = open + 1;
    for (qsizetype i = start; i < end; ++i) {
        const QChar c = code[i];
        if (opensLiteral(c)) {
            i = literalEnd(code, i);
        } else if (c == u'(' || c == u'{' || c == u'[') {
            // Leaves i on the closing bracket, and the loop steps past it. Commas in nested calls,
            // braces or subscripts therefore do not split: (menu, "m", tr("A, b")) gives three
            // arguments, not four.
            i = closingBracket(code, i) - 1;
        } else if (c == u',') {
            arguments << code.mid(start, i - start);
            start = i + 1;
        }
    }
    // What follows the last comma. A call with empty parentheses gives one empty argument, so the
    // list has at least one entry. Blanks around the arguments are kept.
    arguments << code.mid(start, end - start);
    return arguments;
}

// The literals of an expression that hold words and are not handed to the translation: what a
// user would read in English whatever their language.
QStringList untranslatedWords(QString expression)
{
    // What tr() receives is translated; what another call receives (fieldByName("NAME")) is not the
    // shown text. Only the wrappers of a literal and arg() pass their texts on to the user.
    static const QRegularExpression call(QStringLiteral("([A-Za-z_][A-Za-z0-9_]*)\\s*\\("));
    static const QStringList passOn = {"QStringLiteral", "QLatin1String", "QLatin1StringView", "QString",
                                       "fromUtf8",       "fromLatin1",    "fromLocal8Bit",     "arg"};
    // Cuts the calls that hide their texts out of the expression, which is a copy for that reason,
    // and steps into the ones that pass them on. With tr("Total %1").arg("net") the tr() call is
    // removed together with its literal, arg is kept, and "net" is left to be found below.
    for (qsizetype from = 0;;) {
        const QRegularExpressionMatch m = call.match(expression, from);
        if (!m.hasMatch())
            break;
        if (passOn.contains(m.captured(1))) {
            from = m.capturedEnd();
            continue;
        }
        // The match ends with the opening parenthesis, hence the -1: the removal takes the name,
        // the parentheses and everything between them, nested calls included.
        expression.remove(m.capturedStart(),
                          closingBracket(expression, m.capturedEnd() - 1) - m.capturedStart());
        // The text behind the removed call has moved up to where the call began, so the search
        // goes on from there. The old end would skip a part of it.
        from = m.capturedStart();
    }
    // An escaped character is taken as a pair, so an escaped quote stays inside the literal.
    static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\""));
    // Two letters in a row count as a word. Separators and patterns such as ", " or "%1: %2" pass,
    // while "OK" is reported.
    static const QRegularExpression words(QStringLiteral("[A-Za-z]{2}"));
    QStringList found;
    for (const QRegularExpressionMatch& m : literal.globalMatch(expression)) {
        if (m.captured(1).contains(words))
            found << m.captured(1);
    }
    return found;
}

// Separators stay in the list as empty texts. The expected lists hold a QString() for them, so a
// separator that is moved or lost fails as well.
QStringList menuTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << action->text();
    return texts;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, with initTestCase() before
// them, cleanup() after each and cleanupTestCase() at the end. A slot whose name ends in _data
// gives the rows for the test of the same name without that ending, so the two must be renamed
// together.
class TestLanguage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void loginPrompt();
    void mainMenu();
    void catalogWindow();
    void errorBox();
    void textRefusalNamesTheField();
    void databaseRefusals_data();
    void databaseRefusals();
    void labelsFitTheirTexts_data();
    void labelsFitTheirTexts();
    void numbersFollowTheLocale();
    void paidColumn();
    void exportInTheUsersLanguage();
    void countriesInTheDocumentsLanguage();
    void everyTextHasAGermanTranslation();
    void germanFollowsTheGlossary();
    void shownTextsAreTranslatable();
};

// The font and the translations are set before a test builds its first window. The result of
// database() is dropped, as it is called for its effect. If createDataModule() fails, Qt Test runs
// none of the tests.
void TestLanguage::initTestCase()
{
    UseTahomaFont();
    InstallTranslations();
    database();
    QVERIFY(createDataModule());
}

// The tests use the same keys over and over, customer 1 for instance, so the rows of one must be
// gone before the next inserts its own. The wait comes first, so that the database is not reset
// under a dialog that is still at work.
void TestLanguage::cleanup()
{
    QVERIFY(waitForModalsDone());
    database().reset();
}

void TestLanguage::cleanupTestCase()
{
    destroyDataModule();
    removeConfigIni();
}

// The dialog is built but not shown: its texts must be complete after the constructor. OK reads
// the same in both languages and needs no pair.
void TestLanguage::loginPrompt()
{
    TLoginPromptForm dialog;
    QCOMPARE(dialog.windowTitle(), shown("Login", "Anmeldung"));
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("edtUserLabel"))->text(),
             shown("User name", "Benutzername"));
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("edtPasswordLabel"))->text(),
             shown("Password", "Passwort"));
    QCOMPARE(dialog.BitBtn1->text(), QStringLiteral("OK"));
    QCOMPARE(dialog.BitBtn2->text(), shown("Cancel", "Abbrechen"));
}

// The lists are compared whole, so an entry that is added, removed or moved fails here as a
// changed text does. Whoever changes a menu has to change the list with both of its languages.
void TestLanguage::mainMenu()
{
    TMainForm form;
    QCOMPARE(form.windowTitle(), shown("Example", "Beispiel"));
    QStringList titles;
    for (const QAction* action : form.MainMenu->actions())
        titles << action->text();
    QCOMPARE(titles,
             (QStringList{shown("Catalogs", "Stammdaten"), shown("Registers", "Belege"),
                          shown("Settings", "Einstellungen"), shown("Print", "Drucken"),
                          shown("Database", "Datenbank"), shown("Data", "Daten"), shown("Help", "Hilfe")}));
    QCOMPARE(menuTexts(form.miDatabase),
             (QStringList{shown("Back up\u2026", "Sichern\u2026"),
                          shown("Restore\u2026", "Wiederherstellen\u2026"), QString(),
                          shown("Automatic backups\u2026", "Automatische Sicherungen\u2026")}));
    QCOMPARE(menuTexts(form.miCatalogs), (QStringList{shown("Customers", "Kunden"), shown("Goods", "Artikel"),
                                                      QString(), shown("Quit", "Beenden")}));
    QCOMPARE(menuTexts(form.miHelp), (QStringList{shown("Keyboard shortcuts", "Tastenkombinationen"),
                                                  QString(), shown("About Quillbrook", "Über Quillbrook")}));
    QCOMPARE(menuTexts(form.miRegisters), QStringList{shown("Invoices", "Rechnungen")});
    QCOMPARE(menuTexts(form.miSettings), (QStringList{shown("Operating range of dates", "Zeitraum"),
                                                      shown("Company details\u2026", "Firmendaten\u2026"),
                                                      shown("VAT rates\u2026", "Steuers\u00e4tze\u2026"),
                                                      shown("Range of dates follows", "Zeitraum folgt")}));
    QCOMPARE(menuTexts(form.miRangeFollows),
             (QStringList{shown("This month", "Diesem Monat"), shown("This quarter", "Diesem Quartal"),
                          shown("This year", "Diesem Jahr"), shown("Fixed dates", "Festen Daten")}));
    QCOMPARE(menuTexts(form.miPrint),
             (QStringList{
                 shown("Print\u2026", "Drucken\u2026"), shown("Save as PDF\u2026", "Als PDF speichern\u2026"),
                 shown("Save range as PDF\u2026", "Zeitraum als PDF speichern\u2026"),
                 shown("Credit note\u2026", "Rechnungskorrektur\u2026"),
                 shown("Save as e-invoice\u2026", "Als E-Rechnung speichern\u2026"),
                 shown("Save range as e-invoices\u2026", "Zeitraum als E-Rechnungen speichern\u2026")}));
}

void TestLanguage::catalogWindow()
{
    TMainForm form;
    form.show();
    form.miCustomers->trigger();
    // The window is created by the menu command and found among the children of the main form. The
    // check that follows ends the test before a missing window is used.
    auto* window = form.findChild<TCustomerForm*>();
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), shown("Customers", "Kunden"));
    QCOMPARE(form.mdiChildrenTabs->tabText(0), shown("Customers", "Kunden"));
    QStringList commands;
    // Separators are left out here, unlike in menuTexts(): what counts is the commands and their
    // order.
    for (const QAction* action : window->ToolBar1->actions()) {
        if (!action->isSeparator())
            commands << action->text();
    }
    QCOMPARE(commands,
             (QStringList{shown("Add", "Hinzufügen"), shown("Edit", "Bearbeiten"), shown("Delete", "Löschen"),
                          shown("Refresh", "Aktualisieren"), shown("Close", "Schließen")}));
    QStringList columns;
    const QAbstractItemModel* model = window->DBGrid->model();
    for (int i = 0; i < model->columnCount(); ++i) {
        // The model also has columns the grid hides. The user does not see their titles, so they
        // are not part of the comparison.
        if (!window->DBGrid->isColumnHidden(i))
            columns << model->headerData(i, Qt::Horizontal).toString();
    }
    QCOMPARE(columns, (QStringList{shown("Name", "Name"), shown("Address", "Anschrift"),
                                   shown("Zip code", "Postleitzahl"), shown("Phone", "Telefon")}));

    // The editor's caption and labels, and the question of Delete.
    whenModal([](QWidget* w) {
        // This runs while the dialog is open. QVERIFY and QCOMPARE return from the function they
        // stand in, here the lambda: a failure is recorded, but the rest of the handler is skipped
        // and the test itself goes on after the wait.
        auto* dialog = qobject_cast<TEditCustomerForm*>(w);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), shown("Add customer", "Kunde hinzufügen"));
        QCOMPARE(dialog->Label1->text(), shown("Address", "Anschrift"));
        QCOMPARE(dialog->Label3->text(), shown("Zip code", "Postleitzahl"));
        // The handler has to close the dialog itself, as there is no user to do it and the wait
        // below needs it gone.
        QTest::mouseClick(dialog->BitBtn2, Qt::LeftButton);
    });
    // The handler was handed over before this call, because the action opens a modal dialog that
    // needs an answer. The wait makes sure that the checks in the handler have run before the test
    // ends.
    triggerAction(window, QStringLiteral("actAddRecord"));
    QVERIFY(waitForModalsDone());
}

void TestLanguage::errorBox()
{
    TMainForm form;
    form.show();
    form.miCustomers->trigger();
    auto* window = form.findChild<TCustomerForm*>();
    QVERIFY(window);
    // Filled while the box is open and compared afterwards, when the box may no longer exist. The
    // comparisons then stand in the test itself, so a failure ends it.
    QString text, caption, button;
    whenModal([](QWidget* w) {
        auto* dialog = qobject_cast<TEditCustomerForm*>(w);
        QVERIFY(dialog);
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton); // without a name
        QTest::mouseClick(dialog->BitBtn2, Qt::LeftButton);
    });
    // The handler of the second window, which comes up inside the first one: the click on BitBtn1
    // in the editor opens the box, this handler reads and closes it, and then the click returns
    // and the editor is closed with BitBtn2. Handlers are queued in the order in which their
    // windows open, so these two must not change places.
    whenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        text = box->text();
        caption = box->windowTitle();
        button = box->buttons().value(0)->text();
        box->buttons().value(0)->click();
    });
    triggerAction(window, QStringLiteral("actAddRecord"));
    QVERIFY(waitForModalsDone());
    QCOMPARE(text, shown("Field 'Name' must have a value.", "Das Feld „Name“ muss ausgefüllt sein."));
    QCOMPARE(caption, QStringLiteral("Quillbrook"));
    QCOMPARE(button, QStringLiteral("OK"));

    // A confirmation box: its caption and buttons.
    database().exec(QStringLiteral("INSERT INTO customer (customer_id, name) VALUES (1, 'Anna')"));
    // The row was inserted past the window, directly into the database. The window has to read it
    // before there is a customer to delete.
    window->actRefresh->trigger();
    QStringList confirmation;
    whenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        confirmation << box->windowTitle() << box->text() << box->button(QMessageBox::Yes)->text()
                     << box->button(QMessageBox::No)->text();
        // Answered with No, since the question itself is what is tested.
        box->button(QMessageBox::No)->click();
    });
    triggerAction(window, QStringLiteral("actDeleteRecord"));
    QVERIFY(waitForModalsDone());
    QCOMPARE(confirmation, (QStringList{shown("Confirm", "Bestätigen"),
                                        shown("Are you sure you want to delete the customer?",
                                              "Möchten Sie den Kunden wirklich löschen?"),
                                        shown("&Yes", "&Ja"), shown("&No", "&Nein")}));
}

// The refusal of a character names the field by its label as the user reads it, in the user's language.
void TestLanguage::textRefusalNamesTheField()
{
    // The list of messages is shared by the tests and compared whole at the end, so what earlier
    // tests left in it must go first.
    shownMessages().clear();
    TMainForm form;
    form.show();
    form.miCustomers->trigger();
    auto* window = form.findChild<TCustomerForm*>();
    QVERIFY(window);
    whenModal([](QWidget* w) {
        auto* dialog = qobject_cast<TEditCustomerForm*>(w);
        QVERIFY(dialog);
        dialog->DBEdit3->setFocus();
        // The name is filled in, or the refusal of an empty name, which errorBox() tests, would be
        // in the way.
        QTest::keyClicks(dialog->DBEdit3, "Anna");
        // The tab goes in through the clipboard, because a pressed Tab key would move the focus
        // instead of entering the character. It is the U+0009 of the expected message.
        QApplication::clipboard()->setText(QStringLiteral("\t123"));
        dialog->DBEdit2->setFocus();
        QTest::keyClick(dialog->DBEdit2, Qt::Key_V, Qt::ControlModifier);
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
        QTest::mouseClick(dialog->BitBtn2, Qt::LeftButton);
    });
    // Answers the refusal that the click on BitBtn1 brings up. The list compared below holds
    // exactly one message, so a second box would fail the test.
    answerMessageBox(QMessageBox::Ok);
    triggerAction(window, QStringLiteral("actAddRecord"));
    QVERIFY(waitForModalsDone());
    QCOMPARE(shownMessages(), QStringList{shown("The zip code may not contain the character U+0009.",
                                                "Das Feld „Postleitzahl“ darf das Zeichen U+0009 nicht "
                                                "enthalten.")});
}

// The column "kind" selects the setup and the dialog in databaseRefusals() by comparing strings. A
// kind spelled differently there falls through to the last branch, which opens the invoices, so a
// new kind needs its own branch. The name of the row is for the test report, and may differ from
// the kind.
void TestLanguage::databaseRefusals_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("english"); // the start of what the box shows in English: the server's words
    QTest::addColumn<QString>("germanText");
    QTest::addColumn<QString>("server"); // a part of the server's message, under the details in German
    QTest::newRow("customer with invoices") << "customer with invoices"
                                            << "violation of FOREIGN KEY constraint \"FK_INVOICE_CUSTOMER\""
                                            << "Der Kunde hat Rechnungen und kann nicht gelöscht werden."
                                            << "violation of FOREIGN KEY constraint \"FK_INVOICE_CUSTOMER\"";
    QTest::newRow("paid invoice") << "paid invoice"
                                  << "Invoice 1001 is paid and can no longer be changed."
                                  << "Rechnung 1001 ist bezahlt und kann nicht mehr geändert werden."
                                  << "E_INVOICE_PAID";
    QTest::newRow("no customer") << "no customer"
                                 << "No customer is chosen."
                                 << "Kein Kunde ausgewählt."
                                 << "E_NO_CUSTOMER";
    // This row and the next expect the same texts but reach them through different dialogs, the
    // customer editor and the company details.
    QTest::newRow("row another user is changing")
        << "row locked"
        << "deadlock\n-update conflicts with concurrent update"
        << "Ein anderer Benutzer ändert dieselben Daten gerade oder hat sie soeben geändert. Versuchen Sie "
           "es gleich noch einmal."
        << "concurrent transaction number is";
    QTest::newRow("company details another user is saving")
        << "company locked"
        << "deadlock\n-update conflicts with concurrent update"
        << "Ein anderer Benutzer ändert dieselben Daten gerade oder hat sie soeben geändert. Versuchen Sie "
           "es gleich noch einmal."
        << "concurrent transaction number is";
    // The two numbers of the German text belong to the test: the address typed has 300 characters,
    // and 250 is what the database takes. The English text is given as a beginning because the
    // server's message goes on after it.
    QTest::newRow("a text longer than the database keeps")
        << "address too long"
        << "Dynamic SQL Error\n-SQL error code = -303\n-arithmetic exception"
        << "Ein Text ist länger, als die Datenbank ihn aufnimmt: höchstens 250 Zeichen, dieser hat 300."
        << "string right truncation";
    QTest::newRow("item without a name") << "item without a name"
                                         << "validation error for column \"PRODUCT\".\"NAME\""
                                         << "Der Artikel muss eine Bezeichnung haben."
                                         << "\"PRODUCT\".\"NAME\"";
}

// In English the box shows the server's words as before; in German a sentence of its own, with the
// server's words under the details.
void TestLanguage::databaseRefusals()
{
    QFETCH(QString, kind);
    QFETCH(QString, english);
    QFETCH(QString, germanText);
    QFETCH(QString, server);
    seedCustomers({"Anna"}, "111");
    // Serves several kinds: it keeps customer 1 from being deleted, and it is the invoice that is
    // paid below and then opened for editing. Its number 1001 appears in the expected texts.
    addInvoice(1001, 1, "2015-10-01 10:00:00");
    if (kind == "paid invoice")
        payInvoice(1001);
    // Declared outside the branches, so the change of the other user is held until the test
    // returns. Within an if block it would be destroyed before the dialog tries to save the same
    // row. It also outlives the form, which is declared later.
    std::unique_ptr<qbtest::OtherUserChange> other;
    if (kind == "row locked")
        other = std::make_unique<qbtest::OtherUserChange>(
            "UPDATE customer SET phone = '999' WHERE customer_id = 1");
    // The row has to exist before the other user can change it, as an UPDATE that finds no row
    // conflicts with nothing.
    if (kind == "company locked") {
        database().exec(QStringLiteral("INSERT INTO company (company_id, name) VALUES (1, 'Seller')"));
        other =
            std::make_unique<qbtest::OtherUserChange>("UPDATE company SET phone = '1' WHERE company_id = 1");
    }

    TMainForm form;
    form.show();
    // The details start with a text that no row expects. In English most kinds expect empty
    // details, and with an empty start a box that never came would look like one without details.
    QString text, details = "<no box>";
    // Keeps both texts before the click closes the box. The captures are references, so the
    // variables above are filled in time for the comparison after the wait.
    const auto keepBox = [&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        text = box->text();
        details = box->detailedText();
        box->button(QMessageBox::Ok)->click();
    };
    // Finds the buttons by object name and so works for the different editors. The first click
    // tries to save and returns after the refusal has been answered, the second closes the editor
    // that the refusal left open.
    const auto okThenCancel = [](QWidget* w) {
        QTest::mouseClick(w->findChild<QAbstractButton*>("BitBtn1"), Qt::LeftButton);
        QTest::mouseClick(w->findChild<QAbstractButton*>("BitBtn2"), Qt::LeftButton);
    };
    if (kind == "customer with invoices" || kind == "row locked") {
        form.miCustomers->trigger();
        auto* window = form.findChild<TCustomerForm*>();
        QVERIFY(window);
        if (kind == "row locked") {
            whenModal([&](QWidget* w) {
                typeInto(w, "DBEdit1", "2");
                okThenCancel(w);
            });
            whenModal(keepBox);
            triggerAction(window, QStringLiteral("actEditRecord"));
        } else {
            // Two boxes follow each other here: first the question whether to delete, then the
            // refusal of the server. The answers are queued in that order.
            answerMessageBox(QMessageBox::Yes);
            whenModal(keepBox);
            triggerAction(window, QStringLiteral("actDeleteRecord"));
        }
    } else if (kind == "address too long") {
        whenModal([&](QWidget* w) {
            w->findChild<QPlainTextEdit*>("edtAddress")->setPlainText(QString(300, u'x'));
            okThenCancel(w);
        });
        whenModal(keepBox);
        form.miCompanyDetails->trigger();
    } else if (kind == "company locked") {
        whenModal(okThenCancel);
        whenModal(keepBox);
        form.miCompanyDetails->trigger();
    } else if (kind == "item without a name") {
        form.miGoods->trigger();
        auto* window = form.findChild<TCatalogForm*>();
        QVERIFY(window);
        whenModal(okThenCancel);
        whenModal(keepBox);
        triggerAction(window, QStringLiteral("actAddRecord"));
    } else {
        // Left for this branch are "paid invoice" and "no customer". The paid one opens the
        // existing invoice for editing, the other adds a new one and confirms it without choosing
        // a customer.
        form.miInvoice->trigger();
        auto* window = form.findChild<TInvoiceForm*>();
        QVERIFY(window);
        whenModal(okThenCancel);
        whenModal(keepBox);
        triggerAction(window, kind == "no customer" ? "actAddInvoice" : "actEditInvoice");
    }
    QVERIFY(waitForModalsDone());
    // The expectations differ in where the server's words are. In German they are under the
    // details in all rows. In English the box itself shows them and the details stay empty, except
    // for the two kinds whose box shows a sentence while the details name the exception.
    if (german()) {
        QCOMPARE(text, germanText);
        QVERIFY2(details.contains(server), qPrintable(details));
    } else {
        QVERIFY2(text.startsWith(english), qPrintable(text));
        if (kind == "paid invoice" || kind == "no customer")
            QVERIFY2(details.contains(server), qPrintable(details));
        else
            QCOMPARE(details, QString());
    }
}

using Places = QMap<QString, QRect>;

// The places are keyed by object name, as x, y, width and height. The alias Places is needed for
// QFETCH: the comma in QMap<QString, QRect> would split the argument of the macro. A label added
// to a dialog that has places needs an entry here, or the count in the test no longer agrees.
void TestLanguage::labelsFitTheirTexts_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<Places>("places"); // every label of the dialog, placed as its English text needs
    QTest::newRow("customer") << "customer"
                              << Places{{"Label4", {16, 15, 27, 13}},
                                        {"Label1", {16, 61, 39, 13}},
                                        {"Label3", {16, 183, 40, 13}},
                                        {"Label2", {194, 183, 30, 13}},
                                        {"lblCity", {16, 229, 161, 13}},
                                        {"lblCountryCode", {194, 229, 161, 13}},
                                        {"lblVatId", {16, 275, 161, 13}},
                                        {"lblEMail", {194, 275, 161, 13}},
                                        {"lblBuyerReference", {16, 321, 161, 13}},
                                        {"lblTaxTreatment", {194, 321, 161, 13}},
                                        {"lblElectronicAddress", {16, 367, 161, 13}},
                                        {"lblElectronicScheme", {194, 367, 161, 13}},
                                        {"lblIban", {16, 413, 161, 13}},
                                        {"lblPublicBuyer", {194, 413, 161, 13}}};
    QTest::newRow("item") << "item"
                          << Places{{"Label1", {16, 13, 27, 13}},     {"Label2", {16, 61, 22, 13}},
                                    {"Label3", {16, 109, 50, 13}},    {"lblVatRate", {16, 264, 220, 13}},
                                    {"lblUnit", {252, 264, 103, 13}}, {"lblKind", {16, 310, 220, 13}}};
    QTest::newRow("invoice") << "invoice"
                             << Places{{"Label1", {17, 13, 23, 13}},
                                       {"Label2", {201, 13, 22, 13}},
                                       {"Label3", {17, 61, 46, 13}},
                                       {"lblDueDate", {17, 109, 161, 13}},
                                       {"lblDeliveryDate", {201, 109, 154, 13}},
                                       {"lblBuyerReference", {201, 155, 154, 13}}};
    QTest::newRow("invoice line") << "invoice line"
                                  << Places{{"Label1", {16, 13, 30, 13}},
                                            {"Label2", {16, 59, 22, 13}},
                                            {"Label3", {199, 59, 42, 13}},
                                            {"lblVatCategory", {16, 107, 339, 13}}};
    // Dialogs whose labels have no drawn places to keep: they only have to fit their texts.
    QTest::newRow("login") << "login" << Places{};
    QTest::newRow("range of dates") << "range of dates" << Places{};
    QTest::newRow("company details") << "company details" << Places{};
}

// In German a label is as wide as its text, each in its place and none on another; in English every
// label is where and as wide as it was drawn.
void TestLanguage::labelsFitTheirTexts()
{
    // The name of the dialog picks the class to build; the last branch takes whatever the others
    // do not name, which is "company details" in these rows.
    QFETCH(QString, dialog);
    QFETCH(Places, places);
    std::unique_ptr<QWidget> window;
    if (dialog == "customer")
        window = std::make_unique<TEditCustomerForm>();
    else if (dialog == "item")
        window = std::make_unique<TEditGoodsForm>();
    else if (dialog == "invoice")
        window = std::make_unique<TEditInvoiceForm>();
    else if (dialog == "invoice line")
        window = std::make_unique<TEditInvoiceLineForm>();
    else if (dialog == "login")
        window = std::make_unique<TLoginPromptForm>();
    else if (dialog == "range of dates")
        window = std::make_unique<TDateRangeForm>();
    else
        window = std::make_unique<TEditCompanyForm>();
    // Qt applies fonts and settles layouts by the time a window is shown, so sizes are read after
    // this and not before.
    window->show();
    const QList<QLabel*> labels = window->findChildren<QLabel*>();
    QVERIFY(!labels.isEmpty());
    // Together with the lookup by name below this compares both ways: a label without a place
    // fails there, and a place without a label makes the counts differ.
    if (!places.isEmpty())
        QCOMPARE(labels.size(), places.size());
    for (const QLabel* label : labels) {
        if (!places.isEmpty()) {
            // QMap::value() gives a default QRect for an unknown name. That rectangle is not
            // valid, so the next check reports the label by its name.
            const QRect place = places.value(label->objectName());
            QVERIFY2(place.isValid(), qPrintable(label->objectName()));
            QCOMPARE(label->pos(), place.topLeft());
            QCOMPARE(label->height(), place.height());
            // Position and height are checked in both languages, the width in English alone. The
            // drawn width is then the whole requirement, so the comparison with the text is
            // skipped.
            if (!german()) {
                QCOMPARE(label->geometry(), place);
                continue;
            }
        }
        // The width of the text in the label's own font, in pixels. A label of 161 pixels whose
        // text takes 170 fails, one whose text takes 161 still fits.
        const int needed = label->fontMetrics().horizontalAdvance(label->text());
        QVERIFY2(label->width() >= needed, qPrintable(QStringLiteral("%1 \"%2\": %3 px for %4 px of text")
                                                          .arg(label->objectName(), label->text())
                                                          .arg(label->width())
                                                          .arg(needed)));
    }
    // Guards against labels that grow into their neighbour. In the customer dialog lblCity begins
    // at 16 and lblCountryCode at 194 in the same row, so the left one may become 178 pixels wide:
    // it then covers 16 to 193. At 179 the two share a column of pixels and intersect.
    for (const QLabel* label : labels) {
        for (const QLabel* other : labels)
            QVERIFY(label == other || !label->geometry().intersects(other->geometry()));
    }
}

void TestLanguage::numbersFollowTheLocale()
{
    database().exec(
        QStringLiteral("INSERT INTO product (product_id, name, price) VALUES (1, 'Anvil', 1234.5)"));
    TMainForm form;
    form.show();
    form.miGoods->trigger();
    auto* window = form.findChild<TCatalogForm*>();
    QVERIFY(window);
    const QAbstractItemModel* model = window->DBGrid->model();
    QString price;
    for (int i = 0; i < model->columnCount(); ++i) {
        // The column is found by its title, so its place in the model does not matter. Without a
        // match the price stays empty and the comparison below fails. The value 1234.5 is expected
        // with two decimals and without a thousands separator in both languages.
        if (model->headerData(i, Qt::Horizontal).toString() == shown("Price", "Preis"))
            price = model->index(0, i).data().toString();
    }
    QCOMPARE(price, shown("1234.50", "1234,50"));
}

void TestLanguage::paidColumn()
{
    // The query gives "Yes" and "No"; the register shows them in the user's language.
    database().exec(QStringLiteral("INSERT INTO customer (customer_id, name) VALUES (1, 'Anna')"));
    database().exec(QStringLiteral("INSERT INTO invoice (invoice_id, customer_id, invoice_date, payed) "
                                   "VALUES (1, 1, '2015-10-01 10:00:00', 1)"));
    database().exec(QStringLiteral("INSERT INTO invoice (invoice_id, customer_id, invoice_date, payed) "
                                   "VALUES (2, 1, '2015-10-02 10:00:00', 0)"));
    TMainForm form;
    form.show();
    form.miInvoice->trigger();
    auto* window = form.findChild<TInvoiceForm*>();
    QVERIFY(window);
    const QAbstractItemModel* model = window->MasterGrid->model();
    QStringList paid;
    for (int i = 0; i < model->columnCount(); ++i) {
        // Looks for the title in the user's language, then takes the column from top to bottom, so
        // the list has one text per invoice.
        if (model->headerData(i, Qt::Horizontal).toString() == shown("Payed", "Bezahlt")) {
            for (int row = 0; row < model->rowCount(); ++row)
                paid << model->index(row, i).data().toString();
        }
    }
    // The register lists the later invoice first: number 2, which is not paid, stands above number
    // 1, which is. Hence "No" comes before "Yes".
    QCOMPARE(paid, (QStringList{shown("No", "Nein"), shown("Yes", "Ja")}));
}

// A German spreadsheet opens the export into its columns and reads its numbers and words; an
// English one gets the plain file, byte for byte as before.
void TestLanguage::exportInTheUsersLanguage()
{
    // Cleared because the test ends by checking that neither export showed a message.
    shownMessages().clear();
    // The name holds a semicolon and a comma, the separators of the German and the English file.
    // It has to be quoted in both, or its row would get an extra column.
    addCustomer(1, QStringLiteral("Anna; Bauer, GmbH"));
    addProduct(1, QStringLiteral("Tischplatte"), 1234.5);
    // A text beginning with an equals sign would be read as a formula by a spreadsheet. The export
    // is expected to put an apostrophe before it and to quote it.
    addProduct(2, QStringLiteral("=Leim"), 0.25);
    addInvoice(1, 1, QStringLiteral("2015-10-01 10:00:00"));
    // The expected sums come from these two lines: 2 x 1234.50 is 2469.00 and 3 x 0.25 is 0.75,
    // together 2469.75 net. The expected VAT of 469.25 is 19 % of it, 469.2525, rounded to cents,
    // and net and VAT add up to 2939.00.
    addLine(1, 1, 2);
    addLine(1, 2, 3);
    addInvoice(2, 1, QStringLiteral("2015-10-02 08:05:00"));
    // This invoice has no lines, so its amounts are expected as zeros written out with two
    // decimals, while the missing due date stays an empty column.
    payInvoice(2);
    TMainForm form;
    form.show();
    QTemporaryDir dir;
    // Read without text mode, so the line ends are compared exactly as written. A file that cannot
    // be opened gives a text of its own, which tells it from an empty export when the comparison
    // fails.
    const auto bytes = [&](const QString& name) {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
    };
    form.miInvoice->trigger();
    auto* invoices = form.findChild<TInvoiceForm*>();
    QVERIFY(invoices);
    QVERIFY(invoices->ExportToFile(dir.filePath(QStringLiteral("invoices.csv")), false));
    form.miGoods->trigger();
    auto* goods = form.findChild<TGoodsForm*>();
    QVERIFY(goods);
    QVERIFY(goods->ExportToFile(dir.filePath(QStringLiteral("goods.csv"))));
    if (german()) {
        // In German the comma is the decimal sign, so the semicolon separates the columns. Dates
        // are written day first, where the English file below has them in ISO form.
        QCOMPARE(
            QString::fromUtf8(bytes(QStringLiteral("invoices.csv"))),
            QStringLiteral("Rechnungsnr.;Kunde;Rechnungsdatum;Netto;Bezahlt;Nettobetrag;USt.;Brutto;"
                           "Fällig am;Status\r\n"
                           "2;\"Anna; Bauer, GmbH\";02.10.2015 08:05:00;0,00;Ja;0,00;0,00;0,00;;Bezahlt\r\n"
                           "1;\"Anna; Bauer, GmbH\";01.10.2015 10:00:00;2469,75;Nein;2469,75;469,25;"
                           "2939,00;;Entwurf\r\n"));
        QCOMPARE(QString::fromUtf8(bytes(QStringLiteral("goods.csv"))),
                 QStringLiteral("Bezeichnung;Preis\r\n\"'=Leim\";0,25\r\nTischplatte;1234,50\r\n"));
    } else {
        QCOMPARE(bytes(QStringLiteral("invoices.csv")),
                 QByteArray("Number,Customer,Date,Amount,Payed,Net,VAT,Gross,Due,State\r\n"
                            "2,\"Anna; Bauer, GmbH\",2015-10-02T08:05:00,0.00,Yes,0.00,0.00,0.00,,Paid\r\n"
                            "1,\"Anna; Bauer, GmbH\",2015-10-01T10:00:00,2469.75,No,2469.75,469.25,2939.00,,"
                            "Draft\r\n"));
        QCOMPARE(bytes(QStringLiteral("goods.csv")),
                 QByteArray("Name,Price\r\n\"'=Leim\",0.25\r\nTischplatte,1234.50\r\n"));
    }
    QCOMPARE(shownMessages(), QStringList());
}

// A letter names a foreign recipient's country in its own language, as its post reads it.
void TestLanguage::countriesInTheDocumentsLanguage()
{
    // The address differs in its country code alone, and the Dutch street and town stay as they
    // are for the other countries. This does no harm, as only the last of the lines is looked at.
    // The list must not be empty, since constLast() requires an element.
    const auto lastLine = [](const char* code) {
        billing::Address address;
        address.street = QStringLiteral("Keizersgracht 1");
        address.postcode = QStringLiteral("1015 CJ");
        address.city = QStringLiteral("Amsterdam");
        address.countryCode = QString::fromLatin1(code);
        return postalLines(address, QStringLiteral("DE")).constLast();
    };
    QCOMPARE(lastLine("NL"), shown("NETHERLANDS", "NIEDERLANDE"));
    QCOMPARE(lastLine("AT"), shown("AUSTRIA", "ÖSTERREICH"));
    QCOMPARE(lastLine("US"), shown("UNITED STATES", "VEREINIGTE STAATEN"));
    QCOMPARE(lastLine("CZ"), shown("CZECHIA", "TSCHECHIEN"));
    // A country the program has no name of keeps Qt's.
    QCOMPARE(lastLine("NP"), QStringLiteral("NEPAL"));
}

void TestLanguage::everyTextHasAGermanTranslation()
{
    if (!german())
        QSKIP("checked in the German run");
    // lupdate over the sources into a copy of the committed file: a text without a translation,
    // new in the sources or left unfinished, comes out unfinished.
    QTemporaryDir dir;
    // lupdate writes into the file it is given. It gets a copy, so that a test run does not change
    // the committed file.
    const QString copy = dir.filePath(QStringLiteral("quillbrook_de.ts"));
    QVERIFY(QFile::copy(QStringLiteral(QB_TS_FILE), copy));
    // QFile::copy() takes the permissions along. From a read-only source tree the copy would be
    // read-only too, and lupdate could not write to it.
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QProcess lupdate;
    lupdate.setWorkingDirectory(QStringLiteral(QB_SOURCE_DIR));
    // The folders are relative to the working directory set above, and they are the same ten that
    // shownTextsAreTranslatable() scans: a new source folder has to go into both lists. With
    // -no-obsolete, entries whose text is gone from the sources are dropped and cannot count as
    // missing.
    lupdate.start(QStringLiteral(QB_LUPDATE),
                  {QStringLiteral("-silent"), QStringLiteral("-I"), QStringLiteral("."),
                   QStringLiteral("-locations"), QStringLiteral("none"), QStringLiteral("-no-obsolete"),
                   QStringLiteral("app"), QStringLiteral("startup"), QStringLiteral("mainwindow"),
                   QStringLiteral("catalogs"), QStringLiteral("invoices"), QStringLiteral("printing"),
                   QStringLiteral("forms"), QStringLiteral("session"), QStringLiteral("dbaccess"),
                   QStringLiteral("billing"), QStringLiteral("-ts"), copy});
    // Also false when the program could not be started, so a missing lupdate fails here, before
    // the exit code is looked at.
    QVERIFY(lupdate.waitForFinished(qbtest::PatienceMs));
    QCOMPARE(lupdate.exitCode(), 0);

    QFile file(copy);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QStringList missing;
    QString context, source;
    int messages = 0;
    // In the file a context gives its name before its messages, and a message its source before
    // its translation. Remembering the last name and source seen is therefore enough to name the
    // text when its translation turns out to be missing.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
            ++messages;
        } else if (xml.name() == QLatin1String("translation")) {
            const bool unfinished =
                xml.attributes().value(QLatin1String("type")) == QLatin1String("unfinished");
            // Tells apart two ways to be missing: marked as unfinished, even if a draft is there,
            // or present without a text.
            if (unfinished || xml.readElementText().isEmpty())
                missing << context + QStringLiteral(": ") + source;
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    // Guards against a check of nothing: had lupdate found no texts, the list of missing ones
    // would be empty too and the test would pass.
    QVERIFY(messages > 100);
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("without a German translation (run "
                                                          "scripts/update-translations):\n") +
                                           missing.join(u'\n')));
}

// Every German text keeps to docs/glossary-de.md and to German typography: none uses a word the
// glossary replaces, straight quotes, three dots or the English dash; an ellipsis or an accelerator of
// the English text is kept.
void TestLanguage::germanFollowsTheGlossary()
{
    if (!german())
        QSKIP("checked in the German run");
    // The words are matched whole and with their case: "Ware" is found, but not as the beginning
    // of a longer word. "Gutschrift" is the exception, as its compounds are caught too.
    static const QRegularExpression replaced(QStringLiteral(
        "\\b(Ware|Waren|Gutschrift\\w*|Mehrwertsteuer|MwSt|Arbeitszeitraum|Lieferdatum|Reverse Charge)\\b"));
    // The dash refused is the em dash, U+2014; the shorter en dash passes.
    static const QRegularExpression straight(QStringLiteral("['\"]|\\.\\.\\.|\u2014"));
    // Counts an ampersand that stands directly before a word character: "&Ja" has one, "A & B" has
    // none.
    static const QRegularExpression accelerator(QStringLiteral("&(?!&)\\w"));
    // Reads the committed file itself, as nothing is written to it here.
    QFile file(QStringLiteral(QB_TS_FILE));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QStringList wrong;
    QString source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            const QString text = xml.readElementText();
            const QRegularExpressionMatch word = replaced.match(text);
            QString why;
            // The first rule that is broken gives the reason, so a text is listed once, and after
            // mending it another reason may show up. For accelerators the number is compared and
            // not the letter, since "&Yes" becomes "&Ja".
            if (word.hasMatch())
                why = QStringLiteral("\"%1\" (see the glossary)").arg(word.captured(1));
            else if (text.contains(straight))
                why = QStringLiteral("straight quotes, three dots or an em dash");
            else if (source.contains(u'\u2026') && !text.contains(u'\u2026'))
                why = QStringLiteral("the ellipsis is lost");
            else if (source.count(accelerator) != text.count(accelerator))
                why = QStringLiteral("the accelerator is lost");
            // The three texts are filled in by one arg() call. With one call after another, a %1
            // or %2 inside the source text would itself be replaced by the next value.
            if (!why.isEmpty())
                wrong << QStringLiteral("%1 => %2: %3").arg(source, text, why);
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
}

// Every text handed to the error box, a message box, a label, a caption or an error goes through
// tr() or translate(): the scan reads the calls that show a text and fails on a literal with words in
// the argument that holds the text. (lupdate cannot see a literal that never reaches tr(), and driving
// every error path in German would still miss the paths no test reaches.)
void TestLanguage::shownTextsAreTranslatable()
{
    // The call, and which of its arguments is shown, told by the argument's place and, where one name
    // takes the text at different places, by the number of arguments (Qt's addMenu(text) and our own
    // addMenu(menu, objectName, text)).
    struct Sink
    {
        // Matched as a whole identifier and with its case, which is why "Error", "DatabaseError"
        // and "error" each have an entry.
        const char* name;
        // Asked once per argument, with its index counted from 0 and the number of arguments in
        // the call.
        std::function<bool(int index, int count)> shows;
    };
    const auto first = [](int index, int) { return index == 0; };
    const auto every = [](int, int) { return true; };
    const auto third = [](int index, int) { return index == 2; };
    // Tells the two forms apart by their length: addMenu("File") has one argument and index 0 is
    // read, addMenu(menu, "miFile", "File") has three and index 2 is read, so the object name is
    // not taken for a shown text.
    const auto thirdOfThreeElseFirst = [](int index, int count) {
        return count >= 3 ? index == 2 : index == 0;
    };
    // A function that shows a text is scanned only if it is listed here, so a new one needs an
    // entry with the place of its text. "every" suits calls in which a literal with words is
    // suspect wherever it stands.
    const std::vector<Sink> sinks = {
        {"showError", every},
        {"confirm", first},
        {"confirmOkCancel", first},
        {"setText", first},
        {"setWindowTitle", first},
        {"setLabelText", first},
        {"setToolTip", first},
        {"setStatusTip", first},
        {"setPlaceholderText", first},
        {"setCancelButtonText", first},
        {"setDetailedText", first},
        {"setInformativeText", first},
        {"setTabText", [](int index, int) { return index == 1; }},
        {"Error", first},
        {"DatabaseError", first},
        {"error", first},
        {"runtime_error", first},
        {"logic_error", first},
        {"addLabel", third},
        {"label", third},
        {"addAction", thirdOfThreeElseFirst},
        {"addMenu", thirdOfThreeElseFirst},
        {"critical", every},
        {"warning", every},
        {"information", every},
        {"question", every},
        // Widgets made with their text, also as a variable: QMessageBox box(icon, title, text, ...).
        {"QMessageBox", every},
        {"QLabel", every},
        {"QPushButton", every},
        {"QCheckBox", every},
        {"QGroupBox", every},
        {"QAction", every},
    };
    // Literals that are shown nowhere.
    const QStringList notShown = {
        QStringLiteral("EditInvoiceForm"),     // the caption it is built with, replaced by every opener
        QStringLiteral("EditInvoiceLineForm"), // the same
    };

    // Findings are collected over the sources and reported together at the end, instead of
    // stopping at the first.
    QStringList found;
    const QStringList folders = {"app",      "startup", "mainwindow", "catalogs", "invoices",
                                 "printing", "forms",   "dbaccess",   "billing",  "session"};
    for (const QString& folder : folders) {
        QDirIterator files(QStringLiteral(QB_SOURCE_DIR "/") + folder, {"*.cpp", "*.h"}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString code = withoutComments(QString::fromUtf8(file.readAll()));
            const auto report = [&](qsizetype at, const QStringList& literals) {
                for (const QString& text : literals) {
                    if (!notShown.contains(text))
                        found << QStringLiteral("%1:%2: \"%3\"")
                                     .arg(folder + u'/' + QFileInfo(path).fileName())
                                     .arg(code.left(at).count(u'\n') + 1)
                                     .arg(text);
                }
            };
            for (const Sink& sink : sinks) {
                // The lookbehind keeps a name from matching as the end of a longer one. The
                // optional group admits a variable between type and parenthesis, as in QMessageBox
                // box(...). Declarations match too, but parameters without a literal give nothing
                // to report.
                const QRegularExpression call(
                    QStringLiteral("(?<![A-Za-z0-9_])%1(\\s+[A-Za-z_]\\w*)?\\s*\\(").arg(sink.name));
                for (const QRegularExpressionMatch& m : call.globalMatch(code)) {
                    // The match ends with the opening parenthesis, so one less than its end is the
                    // place argumentsAt() expects.
                    const QStringList arguments = argumentsAt(code, m.capturedEnd() - 1);
                    for (int i = 0; i < arguments.size(); ++i) {
                        if (sink.shows(i, int(arguments.size())))
                            report(m.capturedStart(), untranslatedWords(arguments[i]));
                    }
                }
            }
            // The grids' column titles and the like, given in field lists.
            static const QRegularExpression member(
                QStringLiteral("\\.(displayLabel|caption|title|text)\\s*=\\s*([^,}]*)"));
            // The value is taken up to the next comma or closing brace, even if that stands inside
            // a literal. From .title = tr("Net, total") comes tr("Net, and as closingBracket()
            // takes an unclosed bracket to the end, untranslatedWords() still removes the call and
            // reports nothing.
            for (const QRegularExpressionMatch& m : member.globalMatch(code))
                report(m.capturedStart(), untranslatedWords(m.captured(2)));
        }
    }
    QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("shown without tr():\n") + found.join(u'\n')));
}

// The class with Q_OBJECT is declared in a .cpp file, so the code moc generates for it is included
// below, where the class is known. Without that include the program does not link.
QBTEST_MAIN(TestLanguage)
#include "test_language.moc"
