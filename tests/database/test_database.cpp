// The database's contract: the procedures' effects and refusals, the invariants after each of them,
// the role's rights, and the program's own statements running unchanged against the schema.

#include "support/fixture.h"
#include "support/otheruser.h"
#include "support/testmain.h"

#include "dbaccess/command.h"
#include "dbaccess/connection.h"
#include "dbaccess/databaseerror.h"
#include "dbaccess/datetime.h"
#include "dbaccess/error.h"
#include "dbaccess/params.h"
#include "dbaccess/query.h"
#include "dbaccess/transaction.h"
#include "startup/SchemaUpgrade.h"

#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using qbtest::database;

// Qt Test runs the private slots in the order declared. A slot named X_data fills the table of
// rows for X, and init() runs before each row, so every row starts from the arranged data and not
// from what the row before left. The tests write through m_user, the program's own connection, and
// read the outcome back through database(), so the reading does not depend on the rights under
// test. Ids are not fixed: statements name them as ${NAME}, and expand() fills them in from m_ids.
class TestDatabaseContract : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void procedures_data();
    void procedures();
    void refusals_data();
    void refusals();
    void numbersOutOfRangeRefused_data();
    void numbersOutOfRangeRefused();
    void amountsKeptExactly();
    void catalogDeletesOfReferencedRows_data();
    void catalogDeletesOfReferencedRows();
    void productKeyReturnedAndKept();
    void programStatements();
    void roleRights_data();
    void roleRights();
    void roleIsNeeded();
    void roleHoldsExactlyTheProgramsRights();
    void saveTokensArePurged();
    void concurrentChangeFailsAtOnce();
    void waitingChangeSeesTheOthersCommit_data();
    void waitingChangeSeesTheOthersCommit();
    void indexes();
    void demoData();
    void embeddedDemoDatabase();
    void upgradeFromPreviousSchema();
    void upgradeForNameSearch();
    void upgradeForSaveToken();
    void upgradeForCompanyLogoTwice();
    void upgradeForCompleteEInvoicesTwice();
    void upgradeForListOrderAndNewInvoice();
    void upgradeForLegalInvoices();
    void upgradeForNumberRanges();
    void upgradeForSearchOrder();
    void upgradeComposesTexts_data();
    void upgradeComposesTexts();

    void issuedDocumentKeptFromEveryWriter_data();
    void issuedDocumentKeptFromEveryWriter();
    void everyColumnOfAnIssuedInvoiceKept();
    void paymentAndIssuingStillWrite();
    void creditNotesBoundedByTheirInvoice();
    void creditNotesBoundedAgainstTheOwner_data();
    void creditNotesBoundedAgainstTheOwner();
    void numbersOnlyFromTheGenerator_data();
    void numbersOnlyFromTheGenerator();
    void currenciesWithOtherMinorUnitsRefused_data();
    void currenciesWithOtherMinorUnitsRefused();
    void upgradeForIssuedProtection();

private:
    // As the database's owner (SYSDBA), as another program would write: the error's text, empty when
    // the statement was accepted.
    static QString ownerErrorOf(const QString& sql);
    // Issues the invoice ${OPEN} through the program's procedure. Tests about issued documents
    // call this first, because arrange() leaves both of its invoices as drafts.
    void issueOpenInvoice();
    void arrange();
    QString expand(QString text) const;
    // As the program's user, in a write transaction of its own that is committed or rolled back.
    void run(const QString& sql, const QVariantMap& params = {});
    // Gives back the text of the error that run() throws, empty when the statement was accepted
    // and committed. The failed transaction is rolled back before the text is returned, so a
    // snapshot taken next does not see half of a refused change.
    QString errorOf(const QString& sql, const QVariantMap& params = {});
    // Runs a statement that gives back a row, such as a SELECT or an INSERT with RETURNING, and
    // commits it. Of a longer result it returns the first row, which is what the test of the
    // register's list relies on.
    std::vector<QVariant> userRow(const QString& sql, const QVariantMap& params = {});
    // QCOMPARE leaves the function it stands in. A violation found here is recorded and fails the
    // test, but the calling test goes on with its next line, so this is best called last.
    void verifyInvariants();
    // The content of the invoices, lines, products and company as one list, to be compared before
    // and after a refused statement. Customers are not in it, so a test about them has to count or
    // read them itself.
    QList<QVariantList> snapshot() const;

    // Opened once for the whole run and shared by the tests. A test that needs different
    // connection settings opens a connection of its own, as roleIsNeeded() does.
    std::unique_ptr<db::Connection> m_user;
    // The ids of the arranged rows under the names used in the placeholders. arrange() fills it
    // afresh before each test, and some tests add names of their own, such as NOTE or FAILED,
    // before they call expand().
    QMap<QString, int> m_ids;
};

void TestDatabaseContract::initTestCase()
{
    m_user = database().connect();
    QVERIFY(m_user->isOpen());
}

void TestDatabaseContract::cleanupTestCase()
{
    m_user.reset();
}

void TestDatabaseContract::init()
{
    // The reset comes first because arrange() inserts into the database and then checks the total
    // it expects.
    database().reset();
    arrange();
}

// Customers A and B; products P (2.5) and Q (4); an open invoice with lines P x 2 and Q x 1 (9.00)
// and a paid invoice with the line P x 4 (10.00). Built through the program's rights and procedures.
void TestDatabaseContract::arrange()
{
    // Names added by an earlier test must go, or expand() would put an id of rows that were reset
    // into a later statement.
    m_ids.clear();
    for (const QString& name : {QStringLiteral("A"), QStringLiteral("B")}) {
        // A customer's number is drawn from the generator first and then inserted as a plain
        // value, whereas a product's id comes back from RETURNING. Both ways are the ones the
        // program's statements use.
        const int id =
            userRow(QStringLiteral("SELECT NEXT VALUE FOR GEN_CUSTOMER_ID FROM RDB$DATABASE"))[0].toInt();
        run(QStringLiteral("INSERT INTO customer (customer_id, name) VALUES (:id, :name)"),
            {{"id", id}, {"name", QStringLiteral("Customer ") + name}});
        m_ids[name] = id;
    }
    m_ids["P"] = userRow(QStringLiteral(
        "INSERT INTO product (name, price) VALUES ('Tea', 2.5) RETURNING product_id"))[0]
                     .toInt();
    m_ids["Q"] =
        userRow(QStringLiteral("INSERT INTO product (name, price) VALUES ('Mug', 4) RETURNING product_id"))[0]
            .toInt();

    const QString addInvoice = QStringLiteral("EXECUTE PROCEDURE sp_add_invoice(:id, :customer, :date)");
    const QString addLine =
        QStringLiteral("EXECUTE PROCEDURE sp_add_invoice_line(:invoice, :product, :quantity)");
    // The number is drawn before the procedure is called, because sp_add_invoice refuses a number
    // that the generator has not given out. The draw commits in a transaction of its own, which
    // does no harm: generators stand outside transactions.
    const QString newInvoice = QStringLiteral("SELECT NEXT VALUE FOR gen_invoice_id FROM RDB$DATABASE");

    m_ids["OPEN"] = userRow(newInvoice)[0].toInt();
    run(addInvoice, {{"id", m_ids["OPEN"]},
                     {"customer", m_ids["A"]},
                     {"date", QVariant::fromValue(db::SqlTimestamp{2015, 8, 10, 10, 0, 0, 0})}});
    run(addLine, {{"invoice", m_ids["OPEN"]}, {"product", m_ids["P"]}, {"quantity", 2}});
    run(addLine, {{"invoice", m_ids["OPEN"]}, {"product", m_ids["Q"]}, {"quantity", 1}});

    m_ids["PAID"] = userRow(newInvoice)[0].toInt();
    run(addInvoice, {{"id", m_ids["PAID"]},
                     {"customer", m_ids["A"]},
                     {"date", QVariant::fromValue(db::SqlTimestamp{2015, 8, 12, 9, 30, 0, 0})}});
    run(addLine, {{"invoice", m_ids["PAID"]}, {"product", m_ids["P"]}, {"quantity", 4}});
    // Payment comes after the line is added, since the procedures refuse to change the lines of a
    // paid invoice.
    run(QStringLiteral("EXECUTE PROCEDURE sp_pay_for_inovice(:invoice)"), {{"invoice", m_ids["PAID"]}});

    // The line ids are looked up by invoice and product, which finds a single row here because the
    // open invoice has one line for each of its two products. expand() can be used already, as
    // OPEN, P and Q were stored above.
    m_ids["LINE"] = database()
                        .selectValue(expand("SELECT invoice_line_id FROM invoice_line "
                                            "WHERE invoice_id = ${OPEN} AND product_id = ${P}"))
                        .toInt();
    m_ids["LINE_Q"] = database()
                          .selectValue(expand("SELECT invoice_line_id FROM invoice_line "
                                              "WHERE invoice_id = ${OPEN} AND product_id = ${Q}"))
                          .toInt();
    m_ids["PAID_LINE"] =
        database()
            .selectValue(expand("SELECT invoice_line_id FROM invoice_line WHERE invoice_id = ${PAID}"))
            .toInt();
    // An id that no arranged row has, for the refusals about rows that do not exist.
    m_ids["MISSING"] = 987654;
    // 2 x 2.5 + 1 x 4 = 9. The expected totals further down start from this amount, and a failure
    // here fails init(), after which Qt Test does not run the test function.
    QCOMPARE(database()
                 .selectValue(expand("SELECT total_sale FROM invoice WHERE invoice_id = ${OPEN}"))
                 .toDouble(),
             9.0);
}

QString TestDatabaseContract::expand(QString text) const
{
    // The closing brace is part of the text searched for, so ${P} does not match inside ${PAID} or
    // ${PAID_LINE} and the order of the names does not matter. With P = 7, "product_id = ${P}"
    // becomes "product_id = 7". A name that is not in the map stays in the text as it is, and the
    // server then rejects the statement.
    for (auto it = m_ids.begin(); it != m_ids.end(); ++it)
        text.replace(QStringLiteral("${%1}").arg(it.key()), QString::number(it.value()));
    return text;
}

void TestDatabaseContract::run(const QString& sql, const QVariantMap& params)
{
    // The transaction lives for this one statement. Several calls of run() are therefore several
    // commits, and a later statement sees what the earlier ones stored.
    db::Transaction transaction;
    transaction.setConnection(m_user.get());
    transaction.start();
    try {
        db::Command command;
        command.setConnection(m_user.get());
        command.setTransaction(&transaction);
        // The command takes its SQL as a list of lines, so a statement written with line breaks is
        // split the way the program's windows hold it.
        command.setSql(sql.split(QLatin1Char('\n')));
        // The key is passed as the caller wrote it. Some program statements give INVOICE_ID for a
        // parameter written :invoice_id, so the tests also cover that names match whatever their
        // case.
        for (auto it = params.begin(); it != params.end(); ++it)
            command.setParam(it.key(), it.value());
        command.execute();
        transaction.commit();
    } catch (...) {
        // The exception may come from the statement or from the commit itself, so the rollback is
        // done just when the transaction is still active. The original exception then goes on to
        // the caller, where errorOf() turns it into text.
        if (transaction.isActive())
            transaction.rollback();
        throw;
    }
}

QString TestDatabaseContract::errorOf(const QString& sql, const QVariantMap& params)
{
    try {
        run(sql, params);
    } catch (const db::Error& e) {
        // An exception that is not a db::Error is let through and ends the test, so a mistake in
        // the test's own code is not taken for a refusal by the database.
        return e.message();
    }
    return {};
}

std::vector<QVariant> TestDatabaseContract::userRow(const QString& sql, const QVariantMap& params)
{
    // db::selectRow takes its arguments by position, while the tests name them. The parser gives
    // back the text to send and, for each place in it, the index of the name that belongs there.
    db::Params names;
    const QString text = names.parse(sql);
    std::vector<QVariant> args;
    // One argument is pushed for each place, in order, so a name that stands in two places gets
    // its value twice. A name without an entry in the map is sent as null, which is how
    // amountsKeptExactly() could leave one out but a misspelt key would also show up.
    for (int index : names.positions()) {
        QVariant value;
        for (auto it = params.begin(); it != params.end(); ++it) {
            if (it.key().compare(names.at(index).name, Qt::CaseInsensitive) == 0)
                value = it.value();
        }
        args.push_back(value);
    }
    db::Transaction transaction;
    transaction.setConnection(m_user.get());
    transaction.start();
    std::vector<QVariant> row = db::selectRow(m_user.get(), &transaction, text, args);
    // The commit matters although this looks like a read: arrange() inserts its products through
    // here, and they have to be visible to the other connection.
    transaction.commit();
    return row;
}

void TestDatabaseContract::verifyInvariants()
{
    // The stored amount must equal the sum of quantity times price over the invoice's lines, and 0
    // when there are none, which is what COALESCE is for. The tolerance is needed because the sum
    // is made of doubles: three times 0.1 gives 0.30000000000000004 while the stored amount is
    // 0.3. A null amount counts as a violation.
    QCOMPARE(database()
                 .selectValue("SELECT COUNT(*) FROM invoice i WHERE total_sale IS NULL OR ABS(total_sale - "
                              "(SELECT COALESCE(SUM(l.quantity * l.sale_price), 0) FROM invoice_line l "
                              "WHERE l.invoice_id = i.invoice_id)) > 1e-9")
                 .toInt(),
             0);
    QCOMPARE(database().selectValue("SELECT COUNT(*) FROM invoice_line WHERE quantity <= 0").toInt(), 0);
    // The flag must be 0 or 1. Null is tested separately because NOT IN gives unknown for it, and
    // the row would not be counted.
    QCOMPARE(database()
                 .selectValue("SELECT COUNT(*) FROM invoice WHERE payed IS NULL OR payed NOT IN (0, 1)")
                 .toInt(),
             0);
}

QList<QVariantList> TestDatabaseContract::snapshot() const
{
    // The rows are sorted by their keys so that two snapshots of the same data compare equal
    // whatever order the server reads them in. The company needs no order: CHK_COMPANY_ONE_ROW
    // keeps it to one row.
    return database().selectRows(
               "SELECT invoice_id, customer_id, invoice_date, total_sale, payed FROM invoice "
               "ORDER BY invoice_id") +
           database().selectRows("SELECT invoice_line_id, invoice_id, product_id, quantity, sale_price "
                                 "FROM invoice_line ORDER BY invoice_line_id") +
           database().selectRows("SELECT product_id, name, price FROM product ORDER BY product_id") +
           database().selectRows("SELECT company_id, name FROM company");
}

