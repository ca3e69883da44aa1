// The invoice register at 300,000 invoices of 2 lines (by default; the first argument is another
// number), on a database of the local server made for it (kept between runs), in two parts:
// - the register window as the user meets it: Invoices from the main window's menu until its list's
//   first rows and the first invoice's lines are painted, and a row move (Down in the invoice list until
//   the lines of the new current invoice are painted), each against the plain client-library program
//   running the window's own statements (the list's first 50 rows, then the lines of its first invoice;
//   the lines of the invoice moved to) in a read transaction kept as the program keeps its own;
// - the layer alone: the register's statements against those of the described register (without the
//   gross, due date and state columns, the line total computed instead of stored), through the same
//   query class (the goal is at most 1.10).
// Rounds in turns; wall time and this process's CPU, median and spread.

#include "benchsupport.h"
#include "dbaccess/connection.h"
#include "dbaccess/datetime.h"
#include "dbaccess/params.h"
#include "dbaccess/query.h"
#include "dbaccess/transaction.h"
#include "forms/application.h"
#include "invoices/Invoice.h"
#include "mainwindow/Main.h"
#include "startup/dMain.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QWindow>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using namespace bench;

constexpr int DefaultInvoiceCount = 300000;
// main overwrites this from the first argument before anything reads it. The number then goes into
// the creation script, the database's file name and the range the random invoice numbers are drawn
// from, so it must not change after that.
int InvoiceCount = DefaultInvoiceCount;
constexpr int Rounds = 21;
constexpr int WindowRounds = 11;
// Used by both parts: the Downs pressed in one window round and the invoices read in one layer
// round. main refuses a database that has no more invoices than this, and measureWindow needs two
// rows more than this in the list.
constexpr int MovesPerRound = 50;
constexpr int FirstRowsCount = 50;

