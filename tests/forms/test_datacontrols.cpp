/*
 * Drives bound edit boxes, a memo and a grid with real key and mouse events and checks that they
 * stay in step with one query. The test window puts a single data source between that query and
 * all its controls, so a move, an edit or a cancel on one side must show on the other. Before each
 * test the table gets three rows, Anvil, Bolt and Chain, which the query orders by name as records
 * 0, 1 and 2. Posted changes stay in the query's cache, so results are read from the query and the
 * grid's model. The connection lasts for the whole run and must outlive every window.
 */
#include "dbaccess/busy.h"
#include "dbaccess/connection.h"
#include "dbaccess/error.h"
#include "dbaccess/query.h"
#include "dbaccess/querymodel.h"
#include "dbaccess/transaction.h"
#include "forms/application.h"
#include "forms/characterlimit.h"
#include "forms/datasource.h"
#include "forms/dbedit.h"
#include "forms/dbgrid.h"
#include "forms/dbmemo.h"
#include "forms/form.h"
#include "session/waitcursor.h"
#include "support/fixture.h"
#include "support/modal.h"
#include "support/testmain.h"
#include "support/typing.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace qbtest;

namespace {

// What is not set here, such as visibility, key and display format, keeps its default until the
// caller changes it. A size of 0 is for types without a length.
db::FieldDef field(const QString& name, db::FieldType type, const QString& label, int size = 0)
{
    db::FieldDef def;
    def.name = name;
    def.type = type;
    def.displayLabel = label;
    def.size = size;
    return def;
}

// A window over the product list with the boxes an editor has, and a grid.
class ProductWindow : public ui::Form
{
public:
    ProductWindow(db::Connection* connection)
    {
        resize(560, 400);
        read = new db::Transaction(this, "trRead");
        read->setConnection(connection);
        // Read committed lets a later refresh see rows another connection has committed since this
        // transaction began; the scrolling test depends on that.
        read->setOptions({true, db::Transaction::Isolation::ReadCommitted, false});
        read->start();
        query = new db::Query(this, "qryGoods");
        query->setConnection(connection);
        query->setTransaction(read);
        query->setSql({"SELECT", "    product_id,", "    name,", "    price,", "    description", "FROM",
                       "    product", "ORDER BY name"});
        db::FieldDef id = field("PRODUCT_ID", db::FieldType::Integer, "Id");
        // Hidden from the grid but still the row's key. With the description hidden too, the
        // grid's column 0 is the name and column 1 the price.
        id.visible = false;
        id.key = true;
        db::FieldDef name = field("NAME", db::FieldType::String, "Name", 40);
        db::FieldDef price = field("PRICE", db::FieldType::Float, "Price");
        // Used by the grid and by the price box when it shows a stored value: 10.5 appears as
        // 10.50.
        price.displayFormat = "0.00";
        db::FieldDef description = field("DESCRIPTION", db::FieldType::Memo, "Description");
        description.visible = false;
        query->setFields({id, name, price, description});
        // Edits stay in the change log; nothing here writes to the database.
        query->setCachedUpdates(true);
        source = new ui::DataSource(this, "DataSource");
        source->setDataSet(query);

        auto* layout = new QVBoxLayout(this);
        grid = new ui::DBGrid(this, "DBGrid");
        grid->setDataSource(source);
        edtName = new ui::DBEdit(this, "DBEdit1");
        edtName->bind(source, "NAME");
        edtPrice = new ui::DBEdit(this, "DBEdit2");
        edtPrice->setNumeric(true);
        edtPrice->bind(source, "PRICE");
        memo = new ui::DBMemo(this, "DBMemo1");
        // A box can be bound to a column the grid does not show.
        memo->bind(source, "DESCRIPTION");
        // Bound to nothing: it gives the focus a place to go, so that a test can leave a bound box
        // and trigger its write.
        other = new QLineEdit(this);
        for (QWidget* w :
             {static_cast<QWidget*>(grid), static_cast<QWidget*>(edtName), static_cast<QWidget*>(edtPrice),
              static_cast<QWidget*>(memo), static_cast<QWidget*>(other)})
            layout->addWidget(w);
    }
    // The query is closed before the transaction it reads in is ended. This body runs before the
    // child objects are deleted, so both are still there.
    ~ProductWindow() override
    {
        query->close();
        if (read->isActive())
            read->commit();
    }