void TestDatabaseContract::procedures_data()
{
    // The calls run one after the other, each in its own transaction. The check is then a query
    // giving one value, which is compared as text with the expected one, so one row can test
    // several columns joined by a bar.
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<double>("openTotal"); // the open invoice's amount afterwards; -1 when it is gone

    // The expected text follows the server's conversions: 'No' is padded to the length of 'Yes',
    // the amount is written with 15 decimals and the timestamp with four digits of fraction, so
    // .123 reads .1230. Customer B has no other invoice, so the query finds just the new one, and
    // the open invoice stays at 9.
    QTest::newRow("add invoice: unpaid, amount 0, no lines")
        << QStringList{"EXECUTE PROCEDURE sp_add_invoice(NEXT VALUE FOR gen_invoice_id, ${B}, "
                       "'2015-09-01 12:30:00.123')"}
        << "SELECT IIF(payed = 1, 'Yes', 'No') || '|' || total_sale || '|' || CAST(invoice_date AS "
           "VARCHAR(24)) "
           "|| '|' || (SELECT COUNT(*) FROM invoice_line l WHERE l.invoice_id = i.invoice_id) "
           "FROM invoice i WHERE customer_id = ${B}"
        << "No |0.000000000000000|2015-09-01 12:30:00.1230|0" << 9.0;
    QTest::newRow("edit invoice: customer and date replaced, lines kept")
        << QStringList{"EXECUTE PROCEDURE sp_edit_invoice(${OPEN}, ${B}, '2015-10-16 23:59:59.999')"}
        << "SELECT customer_id || '|' || CAST(invoice_date AS VARCHAR(24)) || '|' || "
           "(SELECT COUNT(*) FROM invoice_line WHERE invoice_id = ${OPEN}) FROM invoice WHERE invoice_id = "
           "${OPEN}"
        << "${B}|2015-10-16 23:59:59.9990|2" << 9.0;
    // The -1 tells the test to expect no amount, because the invoice itself is gone.
    QTest::newRow("delete invoice: its lines go with it")
        << QStringList{"EXECUTE PROCEDURE sp_delete_invoice(${OPEN})"}
        << "SELECT (SELECT COUNT(*) FROM invoice WHERE invoice_id = ${OPEN}) || '|' || "
           "(SELECT COUNT(*) FROM invoice_line WHERE invoice_id = ${OPEN}) FROM RDB$DATABASE"
        << "0|0" << -1.0;
    // 9 + 3 x 4 = 21. The new line does not merge with the existing line for the same product, and
    // the check finds it by its quantity of 3.
    QTest::newRow("add line: sale price is the product's price")
        << QStringList{"EXECUTE PROCEDURE sp_add_invoice_line(${OPEN}, ${Q}, 3)"}
        << "SELECT COUNT(*) FROM invoice_line WHERE invoice_id = ${OPEN} AND product_id = ${Q} AND quantity "
           "= 3 "
           "AND sale_price = 4"
        << "1" << 21.0;
    // The price of P goes to 7 before the quantity is edited, yet the line keeps the 2.5 it was
    // made with: 3 x 2.5 + 4 = 11.5. Had the edit taken the current price, the amount would be 25.
    QTest::newRow("add line: a later price change leaves the line's price")
        << QStringList{"UPDATE product SET price = 7 WHERE product_id = ${P}",
                       "EXECUTE PROCEDURE sp_edit_invoice_line(${LINE}, 3)"}
        << "SELECT sale_price FROM invoice_line WHERE invoice_line_id = ${LINE}"
        << "2.5" << 11.5;
    // 5 x 2.5 + 4 = 16.5.
    QTest::newRow("edit line: quantity replaced, product and price kept")
        << QStringList{"EXECUTE PROCEDURE sp_edit_invoice_line(${LINE}, 5)"}
        << "SELECT quantity || '|' || product_id || '|' || sale_price FROM invoice_line "
           "WHERE invoice_line_id = ${LINE}"
        << "5|${P}|2.500000000000000" << 16.5;
    // What remains is the line for Q, 1 x 4.
    QTest::newRow("delete line") << QStringList{"EXECUTE PROCEDURE sp_delete_invoice_line(${LINE})"}
                                 << "SELECT COUNT(*) FROM invoice_line WHERE invoice_line_id = ${LINE}"
                                 << "0" << 4.0;
    // The amount has to come out as 0 and not as null once the last line is gone, since
    // verifyInvariants() rejects a null.
    QTest::newRow("delete every line: amount 0")
        << QStringList{"EXECUTE PROCEDURE sp_delete_invoice_line(${LINE})",
                       "EXECUTE PROCEDURE sp_delete_invoice_line(${LINE_Q})"}
        << "SELECT COUNT(*) FROM invoice_line WHERE invoice_id = ${OPEN}"
        << "0" << 0.0;
    QTest::newRow("pay: Payed reads Yes, amount kept")
        << QStringList{"EXECUTE PROCEDURE sp_pay_for_inovice(${OPEN})"}
        << "SELECT IIF(payed = 1, 'Yes', 'No') FROM invoice WHERE invoice_id = ${OPEN}"
        << "Yes" << 9.0;
}

void TestDatabaseContract::procedures()
{
    QFETCH(QStringList, calls);
    QFETCH(QString, check);
    QFETCH(QString, expected);
    QFETCH(double, openTotal);

    for (const QString& call : calls)
        run(expand(call));

    // The expected text is expanded too, because it may name ids, as in
    // "5|${P}|2.500000000000000".
    QCOMPARE(database().selectValue(expand(check)).toString(), expand(expected));
    const QVariant total =
        database().selectValue(expand("SELECT total_sale FROM invoice WHERE invoice_id = ${OPEN}"));
    // An invoice that no longer exists yields a null value, which must be told apart from an
    // amount of 0.
    if (openTotal < 0)
        QVERIFY(total.isNull());
    else
        QCOMPARE(total.toDouble(), openTotal);
    verifyInvariants();
}

void TestDatabaseContract::refusals_data()
{
    // The message is a part of the expected error text, since the server puts its own words around
    // it. Placeholders in it are expanded in the test, after the ids are known.
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("message");

    const QString noCustomer = "No customer is chosen";
    const QString noInvoice = "No invoice is chosen";
    const QString noLine = "No invoice line is chosen";
    const QString paid = "Invoice ${PAID} is paid and can no longer be changed";
    const QString quantity = "The quantity must be greater than zero";

    // An id of 0 is treated like null, as nothing chosen, and gets a different message from an id
    // that is set but has no row.
    QTest::newRow("add invoice, customer 0")
        << "EXECUTE PROCEDURE sp_add_invoice(NEXT VALUE FOR gen_invoice_id, 0, '2015-08-01')" << noCustomer;
    QTest::newRow("add invoice, no customer")
        << "EXECUTE PROCEDURE sp_add_invoice(NEXT VALUE FOR gen_invoice_id, NULL, '2015-08-01')"
        << noCustomer;
    QTest::newRow("add invoice, missing customer")
        << "EXECUTE PROCEDURE sp_add_invoice(NEXT VALUE FOR gen_invoice_id, ${MISSING}, '2015-08-01')"
        << "Customer ${MISSING} does not exist";
    QTest::newRow("edit invoice 0") << "EXECUTE PROCEDURE sp_edit_invoice(0, ${A}, '2015-08-01')"
                                    << noInvoice;
    QTest::newRow("edit missing invoice")
        << "EXECUTE PROCEDURE sp_edit_invoice(${MISSING}, ${A}, '2015-08-01')"
        << "Invoice ${MISSING} does not exist";
    QTest::newRow("edit invoice, customer 0")
        << "EXECUTE PROCEDURE sp_edit_invoice(${OPEN}, 0, '2015-08-01')" << noCustomer;
    QTest::newRow("edit paid invoice")
        << "EXECUTE PROCEDURE sp_edit_invoice(${PAID}, ${B}, '2015-08-01')" << paid;
    QTest::newRow("delete invoice 0") << "EXECUTE PROCEDURE sp_delete_invoice(0)" << noInvoice;
    QTest::newRow("delete paid invoice") << "EXECUTE PROCEDURE sp_delete_invoice(${PAID})" << paid;
    QTest::newRow("add line to invoice 0")
        << "EXECUTE PROCEDURE sp_add_invoice_line(0, ${P}, 1)" << noInvoice;
    QTest::newRow("add line to paid invoice")
        << "EXECUTE PROCEDURE sp_add_invoice_line(${PAID}, ${P}, 1)" << paid;
    QTest::newRow("add line, product 0") << "EXECUTE PROCEDURE sp_add_invoice_line(${OPEN}, 0, 1)"
                                         << "No product is chosen";
    QTest::newRow("add line, missing product")
        << "EXECUTE PROCEDURE sp_add_invoice_line(${OPEN}, ${MISSING}, 1)"
        << "Product ${MISSING} does not exist";
    // Zero, a negative number and null share one message. The null needs its own row because a
    // plain comparison with zero is not true for null.
    QTest::newRow("add line, quantity 0")
        << "EXECUTE PROCEDURE sp_add_invoice_line(${OPEN}, ${P}, 0)" << quantity;
    QTest::newRow("add line, quantity negative")
        << "EXECUTE PROCEDURE sp_add_invoice_line(${OPEN}, ${P}, -3)" << quantity;
    QTest::newRow("add line, no quantity")
        << "EXECUTE PROCEDURE sp_add_invoice_line(${OPEN}, ${P}, NULL)" << quantity;
    QTest::newRow("edit line 0") << "EXECUTE PROCEDURE sp_edit_invoice_line(0, 1)" << noLine;
    QTest::newRow("edit missing line") << "EXECUTE PROCEDURE sp_edit_invoice_line(${MISSING}, 1)"
                                       << "Invoice line ${MISSING} does not exist";
    QTest::newRow("edit line, quantity 0")
        << "EXECUTE PROCEDURE sp_edit_invoice_line(${LINE}, 0)" << quantity;
    // The quantity of 9 would be accepted on an open invoice, so the paid state alone is the
    // reason for the refusal.
    QTest::newRow("edit line of paid invoice")
        << "EXECUTE PROCEDURE sp_edit_invoice_line(${PAID_LINE}, 9)" << paid;
    QTest::newRow("delete line 0") << "EXECUTE PROCEDURE sp_delete_invoice_line(0)" << noLine;
    QTest::newRow("delete line of paid invoice")
        << "EXECUTE PROCEDURE sp_delete_invoice_line(${PAID_LINE})" << paid;
    QTest::newRow("pay invoice 0") << "EXECUTE PROCEDURE sp_pay_for_inovice(0)" << noInvoice;
    QTest::newRow("pay missing invoice") << "EXECUTE PROCEDURE sp_pay_for_inovice(${MISSING})"
                                         << "Invoice ${MISSING} does not exist";
    // Paying again has a message of its own and does not use the general one about a paid invoice
    // that can no longer be changed.
    QTest::newRow("pay twice") << "EXECUTE PROCEDURE sp_pay_for_inovice(${PAID})"
                               << "Invoice ${PAID} is already paid";
    // This one is refused by a check constraint and not by a procedure, so the text to look for is
    // the constraint's name.
    QTest::newRow("second seller") << "INSERT INTO company (company_id, name) VALUES (2, 'S')"
                                   << "CHK_COMPANY_ONE_ROW";
}

void TestDatabaseContract::refusals()
{
    QFETCH(QString, call);
    QFETCH(QString, message);

    const QList<QVariantList> before = snapshot();
    const QString error = errorOf(expand(call));
    // The text is checked as well as the fact of an error. A statement refused for some other
    // reason, such as a typing mistake, would otherwise pass as the refusal wanted here.
    QVERIFY2(error.contains(expand(message)), qPrintable(error));
    QCOMPARE(snapshot(), before);
    verifyInvariants();
}

// Another client, writing with the program's rights, cannot store money the program could not show as
// it is: beyond 999,999,999.99 either way, not a finite number, or not whole cents; nor a line or an
// invoice whose amount goes beyond that range.
void TestDatabaseContract::numbersOutOfRangeRefused_data()
{
    // The values are sent as parameters because NaN and the infinities have no literal in SQL, and
    // because a double written out as text could be rounded on the way.
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("message");
    const QString insert = "INSERT INTO product (name, price) VALUES ('Gold', :value)";
    const QString update = "UPDATE product SET price = :value WHERE product_id = ${P}";
    const QString price = "CHK_PRODUCT_PRICE";
    const QString line =
        "The amount of a line, quantity times price, must lie between -999,999,999.99 and 999,999,999.99";
    QTest::newRow("insert NaN") << insert << QVariant(qQNaN()) << price;
    QTest::newRow("insert infinity") << insert << QVariant(qInf()) << price;
    QTest::newRow("insert minus infinity") << insert << QVariant(-qInf()) << price;
    QTest::newRow("insert 1e308") << insert << QVariant(1e308) << price;
    // The largest price allowed is 999,999,999.99, so this value is one cent beyond it.
    QTest::newRow("insert just beyond") << insert << QVariant(1000000000.0) << price;
    QTest::newRow("insert just below") << insert << QVariant(-1000000000.0) << price;
    QTest::newRow("insert not exact in a double") << insert << QVariant(99999999999999.99) << price;
    QTest::newRow("insert a part of a ten-thousandth") << insert << QVariant(12.34567) << price;
    // In doubles 0.1 + 0.2 is 0.30000000000000004. It would show as 0.30 but differs from 0.3, and
    // the check refuses it.
    QTest::newRow("insert a sum not in cents") << insert << QVariant(0.1 + 0.2) << price;
    QTest::newRow("update NaN") << update << QVariant(qQNaN()) << price;
    QTest::newRow("update 1e308") << update << QVariant(1e308) << price;
    // 400,000,000 x 2.5 = 1,000,000,000, one cent beyond the range. The product's price is fine;
    // it is the line's amount that is refused.
    QTest::newRow("add line beyond the range")
        << "EXECUTE PROCEDURE sp_add_invoice_line(${OPEN}, ${P}, :value)" << QVariant(400000000) << line;
    // The largest 32-bit quantity: 2,147,483,647 x 2.5 = 5,368,709,117.5. The refusal must come as
    // this message and not as an arithmetic error.
    QTest::newRow("edit line beyond the range")
        << "EXECUTE PROCEDURE sp_edit_invoice_line(${LINE}, :value)" << QVariant(2147483647) << line;
    // The line alone is within the range, 249,999,998 x 4 = 999,999,992. With the 9 already on the
    // invoice the sum is 1,000,000,001, so it is the check on the invoice's amount that refuses.
    QTest::newRow("invoice beyond the range")
        << "EXECUTE PROCEDURE sp_add_invoice_line(${OPEN}, ${Q}, :value)" << QVariant(249999998)
        << "The amount of invoice ${OPEN} must lie between -999,999,999.99 and 999,999,999.99";
}