// Invoices 20 seconds apart from 2015-07-20 on, within the register's default range; every third one
// issued and paid, lines added as the procedures add them (the trigger keeps the line amount), totals
// written as the procedures write them.
void createDatabase(const QString& path, const QString& password)
{
    // The two-string arg fills %1 and %2 in one pass, then the count takes %3. 4320 invoices at 20
    // seconds make one day, so the due date stays 14 days after the invoice's own day: invoice
    // 4320 is dated 2015-07-21 and due 2015-08-04. Invoice 3 goes to customer 2 and is issued and
    // paid. The totals are the two lines' sum, 6.40 + 34.99 = 41.39, plus 7.86 VAT, giving 49.25.
    // SET TERM changes the terminator because the block itself contains semicolons.
    const QString script =
        QStringLiteral(
            "CREATE DATABASE 'localhost:%1' DEFAULT CHARACTER SET UTF8;\n"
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
            "    INSERT INTO invoice (invoice_id, customer_id, invoice_date, total_sale, payed, due_date, "
            "issued,\n"
            "                         paid_date, total_net, total_vat, total_gross)\n"
            "    VALUES (:i, MOD(:i, 2) + 1, DATEADD(:i * 20 SECOND TO TIMESTAMP '2015-07-20 00:00:00'), "
            "41.39,\n"
            "            IIF(MOD(:i, 3) = 0, 1, 0), DATEADD(14 + :i / 4320 DAY TO DATE '2015-07-20'),\n"
            "            IIF(MOD(:i, 3) = 0, 1, 0), NULL, 41.39, 7.86, 49.25);\n"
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
            .arg(InvoiceCount);
    // CREATE DATABASE does not overwrite an existing file, so one with another number of invoices
    // has to go first. On a first run there is nothing to remove and the call just returns false.
    QFile::remove(path);
    runIsql(script, password);
}

// The baseline for RegisterList: the join, range and order are the same in both, so the ratio of
// the two shows the cost of the added columns. A change to the FROM, WHERE or ORDER BY of one must
// be made in the other too, or the ratio compares different work.
const QStringList DescribedList = {
    QStringLiteral("SELECT invoice.invoice_id AS invoice_id, invoice.customer_id AS customer_id,"),
    QStringLiteral("  customer.NAME AS customer_name, invoice.invoice_date AS invoice_date,"),
    QStringLiteral("  invoice.total_sale AS total_sale, IIF(invoice.payed=1, 'Yes', 'No') AS payed"),
    QStringLiteral("FROM invoice JOIN customer ON customer.customer_id = invoice.customer_id"),
    QStringLiteral("WHERE invoice.invoice_date BETWEEN :date_begin AND :date_end"),
    QStringLiteral("ORDER BY invoice.invoice_date DESC, invoice.invoice_id DESC"),
};

// The register's statement as invoices/InvoiceData.cpp has it.
const QStringList RegisterList = {
    QStringLiteral("SELECT invoice.invoice_id AS invoice_id, invoice.customer_id AS customer_id,"),
    QStringLiteral("  customer.NAME AS customer_name, invoice.invoice_date AS invoice_date,"),
    QStringLiteral("  invoice.total_sale AS total_sale, IIF(invoice.payed=1, 'Yes', 'No') AS payed,"),
    QStringLiteral(
        "  IIF(invoice.doc_type = 381, -invoice.total_gross, invoice.total_gross) AS total_gross,"),
    QStringLiteral("  invoice.due_date AS due_date,"),
    QStringLiteral("  TRIM(CASE"),
    QStringLiteral(
        "    WHEN invoice.doc_type = 381 THEN IIF(invoice.issued = 1, 'Credit note', 'Credit draft')"),
    QStringLiteral("    WHEN invoice.payed = 1 THEN 'Paid'"),
    QStringLiteral("    WHEN invoice.issued = 0 THEN 'Draft'"),
    QStringLiteral("    WHEN invoice.due_date < CURRENT_DATE THEN 'Overdue'"),
    QStringLiteral("    ELSE 'Issued'"),
    QStringLiteral("  END) AS invoice_state"),
    QStringLiteral("FROM invoice JOIN customer ON customer.customer_id = invoice.customer_id"),
    QStringLiteral("WHERE invoice.invoice_date BETWEEN :date_begin AND :date_end"),
    QStringLiteral("ORDER BY invoice.invoice_date DESC, invoice.invoice_id DESC"),
};

// The baseline for RegisterLines: the total is multiplied out for each row as it is read, and the
// name comes straight from the product.
const QStringList DescribedLines = {
    QStringLiteral(
        "SELECT invoice_line.invoice_line_id AS invoice_line_id, invoice_line.invoice_id AS invoice_id,"),
    QStringLiteral("  invoice_line.product_id AS product_id, product.name AS productname,"),
    QStringLiteral("  invoice_line.quantity AS quantity, invoice_line.sale_price AS sale_price,"),
    QStringLiteral("  invoice_line.quantity * invoice_line.sale_price AS total"),
    QStringLiteral("FROM invoice_line JOIN product ON product.product_id = invoice_line.product_id"),
    QStringLiteral("WHERE invoice_line.invoice_id = :invoice_id ORDER BY invoice_line.invoice_line_id"),
};

// Reads the stored line amount, and takes the name kept on the line, falling back to the product's
// name where the line has none. Both differences from DescribedLines are in the measured ratio.
const QStringList RegisterLines = {
    QStringLiteral(
        "SELECT invoice_line.invoice_line_id AS invoice_line_id, invoice_line.invoice_id AS invoice_id,"),
    QStringLiteral("  invoice_line.product_id AS product_id,"),
    QStringLiteral("  COALESCE(invoice_line.product_name, product.name) AS productname,"),
    QStringLiteral("  invoice_line.quantity AS quantity, invoice_line.sale_price AS sale_price,"),
    QStringLiteral("  invoice_line.line_amount AS total"),
    QStringLiteral("FROM invoice_line JOIN product ON product.product_id = invoice_line.product_id"),
    QStringLiteral("WHERE invoice_line.invoice_id = :invoice_id ORDER BY invoice_line.invoice_line_id"),
};

// The watch runs from its construction, so whatever must stay out of the figure has to be done
// before the call, and checks of the result after it.
template <typename F> Cost timed(F f)
{
    Stopwatch clock;
    f();
    return clock.elapsed();
}

// Runs the statements of the layer part. It borrows the connection and the transaction and closes
// neither: both must outlive it, and main starts the transaction once beforehand, so no measured
// time includes a transaction start.
struct Lists
{
    db::Connection* connection;
    db::Transaction* transaction;

    // Opens the list as the register does: prepared, executed, its first block fetched.
    Cost open(const QStringList& sql)
    {
        // A new query for each call, so that nothing prepared by an earlier round is reused and
        // preparing stays part of the measured open.
        db::Query query;
        query.setConnection(connection);
        query.setTransaction(transaction);
        query.setReadOnly(true);
        query.setSql(sql);
        // A fixed range, whatever the data module's dates are. It covers the created invoices up
        // to number 384,479, the last one before midnight at the end of 2015-10-16; the default
        // 300,000 end on 2015-09-27, so all of them match.
        query.setParam(QStringLiteral("DATE_BEGIN"),
                       QVariant::fromValue(db::SqlTimestamp{2015, 7, 18, 0, 0, 0, 0}));
        query.setParam(QStringLiteral("DATE_END"),
                       QVariant::fromValue(db::SqlTimestamp{2015, 10, 16, 23, 59, 59, 999}));
        const Cost cost = timed([&] { query.open(); });
        // Checked after the clock has been read. An empty list would give a fast but meaningless
        // time, so the run ends instead.
        if (query.recordCount() == 0)
            fail(QStringLiteral("the list is empty"));
        query.close();
        return cost;
    }

    // A row move: the line list of each of the invoices read again for it.
    Cost moves(const QStringList& sql, const std::vector<int>& invoices)
    {
        // One query object serves all the invoices: its SQL is set once, before the clock starts,
        // and in the loop only the parameter changes.
        db::Query query;
        query.setConnection(connection);
        query.setTransaction(transaction);
        query.setReadOnly(true);
        query.setSql(sql);
        const Cost all = timed([&] {
            for (int id : invoices) {
                // Closed before the parameter changes, so that the open that follows runs the
                // statement again for the new invoice. On the first pass nothing is open yet.
                query.close();
                query.setParam(QStringLiteral("INVOICE_ID"), id);
                query.open();
                // The creation script gives each invoice exactly two lines, so another count means
                // that the database is not the one this program made.
                if (query.recordCount() != 2)
                    fail(QStringLiteral("invoice %1 has %2 lines").arg(id).arg(query.recordCount()));
            }
        });
        // The mean per invoice, so a round adds one value to its series: 50 invoices read in 100
        // ms count as 2 ms. The list must not be empty, as its size is the divisor; main passes
        // MovesPerRound numbers.
        return {all.wall / double(invoices.size()), all.cpu / double(invoices.size())};
    }
};

// Searches the main window's children anew at each call, since the form is destroyed and created
// again between rounds. Null when there is no main window or no register open in it.
TInvoiceForm* registerWindow()
{
    return MainForm ? MainForm->findChild<TInvoiceForm*>() : nullptr;
}

// Climbs the parent chain, beginning with the object itself, until it meets the register's form; a
// null object or a chain without the form gives false.
bool inRegister(const QObject* object)
{
    for (; object; object = object->parent()) {
        if (qobject_cast<const TInvoiceForm*>(object))
            return true;
    }
    return false;
}

// The test behind both paint watchers. An area passes when it is an item view inside the register
// whose model already has rows, so neither an empty grid's first paint nor a grid of the same name
// in another window ends a measurement.
QAbstractItemView* registerGrid(QAbstractScrollArea* area)
{
    auto* view = qobject_cast<QAbstractItemView*>(area);
    return view && inRegister(view) && view->model() && view->model()->rowCount() > 0 ? view : nullptr;
}

// sendEvent delivers at once and does not take the event over, so both events can live on the
// stack, and the target's key handlers have run by the time this returns.
void press(QWidget* target, int key)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &up);
}