    // These are created in the constructor with the window as parent and go with it. They are
    // public so the tests can reach them directly.
    db::Transaction* read;
    db::Query* query;
    ui::DataSource* source;
    ui::DBGrid* grid;
    ui::DBEdit* edtName;
    ui::DBEdit* edtPrice;
    ui::DBMemo* memo;
    QLineEdit* other;
};

} // namespace

class TestDataControls : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void boxesFollowTheCurrentRow();
    void typingEditsAndLeavingWrites();
    // Qt Test calls this before the test of the same name and runs that test once for each row it
    // adds.
    void postTakesWhatIsBeingTyped_data();
    void postTakesWhatIsBeingTyped();
    void typingOnAnEmptyListInserts();
    void cancelShowsTheRowAgain();
    void memoEscDropsOnlyTheNewTyping();
    void readOnlyPaneNeverChangesTheRow();
    void gridLayout();
    void gridAndQueryFollowEachOther();
    void gridShowsTheRowSelectedOnlyWithTheFocus();
    void scrollingOnFetchesWithoutJumpingBack();
    void gridKeysAndDoubleClick();
    void waitCursorWhileTheLayerWorks();

private:
    // Not among the private slots, so Qt Test does not take it for a test of its own.
    void openWindow();

    std::unique_ptr<db::Connection> m_connection;
    // Null between tests; init() creates the window and cleanup() deletes it.
    ProductWindow* m_window = nullptr;
};

void TestDataControls::initTestCase()
{
    ui::Application::setTitle("Quillbrook");
    // Set up once for the run; the last test relies on it when it looks for the wait cursor.
    session::installWaitCursor();
    m_connection = database().connect();
}

void TestDataControls::init()
{
    shownMessages().clear();
    database().reset();
    database().exec("INSERT INTO product (name, price, description) VALUES ('Anvil', 10.5, 'heavy')");
    // A Firebird string literal has no escape for a line break, so the break is joined in as
    // character 10. The memo is expected to show it as a new line.
    database().exec("INSERT INTO product (name, price, description) VALUES ('Bolt', 0.25, 'small' || "
                    "ASCII_CHAR(10) || 'round')");
    // The missing description checks that a null empties the memo and does not leave the text of
    // the row before.
    database().exec("INSERT INTO product (name, price, description) VALUES ('Chain', 3, NULL)");
    openWindow();
}

void TestDataControls::openWindow()
{
    // The controls are bound while the query is still closed, so it is the opening at the end that
    // has to fill them.
    m_window = new ProductWindow(m_connection.get());
    m_window->show();
    m_window->query->open();
}

void TestDataControls::cleanup()
{
    // Deleting the window closes the query and ends its transaction while the connection is still
    // there.
    delete m_window;
    m_window = nullptr;
    QVERIFY(waitForModalsDone());
}

void TestDataControls::cleanupTestCase()
{
    m_connection.reset();
}

void TestDataControls::boxesFollowTheCurrentRow()
{
    ProductWindow& w = *m_window;
    QCOMPARE(w.edtName->text(), QString("Anvil"));
    // The limit comes from the size of 40 given to the field, not from a setting on the box.
    QCOMPARE(ui::characterLimit(w.edtName), 40);
    QCOMPARE(w.edtPrice->text(), QString("10.50"));
    QCOMPARE(w.memo->toPlainText(), QString("heavy"));
    // Record numbers count from 0, so 1 is the second row, Bolt.
    w.query->setRecNo(1);
    QCOMPARE(w.edtName->text(), QString("Bolt"));
    QCOMPARE(w.edtPrice->text(), QString("0.25"));
    QCOMPARE(w.memo->toPlainText(), QString("small\nround"));
    w.query->next();
    QCOMPARE(w.edtName->text(), QString("Chain"));
    QCOMPARE(w.memo->toPlainText(), QString());
    // Closing the query must empty the boxes, or they would go on showing a row that is no longer
    // there.
    w.query->close();
    QCOMPARE(w.edtName->text(), QString());
    QCOMPARE(w.edtPrice->text(), QString());
}