void TestDatabaseContract::numbersOutOfRangeRefused()
{
    QFETCH(QString, statement);
    QFETCH(QVariant, value);
    QFETCH(QString, message);
    const QList<QVariantList> before = snapshot();
    // Placeholders are ids and go into the text, while :value stays a parameter of the statement.
    const QString error = errorOf(expand(statement), {{"value", value}});
    QVERIFY2(error.contains(expand(message)), qPrintable(error));
    QCOMPARE(snapshot(), before);
    verifyInvariants();
}

// The ends of the range are kept exactly, and an invoice's amount is whole cents however the double
// sum of its lines rounds.
void TestDatabaseContract::amountsKeptExactly()
{
    // QCOMPARE on two doubles allows a small relative difference, which would hide the very
    // rounding looked for here. Seventeen significant digits tell any two different doubles apart,
    // so the texts are compared.
    const auto exact = [](const QVariant& value) { return QString::number(value.toDouble(), 'g', 17); };
    const QString product = "INSERT INTO product (name, price) VALUES (:name, :price) RETURNING product_id";
    const QString invoice = "SELECT NEXT VALUE FOR gen_invoice_id FROM RDB$DATABASE";
    const QString addInvoice = "EXECUTE PROCEDURE sp_add_invoice(:id, :customer, '2015-09-01 12:00:00')";
    const QString addLine = "EXECUTE PROCEDURE sp_add_invoice_line(:invoice, :product, :quantity)";
    const QString total = "SELECT total_sale FROM invoice WHERE invoice_id = ";
    const struct
    {
        const char* name;
        double price;
        int quantity;
        double total;
    } cases[] = {{"Gold", 999999999.99, 1, 999999999.99},
                 {"Refund", -999999999.99, 1, -999999999.99},
                 {"Dime", 0.1, 3, 0.3}};
    // The first two cases sit on the ends of the range, both as price and as total. The third has
    // a sum that rounds badly: 3 x 0.1 is 0.30000000000000004 as a double, and the stored amount
    // must be the same double as 0.3.
    for (const auto& c : cases) {
        const int productId = userRow(product, {{"name", c.name}, {"price", c.price}})[0].toInt();
        QCOMPARE(exact(database().selectValue(
                     QStringLiteral("SELECT price FROM product WHERE product_id = %1").arg(productId))),
                 exact(c.price));
        // A new invoice for each case keeps its total free of the other cases' lines.
        const int invoiceId = userRow(invoice)[0].toInt();
        run(addInvoice, {{"id", invoiceId}, {"customer", m_ids["B"]}});
        run(addLine, {{"invoice", invoiceId}, {"product", productId}, {"quantity", c.quantity}});
        QCOMPARE(exact(database().selectValue(total + QString::number(invoiceId))), exact(c.total));
    }
    verifyInvariants();
}

void TestDatabaseContract::catalogDeletesOfReferencedRows_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("table");
    // Customer A has both invoices and product P stands on a line of each, so either delete would
    // leave rows pointing at nothing.
    QTest::newRow("customer with invoices") << "DELETE FROM customer WHERE (customer_id = ${A})"
                                            << "customer";
    QTest::newRow("product on invoice lines") << "DELETE FROM PRODUCT WHERE PRODUCT_ID = ${P}"
                                              << "product";
}

void TestDatabaseContract::catalogDeletesOfReferencedRows()
{
    QFETCH(QString, statement);
    QFETCH(QString, table);
    // The rows are counted here because the snapshot does not include customers. The program has
    // the right to delete from both tables, so the refusal has to come from the foreign key.
    const int rows = database().selectValue("SELECT COUNT(*) FROM " + table).toInt();
    const QString error = errorOf(expand(statement));
    QVERIFY2(error.contains("FOREIGN KEY"), qPrintable(error));
    QCOMPARE(database().selectValue("SELECT COUNT(*) FROM " + table).toInt(), rows);
}

void TestDatabaseContract::productKeyReturnedAndKept()
{
    const QString insert = "INSERT INTO PRODUCT\n(NAME, PRICE, DESCRIPTION)\n"
                           "VALUES (:NEW_NAME, :NEW_PRICE, :NEW_DESCRIPTION)\nRETURNING PRODUCT_ID";
    const std::vector<QVariant> returned = userRow(
        insert, {{"NEW_NAME", QStringLiteral("Чай")}, {"NEW_PRICE", 1.25}, {"NEW_DESCRIPTION", QString()}});
    QCOMPARE(returned.size(), size_t(1));
    const int id = returned[0].toInt();
    // The key comes from the database and is larger than that of the product made before it.
    QVERIFY(id > m_ids["Q"]);

    // The statement writes the key column as well, the way the program sends it, and finds the row
    // by the old key. Giving the same value as new and old leaves the key as it was.
    run("UPDATE PRODUCT\nSET PRODUCT_ID = :NEW_PRODUCT_ID, NAME = :NEW_NAME, PRICE = :NEW_PRICE, \n"
        "  DESCRIPTION = :NEW_DESCRIPTION\nWHERE PRODUCT_ID = :OLD_PRODUCT_ID",
        {{"NEW_PRODUCT_ID", id},
         {"NEW_NAME", QStringLiteral("Чай зелёный")},
         {"NEW_PRICE", 1.5},
         {"NEW_DESCRIPTION", QStringLiteral("Первая строка\nSecond line")},
         {"OLD_PRODUCT_ID", id}});
    const QList<QVariantList> rows = database().selectRows(
        QStringLiteral("SELECT name, price, description FROM product WHERE product_id = %1").arg(id));
    // The Cyrillic text and the line break in the description have to come back unchanged, which
    // covers the character set of both the connection and the column.
    QCOMPARE(rows, (QList<QVariantList>{
                       {QStringLiteral("Чай зелёный"), 1.5, QStringLiteral("Первая строка\nSecond line")}}));
}

// The statements as the windows send them, with typed parameters, as the program's user.
void TestDatabaseContract::programStatements()
{
    const int customer = userRow("SELECT NEXT VALUE FOR GEN_CUSTOMER_ID FROM RDB$DATABASE")[0].toInt();
    // The name holds an apostrophe, quotation marks and a semicolon. As a parameter it is data and
    // does not become part of the statement, and the two null values leave their columns empty.
    run("INSERT INTO customer (customer_id,\n                      name,\n                      address,\n"
        "                      zipcode,\n                      phone)\nVALUES (:new_customer_id,\n"
        "        :new_name,\n        :new_address,\n        :new_zipcode,\n        :new_phone)",
        {{"new_customer_id", customer},
         {"new_name", QStringLiteral("Zoë's \"Corner\"; Ltd")},
         {"new_address", QVariant()},
         {"new_zipcode", QStringLiteral("AB1")},
         {"new_phone", QVariant()}});
    run("UPDATE customer\nSET name = :new_name,\n    address = :new_address,\n    zipcode = :new_zipcode,\n"
        "    phone = :new_phone\nWHERE (customer_id = :old_customer_id)",
        {{"new_name", QStringLiteral("Zoë")},
         {"new_address", QStringLiteral("1 Long Road")},
         {"new_zipcode", QStringLiteral("ZZ9")},
         {"new_phone", QStringLiteral("0123456789012")},
         {"old_customer_id", customer}});
    QCOMPARE(database().selectRows(
                 QStringLiteral("SELECT name, address, zipcode, phone FROM customer WHERE customer_id = %1")
                     .arg(customer)),
             (QList<QVariantList>{{QStringLiteral("Zoë"), QStringLiteral("1 Long Road"),
                                   QStringLiteral("ZZ9"), QStringLiteral("0123456789012")}}));

    // The last millisecond of the day, which is also the upper end of the range used for the list
    // below.
    const auto when = QVariant::fromValue(db::SqlTimestamp{2015, 10, 16, 23, 59, 59, 999});
    run("EXECUTE PROCEDURE sp_add_invoice(\n  NEXT VALUE FOR gen_invoice_id, \n  :CUSTOMER_ID, \n  "
        ":INVOICE_DATE\n)",
        {{"CUSTOMER_ID", customer}, {"INVOICE_DATE", when}});
    // The number was drawn inside the call and is not known here. The customer is new and has this
    // one invoice, so the lookup by customer finds it.
    const int invoice =
        database()
            .selectValue(
                QStringLiteral("SELECT invoice_id FROM invoice WHERE customer_id = %1").arg(customer))
            .toInt();
    run("EXECUTE PROCEDURE sp_add_invoice_line(\n  :invoice_id, \n  :product_id, \n  :quantity\n)",
        {{"INVOICE_ID", invoice}, {"PRODUCT_ID", m_ids["Q"]}, {"QUANTITY", 2}});
    const int line =
        database()
            .selectValue(
                QStringLiteral("SELECT invoice_line_id FROM invoice_line WHERE invoice_id = %1").arg(invoice))
            .toInt();
    // 7 x 4 = 28, the amount checked for the invoice and again in the list of its lines.
    run("EXECUTE PROCEDURE sp_edit_invoice_line(\n  :invoice_line_id,\n  :quantity\n)",
        {{"INVOICE_LINE_ID", line}, {"QUANTITY", 7}});
    // The date moves from the last moment of the range to its first. If the edit did not take
    // effect, this invoice would be the newest in the list and the comparison below would fail.
    run("EXECUTE PROCEDURE sp_edit_invoice(\n  :INVOICE_ID, \n  :CUSTOMER_ID, \n  :INVOICE_DATE\n)",
        {{"INVOICE_ID", invoice},
         {"CUSTOMER_ID", customer},
         {"INVOICE_DATE", QVariant::fromValue(db::SqlTimestamp{2015, 7, 18, 0, 0, 0, 0})}});

    // The register's list: newest first within the range, both ends included.
    const QString invoices =
        "SELECT\n  invoice.invoice_id AS invoice_id,\n  invoice.customer_id AS customer_id,\n"
        "  customer.NAME AS customer_name,\n  invoice.invoice_date AS invoice_date,\n"
        "  invoice.total_sale AS total_sale,\n  IIF(invoice.payed=1, 'Yes', 'No') AS payed \n"
        "FROM\n  invoice\n  JOIN customer ON customer.customer_id = invoice.customer_id \n"
        "WHERE invoice.invoice_date BETWEEN :date_begin AND :date_end\n"
        "ORDER BY invoice.invoice_date DESC";
    const QVariantMap range{
        {"DATE_BEGIN", QVariant::fromValue(db::SqlTimestamp{2015, 7, 18, 0, 0, 0, 0})},
        {"DATE_END", QVariant::fromValue(db::SqlTimestamp{2015, 10, 16, 23, 59, 59, 999})}};
    // userRow() returns the first row. In the range are the paid invoice of 12 August, the open
    // one of 10 August and the one just moved to 18 July, so the paid one has to lead.
    std::vector<QVariant> newest = userRow(invoices, range);
    QCOMPARE(newest.at(0).toInt(), m_ids["PAID"]);
    QCOMPARE(newest.at(5).toString(), QStringLiteral("Yes"));
    QCOMPARE(
        database()
            .selectValue(QStringLiteral("SELECT total_sale FROM invoice WHERE invoice_id = %1").arg(invoice))
            .toDouble(),
        28.0);

    const QString lines =
        "SELECT\n    invoice_line.invoice_line_id AS invoice_line_id,\n"
        "    invoice_line.invoice_id AS invoice_id,\n    invoice_line.product_id AS product_id,\n"
        "    product.name AS productname,\n    invoice_line.quantity AS quantity,\n"
        "    invoice_line.sale_price AS sale_price,\n"
        "    invoice_line.quantity * invoice_line.sale_price AS total\nFROM\n    invoice_line\n"
        "JOIN product ON product.product_id = invoice_line.product_id\n"
        "WHERE invoice_line.invoice_id = :invoice_id";
    // The columns are read by position: 3 is the product's name and 6 the line's total, computed
    // by the query as quantity times price.
    const std::vector<QVariant> lineRow = userRow(lines, {{"invoice_id", invoice}});
    QCOMPARE(lineRow.at(3).toString(), QStringLiteral("Mug"));
    QCOMPARE(lineRow.at(6).toDouble(), 28.0);

    // The invoice is emptied and then paid, so a payment goes through for an invoice without lines
    // and an amount of 0. After that its deletion is refused.
    run("EXECUTE PROCEDURE sp_delete_invoice_line(:invoice_line_id)", {{"INVOICE_LINE_ID", line}});
    run("EXECUTE PROCEDURE sp_pay_for_inovice(:invoice_id)", {{"INVOICE_ID", invoice}});
    QCOMPARE(errorOf("EXECUTE PROCEDURE sp_delete_invoice(:INVOICE_ID)", {{"INVOICE_ID", invoice}})
                 .contains(QStringLiteral("Invoice %1 is paid").arg(invoice)),
             true);
    run("EXECUTE PROCEDURE sp_delete_invoice(:INVOICE_ID)", {{"INVOICE_ID", m_ids["OPEN"]}});
    // Customer B has no invoice at this point, as the arranged ones belong to A, so no foreign key
    // stands in the way.
    run("DELETE FROM customer\nWHERE (customer_id = :old_customer_id)\n", {{"old_customer_id", m_ids["B"]}});
    verifyInvariants();
}

