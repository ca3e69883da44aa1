// Backup and restore of a personal database of 300,000 invoices of 2 lines (by default; the first
// argument is another number), opened by the embedded engine as the program opens it, against gbak run
// by hand on the same database. The program's Back up writes the backup and checks it by restoring it
// into a scratch database, so it is measured against gbak -b followed by gbak -c; the backup alone
// against gbak -b; the restore against gbak -c. Rounds in turns; wall times, gbak being a process of its
// own.

#include "benchsupport.h"

#include "startup/Backup.h"
#include "startup/PersonalDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>

namespace {

using namespace bench;

constexpr int DefaultInvoiceCount = 300000;
constexpr int Rounds = 5;

// Replaces whatever is at path with a new database, built by a single isql script: the schema from
// the source tree, two customers, two products, then the invoices. The invoices come from a loop
// in one EXECUTE BLOCK, so the engine runs it and isql does not send a statement for every row.
// SET TERM changes the terminator around the block because the block itself contains semicolons.
void createDatabase(const QString& path, int invoices)
{
    // Invoice i goes to customer MOD(i, 2) + 1, so invoice 1 belongs to customer 2 and invoice 2
    // to customer 1. The total 41.39 is the sum of the two lines, 6.40 + 34.99. Dates are 20
    // seconds apart: 300,000 invoices span 6,000,000 seconds, about 69 days, and end on
    // 2015-09-27. The two-string arg() fills %1 and %2 together, which leaves %3 for the count.
    const QString script =
        QStringLiteral("CREATE DATABASE '%1' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;\n"
                       "INPUT '%2/database/schema.sql';\n"
                       "INSERT INTO customer (customer_id, name) VALUES (1, 'Nordlicht Feinkost GmbH');\n"
                       "INSERT INTO customer (customer_id, name) VALUES (2, 'Harbour Supplies Ltd');\n"
                       "INSERT INTO product (product_id, name, price) VALUES (1, 'Assam tea, 250 g', 6.4);\n"
                       "INSERT INTO product (product_id, name, price) VALUES (2, 'Electric kettle', 34.99);\n"
                       "SET TERM ^ ;\n"
                       "EXECUTE BLOCK AS\n"
                       "DECLARE VARIABLE i INTEGER = 1;\n"
                       "BEGIN\n"
                       "  WHILE (i <= %3) DO BEGIN\n"
                       "    INSERT INTO invoice (invoice_id, customer_id, invoice_date, total_sale, payed)\n"
                       "    VALUES (:i, MOD(:i, 2) + 1, DATEADD(:i * 20 SECOND TO TIMESTAMP '2015-07-20 "
                       "00:00:00'), 41.39, 0);\n"
                       "    INSERT INTO invoice_line (invoice_id, product_id, quantity, sale_price)\n"
                       "    VALUES (:i, 1, 1, 6.4);\n"
                       "    INSERT INTO invoice_line (invoice_id, product_id, quantity, sale_price)\n"
                       "    VALUES (:i, 2, 1, 34.99);\n"
                       "    i = i + 1;\n"
                       "  END\n"
                       "END^\n"
                       "SET TERM ; ^\n"
                       "COMMIT;\n")
            .arg(path, QStringLiteral(QB_SOURCE_DIR))
            .arg(invoices);
    // CREATE DATABASE refuses a file that already exists.
    QFile::remove(path);
    runIsql(script, {});
}

// gbak by hand, through the embedded engine as the program's, its arguments as a user types them.
void gbak(const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // gbak takes its account from these variables when the arguments name none. A password
    // exported in the shell for some other server must not go along with the SYSDBA set here.
    env.remove(QStringLiteral("ISC_PASSWORD"));
    env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    process.setProcessEnvironment(env);
    // Errors go to stderr; merged into stdout, they are part of what readAll() puts into the
    // failure message.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("gbak"), arguments);
    if (!process.waitForStarted())
        fail(QStringLiteral("cannot start gbak: %1").arg(process.errorString()));
    // Without -1 the wait would give up after Qt's default of 30 seconds, which a large database
    // can exceed.
    process.waitForFinished(-1);
    // The exit code means something only after a normal exit, so a crash is checked for first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        fail(QStringLiteral("gbak %1 failed:\n%2")
                 .arg(arguments.join(u' '), QString::fromUtf8(process.readAll())));
}

