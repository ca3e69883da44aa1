/*
 * Drives the start-up of the program in a fresh home directory and checks the dialogs, settings
 * file, database and date range that come of it. The in-process tests queue their answers with
 * whenModal, whenMessage or answerMessageBox before start() makes the data module, because making
 * it is what brings the dialogs up. Two tests run the whole program as a child process instead,
 * steer it through environment variables and read its standard output and exit code. The
 * environment, the clock and the recorded messages belong to the process, so init() and cleanup()
 * set them back around each test row.
 */
#include "dbaccess/command.h"
#include "dbaccess/connection.h"
#include "dbaccess/datetime.h"
#include "dbaccess/transaction.h"
#include "startup/ConnectionSettings.h"
#include "startup/LoginPrompt.h"
#include "startup/PersonalDatabase.h"
#include "startup/SqlScript.h"
#include "startup/Welcome.h"
#include "startup/dMain.h"
#include "support/datamodule.h"
#include "support/fixture.h"
#include "support/modal.h"
#include "support/testmain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <pwd.h>
#include <unistd.h>

using namespace qbtest;

namespace {

// A file that is missing or cannot be read gives an empty string. A check that some text is absent
// would then pass by itself, so the callers pair it with a check for text that must be there.
QString fileText(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Fills in the server half of the Welcome dialog without accepting it, so that a caller can still
// change a field or test the connection. Port and password are parameters; the path, user and role
// come from the test database.
void chooseServer(TWelcomeForm* dialog, const QString& port, const QString& password, bool remember)
{
    dialog->rbServer->setChecked(true);
    for (auto [edit, text] :
         {std::pair{dialog->edtServer, QStringLiteral("localhost")}, std::pair{dialog->edtPort, port},
          std::pair{dialog->edtDatabase, database().path}, std::pair{dialog->edtUser, database().user},
          std::pair{dialog->edtPassword, password}, std::pair{dialog->edtRole, database().role}}) {
        // keyClicks inserts at the cursor, and a field can start with a default: the role starts
        // as QUILLBROOK, and typing a role without clearing would join the two.
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    dialog->cbRememberPassword->setChecked(remember);
}

} // namespace

// The first run: the Welcome dialog, the settings file it writes, the settings files refused or
// leading back to it, and a personal database shared by two programs. Each test has a home of its own.
class TestFirstRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void personalDatabase_data();
    void personalDatabase();
    void countryOfBusiness_data();
    void countryOfBusiness();
    void serverConnection_data();
    void serverConnection();
    void serverAndDatabaseAreNeeded_data();
    void serverAndDatabaseAreNeeded();
    void passwordReadableByOthers_data();
    void passwordReadableByOthers();
    void unreachableDatabaseOffersWelcome_data();
    void unreachableDatabaseOffersWelcome();
    void twoProgramsOnOnePersonalDatabase();
    void personalDatabaseHeldByAnotherEngine();
    void scriptStatements_data();
    void scriptStatements();

private:
    // Makes a data module and with it goes through the start-up. Answers to the dialogs must be
    // queued before the call. The caller owns the result, and destroying it ends that run of the
    // program.
    std::unique_ptr<TdmMain> start();
    QProcessEnvironment programEnvironment() const;
    // Replaced by init() for each test row; letting go of the old object removes its directory
    // with the settings and databases in it.
    std::unique_ptr<QTemporaryDir> m_home;
    // Counts the logins answered. The queued handlers raise it, so a test can tell a start that
    // asked for a login from one that did not.
    int m_prompts = 0;
};

void TestFirstRun::initTestCase()
{
    database();
}

// Qt Test runs this before each row of a data-driven test, not once per function, so a database
// made for one row is not there for the next.
void TestFirstRun::init()
{
    shownMessages().clear();
    m_prompts = 0;
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    // The tests look for the settings below config/quillbrook and for the personal database below
    // data/quillbrook in this home. Both variables must be set before the data module is made.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home->filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home->filePath(QStringLiteral("data"))));
    // A config.ini written by an earlier test would lead the start to the login or to an error
    // instead of the Welcome dialog.
    removeConfigIni();
}

void TestFirstRun::cleanup()
{
    // The clock goes back first, because the QVERIFY below leaves this function when it fails, and
    // a fixed date would then carry over into the next test.
    db::setClock({});
    QVERIFY(waitForModalsDone());
    destroyDataModule();
    removeConfigIni();
}

std::unique_ptr<TdmMain> TestFirstRun::start()
{
    auto dm = std::make_unique<TdmMain>(nullptr);
    // A failing QVERIFY executes a plain return, which does not compile in a function with a
    // result, hence the lambda. The failure is recorded, but start() goes on and still hands the
    // module to its caller.
    [&] { QVERIFY(waitForModalsDone()); }();
    return dm;
}

void TestFirstRun::personalDatabase_data()
{
    QTest::addColumn<bool>("demo");
    QTest::newRow("empty") << false;
    QTest::newRow("with the demo data") << true;
}

void TestFirstRun::personalDatabase()
{
    QFETCH(bool, demo);
    // The day lies in the middle of a month of 28 days, so both ends of the expected range, 1 and
    // 28 February, differ from today and have to be worked out.
    db::setClock([] { return QDateTime(QDate(2027, 2, 14), QTime(9, 0), Qt::UTC); });
    whenModal([demo](QWidget* window) {
        auto* dialog = qobject_cast<TWelcomeForm*>(window);
        QVERIFY2(dialog, "the Welcome dialog was expected");
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Welcome"));
        QCOMPARE(dialog->rbPersonal->text(), QStringLiteral("Create a database on this computer"));
        QCOMPARE(dialog->rbServer->text(), QStringLiteral("Connect to a database server"));
        QVERIFY(dialog->rbPersonal->isChecked());
        dialog->cbDemoData->setChecked(demo);
        clickButton(dialog, QStringLiteral("BitBtn1"));
    });
    auto dm = start();
    const QString path = m_home->filePath(QStringLiteral("data/quillbrook/quillbrook.fdb"));
    QVERIFY(shownMessages().isEmpty());
    QVERIFY(!dm->Terminated());
    QVERIFY(dm->FDConnection->isOpen());
    QVERIFY(dm->CompanyDetailsNeeded());
    QCOMPARE(dm->FDConnection->param(QStringLiteral("Database")), path);
    QVERIFY(QFile::exists(path));

    // No password and no login: the settings say so for the next start, too.
    const QString settings = fileText(m_home->filePath(QStringLiteral("config/quillbrook/config.ini")));
    // The line breaks around the text tie it to a whole line: a longer key that ends in Database,
    // or a longer path, does not match.
    QVERIFY(settings.contains(QStringLiteral("\nDatabase=") + path + u'\n'));
    QVERIFY(settings.contains(QStringLiteral("\nProtocol=Local\n")));
    QVERIFY(!settings.contains(QStringLiteral("Password")));

    const auto customers =
        db::selectRow(dm->FDConnection, dm->trRead, QStringLiteral("SELECT COUNT(*) FROM customer"));
    // With the demo data there must be some customers, without it none. The exact number is left
    // open, so the demo data can grow without a change here.
    QCOMPARE(customers.front().toInt() > 0, demo);
    // The procedure must exist with and without the demo data, as it belongs to the structure of
    // the database. The name is in upper case because Firebird stores unquoted names that way.
    const auto procedures = db::selectRow(
        dm->FDConnection, dm->trRead,
        QStringLiteral(
            "SELECT COUNT(*) FROM rdb$procedures WHERE rdb$procedure_name = 'SP_ADD_INVOICE_LINE'"));
    QCOMPARE(procedures.front().toInt(), 1);
    // An empty database begins on today's month, where its first invoice will be; the demo's invoices
    // are in the range the program has always begun with.
    const auto range = [&dm] {
        // The lambda holds dm by reference, so after the second start it reads the new module. It
        // must not be called between dm.reset() and that start, when dm is null.
        return QStringList{db::toQDateTime(dm->BeginDate()).toString(Qt::ISODateWithMs),
                           db::toQDateTime(dm->EndDate()).toString(Qt::ISODateWithMs)};
    };
    const QStringList expected = demo ? QStringList{"2015-07-18T00:00:00.000Z", "2015-10-16T23:59:59.999Z"}
                                      : QStringList{"2027-02-01T00:00:00.000Z", "2027-02-28T23:59:59.999Z"};
    QCOMPARE(range(), expected);
    // Without this, dm = start() would make the second module while the first one still existed
    // with its connection open, which is not what a new start of the program looks like.
    dm.reset();

    // The next start opens it at once, on the month it then is.
    db::setClock([] { return QDateTime(QDate(2027, 3, 1), QTime(9, 0), Qt::UTC); });
    // In the next month the two cases part: the empty database moves on to 1 to 31 March 2027,
    // while the demo keeps its range of July to October 2015.
    dm = start();
    // The range is compared after the clock is back to normal and must still be March, so it is
    // settled during the start and not worked out again when read.
    db::setClock({});
    QCOMPARE(m_prompts, 0);
    QVERIFY(dm->FDConnection->isOpen());
    QVERIFY(!dm->CompanyDetailsNeeded());
    QCOMPARE(range(),
             (demo ? expected : QStringList{"2027-03-01T00:00:00.000Z", "2027-03-31T23:59:59.999Z"}));
}

void TestFirstRun::countryOfBusiness_data()
{
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("code");
    // One text per rate in the order of the ids: category, rate with two decimals, name, then a
    // colon and the exemption reason if there is one, then the word standard for the default rate.
    // In "S 23.00 Standard 23 % standard" the name is "Standard 23 %" and the last word is the
    // flag.
    QTest::addColumn<QStringList>("rates");
    QTest::newRow("Germany") << "Germany"
                             << "DE"
                             << QStringList{
                                    "S 19.00 Regelsatz 19 % standard", "S 7.00 Ermäßigt 7 %",
                                    "Z 0.00 Nullsatz 0 %",
                                    "E 0.00 Steuerfrei: Steuerfreie Leistung gemäß § 4 UStG.",
                                    "E 0.00 Kleinunternehmer: Gemäß § 19 UStG wird keine Umsatzsteuer "
                                    "berechnet."};
    QTest::newRow("Ireland") << "Ireland"
                             << "IE" << QStringList{"S 23.00 Standard 23 % standard",
                                                    "S 13.50 Reduced 13.5 %",
                                                    "S 9.00 Second reduced 9 %",
                                                    "S 4.80 Livestock 4.8 %",
                                                    "Z 0.00 Zero rated",
                                                    "E 0.00 Exempt: Exempt from VAT."};
    QTest::newRow("Netherlands") << "Netherlands"
                                 << "NL"
                                 << QStringList{"S 21.00 Algemeen tarief 21 % standard",
                                                "S 9.00 Verlaagd tarief 9 %", "Z 0.00 Nultarief 0 %",
                                                "E 0.00 Vrijgesteld: Vrijgesteld van btw."};
    // The code is empty here: such a company has no country recorded, yet it still gets a usable
    // set of rates with English names.
    QTest::newRow("another country") << "Another country"
                                     << ""
                                     << QStringList{"S 19.00 Standard 19 % standard", "S 7.00 Reduced 7 %",
                                                    "Z 0.00 Zero rated", "E 0.00 Exempt: Exempt from VAT."};
}

// The seller's country chosen for a new database gives it that country's VAT rates, named in the
// language of its documents.
void TestFirstRun::countryOfBusiness()
{
    QFETCH(QString, country);
    QFETCH(QString, code);
    QFETCH(QStringList, rates);
    whenModal([&](QWidget* window) {
        auto* dialog = qobject_cast<TWelcomeForm*>(window);
        QVERIFY2(dialog, "the Welcome dialog was expected");
        // Under a locale without a country, none of the known ones is proposed.
        QCOMPARE(dialog->cbxCountry->currentText(), QStringLiteral("Another country"));
        QCOMPARE(dialog->lblCountry->text(), QStringLiteral("Country of your business"));
        QVERIFY(dialog->cbxCountry->isEnabled());
        // The country matters for a new database only, so choosing the server must disable the
        // list. The personal choice has to be restored before a country is picked and the dialog
        // accepted.
        dialog->rbServer->setChecked(true);
        QVERIFY(!dialog->cbxCountry->isEnabled());
        dialog->rbPersonal->setChecked(true);
        // findText gives -1 for a name that is not in the list, and that would clear the
        // selection, so the names in the data rows must match the list exactly.
        dialog->cbxCountry->setCurrentIndex(dialog->cbxCountry->findText(country));
        clickButton(dialog, QStringLiteral("BitBtn1"));
    });
    auto dm = start();
    QVERIFY(dm->FDConnection->isOpen());
    QVERIFY(shownMessages().isEmpty());
    QStringList have;
    // One snapshot transaction spans the loop and the company query, so they all see the same
    // state of the database.
    db::Transaction read;
    read.setConnection(dm->FDConnection);
    read.setOptions({true, db::Transaction::Isolation::Snapshot, false});
    read.start();
    // selectRow gives one row, so the loop asks for the first id above the last one seen. With ids
    // 1, 2 and 5 it asks with 0, 1, 2 and 5, and the last answer is empty and ends it. Starting at
    // 0 requires ids above zero.
    for (int id = 0;;) {
        const auto row = db::selectRow(
            dm->FDConnection, &read,
            QStringLiteral("SELECT FIRST 1 vat_rate_id, category, rate, name, exemption_reason, is_standard "
                           "FROM vat_rate WHERE vat_rate_id > ? ORDER BY vat_rate_id"),
            {id});
        if (row.empty())
            break;
        id = row[0].toInt();
        // The category is trimmed of the blanks that pad a fixed-length column. The fixed two
        // decimals make 13.5 read as 13.50, whatever scale the column has.
        QString text = row[1].toString().trimmed() + u' ' + QString::number(row[2].toDouble(), 'f', 2) +
                       u' ' + row[3].toString();
        if (!row[4].isNull())
            text += QStringLiteral(": ") + row[4].toString();
        if (row[5].toInt() == 1)
            text += QStringLiteral(" standard");
        have << text;
    }
    const auto company =
        db::selectRow(dm->FDConnection, &read, QStringLiteral("SELECT country_code FROM company"));
    // The transaction ends before the comparisons, because a failing QCOMPARE returns at once and
    // would leave it open.
    read.commit();
    QCOMPARE(have, rates);
    // No company row, a null code and a code of blanks all come out as an empty text here, which
    // is what the row for another country expects.
    QCOMPARE(company.empty() ? QString() : company.front().toString().trimmed(), code);
}

void TestFirstRun::serverConnection_data()
{
    QTest::addColumn<bool>("remember");
    QTest::newRow("password not remembered") << false;
    QTest::newRow("password remembered") << true;
}

void TestFirstRun::serverConnection()
{
    QFETCH(bool, remember);
    // The last minute of a year: the range must still be December 2028, with no step into January.
    db::setClock([] { return QDateTime(QDate(2028, 12, 31), QTime(23, 59), Qt::UTC); });
    QString tested;
    whenModal([remember](QWidget* window) {
        auto* dialog = qobject_cast<TWelcomeForm*>(window);
        QVERIFY2(dialog, "the Welcome dialog was expected");
        QCOMPARE(dialog->edtRole->text(), QStringLiteral("QUILLBROOK"));
        chooseServer(dialog, QStringLiteral("3050"), database().password, remember);
        clickButton(dialog, QStringLiteral("btnTestConnection"));
        clickButton(dialog, QStringLiteral("BitBtn1"));
    });
    // The handlers are queued in the order in which the windows appear: the Welcome dialog, the
    // message its connection test shows, then the login.
    whenMessage(&tested, QStringLiteral("OK"));
    // OK is clicked without typing anything, and the connection must still open in both rows. The
    // password given in the Welcome dialog therefore has to reach this login even when it is not
    // to be remembered.
    whenModal([this](QWidget* window) {
        QVERIFY2(qobject_cast<TLoginPromptForm*>(window), "the login was expected");
        ++m_prompts;
        clickButton(window, QStringLiteral("BitBtn1"));
    });
    auto dm = start();
    QCOMPARE(tested, QStringLiteral("The connection to the database works."));
    QCOMPARE(m_prompts, 1);
    QVERIFY(dm->FDConnection->isOpen());
    QVERIFY(!dm->CompanyDetailsNeeded());
    // Set up on the first day, the range is today's month.
    QCOMPARE(db::toQDateTime(dm->BeginDate()).date(), QDate(2028, 12, 1));
    QCOMPARE(db::toQDateTime(dm->EndDate()).date(), QDate(2028, 12, 31));

    const QString fileName = m_home->filePath(QStringLiteral("config/quillbrook/config.ini"));
    const QString settings = fileText(fileName);
    QVERIFY(settings.contains(QStringLiteral("\nRoleName=QUILLBROOK\n")));
    QVERIFY(settings.contains(QStringLiteral("\nUser_Name=") + database().user + u'\n'));
    // The password itself is searched for, not its key, so it would be found anywhere in the file.
    // The checks above have already shown that the file was read.
    QCOMPARE(settings.contains(database().password), remember);
    // Qt reports the rights of the current user in addition to those of the owner, so the user
    // bits are masked out. What remains must be exactly read and write for the owner, that is mode
    // 600.
    if (remember)
        QCOMPARE(QFile::permissions(fileName) &
                     ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void TestFirstRun::serverAndDatabaseAreNeeded_data()
{
    // Holds the object name of the field to empty; the test looks the field up by it and uses the
    // result directly, so it must name an existing line edit.
    QTest::addColumn<QString>("emptied");
    QTest::addColumn<QString>("message");
    QTest::newRow("no server") << "edtServer"
                               << "Enter the name of the database server.";
    QTest::newRow("no database") << "edtDatabase"
                                 << "Enter the database's path or alias on the server.";
}

void TestFirstRun::serverAndDatabaseAreNeeded()
{
    QFETCH(QString, emptied);
    QFETCH(QString, message);
    bool stayedOpen = false;
    whenModal([&](QWidget* window) {
        auto* dialog = qobject_cast<TWelcomeForm*>(window);
        QVERIFY2(dialog, "the Welcome dialog was expected");
        chooseServer(dialog, QStringLiteral("3050"), database().password, false);
        dialog->findChild<QLineEdit*>(emptied)->clear();
        // Everything but the one field is filled in, so the message can be about that field alone.
        // Accepting must leave the dialog open for a correction.
        clickButton(dialog, QStringLiteral("BitBtn1"));
        // Read between the two clicks, because Cancel closes the dialog and the answer would then
        // be false in either case.
        stayedOpen = dialog->isVisible();
        clickButton(dialog, QStringLiteral("BitBtn2"));
    });
    QString shown;
    whenMessage(&shown, QStringLiteral("OK"));
    auto dm = start();
    QCOMPARE(shown, message);
    QVERIFY(stayedOpen);
    // Cancel ends the program, and the refused attempt before it must not have left a settings
    // file, or the next start would not offer the Welcome dialog.
    QVERIFY(dm->Terminated());
    QVERIFY(!QFile::exists(m_home->filePath(QStringLiteral("config/quillbrook/config.ini"))));
}

void TestFirstRun::passwordReadableByOthers_data()
{
    QTest::addColumn<bool>("password");
    // The mode is octal, as for chmod. The rows open the file to the group or to others
    // separately, since either is enough for a refusal when the file holds a password. Without
    // one, 644 is accepted.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QByteArray>("owner"); // another user's file; empty: this user's
    QTest::newRow("password, 644") << true << 0644 << true << QByteArray();
    QTest::newRow("password, 640") << true << 0640 << true << QByteArray();
    QTest::newRow("password, 600") << true << 0600 << false << QByteArray();
    QTest::newRow("no password, 644") << false << 0644 << false << QByteArray();
    QTest::newRow("password, 640, nobody's") << true << 0640 << true << QByteArray("nobody");
    QTest::newRow("password, 604, nobody's") << true << 0604 << true << QByteArray("nobody");
}

void TestFirstRun::passwordReadableByOthers()
{
    QFETCH(bool, password);
    QFETCH(int, mode);
    QFETCH(bool, refused);
    QFETCH(QByteArray, owner);
    QStringList lines = database().connectionParams();
    if (!password)
        lines.removeIf([](const QString& line) { return line.startsWith(QLatin1String("Password=")); });
    writeConfigIni(QStringLiteral("[connection]\n") + lines.join(u'\n') + u'\n');
    // Dropping the last two parts of the library's path gives the directory above the library's
    // own: /x/lib/name.so leads to /x/config.ini. It has to be the file that writeConfigIni has
    // just written, or the rights would be set on the wrong one.
    const QString fileName = clientLibraryPath().section(u'/', 0, -3) + QStringLiteral("/config.ini");
    QFileDevice::Permissions permissions;
    // Translates the bits that the rows use: 0640 becomes read and write for the owner and read
    // for the group. A new row with another bit, such as 0020, needs a pair of its own here, or
    // the bit is silently dropped.
    for (auto [bit, permission] :
         {std::pair{0400, QFileDevice::ReadOwner}, std::pair{0200, QFileDevice::WriteOwner},
          std::pair{0040, QFileDevice::ReadGroup}, std::pair{0004, QFileDevice::ReadOther}})
        if (mode & bit)
            permissions |= permission;
    QVERIFY(QFile::setPermissions(fileName, permissions | QFileDevice::ReadUser | QFileDevice::WriteUser));
    if (!owner.isEmpty()) {
        // Only the administrator can give a file away (and still read it afterwards).
        const passwd* user = ::getpwnam(owner.constData());
        // getpwnam gives null when the system has no such user. The skip concerns this row alone;
        // the others still run.
        if (::geteuid() != 0 || !user)
            QSKIP("giving the file to another user needs the administrator and that user");
        QVERIFY(::chown(QFile::encodeName(fileName).constData(), user->pw_uid, user->pw_gid) == 0);
    }
    // A refusal comes before the login, so just the message box gets an answer. Otherwise one
    // login is expected, and the password is typed in only when the file has none.
    if (refused) {
        answerMessageBox(QMessageBox::Ok);
    } else {
        whenModal([this, password](QWidget* window) {
            ++m_prompts;
            if (!password)
                // A copy of its own: the login wipes the typed password in every copy sharing it.
                qobject_cast<TLoginPromptForm*>(window)->edtPassword->setText(
                    QString(database().password.constData(), database().password.size()));
            clickButton(window, QStringLiteral("BitBtn1"));
        });
    }
    auto dm = start();
    QCOMPARE(dm->FDConnection->isOpen(), !refused);
    QCOMPARE(m_prompts, refused ? 0 : 1);
    if (refused) {
        QCOMPARE(shownMessages().size(), 1);
        // The message must give the remedy as a command that can be copied, with the full name of
        // the file.
        QVERIFY2(shownMessages().first().contains(QStringLiteral("chmod 600 ") + fileName),
                 qPrintable(shownMessages().first()));
    }
}

void TestFirstRun::unreachableDatabaseOffersWelcome_data()
{
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QString>("sentence");
    // The server settings ask for a login before the connection is tried. The personal ones carry
    // LoginPrompt=No and go straight to the attempt, so no login may appear.
    QTest::addColumn<int>("prompts");
    const QString missing = QDir::tempPath() + QStringLiteral("/quillbrook-no-such-database.fdb");
    QTest::newRow("missing on the server")
        << QStringList{"DriverID=FB",
                       "Protocol=TCPIP",
                       "Server=localhost",
                       "Database=" + missing,
                       "User_Name=" + database().user,
                       "Password=" + database().password}
        << "The database " + missing + " does not exist or cannot be opened." << 1;
    // No database server is expected on port 1, so the connection fails before the database's name
    // matters. The sentence therefore names the server and not the file.
    QTest::newRow("server refuses")
        << QStringList{"DriverID=FB",
                       "Protocol=TCPIP",
                       "Server=localhost",
                       "Port=1",
                       "Database=" + missing,
                       "User_Name=" + database().user,
                       "Password=" + database().password}
        << QStringLiteral("The database server localhost cannot be reached or refuses the connection.") << 1;
    QTest::newRow("personal database gone")
        << QStringList{"DriverID=FB", "Protocol=Local", "Database=" + missing, "User_Name=SYSDBA",
                       "LoginPrompt=No"}
        << "The database " + missing + " does not exist or cannot be opened." << 0;
}

void TestFirstRun::unreachableDatabaseOffersWelcome()
{
    QFETCH(QStringList, settings);
    QFETCH(QString, sentence);
    QFETCH(int, prompts);
    // The expected sentences depend on this file not existing, and it lies in the shared temporary
    // directory, outside the test's own home.
    QFile::remove(QDir::tempPath() + QStringLiteral("/quillbrook-no-such-database.fdb"));
    writeConfigIni(QStringLiteral("[connection]\n") + settings.join(u'\n') + u'\n');
    // The login handler goes in first, as its window precedes the question and the Welcome dialog,
    // and only in the rows that expect it.
    if (prompts > 0) {
        whenModal([this](QWidget* window) {
            QVERIFY2(qobject_cast<TLoginPromptForm*>(window), "the login was expected");
            ++m_prompts;
            clickButton(window, QStringLiteral("BitBtn1"));
        });
    }
    QString question;
    whenMessage(&question, QStringLiteral("&Yes"));
    bool welcomed = false;
    whenModal([&](QWidget* window) {
        // The kind of window is noted here and checked after the start, so Cancel is clicked
        // whichever window came and the start is not left waiting.
        welcomed = qobject_cast<TWelcomeForm*>(window);
        clickButton(window, QStringLiteral("BitBtn2"));
    });
    auto dm = start();
    QCOMPARE(m_prompts, prompts);
    QCOMPARE(question, sentence + QStringLiteral("\n\nSet up the database again?"));
    QVERIFY(welcomed);
    QVERIFY(dm->Terminated());
    // The question is the single message: cancelling the Welcome dialog afterwards ends the
    // program without another one.
    QCOMPARE(shownMessages().size(), 1);
}

// Two programs of the same user on the same personal database: the second starts while the first
// still shows its main window, and both end well.
QProcessEnvironment TestFirstRun::programEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_home->path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home->filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_home->filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The child must find its own engine and lock directory, even where this process runs with
    // these variables set for the engine it uses itself.
    env.remove(QStringLiteral("FIREBIRD"));
    env.remove(QStringLiteral("FIREBIRD_LOCK"));
    return env;
}

void TestFirstRun::twoProgramsOnOnePersonalDatabase()
{
    QProcessEnvironment env = programEnvironment();
    // The file does not exist yet. The first program looks for it at intervals and keeps its main
    // window open until it appears.
    const QString hold = m_home->filePath(QStringLiteral("release"));
    env.insert(QStringLiteral("QB_DRIVE_HOLD"), hold);

    QProcess first;
    env.insert(QStringLiteral("QB_DRIVE"), QStringLiteral("personal-demo"));
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(QB_DRIVEN_PROGRAM), QStringList());
    QString firstOutput;
    // Reading takes the output out of the process, so the pieces are added up over the attempts;
    // the awaited text may arrive split between two of them.
    QTRY_VERIFY_WITH_TIMEOUT((firstOutput += QString::fromUtf8(first.readAllStandardOutput()))
                                 .contains(QStringLiteral("main window shown")),
                             qbtest::PatienceMs);
    QCOMPARE(firstOutput.split(u'\n', Qt::SkipEmptyParts),
             (QStringList{"welcome answered", "company details asked", "main window shown"}));

    QProcess second;
    // The first program got a copy of the environment, so changing env does not affect it. With
    // the hold still set, the second would wait for the same file and not end before the first.
    env.remove(QStringLiteral("QB_DRIVE_HOLD"));
    env.insert(QStringLiteral("QB_DRIVE"), QStringLiteral("close"));
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(QB_DRIVEN_PROGRAM), QStringList());
    QVERIFY2(second.waitForFinished(qbtest::PatienceMs), "the second program did not end");
    // The driver prints a line for a login or an unexpected window, too. This single line
    // therefore shows that the second program went straight to its main window on the database the
    // first had set up.
    QCOMPARE(QString::fromUtf8(second.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
             QStringList{"main window closed"});
    QCOMPARE(second.exitCode(), 0);

    // The file's existence is the signal, so it stays empty. It is made after the second program
    // has ended, which keeps the first one running for the whole life of the second.
    QFile release(hold);
    QVERIFY(release.open(QIODevice::WriteOnly));
    release.close();
    QVERIFY2(first.waitForFinished(qbtest::PatienceMs), "the first program did not end");
    QCOMPARE(first.exitCode(), 0);
}

// An engine that does not share the file (this test's own, in its default mode) holds the personal
// database: the program says so in a sentence and ends.
void TestFirstRun::personalDatabaseHeldByAnotherEngine()
{
    const QString path = m_home->filePath(QStringLiteral("data/quillbrook/quillbrook.fdb"));
    // Database and settings are made here, so the child finds a finished installation and its
    // first window is the message about the database.
    CreatePersonalDatabase(clientLibraryPath(), path, false);
    WriteSettingsFile(m_home->filePath(QStringLiteral("config/quillbrook/config.ini")),
                      PersonalDatabaseSettings(path));
    db::Connection holder;
    holder.setClientLibrary(clientLibraryPath());
    holder.setParams(PersonalDatabaseSettings(path));
    // The connection must be open before the child starts. It is declared ahead of the process and
    // so is closed after it, which keeps the file held throughout.
    holder.open();

    QProcess program;
    QProcessEnvironment env = programEnvironment();
    env.insert(QStringLiteral("QB_DRIVE"), QStringLiteral("message"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(QB_DRIVEN_PROGRAM), QStringList());
    QVERIFY2(program.waitForFinished(qbtest::PatienceMs), "the program did not end");
    // One line of output means that no login and no main window followed the message. The driver
    // ends the program with 3 on an unexpected window, so the 0 below shows an ordinary end.
    QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
             QStringList{"message: The database " + path +
                         " is in use by another program. Close that program and start Quillbrook again."});
    QCOMPARE(program.exitCode(), 0);
}

void TestFirstRun::scriptStatements_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("statements");
    // A semicolon inside a comment does not end a statement, and the comments are left out of the
    // result. COMMIT is missing from the list as well: the splitter does not pass it on.
    QTest::newRow("terminators and comments")
        << "-- a; comment\nCREATE TABLE t (a INT); /* b; */ CREATE TABLE u (b INT);\nCOMMIT;\n"
        << QStringList{"CREATE TABLE t (a INT)", "CREATE TABLE u (b INT)"};
    // Within quotes, a semicolon, a doubled quote and two hyphens are plain text, so the whole
    // line stays one statement.
    QTest::newRow("texts keep their terminators")
        << "INSERT INTO t VALUES ('a;b', 'it''s; -- here');"
        << QStringList{"INSERT INTO t VALUES ('a;b', 'it''s; -- here')"};
    // While ^ is the terminator, the semicolons in the procedure's body stay part of it. The SET
    // TERM lines themselves are not returned, and after the second one a semicolon ends statements
    // again.
    QTest::newRow("SET TERM")
        << "SET TERM ^ ;\nCREATE PROCEDURE p AS BEGIN x = 1; END^\nSET TERM ; ^\nGRANT ALL ON t TO PUBLIC;"
        << QStringList{"CREATE PROCEDURE p AS BEGIN x = 1; END", "GRANT ALL ON t TO PUBLIC"};
}

void TestFirstRun::scriptStatements()
{
    QFETCH(QString, script);
    QFETCH(QStringList, statements);
    QCOMPARE(SplitSqlScript(script), statements);
}

QBTEST_MAIN(TestFirstRun)
#include "test_firstrun.moc"