void TestDatabaseContract::roleRights_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("allowed");

    // Reading is open on the tables directly, while the refused rows further down show that
    // invoices and their lines can be written through the procedures alone.
    for (const char* table : {"customer", "product", "invoice", "invoice_line"})
        QTest::addRow("read %s", table) << QStringLiteral("SELECT COUNT(*) FROM %1").arg(table) << true;
    QTest::newRow("change customer") << "UPDATE customer SET phone = '1' WHERE customer_id = ${A}" << true;
    QTest::newRow("change product") << "UPDATE product SET price = 3 WHERE product_id = ${Q}" << true;
    // Q stands on a line of the open invoice, so deleting it would fail on the foreign key. The
    // condition 1 = 0 matches no row and leaves the right to delete as the one thing tested.
    QTest::newRow("delete unused product") << "DELETE FROM product WHERE product_id = ${Q} AND 1 = 0" << true;
    QTest::newRow("customer generator") << "SELECT NEXT VALUE FOR GEN_CUSTOMER_ID FROM RDB$DATABASE" << true;
    QTest::newRow("invoice generator") << "SELECT NEXT VALUE FOR gen_invoice_id FROM RDB$DATABASE" << true;

    QTest::newRow("read company") << "SELECT COUNT(*) FROM company" << true;
    // UPDATE OR INSERT needs the right to insert and the right to update, so this one statement
    // covers both.
    QTest::newRow("save company") << "UPDATE OR INSERT INTO company (company_id, name) VALUES (1, 'S') "
                                     "MATCHING (company_id)"
                                  << true;
    QTest::newRow("delete company") << "DELETE FROM company" << false;

    // The values are of no importance here: the right is checked before a row is written. The same
    // change made through sp_add_invoice is allowed, because the procedure works with rights of
    // its own.
    QTest::newRow("insert invoice") << "INSERT INTO invoice (invoice_id, customer_id) VALUES (777, ${A})"
                                    << false;
    QTest::newRow("pay by update") << "UPDATE invoice SET payed = 1 WHERE invoice_id = ${OPEN}" << false;
    QTest::newRow("delete invoice") << "DELETE FROM invoice WHERE invoice_id = ${OPEN}" << false;
    QTest::newRow("insert line") << "INSERT INTO invoice_line (invoice_id, product_id, quantity, sale_price) "
                                    "VALUES (${OPEN}, ${P}, 1, 0)"
                                 << false;
    QTest::newRow("change line price") << "UPDATE invoice_line SET sale_price = 0" << false;
    QTest::newRow("delete line") << "DELETE FROM invoice_line" << false;
    // The procedure that recomputes an invoice's total exists for the other procedures. Holding
    // the right to run those does not give the right to call this one directly.
    QTest::newRow("inner procedure") << "EXECUTE PROCEDURE sp_update_invoice_total(${OPEN})" << false;
    QTest::newRow("drop table") << "DROP TABLE invoice_line" << false;
    QTest::newRow("create table") << "CREATE TABLE scratch (i INTEGER)" << false;
    // Drawing a number is allowed but setting the generator is not; going back to 0 would give out
    // numbers that invoices already have.
    QTest::newRow("restart generator") << "ALTER SEQUENCE gen_invoice_id RESTART WITH 0" << false;
}

void TestDatabaseContract::roleRights()
{
    QFETCH(QString, statement);
    QFETCH(bool, allowed);
    const QList<QVariantList> before = snapshot();
    const QString error = errorOf(expand(statement));
    if (allowed) {
        QVERIFY2(error.isEmpty(), qPrintable(error));
    } else {
        // The server words a refusal in one of two ways depending on the kind of statement, so
        // both are accepted.
        QVERIFY2(error.contains("no permission") || error.contains("no privilege"), qPrintable(error));
        // Compared just for the refused statements, since some of the allowed ones do change a
        // price or the company.
        QCOMPARE(snapshot(), before);
    }
}

// Firebird 3 gives a user the rights of a role only when the connection names it (RoleName).
void TestDatabaseContract::roleIsNeeded()
{
    // First the ordinary connection is shown to carry the role. Otherwise the refusal below would
    // prove nothing about the difference the role makes.
    QCOMPARE(userRow("SELECT CURRENT_ROLE FROM RDB$DATABASE")[0].toString().trimmed(),
             QStringLiteral("QUILLBROOK"));

    QStringList params = database().connectionParams();
    // The same user and database as before, with the role's line alone taken out, so nothing else
    // can explain a different outcome.
    params.removeIf([](const QString& line) { return line.startsWith(QLatin1String("RoleName=")); });
    db::Connection plain;
    plain.setClientLibrary(qbtest::clientLibraryPath());
    plain.setParams(params);
    // Opening stands outside the try block because it is expected to succeed: the user may connect
    // without the role, and it is the read that has to fail.
    plain.open();
    db::Transaction transaction;
    transaction.setConnection(&plain);
    transaction.start();
    try {
        db::selectRow(&plain, &transaction, "SELECT COUNT(*) FROM customer");
        QFAIL("a user without the role read the customers");
    } catch (const db::DatabaseError& e) {
        QVERIFY2(e.message().contains("no permission"), qPrintable(e.message()));
    }
}

void TestDatabaseContract::roleHoldsExactlyTheProgramsRights()
{
    QStringList rights;
    // The privilege letters are Firebird's: S, I, U and D for select, insert, update and delete, X
    // for running a procedure and G for using a generator.
    for (const QVariantList& row : database().selectRows(
             "SELECT TRIM(rdb$relation_name), TRIM(rdb$privilege), TRIM(rdb$field_name), rdb$grant_option "
             "FROM rdb$user_privileges WHERE rdb$user = 'QUILLBROOK' ORDER BY 1, 2")) {
        QString right = row.at(0).toString() + ' ' + row.at(1).toString();
        // A right limited to one column, or one that may be passed on, gets a suffix. No entry of
        // the expected list has one, so such a right shows up as a difference.
        if (!row.at(2).isNull())
            right += " column " + row.at(2).toString();
        if (row.at(3).toInt() != 0)
            right += " with grant option";
        rights << right;
    }
    // The order is that of the query, by object and then by letter. A right added to the schema
    // has to be entered here at its sorted place, and the upgrade scripts must grant it too, since
    // the upgrade tests compare the rights as well.
    const QStringList expected{"COMPANY I",
                               "COMPANY S",
                               "COMPANY U",
                               "CUSTOMER D",
                               "CUSTOMER I",
                               "CUSTOMER S",
                               "CUSTOMER U",
                               "GEN_CUSTOMER_ID G",
                               "GEN_INVOICE_ID G",
                               "INVOICE S",
                               "INVOICE_LINE S",
                               "INVOICE_PARTY S",
                               "INVOICE_VAT S",
                               "PRODUCT D",
                               "PRODUCT I",
                               "PRODUCT S",
                               "PRODUCT U",
                               "SAVE_TOKEN S",
                               "SCHEMA_VERSION S",
                               "SP_ADD_CREDIT_NOTE X",
                               "SP_ADD_INVOICE X",
                               "SP_ADD_INVOICE_LINE X",
                               "SP_DELETE_INVOICE X",
                               "SP_DELETE_INVOICE_LINE X",
                               "SP_EDIT_INVOICE X",
                               "SP_EDIT_INVOICE_LINE X",
                               "SP_ISSUE_INVOICE X",
                               "SP_PAY_FOR_INOVICE X",
                               "SP_RECORD_SAVE X",
                               "SP_SET_EXEMPTION_TEXT X",
                               "SP_SET_INVOICE_TERMS X",
                               "SP_SET_LINE_VAT X",
                               "SP_SET_PAYMENT_TEXT X",
                               "VAT_RATE D",
                               "VAT_RATE I",
                               "VAT_RATE S",
                               "VAT_RATE U"};
    // The whole lists are compared, so a right too many fails the test just as one too few does.
    QCOMPARE(rights, expected);
}

// Recording a save purges the tokens older than a week. Another user purging the same rows at the same
// moment leaves them to a later save instead of failing the save.
void TestDatabaseContract::saveTokensArePurged()
{
    // The counts below are exact, so tokens left from elsewhere must not be there.
    database().exec("DELETE FROM save_token");
    // Eight days and six days lie on either side of the limit of a week, so the one row has to be
    // purged and the other kept.
    database().exec("INSERT INTO save_token (token, recorded_at) VALUES "
                    "('old', DATEADD(-8 DAY TO CURRENT_TIMESTAMP))");
    database().exec("INSERT INTO save_token (token, recorded_at) VALUES "
                    "('recent', DATEADD(-6 DAY TO CURRENT_TIMESTAMP))");
    auto tokens = [] {
        QStringList texts;
        for (const QVariantList& row : database().selectRows("SELECT TRIM(token) FROM save_token ORDER BY 1"))
            texts << row.at(0).toString();
        return texts;
    };
    {
        // The other user's save has run but is not committed, so it holds the deletion of 'old'.
        // Our save meets that row while it is locked and must still go through.
        qbtest::OtherUserChange other("EXECUTE PROCEDURE sp_record_save('theirs')");
        run("EXECUTE PROCEDURE sp_record_save('ours')");
        // The other user's work is not visible yet: 'old' is still there and 'theirs' is not.
        // After the commit below it is the other way round.
        QCOMPARE(tokens(), (QStringList{"old", "ours", "recent"}));
        other.commit();
    }
    QCOMPARE(tokens(), (QStringList{"ours", "recent", "theirs"}));
    // A token is recorded once: a save cannot be committed twice under the same token.
    const QString error = errorOf("EXECUTE PROCEDURE sp_record_save('ours')");
    QVERIFY2(error.contains("PK_SAVE_TOKEN"), qPrintable(error));
}

// Write transactions do not wait: paying an invoice whose line another user is changing fails at once.
void TestDatabaseContract::concurrentChangeFailsAtOnce()
{
    // The other user's new line has also changed the invoice's total, so that invoice row is
    // locked until the commit below.
    qbtest::OtherUserChange other(expand("EXECUTE PROCEDURE sp_add_invoice_line(${OPEN}, ${P}, 1)"));

    const QString error = errorOf(expand("EXECUTE PROCEDURE sp_pay_for_inovice(${OPEN})"));
    // Which of the two texts comes depends on how the server reports the conflict; either means
    // that our change gave up and did not wait.
    QVERIFY2(error.contains("update conflicts with concurrent update") || error.contains("deadlock"),
             qPrintable(error));
    other.commit();
    // 9 + 1 x 2.5 = 11.5: the other user's line counts, and the failed payment has left no trace.
    QCOMPARE(database()
                 .selectValue(expand("SELECT total_sale FROM invoice WHERE invoice_id = ${OPEN}"))
                 .toDouble(),
             11.5);
    QCOMPARE(database().selectValue(expand("SELECT payed FROM invoice WHERE invoice_id = ${OPEN}")).toInt(),
             0);
    verifyInvariants();
}

// Another user whose transaction is read committed and waits on locks: its change waits for ours to
// end and must then take our committed change into account, neither changing a paid invoice nor
// losing a line from the amount.
void TestDatabaseContract::waitingChangeSeesTheOthersCommit_data()
{
    // Ours runs first and stays uncommitted while theirs is started. The total is that of the open
    // invoice once both have ended.
    QTest::addColumn<QString>("ours");
    QTest::addColumn<QString>("theirs");
    QTest::addColumn<QString>("theirError"); // empty when their change goes through
    QTest::addColumn<double>("total");

    // Their change started while the invoice was still unpaid as far as they could see. It must
    // look at the paid state again after the wait, or it would add a line to a paid invoice.
    QTest::newRow("line added while the invoice is paid")
        << "EXECUTE PROCEDURE sp_pay_for_inovice(${OPEN})"
        << "EXECUTE PROCEDURE sp_add_invoice_line(${OPEN}, ${P}, 3)"
        << "Invoice ${OPEN} is paid and can no longer be changed" << 9.0;
    QTest::newRow("line changed while the invoice is paid")
        << "EXECUTE PROCEDURE sp_pay_for_inovice(${OPEN})"
        << "EXECUTE PROCEDURE sp_edit_invoice_line(${LINE}, 7)"
        << "Invoice ${OPEN} is paid and can no longer be changed" << 9.0;
    // 9 + 2 x 4 + 3 x 2.5 = 24.5. If the second writer worked out the total from what it saw
    // before waiting, the 8 of the first would be lost.
    QTest::newRow("two lines added at once")
        << "EXECUTE PROCEDURE sp_add_invoice_line(${OPEN}, ${Q}, 2)"
        << "EXECUTE PROCEDURE sp_add_invoice_line(${OPEN}, ${P}, 3)" << QString() << 24.5;
    // The deleted line takes away its 4 and the other becomes 10 x 2.5 = 25.
    QTest::newRow("line changed while another is deleted")
        << "EXECUTE PROCEDURE sp_delete_invoice_line(${LINE_Q})"
        << "EXECUTE PROCEDURE sp_edit_invoice_line(${LINE}, 10)" << QString() << 25.0;
}

void TestDatabaseContract::waitingChangeSeesTheOthersCommit()
{
    QFETCH(QString, ours);
    QFETCH(QString, theirs);
    QFETCH(QString, theirError);
    QFETCH(double, total);

    // Not done through run(), which would commit at once. The transaction has to stay open with
    // the change made, so that the other side really has something to wait for.
    db::Transaction write;
    write.setConnection(m_user.get());
    write.start();
    db::Command command;
    command.setConnection(m_user.get());
    command.setTransaction(&write);
    command.setSql({expand(ours)});
    command.execute();

    // The other user is a separate process, because a statement waiting for our lock would block
    // this thread, and the commit that frees it would not be reached.
    QProcess isql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // isql takes the user and password from these two variables, so they do not have to be given
    // among its arguments.
    env.insert("ISC_USER", database().user);
    env.insert("ISC_PASSWORD", database().password);
    isql.setProcessEnvironment(env);
    // Error messages are read together with the normal output, since the refusal's text is looked
    // for below.
    isql.setProcessChannelMode(QProcess::MergedChannels);
    // With -bail isql stops at the first error and ends with a non-zero exit code. Without it the
    // COMMIT after a failed statement would still run and the exit code would say nothing.
    isql.start("isql-fb", {"-q", "-bail", "-role", database().role, "inet://localhost/" + database().path});
    QVERIFY(isql.waitForStarted());
    // isql would start a transaction of its own kind, so the wanted one is set first. WAIT makes
    // the statement wait for the lock, and READ COMMITTED lets it see what we committed in the
    // meantime, where a snapshot would end in an update conflict.
    isql.write(
        ("SET TRANSACTION READ WRITE READ COMMITTED RECORD_VERSION WAIT;\n" + expand(theirs) + ";\nCOMMIT;\n")
            .toUtf8());
    // The end of the input lets isql finish once the last statement is done.
    isql.closeWriteChannel();
    // Their statement runs until our transaction ends.
    const QString waiting = "SELECT COUNT(*) FROM mon$statements WHERE mon$state = 1 "
                            "AND mon$attachment_id <> CURRENT_CONNECTION AND mon$sql_text CONTAINING '" +
                            theirs.section('(', 0, 0).section(' ', 2) + "'";
    // Committing too early would let their statement start after ours had ended, and nothing would
    // be tested. The monitoring table is therefore asked until their procedure shows as active;
    // the text searched for is its name, cut from the call, such as sp_add_invoice_line. The test
    // also goes on if isql has already ended, and the checks below then show its output.
    QTRY_VERIFY_WITH_TIMEOUT(database().selectValue(waiting).toInt() == 1 ||
                                 isql.state() == QProcess::NotRunning,
                             qbtest::PatienceMs);
    // Frees the lock. Their statement goes on from here and has to judge the invoice by what we
    // have just stored.
    write.commit();
    QVERIFY(isql.waitForFinished(-1));
    const QString output = QString::fromUtf8(isql.readAll());
    if (theirError.isEmpty())
        QVERIFY2(isql.exitCode() == 0, qPrintable(output));
    else
        QVERIFY2(isql.exitCode() != 0 && output.contains(expand(theirError)), qPrintable(output));

    QCOMPARE(database()
                 .selectValue(expand("SELECT total_sale FROM invoice WHERE invoice_id = ${OPEN}"))
                 .toDouble(),
             total);
    verifyInvariants();
}

