/*
 * Each test opens a catalog window, triggers the action that adds a record, and works the dialog
 * through a handler registered beforehand, since the dialog is modal and the test can act on it
 * only from that handler. Text reaches a box through the clipboard or as typed keys, and the
 * outcome is read from the database, the boxes and the list of shown messages. These are shared by
 * all the tests, so database and messages are cleared before each data row. Limits are judged in
 * characters, not in the UTF-16 units that QString counts.
 */
#include "catalogs/CatalogForm.h"
#include "dbaccess/query.h"
#include "forms/findbox.h"
#include "support/catalog.h"
#include "support/datamodule.h"
#include "support/fixture.h"
#include "support/modal.h"
#include "support/seed.h"
#include "support/testmain.h"
#include "support/typing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>

using qbtest::database;
using qbtest::openCatalog;

namespace {

// One character but two UTF-16 units, so 60 of them have a QString size of 120. This is what tells
// a limit in characters from one in units.
const QString Grin = QString::fromUcs4(U"\U0001F600");

// Appends whole copies, so a surrogate pair is never split; zero times gives an empty string.
QString repeated(const QString& text, int times)
{
    QString all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

// Pasted, as such texts arrive: Ctrl+V into the box, which first gets the focus.
void paste(QWidget* dialog, const char* boxName, const QString& text)
{
    // Looked up as a plain QWidget, so the same helper serves line edits and memo boxes. A failed
    // QVERIFY2 returns from this helper only; the caller goes on.
    QWidget* box = dialog->findChild<QWidget*>(boxName);
    QVERIFY2(box, boxName);
    QApplication::clipboard()->setText(text);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
}

// Tries a line edit first and then a memo, so the name must belong to one of the two in this
// dialog.
QString boxText(QWidget* dialog, const char* boxName)
{
    if (auto* line = dialog->findChild<QLineEdit*>(boxName))
        return line->text();
    return dialog->findChild<QPlainTextEdit*>(boxName)->toPlainText();
}

// What a row needs besides the box under test: a name, a product's price.
void fillTheRest(QWidget* dialog, const QString& kind, const QString& boxName)
{
    // The box under test is left out so that its content comes from the paste alone.
    if (kind == QLatin1String("customers") && boxName != QLatin1String("DBEdit3"))
        qbtest::typeInto(dialog, "DBEdit3", "Texts Ltd");
    if (kind == QLatin1String("goods") && boxName != QLatin1String("DBEdit1"))
        qbtest::typeInto(dialog, "DBEdit1", "Tea");
    // DBEdit2 is the price only for goods; for customers it is the zip code, which has a row of
    // its own in refusedInOneLine_data().
    if (kind == QLatin1String("goods"))
        qbtest::typeInto(dialog, "DBEdit2", "1");
}

void ok(QWidget* dialog)
{
    QTest::mouseClick(dialog->findChild<QAbstractButton*>("BitBtn1"), Qt::LeftButton);
}

} // namespace

class TestTexts : public QObject
{
    Q_OBJECT

private slots:
    // A failure here keeps Qt Test from running any of the test functions.
    void initTestCase()
    {
        database();
        QVERIFY(qbtest::createDataModule());
    }
    void cleanupTestCase() { qbtest::destroyDataModule(); }
    // Runs before every data row, not just every function, so a query for the stored text finds
    // only the record of its own row.
    void init()
    {
        database().reset();
        qbtest::shownMessages().clear();
    }
    // Runs after failed rows too, so a dialog still open is not carried into the next row.
    void cleanup() { QVERIFY(qbtest::waitForModalsDone()); }