// Lets at least 30 ms pass before settling, so that work left over from closing a window or from a
// move does not fall into the next measurement.
void quiet()
{
    QElapsedTimer idle;
    idle.start();
    waitUntil([&] { return idle.elapsed() >= 30; }, QStringLiteral("a quiet moment"));
    settle();
}

// The QPointer becomes null when the form is really destroyed, not merely hidden. Waiting for that
// keeps registerWindow from finding the old form in the next round. Does nothing when no register
// is open.
void closeRegister()
{
    QPointer<TInvoiceForm> window = registerWindow();
    if (!window)
        return;
    window->actExit->trigger();
    waitUntil([&] { return window.isNull(); }, QStringLiteral("the register to close"));
    quiet();
}

// The register window from the main window's menu and its row moves against the plain program.
void measureWindow(const QString& path, const QString& password)
{
    const QString config = connectDataModule(path, password);
    MainForm = new TMainForm();
    MainForm->show();
    // A window has no handle until its native window exists, and paints nothing before it is
    // exposed; opening the register earlier would count the main window's own appearance.
    waitUntil([] { return MainForm->windowHandle() && MainForm->windowHandle()->isExposed(); },
              QStringLiteral("the main window"));

    // A paint of the lines counts once their model has been reset after the step began.
    bool linesReset = false;
    FirstPaint listPainted(QStringLiteral("MasterGrid"),
                           [](QAbstractScrollArea* area) { return registerGrid(area) != nullptr; });
    // linesReset is read at each paint through the reference. Without it, a repaint of the
    // previous invoice's lines, for instance when the focus changes, would end a move's
    // measurement too early.
    FirstPaint linesPainted(QStringLiteral("DetailGrid"),
                            [&](QAbstractScrollArea* area) { return linesReset && registerGrid(area); });
    // The lines re-read: their query reset or its grid's model changed, whichever the window shows.
    std::vector<QMetaObject::Connection> linesWatch;
    const auto unwatchLines = [&] {
        for (const QMetaObject::Connection& c : linesWatch)
            QObject::disconnect(c);
        linesWatch.clear();
    };
    // Drops the previous connections first, so that repeated calls do not pile up handlers, then
    // looks up the grid's present model, which may be another one than at the last move. The
    // register must be open, since the form and its grid are used without a check.
    const auto watchLines = [&] {
        unwatchLines();
        const auto seen = [&] { linesReset = true; };
        auto* grid = registerWindow()->findChild<QAbstractItemView*>(QStringLiteral("DetailGrid"));
        QAbstractItemModel* model = grid->model();
        linesWatch.push_back(QObject::connect(model, &QAbstractItemModel::modelReset, seen));
        linesWatch.push_back(QObject::connect(model, &QAbstractItemModel::rowsInserted, seen));
        linesWatch.push_back(QObject::connect(model, &QAbstractItemModel::layoutChanged, seen));
        linesWatch.push_back(QObject::connect(model, &QAbstractItemModel::dataChanged, seen));
        if (auto* query = registerWindow()->findChild<db::Query*>(QStringLiteral("qryInvoiceLine"))) {
            linesWatch.push_back(QObject::connect(query, &db::Query::reset, seen));
            linesWatch.push_back(QObject::connect(query, &db::Query::opened, seen));
        }
    };
    struct Opened
    {
        Cost list, complete;
    };
    // Opens the register from the menu and waits for both grids. The two watchers share one clock
    // and are armed before the trigger, so a paint that happens while the menu action still runs
    // is not missed.
    const auto openRegister = [&] {
        Stopwatch clock;
        linesReset = true; // the lines grid is new: its first paint with rows is the first invoice's
        listPainted.arm(&clock);
        linesPainted.arm(&clock);
        MainForm->miInvoice->trigger();
        waitUntil([&] { return listPainted.done() && linesPainted.done(); },
                  QStringLiteral("the register's first rows and lines"));
        const Cost list = listPainted.cost(), lines = linesPainted.cost();
        // The opening is complete at the later of the two paints: with the list at 40 ms and the
        // lines at 55 ms it is 55 ms, and the other way round the list's time counts. The CPU
        // figure comes from the same paint.
        return Opened{list, lines.wall > list.wall ? lines : list};
    };

    openRegister(); // warms the server's cache and gives the statements
    TInvoiceForm* window = registerWindow();
    auto* invoices = window->findChild<db::Query*>(QStringLiteral("qryInvoice"));
    auto* linesQuery = window->findChild<db::Query*>(QStringLiteral("qryInvoiceLine"));
    if (!invoices || !linesQuery)
        fail(QStringLiteral("the register has no qryInvoice or qryInvoiceLine"));
    db::Params positional;
    // Rewrites the named parameters as positional ones, which the plain client library takes by
    // order; range therefore holds the beginning first and the end second. The texts are taken
    // from the window's own queries and must be copied before closeRegister destroys them.
    const QByteArray listSql = positional.parse(invoices->sql().join(u'\n')).toUtf8();
    const QByteArray linesSql = db::Params().parse(linesQuery->sql().join(u'\n')).toUtf8();
    const auto stamp = [](const db::SqlTimestamp& t) {
        return QVariant(
            QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second, int(t.fraction))));
    };
    // The same dates the data module gives the program, so that both sides select the same
    // invoices.
    const std::vector<QVariant> range{stamp(dmMain->BeginDateSt()), stamp(dmMain->EndDateSt())};
    closeRegister();

    RawSession raw(clientLibrary(), serverUrl(path), password);
    raw.keepReadTransaction();
    std::vector<int> listed; // the invoices' numbers in the list's order
    raw.fetchWith(listSql, range, MovesPerRound + 2, [&](const RawSession::Rows& rows) {
        for (const auto& row : rows)
            listed.push_back(int(raw.number(row.data(), 0)));
    });
    // The highest index rawMoveRound uses is MovesPerRound + 1, so with 50 moves the list must
    // have at least 52 rows, numbered 0 to 51.
    if (int(listed.size()) <= MovesPerRound + 1)
        fail(QStringLiteral("the register lists only %1 invoices").arg(listed.size()));
    // Reads the invoice's lines with the window's statement. The limit of 50 rows is well above
    // the two lines an invoice has, so the whole result is fetched.
    const auto rawLines = [&](int invoice) {
        const long long n = raw.fetchWith(linesSql, {invoice}, FirstRowsCount, {});
        if (n == 0)
            fail(QStringLiteral("invoice %1 has no lines").arg(invoice));
    };

    Series rawOpen, windowOpen, windowList, rawMove, windowMove;
    int unpainted = 0;
    // The counterpart of opening the window: the list's first 50 rows, then the lines of the
    // invoice in the first row, whose number is in column 0. One clock covers both statements; the
    // small query after it is not counted.
    const auto rawOpenRound = [&] {
        Stopwatch clock;
        int first = -1;
        raw.fetchWith(listSql, range, FirstRowsCount,
                      [&](const RawSession::Rows& rows) { first = int(raw.number(rows.at(0).data(), 0)); });
        rawLines(first);
        rawOpen.add(clock.elapsed());
        raw.selectCount("SELECT 1 FROM RDB$DATABASE");
    };
    const auto windowOpenRound = [&] {
        const Opened opened = openRegister();
        windowList.add(opened.list);
        windowOpen.add(opened.complete);
        closeRegister();
    };
    // Starts at row 2 to match the window's round: when the unmeasured Down there leaves the list
    // on row 1, the 50 measured ones reach rows 2 to 51, the same invoices as listed[2] to
    // listed[51] here.
    const auto rawMoveRound = [&] {
        for (int i = 1; i <= MovesPerRound; ++i) {
            Stopwatch clock;
            rawLines(listed[size_t(i) + 1]);
            rawMove.add(clock.elapsed());
        }
        raw.selectCount("SELECT 1 FROM RDB$DATABASE");
    };
    // Opens a new register each round, so that the moves start again from the top of the list, and
    // gives the grid the focus before the keys are sent.
    const auto windowMoveRound = [&] {
        openRegister();
        auto* grid = registerWindow()->findChild<QAbstractItemView*>(QStringLiteral("MasterGrid"));
        grid->setFocus(Qt::OtherFocusReason);
        {
            // The first Down gives the grid its current cell where it had none; not measured.
            Stopwatch clock;
            watchLines();
            linesReset = false;
            linesPainted.arm(&clock);
            press(grid, Qt::Key_Down);
            QElapsedTimer settling;
            settling.start();
            // Ends after a second even if nothing was painted, because this Down may leave the
            // current invoice as it was and then no lines are read again.
            waitUntil([&] { return linesPainted.done() || settling.elapsed() > 1000; },
                      QStringLiteral("the first move"));
        }
        quiet();
        for (int i = 1; i <= MovesPerRound; ++i) {
            Stopwatch clock;
            watchLines();
            // Cleared after the watch is set and before the key is sent, so that only a change
            // from this move on lets a paint count.
            linesReset = false;
            linesPainted.arm(&clock);
            press(grid, Qt::Key_Down);
            QElapsedTimer waited;
            waited.start();
            // The time limit makes the wait end normally, so that one move without a paint is
            // reported and left out instead of stopping the whole run.
            waitUntil([&] { return linesPainted.done() || waited.elapsed() > 5000; },
                      QStringLiteral("the next invoice's lines"));
            if (!linesPainted.done()) {
                // Reported, not measured: a move whose lines the grid never painted.
                ++unpainted;
                std::fprintf(stderr,
                             "move %d: no lines painted within 5 s (list row %d, lines re-read: %s)\n", i,
                             grid->currentIndex().row(), linesReset ? "yes" : "no");
                continue;
            }
            windowMove.add(linesPainted.cost());
        }
        unwatchLines();
        closeRegister();
    };
    alternate(WindowRounds, {rawOpenRound, windowOpenRound});
    // Half the rounds, 11 / 2 = 5, since each move is a value of its own here: five rounds give
    // 250 values for the plain program and up to 250 for the window.
    alternate(WindowRounds / 2, {rawMoveRound, windowMoveRound});

    std::printf("the register window, %d invoices listed in its range; median (min-max), rounds in turns:\n",
                InvoiceCount);
    printSeries("(a) client library: list's 50 rows + lines", rawOpen);
    printSeries("(b) Invoices from the menu: rows + lines", windowOpen);
    printSeries("    of which the list's first rows painted", windowList);
    printSeries("(a) client library: an invoice's lines", rawMove);
    printSeries("(b) row move: Down until the lines painted", windowMove);
    if (unpainted > 0)
        std::printf("    moves whose lines were not painted within 5 s (left out): %d\n", unpainted);
    printRatio("register open (b)/(a)", windowOpen, rawOpen, "what the window adds to its statements");
    printRatio("register row move (b)/(a)", windowMove, rawMove, "what the window adds to its statement");

    // The windows go before the data module they work with, and the configuration file is removed
    // when both are gone.
    delete MainForm;
    delete dmMain;
    dmMain = nullptr;
    QFile::remove(config);
}

} // namespace