void TestDatabaseContract::indexes()
{
    // Lists the indexed columns apart from keys, with 0 for an ascending and 1 for a descending
    // index. Indexes on an expression have no column segments, so this join leaves them out;
    // indexesOf() further down includes them.
    const QList<QVariantList> rows = database().selectRows(
        "SELECT TRIM(i.rdb$relation_name), TRIM(s.rdb$field_name), COALESCE(i.rdb$index_type, 0) "
        "FROM rdb$indices i JOIN rdb$index_segments s ON s.rdb$index_name = i.rdb$index_name "
        "WHERE i.rdb$foreign_key IS NULL AND COALESCE(i.rdb$system_flag, 0) = 0 "
        "AND i.rdb$index_name NOT STARTING WITH 'RDB$PRIMARY' AND i.rdb$index_name NOT STARTING WITH 'PK_'");
    QVERIFY(rows.contains(QVariantList{"CUSTOMER", "NAME", 0}));
    QVERIFY(rows.contains(QVariantList{"PRODUCT", "NAME", 0}));
    QVERIFY(rows.contains(QVariantList{"INVOICE", "INVOICE_DATE", 0}));
    // Firebird reads an index in one direction, so the register's order, newest first, needs a
    // descending index beside the ascending one.
    QVERIFY(rows.contains(QVariantList{"INVOICE", "INVOICE_DATE", 1}));
}

void TestDatabaseContract::demoData()
{
    // init() has just arranged customers and invoices. They are removed again so that the counts
    // are those of the demo data.
    database().reset();
    database().loadDemoData();

    QVERIFY(database().selectValue("SELECT COUNT(*) FROM customer").toInt() >= 5);
    QVERIFY(database().selectValue("SELECT COUNT(*) FROM product WHERE description IS NOT NULL").toInt() >=
            5);
    QVERIFY(database().selectValue("SELECT COUNT(*) FROM invoice WHERE payed = 1").toInt() >= 2);
    QVERIFY(database().selectValue("SELECT COUNT(*) FROM invoice WHERE payed = 0").toInt() >= 2);
    // The dates must lie in the range the list's test uses as well. Null is asked for separately,
    // because NOT BETWEEN is unknown for a null date and would not count it.
    QCOMPARE(database()
                 .selectValue("SELECT COUNT(*) FROM invoice WHERE invoice_date NOT BETWEEN "
                              "'2015-07-18 00:00:00' AND '2015-10-16 23:59:59.999' OR invoice_date IS NULL")
                 .toInt(),
             0);
    QVERIFY(database().selectValue("SELECT COUNT(*) FROM invoice_line").toInt() >= 10);
    // Demo lines carry their product's present price, so a price changed in the script without its
    // lines would be noticed here.
    QCOMPARE(
        database()
            .selectValue("SELECT COUNT(*) FROM invoice_line l JOIN product p ON p.product_id = l.product_id "
                         "WHERE l.sale_price <> p.price")
            .toInt(),
        0);
    // Finding the Cyrillic name by an exact match shows that the script was read in the right
    // character set.
    QVERIFY(
        database().selectValue("SELECT COUNT(*) FROM product WHERE name = 'Мёд гречишный, 500 г'").toInt() ==
        1);
    QCOMPARE(database().selectValue("SELECT name FROM company WHERE company_id = 1").toString(),
             QStringLiteral("Quillbrook Trading Co."));
    verifyInvariants();
}

namespace {

// Runs a script with isql-fb through the embedded engine, as SYSDBA without a password. Empty when it
// succeeded, else what went wrong.
QString runEmbedded(const QString& script)
{
    QProcess isql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A user or password set in the environment would be picked up by isql, and the run would no
    // longer be the one without a password that is wanted here.
    env.remove("ISC_USER");
    env.remove("ISC_PASSWORD");
    isql.setProcessEnvironment(env);
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start("isql-fb", {"-q", "-bail"});
    if (!isql.waitForStarted())
        return "isql-fb did not start: " + isql.errorString();
    // The commit is added here so that a script that ends without one still has its last
    // statements stored.
    isql.write((script + "COMMIT;\n").toUtf8());
    isql.closeWriteChannel();
    if (!isql.waitForFinished(-1))
        return QStringLiteral("isql-fb did not finish");
    // -bail makes the exit code tell of the first failed statement, and the merged output holds
    // its message.
    if (isql.exitCode() != 0)
        return "isql-fb failed: " + QString::fromUtf8(isql.readAll());
    return {};
}

// Every upgrade script in the order an administrator runs them on a database of the previous schema:
// the program's steps.
QStringList everyUpgrade()
{
    QStringList scripts;
    // The list is the one the program itself uses, so a step added there is run by the upgrade
    // tests without a change here. The names have no directory, which is put in front to make them
    // paths in the source tree.
    for (const QString& step : UpgradeSteps())
        scripts << "database/" + step;
    return scripts;
}

// The previous schema and every upgrade after it, each script named in `again` run once more right
// after itself (an upgrade must change nothing the second time), then the scripts of `after`.
QStringList upgradedFromPrevious(const QStringList& again, const QStringList& after)
{
    QStringList scripts{"tests/database/previous-schema.sql"};
    for (const QString& upgrade : everyUpgrade()) {
        scripts << upgrade;
        // The repeat follows directly after the first run, before later upgrades have changed
        // anything further. The names in `again` must be written with their directory, as in
        // "database/upgrade-save-token.sql", or they match nothing and the script runs once.
        if (again.contains(upgrade))
            scripts << upgrade;
    }
    return scripts + after;
}

// Turns the paths into isql's INPUT commands, in the given order, with the source tree's directory
// in front, so the result does not depend on the directory the test is started in. An empty list
// gives an empty text.
QString inputs(const QStringList& scripts)
{
    QString lines;
    for (const QString& file : scripts)
        lines += QStringLiteral("INPUT '%1/%2';\n").arg(QStringLiteral(QB_SOURCE_DIR), file);
    return lines;
}

// Makes a database as the demo setup does: the scripts (paths in the source tree) run after the
// CREATE DATABASE.
QString createEmbedded(const QString& path, const QStringList& scripts)
{
    // The scripts run in the session that has just created the database, so they need no CONNECT.
    // The result is that of runEmbedded(): empty on success.
    return runEmbedded(
        QStringLiteral("CREATE DATABASE '%1' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;\n").arg(path) +
        inputs(scripts));
}

// Opens it as the config.ini written for the demo says: Protocol=Local, SYSDBA without a password.
void openEmbedded(db::Connection& connection, const QString& path)
{
    connection.setClientLibrary(qbtest::clientLibraryPath());
    // Protocol=Local together with the plain path makes the client open the file itself, without a
    // server in between. No password is given, which the embedded engine accepts.
    connection.setParams({"DriverID=FB", "Protocol=Local", "Database=" + path, "CharacterSet=UTF8",
                          "OSAuthent=No", "User_Name=SYSDBA"});
    connection.open();
}

} // namespace

// The demo setup: a database made by isql-fb through the embedded engine, opened by the program
// with Protocol=Local and SYSDBA without a password, as the config.ini written for it says.
void TestDatabaseContract::embeddedDemoDatabase()
{
    // The directory and the database in it are removed when this goes out of scope. It is declared
    // before the connection, so the connection is gone by then.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("quillbrook.fdb");
    const QString failure = createEmbedded(path, {"database/schema.sql", "database/demo.sql"});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    db::Connection connection;
    openEmbedded(connection, path);
    db::Transaction transaction;
    transaction.setConnection(&connection);
    transaction.start();
    QVERIFY(db::selectRow(&connection, &transaction, "SELECT COUNT(*) FROM invoice")[0].toInt() > 0);
    transaction.commit();
    connection.close();
}

namespace {

// Every column of the database's own tables with its type, length and null flag, and the role's rights:
// what two databases must share to serve the program alike.
const char* const StructureSql =
    "SELECT TRIM(rf.rdb$relation_name) || '.' || TRIM(rf.rdb$field_name) || ' ' || f.rdb$field_type || ' ' "
    "|| "
    "COALESCE(f.rdb$character_length, 0) || ' ' || COALESCE(rf.rdb$null_flag, 0) "
    "FROM rdb$relation_fields rf JOIN rdb$fields f ON f.rdb$field_name = rf.rdb$field_source "
    "JOIN rdb$relations r ON r.rdb$relation_name = rf.rdb$relation_name "
    "WHERE COALESCE(r.rdb$system_flag, 0) = 0 "
    "UNION ALL SELECT TRIM(rdb$relation_name) || ' ' || TRIM(rdb$constraint_type) || ' ' || "
    "TRIM(rdb$constraint_name) FROM rdb$relation_constraints WHERE rdb$relation_name NOT STARTING WITH "
    "'RDB$' "
    "AND rdb$constraint_type IN ('PRIMARY KEY', 'CHECK', 'FOREIGN KEY') "
    "UNION ALL SELECT 'right ' || TRIM(rdb$relation_name) || ' ' || TRIM(rdb$privilege) "
    "FROM rdb$user_privileges WHERE rdb$user = 'QUILLBROOK' "
    "ORDER BY 1";

// Each row of the result as its values' texts joined by a space, read in a transaction of its own.
QStringList rowTexts(db::Connection* connection, const QString& sql)
{
    db::Transaction transaction;
    transaction.setConnection(connection);
    transaction.start();
    db::Query query;
    query.setConnection(connection);
    query.setTransaction(&transaction);
    query.setSql({sql});
    query.open();
    // The rows are fetched to the end first, because the loop runs up to recordCount().
    query.fetchAll();
    QStringList rows;
    for (int r = 0; r < query.recordCount(); ++r) {
        // A null value becomes an empty text but still gets its separating space. That is why some
        // expected texts end in a space or have two in a row.
        QStringList values;
        for (int c = 0; c < query.fieldCount(); ++c)
            values << query.value(r, c).toString();
        rows << values.join(u' ');
    }
    query.close();
    transaction.commit();
    return rows;
}

QStringList structureOf(db::Connection* connection)
{
    // The rows are sorted texts, so two databases compare equal even when their columns were added
    // in a different order.
    return rowTexts(connection, StructureSql);
}

} // namespace

// A database made with the schema before the seller's details, brought up with the upgrade script, has
// the tables, columns, constraints and role rights of a database made with today's schema, and the
// upgraded database takes the demo data.
void TestDatabaseContract::upgradeFromPreviousSchema()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("previous.fdb");
    // No script is repeated here. The demo data is loaded last, so it has to fit the upgraded
    // tables as it fits new ones.
    const QString failure = createEmbedded(path, upgradedFromPrevious({}, {"database/demo.sql"}));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    db::Connection upgraded;
    openEmbedded(upgraded, path);
    const QStringList structure = structureOf(&upgraded);
    // The text reads as type 37, a VARCHAR, of 250 characters, and 0 for a column that may be
    // null. Naming it outright guards against two structures that are equal merely because both
    // lack it.
    QVERIFY(structure.contains("COMPANY.BANK_DETAILS 37 250 0"));
    QVERIFY(structure.contains("right COMPANY U"));
    // m_user is connected to the database that the tests run on, made with today's schema, which
    // serves as the model in the upgrade tests.
    QCOMPARE(structure, structureOf(m_user.get()));
    db::Transaction transaction;
    transaction.setConnection(&upgraded);
    transaction.start();
    QCOMPARE(db::selectRow(&upgraded, &transaction, "SELECT name FROM company")[0].toString(),
             QStringLiteral("Quillbrook Trading Co."));
    transaction.commit();
    upgraded.close();
}

namespace {

// The indexes of the program's tables with their columns or expressions.
QStringList indexesOf(db::Connection* connection)
{
    // The outer join keeps the indexes on an expression, which have no column: their column is
    // empty and the expression follows as the second value. An index on several columns gives a
    // row for each. Names starting with RDB$ are made up by the server and may differ between
    // databases, so they are left out.
    return rowTexts(
        connection,
        "SELECT TRIM(i.rdb$index_name) || ' ' || TRIM(i.rdb$relation_name) || ' ' || "
        "COALESCE(TRIM(s.rdb$field_name), '') || ' ' || COALESCE(i.rdb$index_type, 0), "
        "i.rdb$expression_source "
        "FROM rdb$indices i LEFT JOIN rdb$index_segments s ON s.rdb$index_name = i.rdb$index_name "
        "WHERE COALESCE(i.rdb$system_flag, 0) = 0 AND i.rdb$index_name NOT STARTING WITH 'RDB$' "
        "ORDER BY 1");
}

} // namespace

// A database of the schema before the search box, brought up with the upgrade scripts, has the
// indexes of one made with today's schema, the search's two on UPPER(name) among them; running the
// search's script a second time changes nothing.
void TestDatabaseContract::upgradeForNameSearch()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("previous.fdb");
    const QString failure =
        createEmbedded(path, upgradedFromPrevious({"database/upgrade-name-search.sql"}, {}));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    db::Connection upgraded;
    openEmbedded(upgraded, path);
    const QStringList indexes = indexesOf(&upgraded);
    // The two spaces stand around the empty column name of an index on an expression.
    QVERIFY(indexes.contains("IDX_PRODUCT_NAME_UPPER PRODUCT  0 (UPPER(name))"));
    QVERIFY(indexes.contains("IDX_CUSTOMER_NAME_UPPER CUSTOMER  0 (UPPER(name))"));
    QCOMPARE(indexes, indexesOf(m_user.get()));
    // The script's second run must neither fail nor add anything: a failure would have shown in
    // createEmbedded(), an addition shows in these comparisons.
    QCOMPARE(structureOf(&upgraded), structureOf(m_user.get()));
    upgraded.close();
}

// A database brought up with every upgrade, the save tokens' script run twice, has the save tokens'
// table, index, procedure and rights of a database made with today's schema.
void TestDatabaseContract::upgradeForSaveToken()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("previous.fdb");
    const QString failure =
        createEmbedded(path, upgradedFromPrevious({"database/upgrade-save-token.sql"}, {}));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    db::Connection upgraded;
    openEmbedded(upgraded, path);
    const QStringList structure = structureOf(&upgraded);
    // The procedure may be run and the table may be read, but there is no right to write to the
    // table directly, so a token is recorded through the procedure alone.
    QVERIFY(structure.contains("right SP_RECORD_SAVE X"));
    QVERIFY(structure.contains("right SAVE_TOKEN S"));
    QCOMPARE(structure, structureOf(m_user.get()));
    QCOMPARE(indexesOf(&upgraded), indexesOf(m_user.get()));
    upgraded.close();
}