    void storedAsShown_data();
    void storedAsShown();
    void refusedInOneLine_data();
    void refusedInOneLine();
    void tooLongAddress_data();
    void tooLongAddress();
    void findInNormalFormC_data();
    void findInNormalFormC();
    void findBoxCountsCharacters();
};

void TestTexts::storedAsShown_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("pasted");
    // Must select exactly one column, because storedAsShown() also wraps it as a derived table
    // with a single column name.
    QTest::addColumn<QString>("column"); // SQL of the stored text
    QTest::addColumn<QString>("stored");
    const QString customerName = "SELECT name FROM customer";
    const QString address = "SELECT address FROM customer";
    const QString productName = "SELECT name FROM product";
    // The 15 units pasted become 13, as each letter and its combining accent merge into one
    // character.
    QTest::newRow("name typed decomposed") << "customers"
                                           << "DBEdit3" << QStringLiteral("E\u0301cole de Cafe\u0301")
                                           << customerName << QStringLiteral("\u00C9cole de Caf\u00E9");
    QTest::newRow("name of 60 emoji, 61 pasted")
        << "customers"
        << "DBEdit3" << repeated(Grin, 61) << customerName << repeated(Grin, 60);
    // The joiner U+200D is kept, although the equally invisible U+200B is refused. Three emoji,
    // two joiners and " Family" make 12 characters, but 15 UTF-16 units.
    QTest::newRow("name with a joined emoji")
        << "customers"
        << "DBEdit3" << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467 Family") << customerName
        << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467 Family");
    // Half of a surrogate pair is no character, so the memo's text is stored with U+FFFD in its
    // place; a name box refuses the same input. It is added as a QChar because a literal cannot
    // name a surrogate.
    QTest::newRow("address with a lone surrogate")
        << "customers"
        << "DBMemo1" << QStringLiteral("Dock ") + QChar(0xD83D) + QStringLiteral(" Road") << address
        << QStringLiteral("Dock \uFFFD Road");
    // The letter e with two combining marks becomes the single U+1EC7, and the line break
    // survives.
    QTest::newRow("address decomposed, two lines")
        << "customers"
        << "DBMemo1" << QStringLiteral("Rue de l'E\u0301glise\nVie\u0323\u0302t") << address
        << QStringLiteral("Rue de l'\u00C9glise\nVi\u1EC7t");
    QTest::newRow("goods name of 40 emoji, 41 pasted")
        << "goods"
        << "DBEdit1" << repeated(Grin, 41) << productName << repeated(Grin, 40);
    // The paste is 80 units long, yet all 40 letters must arrive. A limit applied before composing
    // would keep only 20 of them.
    QTest::newRow("goods name of 40 accented letters, pasted decomposed")
        << "goods"
        << "DBEdit1" << QStringLiteral("e\u0301").repeated(40) << productName
        << QStringLiteral("\u00E9").repeated(40);
    QTest::newRow("goods name decomposed") << "goods"
                                           << "DBEdit1" << QStringLiteral("Cre\u0300me bru\u0302le\u0301e")
                                           << productName << QStringLiteral("Cr\u00E8me br\u00FBl\u00E9e");
    QTest::newRow("description with a lone surrogate")
        << "goods"
        << "DBMemo1" << QStringLiteral("Tea ") + QChar(0xDC00)
        << "SELECT CAST(description AS VARCHAR(100)) FROM product" << QStringLiteral("Tea \uFFFD");
}

// What is stored is what the box showed, in normal form C, and a name box takes as many characters
// as the column holds.
void TestTexts::storedAsShown()
{
    QFETCH(QString, kind);
    QFETCH(QString, box);
    QFETCH(QString, pasted);
    QFETCH(QString, column);
    QFETCH(QString, stored);
    auto window = openCatalog(kind);
    // Registered before the action that opens the dialog. It captures locals by reference, so the
    // test must wait for the modals to finish before it returns.
    qbtest::whenModal([&](QWidget* dialog) {
        fillTheRest(dialog, kind, box);
        paste(dialog, qPrintable(box), pasted);
        ok(dialog);
    });
    qbtest::triggerAction(window.get(), "actAddRecord");
    QVERIFY(qbtest::waitForModalsDone());
    // Joined into one string so that a failure prints the unexpected messages; no messages give an
    // empty string.
    QCOMPARE(qbtest::shownMessages().join(u'|'), QString());
    QCOMPARE(database().selectValue(column).toString(), stored);
    // Compares characters counted by the database with code points counted here. For 60 emoji both
    // are 60, where stored.size() would be 120.
    QCOMPARE(
        database().selectValue(QStringLiteral("SELECT CHAR_LENGTH(t.x) FROM (%1) t (x)").arg(column)).toInt(),
        stored.toUcs4().size());
}