// Typing puts the query into edit state at once, but the field takes the text only when the box is
// left or the row is posted. The steps follow one row through that, including a text that is
// refused.
void TestDataControls::typingEditsAndLeavingWrites()
{
    ProductWindow& w = *m_window;
    focus(w.edtName);
    retype(w.edtName, "Axe");
    QCOMPARE(w.query->state(), db::Query::State::Edit);
    // The state has changed but the value has not: the new text is so far only in the box.
    QCOMPARE(w.query->fieldByName("NAME").asString(), QString("Anvil"));
    focus(w.edtPrice);
    QCOMPARE(w.query->fieldByName("NAME").asString(), QString("Axe"));
    retype(w.edtPrice, "12.5");
    focus(w.other);
    QCOMPARE(w.query->fieldByName("PRICE").asFloat(), 12.5);
    // Once written, the value is shown again in its display format, so 12.5 turns into 12.50.
    QCOMPARE(w.edtPrice->text(), QString("12.50"));

    // A text that is no number is refused when the box is left, and again by the post.
    focus(w.edtPrice);
    // The beginning of an exponent such as 1e2, so it can be typed, but it is not yet a number.
    retype(w.edtPrice, "1e");
    // Registered before the focus moves, because the move itself opens the modal box.
    answerMessageBox(QMessageBox::Ok);
    focus(w.other);
    QVERIFY(waitForModalsDone());
    QCOMPARE(shownMessages(), QStringList{"'1e' is not a valid floating point value for field 'Price'"});
    w.activateWindow(); // no window manager gives it back after the box
    QTRY_VERIFY(w.edtPrice->hasFocus());
    // The refused text stays in the box with the focus, so the user can correct it.
    QCOMPARE(w.edtPrice->text(), QString("1e"));
    QVERIFY_THROWS_EXCEPTION(db::Error, w.query->post());
    // The failed post leaves the edit open; the name written earlier is still part of it and goes
    // through with the corrected price below.
    QCOMPARE(w.query->state(), db::Query::State::Edit);
    retype(w.edtPrice, "7");
    w.query->post();
    QCOMPARE(w.query->state(), db::Query::State::Browse);
    QCOMPARE(w.query->fieldByName("PRICE").asFloat(), 7.0);
    QCOMPARE(w.query->fieldByName("NAME").asString(), QString("Axe"));
    // The grid shows the posted values without a refresh, although nothing was written to the
    // database.
    QCOMPARE(w.grid->model()->index(0, 0).data().toString(), QString("Axe"));
    QCOMPARE(w.grid->model()->index(0, 1).data().toString(), QString("7.00"));
}

void TestDataControls::postTakesWhatIsBeingTyped_data()
{
    QTest::addColumn<QString>("typed");
    // An invalid QVariant stands for a null in the field, which is what an emptied number box must
    // store, and not 0.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("decimal") << "12.5" << QVariant(12.5) << "12.50";
    QTest::newRow("exponent") << "1e2" << QVariant(100.0) << "100.00";
    QTest::newRow("empty") << "" << QVariant() << "";
}

void TestDataControls::postTakesWhatIsBeingTyped()
{
    QFETCH(QString, typed);
    QFETCH(QVariant, stored);
    QFETCH(QString, shown);
    ProductWindow& w = *m_window;
    focus(w.edtPrice);
    retype(w.edtPrice, typed);
    if (typed.isEmpty())
        QTest::keyClick(w.edtPrice, Qt::Key_Backspace); // an edit that leaves the box empty
    QCOMPARE(w.query->state(), db::Query::State::Edit);
    w.query->post(); // the box still has the focus
    // Null is compared first and the number only where there is one, so a null cannot pass as 0.
    QCOMPARE(w.query->fieldByName("PRICE").isNull(), stored.isNull());
    if (!stored.isNull())
        QCOMPARE(w.query->fieldByName("PRICE").asFloat(), stored.toDouble());
    // The post also rewrites the box that still has the focus: 1e2 becomes 100.00.
    QCOMPARE(w.edtPrice->text(), shown);
}