// The complete e-invoices' upgrade, run twice over a database with the demo's issued invoices, gives
// the structure and rights of today's schema; its procedures decide a line's category by what is
// supplied and freeze what issuing keeps.
void TestDatabaseContract::upgradeForCompleteEInvoicesTwice()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("previous.fdb");
    // the chain runs it once, then the demo's invoices are issued with it, then it runs again
    const QStringList scripts =
        upgradedFromPrevious({}, {"database/demo.sql", "database/upgrade-einvoice-complete.sql"});
    const QString failure = createEmbedded(path, scripts);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    db::Connection upgraded;
    openEmbedded(upgraded, path);
    const QStringList structure = structureOf(&upgraded);
    // Type 37 with a length of 7, just enough for 'SERVICE', which is stored further down.
    QVERIFY(structure.contains("PRODUCT.KIND 37 7 0"));
    QVERIFY(structure.contains("right SP_SET_LINE_VAT X"));
    QCOMPARE(structure, structureOf(m_user.get()));
    db::Transaction transaction;
    transaction.setConnection(&upgraded);
    transaction.start();
    // The queries run in the one open transaction, because they have to see the change of the
    // product's kind, which is not committed.
    const auto one = [&](const QString& sql) { return db::selectRow(&upgraded, &transaction, sql).at(0); };
    // every customer, also those made before the upgrade, has the public-buyer mark; the demo's one is set
    QCOMPARE(one("SELECT COUNT(*) FROM customer WHERE public_buyer IS NULL").toInt(), 0);
    QCOMPARE(one("SELECT COUNT(*) FROM customer WHERE public_buyer = 1").toInt(), 1);
    // Which product it is does not matter, as its kind is set here before it is asked about.
    const int product = one("SELECT MIN(product_id) FROM product").toInt();
    db::Command kind;
    kind.setConnection(&upgraded);
    kind.setTransaction(&transaction);
    kind.setSql({QStringLiteral("UPDATE product SET kind = 'SERVICE' WHERE product_id = %1").arg(product)});
    kind.execute();
    // A service supplied to a buyer in the EU gets AE, and the same service exported gets O in the
    // next check. The category thus depends on the product's kind as well as on the kind of
    // supply. The result is trimmed because it may be padded.
    QCOMPARE(one(QStringLiteral("EXECUTE PROCEDURE sp_line_vat(%1, 'EU_SUPPLY')").arg(product))
                 .toString()
                 .trimmed(),
             QStringLiteral("AE"));
    QCOMPARE(
        one(QStringLiteral("EXECUTE PROCEDURE sp_line_vat(%1, 'EXPORT')").arg(product)).toString().trimmed(),
        QStringLiteral("O"));
    // The change was made for the two checks alone and is not kept.
    transaction.rollback();
    upgraded.close();
}

// The logo's upgrade run a second time over a database it has already upgraded changes nothing.
void TestDatabaseContract::upgradeForCompanyLogoTwice()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("previous.fdb");
    // A script that did not look for what it had already made would fail on its second run, and
    // isql would stop there with an error.
    const QString failure =
        createEmbedded(path, upgradedFromPrevious({"database/upgrade-company-logo.sql"}, {}));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    db::Connection upgraded;
    openEmbedded(upgraded, path);
    QCOMPARE(structureOf(&upgraded), structureOf(m_user.get()));
    upgraded.close();
}

// A database of an earlier schema with goods and customers in it, brought up with every upgrade, the
// search order's script run twice: the columns, indexes and rights of today's schema, the upper-case
// copies of the names made before, and the triggers keeping them on every later write.
void TestDatabaseContract::upgradeForSearchOrder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("previous.fdb");
    QStringList scripts = upgradedFromPrevious({"database/upgrade-search-order.sql"},
                                               {"tests/database/search-order-writes.sql"});
    // The goods and customers go in right after the name search's upgrade, well before the search
    // order's script, so that script finds rows made without the upper-case column. The writes in
    // the last script come after it and go through the triggers.
    scripts.insert(scripts.indexOf("database/upgrade-name-search.sql") + 1,
                   "tests/database/legacy-invoices.sql");
    const QString failure = createEmbedded(path, scripts);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    db::Connection upgraded;
    openEmbedded(upgraded, path);
    const QStringList indexes = indexesOf(&upgraded);
    // The index covers two columns and appears as two rows, of which one is checked for each
    // table. The space at the end belongs to the empty expression.
    QVERIFY(indexes.contains("IDX_PRODUCT_NAME_UPPER_ID PRODUCT PRODUCT_ID 0 "));
    QVERIFY(indexes.contains("IDX_CUSTOMER_NAME_UPPER_ID CUSTOMER NAME_UPPER 0 "));
    QCOMPARE(indexes, indexesOf(m_user.get()));
    QCOMPARE(structureOf(&upgraded), structureOf(m_user.get()));
    // The rows made before the script got their copies, the later writes theirs from the triggers.
    QCOMPARE(rowTexts(&upgraded, "SELECT name, '/', name_upper FROM product ORDER BY product_id"),
             (QStringList{"An eighth / AN EIGHTH", "renamed Product / RENAMED PRODUCT"}));
    QCOMPARE(rowTexts(&upgraded, "SELECT name, '/', name_upper FROM customer ORDER BY customer_id"),
             (QStringList{"Legacy Customer / LEGACY CUSTOMER", "neuer kunde / NEUER KUNDE"}));
    upgraded.close();
}

namespace {

// The parameters of the program's procedures, inputs and outputs, in order.
QStringList procedureParametersOf(db::Connection* connection)
{
    // The type is 0 for an input and 1 for an output, and the numbers start at 0 within each type.
    return rowTexts(connection, "SELECT TRIM(rdb$procedure_name) || ' ' || rdb$parameter_type || ' ' || "
                                "rdb$parameter_number || ' ' || TRIM(rdb$parameter_name) "
                                "FROM rdb$procedure_parameters WHERE COALESCE(rdb$system_flag, 0) = 0 "
                                "ORDER BY 1");
}

// The texts of the database's own rules: the procedures, the exceptions' messages and the checks.
QStringList rulesOf(db::Connection* connection)
{
    // The sources are stored as blobs and are cast to be joined with the names; a source of more
    // than 8000 characters would make the cast fail. A check constraint is kept as two triggers
    // with the same text, one for inserts and one for updates, hence the DISTINCT.
    return rowTexts(connection,
                    "SELECT 'procedure ' || TRIM(rdb$procedure_name) || ' ' || "
                    "CAST(rdb$procedure_source AS VARCHAR(8000)) FROM rdb$procedures "
                    "WHERE COALESCE(rdb$system_flag, 0) = 0 "
                    "UNION ALL SELECT 'exception ' || TRIM(rdb$exception_name) || ' ' || rdb$message "
                    "FROM rdb$exceptions WHERE COALESCE(rdb$system_flag, 0) = 0 "
                    "UNION ALL SELECT DISTINCT 'check ' || TRIM(c.rdb$constraint_name) || ' ' || "
                    "CAST(t.rdb$trigger_source AS VARCHAR(8000)) FROM rdb$check_constraints c "
                    "JOIN rdb$triggers t ON t.rdb$trigger_name = c.rdb$trigger_name "
                    "ORDER BY 1");
}

// The database's own triggers with their table, kind, position, state and text.
QStringList triggersOf(db::Connection* connection)
{
    // The triggers behind check constraints are left out: the server numbers their names, so they
    // may differ between databases, and their texts are compared by rulesOf().
    return rowTexts(connection,
                    "SELECT TRIM(rdb$trigger_name) || ' ' || TRIM(rdb$relation_name) || ' ' || "
                    "rdb$trigger_type || ' ' || rdb$trigger_sequence || ' ' || "
                    "COALESCE(rdb$trigger_inactive, 0) || ' ' || "
                    "CAST(rdb$trigger_source AS VARCHAR(8000)) FROM rdb$triggers "
                    "WHERE COALESCE(rdb$system_flag, 0) = 0 AND rdb$trigger_name NOT STARTING WITH "
                    "'CHECK_' ORDER BY 1");
}

} // namespace

// A database of an earlier schema, brought up with every upgrade in order, the last two run twice, has
// the indexes in the lists' complete orders and the procedure that hands a new invoice's number back,
// as one made with today's schema; the demo data, which takes that number, loads on it.
void TestDatabaseContract::upgradeForListOrderAndNewInvoice()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("previous.fdb");
    // Both scripts are repeated directly after their first run. The demo script comes after them
    // because it uses the number that the new form of sp_add_invoice returns.
    const QString failure = createEmbedded(
        path, upgradedFromPrevious({"database/upgrade-list-order.sql", "database/upgrade-new-invoice.sql"},
                                   {"database/demo.sql"}));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    db::Connection upgraded;
    openEmbedded(upgraded, path);
    const QStringList indexes = indexesOf(&upgraded);
    QVERIFY(indexes.contains("IDX_CUSTOMER_NAME_ID CUSTOMER CUSTOMER_ID 0 "));
    // The 1 marks a descending index. The invoice's id is its second column, which settles the
    // order of invoices with the same date.
    QVERIFY(indexes.contains("IDX_INVOICE_DATE_ID_DESC INVOICE INVOICE_ID 1 "));
    QCOMPARE(indexes, indexesOf(m_user.get()));
    const QStringList parameters = procedureParametersOf(&upgraded);
    // The first output of sp_add_invoice, the number of the new invoice.
    QVERIFY(parameters.contains("SP_ADD_INVOICE 1 0 NEW_INVOICE_ID"));
    QCOMPARE(parameters, procedureParametersOf(m_user.get()));
    QCOMPARE(structureOf(&upgraded), structureOf(m_user.get()));
    upgraded.close();
}

// A database of the schema before VAT, with invoices in it, brought up with the script (twice): the
// structure and rights of today's schema, the standard rate on every product, and every line and
// invoice computed as today's procedures compute them.
void TestDatabaseContract::upgradeForLegalInvoices()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("previous.fdb");
    // The invoices are made by the procedures of the schema they were made with.
    QStringList scripts = upgradedFromPrevious({"database/upgrade-legal-invoices.sql"}, {});
    // The place in the list matters: run later, the script would meet the new procedures, which
    // already compute the VAT, and the upgrade would have nothing old to convert.
    scripts.insert(scripts.indexOf("database/upgrade-name-search.sql") + 1,
                   "tests/database/legacy-invoices.sql");
    const QString failure = createEmbedded(path, scripts);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    db::Connection upgraded;
    openEmbedded(upgraded, path);
    QCOMPARE(structureOf(&upgraded), structureOf(m_user.get()));
    QCOMPARE(indexesOf(&upgraded), indexesOf(m_user.get()));
    // Four rates, of which exactly one is marked as the standard one.
    QCOMPARE(rowTexts(&upgraded, "SELECT COUNT(*), SUM(is_standard) FROM vat_rate"), QStringList{"4 1"});
    QCOMPARE(rowTexts(&upgraded,
                      "SELECT COUNT(*) FROM product p JOIN vat_rate r ON r.vat_rate_id = p.vat_rate_id "
                      "WHERE r.is_standard = 1"),
             QStringList{"2"});
    // The old lines had no VAT. They come out in category S at 19 percent, with amounts rounded to
    // cents that add up to 0.13 + 0.13 + 0.34 = 0.60.
    QCOMPARE(rowTexts(&upgraded, "SELECT vat_category, vat_rate, line_amount FROM invoice_line "
                                 "ORDER BY invoice_line_id"),
             (QStringList{"S 19 0.13", "S 19 0.13", "S 19 0.34"}));
    // Invoice 1: 19 percent of 0.60 is 0.114, rounded to 0.11, which makes 0.71 with the net
    // amount. Its due date is 14 days after the delivery date. Invoice 2 has no lines, so its
    // amounts are 0 and not null, and it keeps its paid state. Neither counts as issued after the
    // upgrade.
    QCOMPARE(
        rowTexts(
            &upgraded,
            "SELECT invoice_id, total_sale, total_net, total_vat, total_gross, "
            "CAST(due_date AS VARCHAR(10)) AS due, CAST(delivery_date AS VARCHAR(10)) AS delivery, payed, "
            "issued FROM invoice ORDER BY invoice_id"),
        (QStringList{"1 0.6 0.6 0.11 0.71 2015-08-15 2015-08-01 0 0",
                     "2 0 0 0 0 2015-08-16 2015-08-02 1 0"}));
    upgraded.close();
}

// A database of the schema before the ranges of numbers, brought up with every upgrade script (the
// ranges' twice), has the structure and the rules of one made with today's schema, and refuses a price
// out of range as that one does.
void TestDatabaseContract::upgradeForNumberRanges()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("previous.fdb");
    const QString failure =
        createEmbedded(path, upgradedFromPrevious({"database/upgrade-number-ranges.sql"}, {}));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    db::Connection upgraded;
    openEmbedded(upgraded, path);
    const QStringList structure = structureOf(&upgraded);
    QVERIFY(structure.contains("PRODUCT CHECK CHK_PRODUCT_PRICE"));
    QCOMPARE(structure, structureOf(m_user.get()));
    const QStringList rules = rulesOf(&upgraded);
    // The text of the check is compared as well, since a constraint with the right name could
    // still hold the wrong limits.
    QVERIFY(rules.contains("check CHK_INVOICE_TOTAL_SALE CHECK (total_sale BETWEEN -999999999.99 AND "
                           "999999999.99)"));
    QCOMPARE(rules, rulesOf(m_user.get()));

    // Beyond comparing texts, the upgraded database is made to refuse a value. NaN is the hardest
    // one for a range check, because it does not compare like an ordinary number.
    db::Transaction transaction;
    transaction.setConnection(&upgraded);
    transaction.start();
    db::Command insert;
    insert.setConnection(&upgraded);
    insert.setTransaction(&transaction);
    insert.setSql({"INSERT INTO product (name, price) VALUES ('Gold', :price)"});
    insert.setParam("price", qQNaN());
    // Declared outside the try block so that the transaction and the connection are ended before
    // QVERIFY2, which would leave the function on a failure.
    QString error;
    try {
        insert.execute();
    } catch (const db::Error& e) {
        error = e.message();
    }
    transaction.rollback();
    upgraded.close();
    QVERIFY2(error.contains("CHK_PRODUCT_PRICE"), qPrintable(error));
}