void TestTexts::refusedInOneLine_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("message");
    QTest::newRow("NUL in a name") << "customers"
                                   << "DBEdit3" << QStringLiteral("Ab") + QChar(0) + QStringLiteral("c")
                                   << "The name may not contain the character U+0000.";
    // Tab and carriage return come first in the text, where trimming would remove them unnoticed;
    // the check has to see the text as pasted.
    QTest::newRow("leading tab") << "customers"
                                 << "DBEdit3" << QStringLiteral("\tAlpha")
                                 << "The name may not contain the character U+0009.";
    QTest::newRow("leading carriage return")
        << "customers"
        << "DBEdit3" << QStringLiteral("\rAlpha") << "The name may not contain the character U+000D.";
    QTest::newRow("right-to-left override") << "customers"
                                            << "DBEdit3" << QStringLiteral("invoice\u202Etxt.exe")
                                            << "The name may not contain the character U+202E.";
    QTest::newRow("zero-width space")
        << "customers"
        << "DBEdit3" << QStringLiteral("Al\u200Bpha") << "The name may not contain the character U+200B.";
    QTest::newRow("lone surrogate") << "customers"
                                    << "DBEdit3"
                                    << QStringLiteral("Al") + QChar(0xD83D) + QStringLiteral("pha")
                                    << "The name may not contain the character U+D83D.";
    // DBEdit1 is the phone for customers but the name for goods, so the field named in the message
    // depends on the catalog.
    QTest::newRow("NUL in a phone") << "customers"
                                    << "DBEdit1" << QStringLiteral("12") + QChar(0) + QStringLiteral("34")
                                    << "The phone may not contain the character U+0000.";
    QTest::newRow("tab in a zip code")
        << "customers"
        << "DBEdit2" << QStringLiteral("\t123") << "The zip code may not contain the character U+0009.";
    QTest::newRow("byte order mark in a goods name")
        << "goods"
        << "DBEdit1" << QStringLiteral("\uFEFFTea") << "The name may not contain the character U+FEFF.";
}

// A one-line box refuses control and invisible characters, naming the field; the dialog stays open
// with what was pasted and nothing is stored.
void TestTexts::refusedInOneLine()
{
    QFETCH(QString, kind);
    QFETCH(QString, box);
    QFETCH(QString, pasted);
    QFETCH(QString, message);
    auto window = openCatalog(kind);
    qbtest::whenModal([&](QWidget* dialog) {
        fillTheRest(dialog, kind, box);
        paste(dialog, qPrintable(box), pasted);
        // Compared before and after OK: first that the box takes the character unchanged, then
        // that the refusal does not alter the text.
        QCOMPARE(boxText(dialog, qPrintable(box)), pasted);
        ok(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(boxText(dialog, qPrintable(box)), pasted);
        // Leaves the dialog without storing; otherwise it would stay open and the wait for the
        // modals below could not succeed.
        QTest::mouseClick(dialog->findChild<QAbstractButton*>("BitBtn2"), Qt::LeftButton);
    });
    // Has to be in place before the action, because the refusal appears while the dialog's handler
    // is still running.
    qbtest::answerMessageBox(QMessageBox::Ok);
    qbtest::triggerAction(window.get(), "actAddRecord");
    QVERIFY(qbtest::waitForModalsDone());
    QCOMPARE(qbtest::shownMessages(), QStringList{message});
    const QString table = kind == QLatin1String("goods") ? "product" : "customer";
    QCOMPARE(database().selectValue("SELECT COUNT(*) FROM " + table).toInt(), 0);
}

void TestTexts::tooLongAddress_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("message"); // a part of it for the engine's own
    // The program's own message, compared whole; the 300 characters of the next row get the
    // engine's text, of which only a part is given.
    QTest::newRow("more than a parameter takes") << 70000 << "The address may have at most 250 characters.";
    QTest::newRow("more than the column holds") << 300 << "string right truncation";
}