int main(int argc, char** argv)
{
    ui::Application app(argc, argv);
    ui::Application::setTitle(QStringLiteral("Quillbrook"));
    // toInt gives 0 for text that is not a number, so the check below refuses that as well as a
    // number too small.
    if (argc > 1)
        InvoiceCount = QString::fromLocal8Bit(argv[1]).toInt();
    if (InvoiceCount <= MovesPerRound)
        fail(QStringLiteral("give a number of invoices over %1").arg(MovesPerRound));
    // The count is part of the name, so databases of different sizes are kept side by side.
    const QString path = QStringLiteral("/tmp/quillbrook-bench/register-%1.fdb").arg(InvoiceCount);
    makeServerWritable(QFileInfo(path).absolutePath());
    const QString password = sysdbaPassword();
    bool reuse = false;
    if (QFile::exists(path)) {
        RawSession probe(clientLibrary(), serverUrl(path), password);
        // The block that fills the tables is committed at its end, so a creation broken off before
        // that leaves a count that does not match and the database is made again. The probe's
        // scope ends before createDatabase removes the file.
        reuse = probe.selectCount("SELECT COUNT(*) FROM invoice") == InvoiceCount;
    }
    if (!reuse) {
        std::printf("creating %s with %d invoices of 2 lines...\n", qPrintable(path), InvoiceCount);
        // Creating the database takes a while; without the flush the message could stay in the
        // buffer when the output is not a terminal.
        std::fflush(stdout);
        createDatabase(path, password);
    }
    measureWindow(path, password);

    db::Connection connection;
    connection.setClientLibrary(clientLibrary());
    connection.setParams({QStringLiteral("DriverID=FB"), QStringLiteral("Protocol=TCPIP"),
                          QStringLiteral("Server=localhost"), QStringLiteral("Database=") + path,
                          QStringLiteral("CharacterSet=UTF8"), QStringLiteral("User_Name=SYSDBA")});
    connection.setParam(QStringLiteral("Password"), password);
    connection.open();
    db::Transaction transaction;
    transaction.setConnection(&connection);
    transaction.setOptions({true, db::Transaction::Isolation::ReadCommitted, false});
    transaction.start();
    Lists lists{&connection, &transaction};

    // A fixed seed: runs with the same number of invoices read the same ones. The bounds are
    // inclusive and match the numbers the script gives, 1 to InvoiceCount.
    std::mt19937 random(16);
    std::uniform_int_distribution<int> invoice(1, InvoiceCount);
    Series describedOpen, registerOpen, describedMove, registerMove;
    // Warm the cache with both, then take turns so that neither always runs on a warmer one.
    lists.open(DescribedList);
    lists.open(RegisterList);
    for (int round = 0; round < Rounds; ++round) {
        // Drawn before anything is timed and used for both line statements, so the two read the
        // same invoices within a round.
        std::vector<int> ids;
        for (int i = 0; i < MovesPerRound; ++i)
            ids.push_back(invoice(random));
        if (round % 2 == 0) {
            describedOpen.add(lists.open(DescribedList));
            registerOpen.add(lists.open(RegisterList));
            describedMove.add(lists.moves(DescribedLines, ids));
            registerMove.add(lists.moves(RegisterLines, ids));
        } else {
            registerOpen.add(lists.open(RegisterList));
            describedOpen.add(lists.open(DescribedList));
            registerMove.add(lists.moves(RegisterLines, ids));
            describedMove.add(lists.moves(DescribedLines, ids));
        }
    }
    // Ended before the connection it belongs to is closed; the queries are already gone, being
    // local to the methods of Lists.
    transaction.commit();
    connection.close();

    std::printf("the layer alone, %d invoices; median (min-max) of %d rounds, a row move per invoice:\n",
                InvoiceCount, Rounds);
    printSeries("open, described columns", describedOpen);
    printSeries("open, with gross, due, state", registerOpen);
    printSeries("row move, described lines", describedMove);
    printSeries("row move, stored line amounts", registerMove);
    // The register's time is divided by the baseline's, so 11 ms against 10 ms gives 1.10, just
    // within the goal. The goal is printed for the reader; the exit code does not depend on it.
    printRatio("layer open register/described", registerOpen, describedOpen, "goal <= 1.10");
    printRatio("layer row move register/described", registerMove, describedMove, "goal <= 1.10");
    return 0;
}