void TestDatabaseContract::upgradeComposesTexts_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("composed");
    // The escapes make the form visible, as both forms look alike on the screen: U+0065 followed
    // by U+0301 has to become the single U+00E9.
    QTest::newRow("accent") << QString("e\u0301cole") << QString("\u00E9cole");
    // Two marks on one letter: the dot below and the circumflex both have to go into the single
    // U+1EC7. Composing just one of them would leave a text that is still not in normal form.
    QTest::newRow("two marks") << QString("Vie\u0323\u0302t") << QString("Vi\u1EC7t");
    QTest::newRow("ring, umlaut") << QString("A\u030Angstro\u0308m") << QString("\u00C5ngstr\u00F6m");
    // A text that is already composed must come out as it went in.
    QTest::newRow("composed already") << QString("\u00C5ngstr\u00F6m") << QString("\u00C5ngstr\u00F6m");
    // There is no composed letter for x with an acute accent, so the mark stays separate. The
    // emoji lies beyond U+FFFF and takes four bytes in UTF-8, and it must not be damaged on the
    // way.
    QTest::newRow("no letter composes")
        << QString("Москва \U0001F600 x\u0301") << QString("Москва \U0001F600 x\u0301");
}

// A database of the schema before, holding texts stored decomposed by another program, brought up
// with every upgrade: each text is in normal form C, whatever was composed stays, and the structure is
// that of today's schema; running the texts' script a second time changes nothing.
void TestDatabaseContract::upgradeComposesTexts()
{
    QFETCH(QString, stored);
    QFETCH(QString, composed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("previous.fdb");
    // The upgrade stops after the first two scripts, so that the decomposed texts can be stored
    // before the texts' own script has seen the database.
    QString failure =
        createEmbedded(path, {"tests/database/previous-schema.sql", "database/upgrade-company-details.sql",
                              "database/upgrade-name-search.sql"});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const QString text = QStringLiteral("_UTF8 x'%1'").arg(QString::fromLatin1(stored.toUtf8().toHex()));
    // The rows are committed before the scripts run. The texts' script is followed by the
    // program's steps from the third on, as mid(2) leaves out the two already done; if the order
    // of those first steps changes, this number and the list above have to change too.
    failure = runEmbedded(
        QStringLiteral("CONNECT '%1' USER 'SYSDBA';\n"
                       "INSERT INTO customer (customer_id, name, address, zipcode, phone) "
                       "VALUES (1, %2, %2, 'x', %2);\n"
                       "INSERT INTO product (name, price, description) VALUES (%2, 1, %2);\nCOMMIT;\n")
            .arg(path, text) +
        inputs(QStringList{"database/upgrade-texts.sql"} + everyUpgrade().mid(2)));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    db::Connection upgraded;
    openEmbedded(upgraded, path);
    // rowTexts() joins the two columns with a space, so a row holding the text twice reads like
    // this.
    const QString twice = composed + u' ' + composed;
    QCOMPARE(rowTexts(&upgraded, "SELECT name, address FROM customer"), QStringList{twice});
    // The zip code is trimmed because the column may pad it. It holds a plain 'x', which the
    // upgrade has no reason to change.
    QCOMPARE(rowTexts(&upgraded, "SELECT TRIM(zipcode), phone FROM customer"),
             QStringList{QStringLiteral("x ") + composed});
    QCOMPARE(rowTexts(&upgraded, "SELECT name, CAST(description AS VARCHAR(100)) FROM product"),
             QStringList{twice});
    QCOMPARE(structureOf(&upgraded), structureOf(m_user.get()));
    upgraded.close();
}

QString TestDatabaseContract::ownerErrorOf(const QString& sql)
{
    try {
        // This connection is not held back by the role's rights, so a refusal comes from the
        // database's triggers and constraints. That is the difference from errorOf(), where the
        // right itself may be what is refused.
        database().exec(sql);
    } catch (const db::Error& e) {
        return e.message();
    }
    return {};
}

void TestDatabaseContract::issueOpenInvoice()
{
    run(expand("EXECUTE PROCEDURE sp_issue_invoice(${OPEN})"));
}

void TestDatabaseContract::issuedDocumentKeptFromEveryWriter_data()
{
    QTest::addColumn<QString>("statement");
    QTest::newRow("total") << "UPDATE invoice SET total_sale = 1, total_gross = 1 WHERE invoice_id = ${OPEN}";
    QTest::newRow("customer") << "UPDATE invoice SET customer_id = ${B} WHERE invoice_id = ${OPEN}";
    QTest::newRow("date") << "UPDATE invoice SET invoice_date = '2016-01-01' WHERE invoice_id = ${OPEN}";
    QTest::newRow("back to draft") << "UPDATE invoice SET issued = 0 WHERE invoice_id = ${OPEN}";
    QTest::newRow("delete") << "DELETE FROM invoice WHERE invoice_id = ${OPEN}";
    QTest::newRow("line quantity") << "UPDATE invoice_line SET quantity = 1000 WHERE invoice_id = ${OPEN}";
    QTest::newRow("line name") << "UPDATE invoice_line SET product_name = 'Gold' WHERE invoice_id = ${OPEN}";
    // The line is complete, with its VAT category and rate, so that the issued state is what
    // refuses it and not an empty column.
    QTest::newRow("line added") << "INSERT INTO invoice_line (invoice_id, product_id, quantity, sale_price, "
                                   "vat_category, vat_rate) VALUES (${OPEN}, ${P}, 1, 2.5, 'S', 19)";
    QTest::newRow("line deleted") << "DELETE FROM invoice_line WHERE invoice_line_id = ${LINE}";
    // The line leaves an issued invoice for one that is not issued. The rule therefore has to look
    // at the invoice the line belonged to before.
    QTest::newRow("line moved away")
        << "UPDATE invoice_line SET invoice_id = ${PAID} WHERE invoice_line_id = ${LINE}";
    // The opposite way: the line comes from an invoice that is not issued, so the rule has to look
    // at the new invoice as well.
    QTest::newRow("line moved in")
        << "UPDATE invoice_line SET invoice_id = ${OPEN} WHERE invoice_line_id = ${PAID_LINE}";
    QTest::newRow("buyer's name")
        << "UPDATE invoice_party SET name = 'Someone else' WHERE invoice_id = ${OPEN}";
    QTest::newRow("party deleted") << "DELETE FROM invoice_party WHERE invoice_id = ${OPEN}";
    // The row is inserted just when the invoice has no party in the role 'S' yet, so a duplicate
    // key cannot be the reason for the refusal.
    QTest::newRow("party added")
        << "INSERT INTO invoice_party (invoice_id, party_role, name) "
           "SELECT ${OPEN}, 'S', 'Seller' FROM rdb$database "
           "WHERE NOT EXISTS (SELECT 1 FROM invoice_party WHERE invoice_id = ${OPEN} "
           "AND party_role = 'S')";
    // An update that matches no row raises no error. The expected refusal thus also shows that
    // issuing has written a VAT breakdown for the invoice.
    QTest::newRow("VAT changed") << "UPDATE invoice_vat SET tax_amount = 0 WHERE invoice_id = ${OPEN}";
    QTest::newRow("VAT deleted") << "DELETE FROM invoice_vat WHERE invoice_id = ${OPEN}";
}

// An issued invoice, its lines, its VAT breakdown and its parties are refused every change and every
// deletion by plain SQL of the database's owner, and stay as they were.
void TestDatabaseContract::issuedDocumentKeptFromEveryWriter()
{
    QFETCH(QString, statement);
    issueOpenInvoice();
    // SELECT * takes in columns added to these tables later. The snapshot used elsewhere would not
    // do, since it names its columns and has neither the VAT breakdown nor the parties.
    const auto all = [] {
        return database().selectRows("SELECT * FROM invoice ORDER BY invoice_id") +
               database().selectRows("SELECT * FROM invoice_line ORDER BY invoice_line_id") +
               database().selectRows(
                   "SELECT * FROM invoice_vat ORDER BY invoice_id, vat_category, vat_rate") +
               database().selectRows("SELECT * FROM invoice_party ORDER BY invoice_id, party_role");
    };
    const QList<QVariantList> before = all();
    const QString error = ownerErrorOf(expand(statement));
    QVERIFY2(error.contains("E_DOCUMENT_ISSUED"), qPrintable(error));
    // The message must name the issued invoice. This matters for the lines moved in and out, where
    // a second invoice is involved that is not issued.
    QVERIFY2(error.contains(expand("Document ${OPEN} is issued")), qPrintable(error));
    QCOMPARE(all(), before);
}

// Every column of an issued invoice but its paid state and date is refused a change: a column added
// later is held too, unless it is added to the free ones here and in the trigger.
void TestDatabaseContract::everyColumnOfAnIssuedInvoiceKept()
{
    // The two columns a payment writes. The list has to agree with the one in the trigger.
    const QStringList free{"PAYED", "PAID_DATE"};
    issueOpenInvoice();
    const QList<QVariantList> columns =
        database().selectRows("SELECT TRIM(rf.rdb$field_name), f.rdb$field_type FROM rdb$relation_fields rf "
                              "JOIN rdb$fields f ON f.rdb$field_name = rf.rdb$field_source "
                              "WHERE rf.rdb$relation_name = 'INVOICE' ORDER BY rf.rdb$field_position");
    // With an empty result the loop would check nothing and the test would pass, so a plausible
    // number of columns is asked for first.
    QVERIFY(columns.size() > 10);
    for (const QVariantList& column : columns) {
        const QString name = column[0].toString();
        if (free.contains(name))
            continue;
        // A value of the column's type that differs from the stored one: null for a value, else one.
        const int type = column[1].toInt();
        // Firebird's type numbers: 14 is CHAR, 37 VARCHAR, 12 DATE and 35 TIMESTAMP; the rest take
        // a number. A column of a new type may need a literal of its own here.
        const QString value = type == 14 || type == 37 ? "'1'"
                              : type == 12             ? "DATE '2020-02-02'"
                              : type == 35             ? "TIMESTAMP '2020-02-02 02:02:02'"
                                                       : "1";
        // Null becomes a value and a value becomes null, so the statement is a real change
        // whatever is stored. Writing back the same value would prove nothing.
        const QString error =
            ownerErrorOf(expand(QStringLiteral("UPDATE invoice SET %1 = IIF(%1 IS NULL, %2, NULL) "
                                               "WHERE invoice_id = ${OPEN}")
                                    .arg(name, value)));
        // Some columns are guarded by further rules, those of the document's kind and of credit
        // notes, and one of these may speak first. The column's name is put in front of the text
        // because the loop covers many.
        QVERIFY2(error.contains("E_DOCUMENT_ISSUED") || error.contains("E_DOCUMENT_KIND_FIXED") ||
                     error.contains("E_CREDIT_NOTE"),
                 qPrintable(name + ": " + error));
    }
}

// What may change after issue changes, by the owner's SQL and by the program's procedure; the program's
// own issuing runs, and within the transaction that issues a document, the document may still be
// completed (what an issue freezes is written there); once committed, not any more.
void TestDatabaseContract::paymentAndIssuingStillWrite()
{
    issueOpenInvoice();
    QCOMPARE(ownerErrorOf(
                 expand("UPDATE invoice SET payed = 1, paid_date = '2015-09-01' WHERE invoice_id = ${OPEN}")),
             QString());
    // The payment is taken back so that sp_pay_for_inovice below finds an unpaid invoice; it
    // refuses one that is already paid.
    QCOMPARE(
        ownerErrorOf(expand("UPDATE invoice SET payed = 0, paid_date = NULL WHERE invoice_id = ${OPEN}")),
        QString());
    run(expand("EXECUTE PROCEDURE sp_pay_for_inovice(${OPEN})"));
    QCOMPARE(database().selectValue(expand("SELECT payed FROM invoice WHERE invoice_id = ${OPEN}")).toInt(),
             1);

    // The paid invoice, issued by the owner in one transaction that also freezes a line's name.
    const QString issueAndFreeze = expand(
        "EXECUTE BLOCK AS BEGIN "
        "UPDATE invoice SET issued = 1, issued_at = CURRENT_TIMESTAMP WHERE invoice_id = ${PAID}; "
        "UPDATE invoice_line SET product_name = 'Tea (frozen)' WHERE invoice_id = ${PAID}; "
        "INSERT INTO invoice_party (invoice_id, party_role, name) VALUES (${PAID}, 'B', 'Customer A'); "
        "END");
    // The block is one statement in one transaction. It sets the issued mark first and then
    // changes a line and adds a party, which shows that the protection starts with the commit and
    // not with the mark.
    QCOMPARE(ownerErrorOf(issueAndFreeze), QString());
    QCOMPARE(database()
                 .selectValue(expand("SELECT product_name FROM invoice_line WHERE invoice_id = ${PAID}"))
                 .toString(),
             QStringLiteral("Tea (frozen)"));
    const QString later =
        ownerErrorOf(expand("UPDATE invoice_line SET product_name = 'Tea' WHERE invoice_id = ${PAID}"));
    // The same kind of change as in the block, refused now that the issue has been committed.
    QVERIFY2(later.contains("E_DOCUMENT_ISSUED"), qPrintable(later));
}

// As the program's user, through the procedures: a credit note takes what its invoice has left to
// credit, line by line, and no more; it keeps the invoice's customer and is never paid.
void TestDatabaseContract::creditNotesBoundedByTheirInvoice()
{
    issueOpenInvoice();
    // The number is drawn inside the call, so it is not known here and has to be looked up
    // afterwards. The newest document of type 381, the credit notes, is the one just made.
    const QString addNote = "EXECUTE PROCEDURE sp_add_credit_note(NEXT VALUE FOR gen_invoice_id, :invoice, "
                            "'2015-09-01 10:00:00')";
    const QString lastNote = "SELECT MAX(invoice_id) FROM invoice WHERE doc_type = 381";
    const QString linesOf = "SELECT product_id, quantity FROM invoice_line WHERE invoice_id = %1 ORDER BY 1";
    run(addNote, {{"invoice", m_ids["OPEN"]}});
    const int first = database().selectValue(lastNote).toInt();
    // The new note starts as a full copy of what can be credited. The rows are sorted by product
    // id, and P was made before Q.
    QCOMPARE(database().selectRows(QString(linesOf).arg(first)),
             (QList<QVariantList>{{m_ids["P"], 2}, {m_ids["Q"], 1}}));

    // Refusals on the draft credit note.
    const int lineP =
        database()
            .selectValue(QStringLiteral("SELECT invoice_line_id FROM invoice_line WHERE invoice_id = %1 "
                                        "AND product_id = %2")
                             .arg(first)
                             .arg(m_ids["P"]))
            .toInt();
    // The line stands at 2, the whole quantity of the invoice's line, so 1000 is refused. The
    // message is to say how much is possible and of which product.
    QString error = errorOf("EXECUTE PROCEDURE sp_edit_invoice_line(:line, 1000)", {{"line", lineP}});
    QVERIFY2(error.contains("E_CREDIT_NOTE_EXCEEDS"), qPrintable(error));
    QVERIFY2(error.contains(
                 expand("would credit more than invoice ${OPEN} has left to credit: at most 2 of \"Tea\"")),
             qPrintable(error));
    // P is on the invoice, but the note has already taken the whole of it. A further line is
    // refused under the same name as a product the invoice does not have, which is tried next.
    error = errorOf("EXECUTE PROCEDURE sp_add_invoice_line(:note, :product, 1)",
                    {{"note", first}, {"product", m_ids["P"]}});
    QVERIFY2(error.contains("E_CREDIT_NOTE_LINE_FOREIGN"), qPrintable(error));
    const int gold =
        userRow("INSERT INTO product (name, price) VALUES ('Gold', 1000) RETURNING product_id")[0].toInt();
    error = errorOf("EXECUTE PROCEDURE sp_add_invoice_line(:note, :product, 1)",
                    {{"note", first}, {"product", gold}});
    QVERIFY2(error.contains("E_CREDIT_NOTE_LINE_FOREIGN"), qPrintable(error));
    error = errorOf("EXECUTE PROCEDURE sp_edit_invoice(:note, :customer, '2015-09-01')",
                    {{"note", first}, {"customer", m_ids["B"]}});
    QVERIFY2(error.contains("E_CREDIT_NOTE_PARTIES"), qPrintable(error));
    error = errorOf("EXECUTE PROCEDURE sp_pay_for_inovice(:note)", {{"note", first}});
    QVERIFY2(error.contains("E_CREDIT_NOTE_NOT_PAYABLE"), qPrintable(error));

    // The whole invoice is taken: no second credit note.
    error = errorOf(addNote, {{"invoice", m_ids["OPEN"]}});
    // The first note is still a draft at this point, so drafts count towards what has been
    // credited.
    QVERIFY2(error.contains("E_INVOICE_CREDITED_IN_FULL"), qPrintable(error));

    // Less taken by the first: the second takes the rest, and a line may be added back up to it.
    run("EXECUTE PROCEDURE sp_edit_invoice_line(:line, 1)", {{"line", lineP}});
    run("EXECUTE PROCEDURE sp_delete_invoice_line(:line)",
        {{"line", database().selectValue(
                      QStringLiteral("SELECT invoice_line_id FROM invoice_line WHERE invoice_id = %1 "
                                     "AND product_id = %2")
                          .arg(first)
                          .arg(m_ids["Q"]))}});
    // The first note now holds 1 x P and no Q. Of the invoice's 2 x P and 1 x Q that leaves 1 x P
    // and 1 x Q for the next note.
    run("EXECUTE PROCEDURE sp_issue_invoice(:note)", {{"note", first}});
    run(addNote, {{"invoice", m_ids["OPEN"]}});
    const int second = database().selectValue(lastNote).toInt();
    QCOMPARE(database().selectRows(QString(linesOf).arg(second)),
             (QList<QVariantList>{{m_ids["P"], 1}, {m_ids["Q"], 1}}));
    // 1 x 2.5 + 1 x 4 = 6.5.
    QCOMPARE(
        database()
            .selectValue(QStringLiteral("SELECT total_sale FROM invoice WHERE invoice_id = %1").arg(second))
            .toDouble(),
        6.5);
    verifyInvariants();
}

void TestDatabaseContract::creditNotesBoundedAgainstTheOwner_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("refusal");
    // The rows are built before the note exists, so they name it as ${NOTE}, which the test puts
    // into m_ids once the note is made.
    QTest::newRow("quantity raised") << "UPDATE invoice_line SET quantity = 1000 WHERE invoice_id = ${NOTE}"
                                     << "E_CREDIT_NOTE_EXCEEDS";
    // A credit note's line has to keep the price of the line it credits.
    QTest::newRow("price raised") << "UPDATE invoice_line SET sale_price = 999 WHERE invoice_id = ${NOTE}"
                                  << "E_CREDIT_NOTE_LINE_FOREIGN";
    // corrected_line_id names the line being credited. Here it is a line of the paid invoice,
    // while the note corrects the open one. In the next row it is left out altogether.
    QTest::newRow("line of another invoice")
        << "INSERT INTO invoice_line (invoice_id, product_id, quantity, sale_price, vat_category, vat_rate, "
           "corrected_line_id) VALUES (${NOTE}, ${P}, 1, 2.5, 'S', 19, ${PAID_LINE})"
        << "E_CREDIT_NOTE_LINE_FOREIGN";
    QTest::newRow("line of nothing")
        << "INSERT INTO invoice_line (invoice_id, product_id, quantity, sale_price, vat_category, vat_rate) "
           "VALUES (${NOTE}, ${P}, 1, 2.5, 'S', 19)"
        << "E_CREDIT_NOTE_LINE_FOREIGN";
    // This time the line named is the right one, but the note's own first line has already taken
    // both of its 2 pieces, so one more is too many.
    QTest::newRow("a line more") << "INSERT INTO invoice_line (invoice_id, product_id, quantity, sale_price, "
                                    "vat_category, vat_rate, corrected_line_id) "
                                    "VALUES (${NOTE}, ${P}, 1, 2.5, 'S', 19, ${LINE})"
                                 << "E_CREDIT_NOTE_EXCEEDS";
    QTest::newRow("other customer") << "UPDATE invoice SET customer_id = ${B} WHERE invoice_id = ${NOTE}"
                                    << "E_CREDIT_NOTE_PARTIES";
    QTest::newRow("other currency") << "UPDATE invoice SET currency = 'USD' WHERE invoice_id = ${NOTE}"
                                    << "E_CREDIT_NOTE_PARTIES";
    QTest::newRow("paid") << "UPDATE invoice SET payed = 1 WHERE invoice_id = ${NOTE}"
                          << "E_CREDIT_NOTE_NOT_PAYABLE";
    // Type 380 with no corrected invoice would turn the note into an ordinary invoice and free it
    // from these bounds, so the kind of a document is fixed.
    QTest::newRow("made an invoice") << "UPDATE invoice SET doc_type = 380, corrected_invoice_id = NULL "
                                        "WHERE invoice_id = ${NOTE}"
                                     << "E_DOCUMENT_KIND_FIXED";
    // Written as a new document and not as a change: the invoice it corrects belongs to customer
    // A, so the customer has to be compared on insert too.
    QTest::newRow("new note for another customer")
        << "INSERT INTO invoice (invoice_id, customer_id, doc_type, corrected_invoice_id) "
           "VALUES (NEXT VALUE FOR gen_invoice_id, ${B}, 381, ${OPEN})"
        << "E_CREDIT_NOTE_PARTIES";
}