void TestDataControls::typingOnAnEmptyListInserts()
{
    // The window from init() goes first, so its query and transaction are ended before the table
    // is emptied. The new window then opens on no rows.
    delete m_window;
    database().reset();
    openWindow();
    ProductWindow& w = *m_window;
    QVERIFY(w.query->isEmpty());
    focus(w.edtName);
    QTest::keyClicks(w.edtName, "New");
    // With no row to edit, the first key starts a new one.
    QCOMPARE(w.query->state(), db::Query::State::Insert);
    // Starting the insert clears the boxes; the whole word shows that the key which started it was
    // not lost.
    QCOMPARE(w.edtName->text(), QString("New"));
    w.query->post();
    QCOMPARE(w.query->recordCount(), 1);
    QCOMPARE(w.query->fieldByName("NAME").asString(), QString("New"));
    QCOMPARE(w.grid->model()->rowCount(), 1);
}

void TestDataControls::cancelShowsTheRowAgain()
{
    ProductWindow& w = *m_window;
    focus(w.edtName);
    retype(w.edtName, "Typed");
    // Cancelled while the box still has the focus, so the typed text is dropped without ever
    // reaching the field.
    w.query->cancel();
    QCOMPARE(w.edtName->text(), QString("Anvil"));
    QCOMPARE(w.query->state(), db::Query::State::Browse);

    w.query->insert();
    QCOMPARE(w.edtName->text(), QString());
    QTest::keyClicks(w.edtName, "Fresh");
    w.query->cancel();
    // The new row is gone and the boxes return to the row that was current before the insert.
    QCOMPARE(w.edtName->text(), QString("Anvil"));
    QCOMPARE(w.query->recordCount(), 3);
}

void TestDataControls::memoEscDropsOnlyTheNewTyping()
{
    ProductWindow& w = *m_window;
    focus(w.memo);
    w.memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(w.memo, " iron");
    QCOMPARE(w.query->state(), db::Query::State::Edit);
    // Leaving the memo writes its text into the open edit, and that text becomes what Esc later
    // goes back to.
    focus(w.other);
    QCOMPARE(w.query->fieldByName("DESCRIPTION").asString(), QString("heavy iron"));
    focus(w.memo);
    w.memo->moveCursor(QTextCursor::End);
    QTest::keyClick(w.memo, Qt::Key_Return);
    QTest::keyClicks(w.memo, "block");
    QTest::keyClick(w.memo, Qt::Key_Escape);
    // Esc takes back the typing since the memo was entered again, line break included, and not the
    // earlier change, which would give just heavy. The edit stays open and can still be posted.
    QCOMPARE(w.memo->toPlainText(), QString("heavy iron"));
    w.query->post();
    QCOMPARE(w.query->fieldByName("DESCRIPTION").asString(), QString("heavy iron"));
}

void TestDataControls::readOnlyPaneNeverChangesTheRow()
{
    ProductWindow& w = *m_window;
    w.memo->setReadOnly(true);
    focus(w.memo);
    QTest::keyClicks(w.memo, "abc");
    QTest::keyClick(w.memo, Qt::Key_Return);
    // Selecting everything must still work when the memo is read-only, so its text can be copied.
    QTest::keyClick(w.memo, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(w.memo->textCursor().selectedText(), QString("heavy"));
    QCOMPARE(w.query->state(), db::Query::State::Browse);
    QCOMPARE(w.memo->toPlainText(), QString("heavy"));
    w.query->setRecNo(1);
    // Being read-only stops the typing but not the binding: the memo still follows the row.
    QCOMPARE(w.memo->toPlainText(), QString("small\nround"));
}

void TestDataControls::gridLayout()
{
    ui::DBGrid* grid = m_window->grid;
    QCOMPARE(grid->model()->columnCount(), 2);
    QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QString("Name"));
    QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), QString("Price"));
    const int average = grid->fontMetrics().averageCharWidth();
    // The name column gets room for the 40 characters of its field. The price has no size, so its
    // width is only held between 10 and 20 average characters.
    QVERIFY(grid->columnWidth(0) >= 40 * average);
    QVERIFY(grid->columnWidth(1) >= 10 * average);
    QVERIFY(grid->columnWidth(1) < 20 * average);
    QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(grid->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!grid->isSortingEnabled());
    QVERIFY(grid->horizontalHeader()->sectionsClickable());
    QVERIFY(grid->verticalHeader()->isVisible());
    QVERIFY(grid->verticalHeader()->width() < 20);

    // A click on a title changes nothing of the order.
    QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(grid->horizontalHeader()->sectionViewportPosition(1) + 5, 5));
    // The titles can be clicked but sorting is off, so the rows must keep the query's order.
    QCOMPARE(grid->model()->index(0, 0).data().toString(), QString("Anvil"));
    QCOMPARE(grid->model()->index(2, 0).data().toString(), QString("Chain"));
}