// The CPU part of the cost covers this process alone. For a step that runs gbak it shows only the
// starting and waiting, so program and gbak can be compared by wall time but not by CPU.
Cost timed(const std::function<void()>& step)
{
    const Stopwatch watch;
    step();
    return watch.elapsed();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int invoices = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : DefaultInvoiceCount;
    const QString dir = QStringLiteral("/tmp/quillbrook-bench/backup");
    QDir().mkpath(dir);
    // Set before the client library is first used in this process, and kept if the caller has
    // chosen a folder. gbak() copies this environment for its child, so program and gbak use the
    // same lock folder.
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) {
        QDir().mkpath(dir + QStringLiteral("/lock"));
        qputenv("FIREBIRD_LOCK", QFile::encodeName(dir + QStringLiteral("/lock")));
    }
    // The count is part of the name, so each size has its own file, such as invoices-300000.fdb,
    // and a later run with the same count reuses it.
    const QString path = QStringLiteral("%1/invoices-%2.fdb").arg(dir).arg(invoices);
    if (!QFile::exists(path)) {
        std::printf("creating %s with %d invoices of 2 lines...\n", qPrintable(path), invoices);
        // Creating the database can take long; without the flush a redirected output would not
        // show the line above until later.
        std::fflush(stdout);
        createDatabase(path, invoices);
    }
    std::printf("database %s: %lld bytes\n", qPrintable(path),
                static_cast<long long>(QFileInfo(path).size()));

    const QString lib = clientLibrary();
    const QString programFile = dir + QStringLiteral("/program.fbk");
    const QString gbakFile = dir + QStringLiteral("/gbak.fbk");
    const QString programRestored = dir + QStringLiteral("/program-restored.fdb");
    const QString gbakRestored = dir + QStringLiteral("/gbak-restored.fdb");
    // Both restores read the same backup, made by gbak once before the rounds.
    const QString source = dir + QStringLiteral("/source.fbk");
    // fail() ends the run before the removal at the end of main(), so a file from a broken-off run
    // can still be here.
    QFile::remove(source);
    gbak({QStringLiteral("-b"), path, source});

    Series checked, checkedByHand, backup, backupByHand, restore, restoreByHand;
    alternate(Rounds,
              {
                  [&] { checked.add(timed([&] { BackUpDatabase(lib, path, programFile); })); },
                  [&] {
                      // Here the removals count towards the time, unlike in the restore steps
                      // below. gbakRestored must be gone before gbak -c, which does not overwrite
                      // a database, and restoreByHand leaves a file of the same name. As the order
                      // of the steps changes from round to round, each step clears its own targets
                      // and relies on no other having done it.
                      checkedByHand.add(timed([&] {
                          QFile::remove(gbakFile);
                          QFile::remove(gbakRestored);
                          gbak({QStringLiteral("-b"), path, gbakFile});
                          gbak({QStringLiteral("-c"), gbakFile, gbakRestored});
                          QFile::remove(gbakRestored);
                      }));
                  },
                  [&] { backup.add(timed([&] { WriteBackup(lib, path, programFile); })); },
                  [&] {
                      backupByHand.add(timed([&] {
                          QFile::remove(gbakFile);
                          gbak({QStringLiteral("-b"), path, gbakFile});
                      }));
                  },
                  [&] {
                      // Outside timed(), so that deleting the previous round's database is not
                      // counted as part of the restore.
                      QFile::remove(programRestored);
                      restore.add(timed([&] { RestoreDatabase(lib, source, programRestored); }));
                  },
                  [&] {
                      QFile::remove(gbakRestored);
                      restoreByHand.add(timed([&] { gbak({QStringLiteral("-c"), source, gbakRestored}); }));
                  },
              });
    printSeries("Back up (backup and its check by restore)", checked);
    printSeries("gbak -b, then gbak -c of it", checkedByHand);
    printSeries("backup alone", backup);
    printSeries("gbak -b", backupByHand);
    printSeries("restore", restore);
    printSeries("gbak -c", restoreByHand);
    // The measured series comes first and its reference second: a wall ratio of 1.1 means the
    // program took 10 % longer than gbak.
    printRatio("Back up / gbak -b + gbak -c", checked, checkedByHand, "1.2");
    printRatio("backup / gbak -b", backup, backupByHand, "1.2");
    printRatio("restore / gbak -c", restore, restoreByHand, "1.2");
    // The invoice database is deliberately not in this list; it stays for the next run.
    for (const QString& file : {programFile, gbakFile, programRestored, gbakRestored, source})
        QFile::remove(file);
    return 0;
}