// The same bounds hold against the database's owner writing a draft credit note directly.
void TestDatabaseContract::creditNotesBoundedAgainstTheOwner()
{
    QFETCH(QString, statement);
    QFETCH(QString, refusal);
    issueOpenInvoice();
    run("EXECUTE PROCEDURE sp_add_credit_note(NEXT VALUE FOR gen_invoice_id, :invoice, '2015-09-01 "
        "10:00:00')",
        {{"invoice", m_ids["OPEN"]}});
    // Must be stored before expand() is called on the statement, or ${NOTE} would stay in the text
    // and the statement would fail for the wrong reason.
    m_ids["NOTE"] =
        database().selectValue("SELECT MAX(invoice_id) FROM invoice WHERE doc_type = 381").toInt();
    const QList<QVariantList> before = snapshot();
    const QString error = ownerErrorOf(expand(statement));
    QVERIFY2(error.contains(refusal), qPrintable(error));
    QCOMPARE(snapshot(), before);
}

void TestDatabaseContract::numbersOnlyFromTheGenerator_data()
{
    // The numbers are pieces of SQL, not values, because one of them is an expression and others
    // are placeholders.
    QTest::addColumn<QString>("number");
    QTest::newRow("negative") << "-5";
    QTest::newRow("zero") << "0";
    QTest::newRow("largest") << "2147483647";
    // GEN_ID with a step of 0 reads the generator without moving it, so this is the number it
    // would give next but has not given yet.
    QTest::newRow("ahead of the generator") << "GEN_ID(gen_invoice_id, 0) + 1";
    QTest::newRow("used by a failed call") << "${FAILED}";
    QTest::newRow("an invoice's") << "${OPEN}";
}

// As the program's user, a new invoice or credit note takes only a number that the generator gave and
// that no call presented before; the program's own call goes on working after each refusal.
void TestDatabaseContract::numbersOnlyFromTheGenerator()
{
    QFETCH(QString, number);
    issueOpenInvoice();
    // A call that failed after it took its number: no customer.
    m_ids["FAILED"] = userRow("SELECT NEXT VALUE FOR gen_invoice_id FROM rdb$database")[0].toInt();
    // The call fails and run() rolls it back, yet the number it presented counts as used from then
    // on. The row "used by a failed call" depends on this.
    QVERIFY(errorOf(expand("EXECUTE PROCEDURE sp_add_invoice(${FAILED}, ${MISSING}, '2015-09-01')"))
                .contains("E_CUSTOMER_NOT_FOUND"));
    const int count = database().selectValue("SELECT COUNT(*) FROM invoice").toInt();
    for (const QString& call :
         {QStringLiteral("EXECUTE PROCEDURE sp_add_invoice(%1, ${A}, '2015-09-01')"),
          QStringLiteral("EXECUTE PROCEDURE sp_add_credit_note(%1, ${OPEN}, '2015-09-01')")}) {
        // The number is put in before expand() runs, so that a placeholder inside it, such as
        // ${FAILED}, is replaced as well. The other way round it would reach the server as it
        // stands.
        const QString error = errorOf(expand(call.arg(number)));
        QVERIFY2(error.contains("E_INVOICE_NUMBER_NOT_DRAWN"), qPrintable(call + ": " + error));
    }
    QCOMPARE(database().selectValue("SELECT COUNT(*) FROM invoice").toInt(), count);
    // The refused calls must not have spoilt the generator or the record of used numbers: one new
    // invoice and one credit note are accepted, which makes the count two higher.
    run(expand("EXECUTE PROCEDURE sp_add_invoice(NEXT VALUE FOR gen_invoice_id, ${A}, '2015-09-01')"));
    run(expand("EXECUTE PROCEDURE sp_add_credit_note(NEXT VALUE FOR gen_invoice_id, ${OPEN}, '2015-09-01')"));
    QCOMPARE(database().selectValue("SELECT COUNT(*) FROM invoice").toInt(), count + 2);
}

void TestDatabaseContract::currenciesWithOtherMinorUnitsRefused_data()
{
    QTest::addColumn<QString>("currency");
    QTest::addColumn<bool>("refused");
    // Currencies without a minor unit in use, such as JPY, and those with more than two decimals,
    // such as KWD with three. An amount kept in hundredths would be wrong for either.
    for (const char* code : {"JPY", "KRW", "ISK", "BHD", "KWD", "JOD", "OMR", "TND", "CLF"})
        QTest::newRow(code) << code << true;
    for (const char* code : {"EUR", "USD", "GBP", "CHF"})
        QTest::newRow(code) << code << false;
}

// Amounts are kept in hundredths: a currency whose minor unit is not the hundredth is refused for the
// company and for an invoice, whoever writes it.
void TestDatabaseContract::currenciesWithOtherMinorUnitsRefused()
{
    QFETCH(QString, currency);
    QFETCH(bool, refused);
    // The company is written as the program's user, who may do so. The invoice has to be written
    // as the owner, since the role has no right to update that table.
    const QString company = errorOf(QStringLiteral("UPDATE OR INSERT INTO company (company_id, currency) "
                                                   "VALUES (1, '%1')")
                                        .arg(currency));
    const QString invoice = ownerErrorOf(expand(
        QStringLiteral("UPDATE invoice SET currency = '%1' WHERE invoice_id = ${OPEN}").arg(currency)));
    // The constraint's name must appear exactly when the currency is to be refused. For an
    // accepted one the check below also asks that there be no error of another kind.
    QCOMPARE(company.contains("CHK_COMPANY_CURRENCY"), refused);
    QCOMPARE(invoice.contains("CHK_INVOICE_CURRENCY"), refused);
    if (!refused)
        QVERIFY2(company.isEmpty() && invoice.isEmpty(), qPrintable(company + invoice));
}

// A database of an earlier schema holding invoices and a credit note, brought up with every upgrade
// (this one twice): its structure and rules are today's, the old credit note's lines name the lines
// they credit, the numbers the generator gave before count as taken, and issued documents are kept.
void TestDatabaseContract::upgradeForIssuedProtection()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("previous.fdb");
    QStringList scripts = upgradedFromPrevious({"database/upgrade-issued-protection.sql"}, {});
    // indexOf() finds the first of the two runs, and inserting there puts the old credit note just
    // before it. The upgrade therefore meets a note whose lines do not yet name the lines they
    // credit.
    scripts.insert(scripts.indexOf("database/upgrade-issued-protection.sql"),
                   "tests/database/legacy-credit-note.sql");
    const QString failure = createEmbedded(path, scripts);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    db::Connection upgraded;
    openEmbedded(upgraded, path);
    QCOMPARE(structureOf(&upgraded), structureOf(m_user.get()));
    QCOMPARE(rulesOf(&upgraded), rulesOf(m_user.get()));
    // The triggers are compared too, with their position and whether they are active, because the
    // protection of issued documents rests on them.
    QCOMPARE(triggersOf(&upgraded), triggersOf(m_user.get()));
    // Each row is the quantity credited, the invoice and the quantity of the line credited. The
    // note takes 1 of 2 from one line of invoice 1 and 1 of 1 from the other.
    QCOMPARE(rowTexts(&upgraded,
                      "SELECT c.quantity AS credited, l.invoice_id, l.quantity FROM invoice_line c "
                      "JOIN invoice_line l ON l.invoice_line_id = c.corrected_line_id "
                      "ORDER BY l.invoice_line_id"),
             (QStringList{"1 1 2", "1 1 1"}));
    // Three numbers, from 1 to 3, count as taken, so the old documents' numbers cannot be
    // presented again.
    QCOMPARE(
        rowTexts(&upgraded, "SELECT COUNT(*), MIN(invoice_id), MAX(invoice_id) FROM invoice_number_taken"),
        QStringList{"3 1 3"});
    db::Transaction transaction;
    transaction.setConnection(&upgraded);
    transaction.start();
    db::Command change;
    change.setConnection(&upgraded);
    change.setTransaction(&transaction);
    // The change is tried on the old invoice itself: the protection has to hold for documents
    // issued before the upgrade, not just for those issued after it.
    change.setSql({"UPDATE invoice SET total_sale = 0 WHERE invoice_id = 1"});
    QString error;
    try {
        change.execute();
    } catch (const db::Error& e) {
        error = e.message();
    }
    transaction.rollback();
    upgraded.close();
    QVERIFY2(error.contains("E_DOCUMENT_ISSUED"), qPrintable(error));
}

QBTEST_MAIN(TestDatabaseContract)
#include "test_database.moc"