void TestDataControls::gridAndQueryFollowEachOther()
{
    ProductWindow& w = *m_window;
    ui::DBGrid* grid = w.grid;
    QCOMPARE(grid->currentIndex().row(), 0);
    const QModelIndex third = grid->model()->index(2, 0);
    // Item views take mouse events on their viewport, and the cell's rectangle is in viewport
    // coordinates.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(third).center());
    QCOMPARE(w.query->recNo(), 2);
    QCOMPARE(w.edtName->text(), QString("Chain"));
    QCOMPARE(grid->selectionModel()->selectedRows().size(), 1);
    focus(grid);
    QTest::keyClick(grid, Qt::Key_Up);
    QCOMPARE(w.query->recNo(), 1);
    // From here the query moves and the grid has to follow; above it was the other way round.
    w.query->first();
    QCOMPARE(grid->currentIndex().row(), 0);
    w.query->locate("NAME", "Chain");
    QCOMPARE(grid->currentIndex().row(), 2);
    QCOMPARE(grid->selectionModel()->selectedRows().value(0).row(), 2);
}

// Scrolled to the end of what is fetched, the grid fetches the next block and stays where the user
// scrolled to; the current row stays the first one.
void TestDataControls::scrollingOnFetchesWithoutJumpingBack()
{
    // Adds 120 rows, 123 in all. The numbers are padded to three digits so they sort in counting
    // order by name; the first 50 records then end at Item 047.
    database().exec(
        "INSERT INTO product (name, price) WITH RECURSIVE n (i) AS (SELECT 1 FROM rdb$database "
        "UNION ALL SELECT i + 1 FROM n WHERE i < 120) SELECT 'Item ' || LPAD(i, 3, '0'), i FROM n");
    m_window->query->refresh();
    ui::DBGrid* grid = m_window->grid;
    // The scroll bar gets its range only when the window has been laid out on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QCOMPARE(m_window->query->recordCount(), 50);
    QScrollBar* bar = grid->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    // Reaching the end fetches one more block, 50 records to 100, and not all that remain.
    QTRY_COMPARE(m_window->query->recordCount(), 100);
    // Handles what the fetch has queued, so a late jump back to the top would have happened before
    // the checks.
    QCoreApplication::processEvents();
    QVERIFY2(bar->value() > 0, qPrintable(QString::number(bar->value())));
    // The topmost visible row is not the first: the view itself has stayed down, not just the
    // scroll bar's value.
    QVERIFY(grid->rowAt(0) > 0);
    QCOMPARE(m_window->query->recNo(), 0);
    QCOMPARE(grid->currentIndex().row(), 0);
}

void TestDataControls::gridShowsTheRowSelectedOnlyWithTheFocus()
{
    ui::DBGrid* grid = m_window->grid;
    const QRect cell = grid->visualRect(grid->model()->index(0, 0));
    // Takes the colour of one point near the cell's right edge, which the short name does not
    // reach, so the background is measured and not the text.
    const auto shade = [&] {
        return grid->viewport()->grab().toImage().pixelColor(cell.right() - 4, cell.center().y());
    };
    // The style shades a selection a little; near is enough.
    const auto near = [](const QColor& a, const QColor& b) {
        // The differences of red, green and blue are added up, so one channel may be off by 11 or
        // all three by 3.
        return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) < 12;
    };
    focus(grid);
    QVERIFY(near(shade(), grid->palette().color(QPalette::Active, QPalette::Highlight)));
    focus(m_window->other);
    // The row is still current, but without the focus it must have the plain background.
    QVERIFY(near(shade(), grid->palette().color(QPalette::Active, QPalette::Base)));

    // Without a palette of its own, every grid's headers and scroll bars share the pictures the style
    // caches per palette; otherwise each window opened and closed leaves its set of them behind.
    ui::DBGrid second;
    // Equal cache keys mean that both palettes share the same data and are not merely alike.
    QCOMPARE(second.horizontalHeader()->palette().cacheKey(), grid->horizontalHeader()->palette().cacheKey());
    QCOMPARE(second.verticalScrollBar()->palette().cacheKey(),
             grid->verticalScrollBar()->palette().cacheKey());
}