// The address box has no limit of its own: the database refuses what its column cannot hold, and a
// text too long to be sent at all is refused by the program in the user's terms.
void TestTexts::tooLongAddress()
{
    QFETCH(int, length);
    QFETCH(QString, message);
    const QString address(length, QLatin1Char('a'));
    auto window = openCatalog("customers");
    qbtest::whenModal([&](QWidget* dialog) {
        // Supplies the name, so the address is the only thing left to refuse.
        fillTheRest(dialog, "customers", "DBMemo1");
        paste(dialog, "DBMemo1", address);
        ok(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(boxText(dialog, "DBMemo1"), address);
        QTest::mouseClick(dialog->findChild<QAbstractButton*>("BitBtn2"), Qt::LeftButton);
    });
    qbtest::answerMessageBox(QMessageBox::Ok);
    qbtest::triggerAction(window.get(), "actAddRecord");
    QVERIFY(qbtest::waitForModalsDone());
    const QStringList shown = qbtest::shownMessages();
    QCOMPARE(shown.size(), 1);
    // For 70000 the second condition is false and the message must match exactly; for 300
    // containing the part is enough.
    QVERIFY2(shown[0] == message || (length < 1000 && shown[0].contains(message)), qPrintable(shown[0]));
    QCOMPARE(database().selectValue("SELECT COUNT(*) FROM customer").toInt(), 0);
}

void TestTexts::findInNormalFormC_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("composed") << QStringLiteral("\u00E9cole");
    QTest::newRow("decomposed") << QStringLiteral("e\u0301cole");
    QTest::newRow("decomposed, in the name") << QStringLiteral("Cafe\u0301");
    // Composes to five capital letters, while the stored name has only its first in upper case, so
    // this row also needs a search that ignores case.
    QTest::newRow("upper case, decomposed") << QStringLiteral("E\u0301COLE");
}

// A name typed decomposed is stored composed, and the find box finds it by either form.
void TestTexts::findInNormalFormC()
{
    QFETCH(QString, typed);
    // A customer that matches none of the typed texts: without a working filter the list would
    // hold two records, not one.
    qbtest::seedCustomers({"Alpha"});
    auto window = openCatalog("customers");
    qbtest::whenModal([&](QWidget* dialog) {
        paste(dialog, "DBEdit3", QStringLiteral("E\u0301cole du Cafe\u0301"));
        ok(dialog);
    });
    qbtest::triggerAction(window.get(), "actAddRecord");
    QVERIFY(qbtest::waitForModalsDone());
    QCOMPARE(qbtest::shownMessages(), QStringList());
    window->edtFind->setFocus();
    qbtest::typeText(window->edtFind, typed);
    // The box composes what is typed, as the names are stored.
    QTRY_COMPARE_WITH_TIMEOUT(window->edtFind->appliedText(), typed.normalized(QString::NormalizationForm_C),
                              qbtest::PatienceMs);
    // Counted only after the search text has been applied; earlier the list could still be the
    // unfiltered one.
    QCOMPARE(window->ListQuery()->recordCount(), 1);
    QCOMPARE(window->ListQuery()->fieldByName("NAME").asString(), QStringLiteral("\u00C9cole du Caf\u00E9"));
}

// The find box, like the name box, counts characters: 60 emoji fit a search for customers.
void TestTexts::findBoxCountsCharacters()
{
    qbtest::seedCustomers({repeated(Grin, 60)});
    auto window = openCatalog("customers");
    window->edtFind->setFocus();
    QApplication::clipboard()->setText(repeated(Grin, 61));
    QTest::keyClick(window->edtFind, Qt::Key_V, Qt::ControlModifier);
    // Checked without waiting, as the paste itself must drop the 61st emoji; only applying the
    // search is waited for.
    QCOMPARE(window->edtFind->text(), repeated(Grin, 60));
    QTRY_COMPARE_WITH_TIMEOUT(window->edtFind->appliedText(), repeated(Grin, 60), qbtest::PatienceMs);
    QCOMPARE(window->ListQuery()->recordCount(), 1);
}

QBTEST_MAIN(TestTexts)
#include "test_texts.moc"