void TestDataControls::gridKeysAndDoubleClick()
{
    ProductWindow& w = *m_window;
    ui::DBGrid* grid = w.grid;
    focus(grid);

    // Ctrl+Delete does nothing of its own when nobody took it.
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(w.query->recordCount(), 3);
    int ctrlDeletes = 0;
    grid->onCtrlDelete = [&] { ++ctrlDeletes; };
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    // The handler is told of the key and decides; the grid deletes nothing itself, so the count
    // below stays at 3.
    QCOMPARE(ctrlDeletes, 1);
    QCOMPARE(w.query->recordCount(), 3);

    QList<QPair<int, Qt::KeyboardModifiers>> keys;
    // The key is passed by reference so that a handler can change it; the modifiers are passed as
    // a copy.
    grid->onKeyDown = [&](int& key, Qt::KeyboardModifiers shift) {
        if (key != Qt::Key_Control) // QTest presses the modifier key first, as a keyboard does
            keys << qMakePair(key, shift);
        if (key == Qt::Key_F2)
            throw db::Error("refused");
    };
    QTest::keyClick(grid, Qt::Key_Return);
    QTest::keyClick(grid, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(grid, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(keys.size(), 3);
    QCOMPARE(keys[0], qMakePair(int(Qt::Key_Return), Qt::KeyboardModifiers()));
    QCOMPARE(keys[1], qMakePair(int(Qt::Key_Return), Qt::KeyboardModifiers(Qt::ControlModifier)));
    // Enter on the number pad arrives without the keypad modifier, so a handler can test for no
    // modifiers with either key.
    QCOMPARE(keys[2], qMakePair(int(Qt::Key_Enter), Qt::KeyboardModifiers()));

    // A handler's error is shown and the grid goes on taking keys.
    answerMessageBox(QMessageBox::Ok);
    QTest::keyClick(grid, Qt::Key_F2);
    QVERIFY(waitForModalsDone());
    // The error said refused; the box adds the full stop.
    QCOMPARE(shownMessages(), QStringList{"refused."});
    QTest::keyClick(grid, Qt::Key_Down);
    // The handler that threw is still set, and the next key both reaches it and moves the row.
    QCOMPARE(w.query->recNo(), 1);

    // A key set to 0 goes no further.
    grid->onKeyDown = [](int& key, Qt::KeyboardModifiers) { key = 0; };
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(w.query->recNo(), 1);
    // Taken off again, as it would swallow the Tab that follows as well.
    grid->onKeyDown = nullptr;

    // Tab leaves the grid.
    QTest::keyClick(grid, Qt::Key_Tab);
    QVERIFY(!grid->hasFocus());
    QCOMPARE(w.query->recNo(), 1);

    int doubleClicks = 0;
    grid->onDblClick = [&] {
        ++doubleClicks;
        // Checked inside the handler: the row under the mouse must already be current when it is
        // called.
        QCOMPARE(w.query->recNo(), 2);
    };
    const QPoint third = grid->visualRect(grid->model()->index(2, 0)).center();
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, third);
    QCOMPARE(doubleClicks, 1);
    // Also below the last row, where an empty list has its only place to click.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(20, grid->viewport()->height() - 3));
    // The second double click hits no row, so the handler's own check also shows that record 2
    // stayed current.
    QCOMPARE(doubleClicks, 2);
}

void TestDataControls::waitCursorWhileTheLayerWorks()
{
    // Makes sure no earlier test left a cursor behind, which would make the next check pass for
    // nothing.
    QVERIFY(!QGuiApplication::overrideCursor());
    {
        db::BusyScope busy;
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    // The end of the scope takes the cursor away again.
    QVERIFY(!QGuiApplication::overrideCursor());
    m_window->query->refresh();
    // A real refresh must also leave no cursor behind once it is done.
    QVERIFY(!QGuiApplication::overrideCursor());
}

QBTEST_MAIN(TestDataControls)

#include "test_datacontrols.moc"
