/*
 * Drives dialogs, message boxes and input widgets as a user would and checks what they return,
 * show and keep. Message boxes and showModal() block, so a test first queues callbacks with
 * whenModal() or answerMessageBox() and then makes the blocking call; the callbacks run inside it,
 * in the order queued, against the window that is modal at that moment. The texts of the boxes
 * gather in the shared shownMessages() list, which init() empties so that a test compares its own
 * messages.
 */
#include "dbaccess/databaseerror.h"
#include "dbaccess/error.h"
#include "forms/application.h"
#include "forms/buttonedit.h"
#include "forms/dbedit.h"
#include "forms/dbmemo.h"
#include "forms/dialogparts.h"
#include "forms/digitsedit.h"
#include "forms/form.h"
#include "forms/imagelist.h"
#include "support/modal.h"
#include "support/testmain.h"

#include <QAbstractButton>
#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <stdexcept>

using namespace qbtest;

namespace {

// A dialog with a one-line box, a multi-line box and OK/Cancel buttons, as the editors have them.
class EditorDialog : public ui::Form
{
public:
    explicit EditorDialog(QWidget* owner = nullptr) : ui::Form(owner)
    {
        auto* layout = new QVBoxLayout(this);
        line = new QLineEdit(this);
        line->setObjectName("line");
        memo = new ui::DBMemo(this, "memo");
        ok = new QPushButton("OK", this);
        ok->setObjectName("BitBtn1");
        ok->setDefault(true);
        cancel = new QPushButton("Cancel", this);
        cancel->setObjectName("BitBtn2");
        layout->addWidget(line);
        layout->addWidget(memo);
        layout->addWidget(ok);
        layout->addWidget(cancel);
        // Setting the result runs the close handler before the call returns;
        // refusedCloseKeepsDialog depends on this when it checks the dialog straight after the
        // click.
        connect(ok, &QPushButton::clicked, this, [this] { setModalResult(ui::mrOk); });
        connect(cancel, &QPushButton::clicked, this, [this] { setModalResult(ui::mrCancel); });
    }
    QLineEdit* line;
    ui::DBMemo* memo;
    QPushButton* ok;
    QPushButton* cancel;
};

// Lets an exception out of its event handler when it gets QEvent::User, which gives
// notifyIsTheLastNet an error that no ui::guard has wrapped.
class Thrower : public QObject
{
protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User)
            throw std::runtime_error("thrown from an event");
        return QObject::event(e);
    }
};

} // namespace

class TestForms : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function, and before each row of a data-driven one, so
    // no row sees the messages or captions of the one before.
    void init() { shownMessages().clear(), shownCaptions().clear(); }
    void cleanup() { QVERIFY(waitForModalsDone()); }

    void errorBoxText_data();
    void errorBoxText();
    void errorBox();
    void errorBoxInnermostMessage_data();
    void errorBoxInnermostMessage();
    void confirmation_data();
    void confirmation();

    void closePaths_data();
    void closePaths();
    void refusedCloseKeepsDialog();
    void refusedNestedCloseKeepsTheOuterResult();
    void throwingCloseHandlerKeepsDialog();
    void freeEndsModalRunAndFreesNonModal();
    void showModalRefusesVisibleOrHosted();
    void escapeIgnoredWhenHosted();
    void showModalCentresOnOwner_data();
    void showModalCentresOnOwner();

    void guardedActionKeepsFiring();
    void notifyIsTheLastNet();

    void digitsEdit();
    void numericDBEdit_data();
    void numericDBEdit();
    void memoKeysInsideDialog();
    void buttonEdit();
    void imageList();
    void dialogsShareTheStylesPictures_data();
    void dialogsShareTheStylesPictures();
};

// The rows fit one rule on the last character: from blank (0x20) to full stop (0x2E) the text
// stays as it is, beyond that a full stop is added. So "!" (0x21), ")" (0x29) and "-" (0x2D) are
// left alone, while "/" (0x2F), just past the edge, and "?" (0x3F) get one. An empty text stays
// empty.
void TestForms::errorBoxText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("letter") << "abc"
                            << "abc.";
    QTest::newRow("question") << "x?"
                              << "x?.";
    QTest::newRow("digit") << "code 42"
                           << "code 42.";
    QTest::newRow("dot") << "ends."
                         << "ends.";
    QTest::newRow("exclamation") << "!"
                                 << "!";
    QTest::newRow("comma") << "a,"
                           << "a,";
    QTest::newRow("parenthesis") << "(a)"
                                 << "(a)";
    QTest::newRow("blank") << "a "
                           << "a ";
    QTest::newRow("slash") << "a/"
                           << "a/.";
    QTest::newRow("hyphen") << "a-"
                            << "a-";
    QTest::newRow("non-Latin") << "ошибка"
                               << "ошибка.";
}

void TestForms::errorBoxText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(ui::errorBoxText(message), shown);
}

void TestForms::errorBox()
{
    ui::Application::setTitle("Quillbrook");
    // Queued before showError(), which does not return until its box is answered. A failed QVERIFY
    // or QCOMPARE in a lambda leaves the lambda alone, not the test function around it.
    whenModal([](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QString("Quillbrook"));
        QCOMPARE(box->icon(), QMessageBox::Critical);
        QCOMPARE(box->buttons().size(), 1);
        QCOMPARE(box->standardButtons(), QMessageBox::Ok);
        clickButton(box, "OK");
    });
    ui::showError(db::Error("qryCustomer: Dataset not in edit or insert mode"));
    QCOMPARE(shownMessages(), QStringList{"qryCustomer: Dataset not in edit or insert mode."});
}

// The deepest message that is not empty is shown, with the full stop added: "outer", "middle" and
// an empty inner text give "middle.", and with two empty levels the search falls back to "outer.".
void TestForms::errorBoxInnermostMessage_data()
{
    QTest::addColumn<QString>("outer");
    QTest::addColumn<QString>("middle");
    QTest::addColumn<QString>("inner");
    QTest::addColumn<QString>("shown");
    QTest::newRow("inner") << "outer"
                           << "middle"
                           << "inner"
                           << "inner.";
    QTest::newRow("empty inner") << "outer"
                                 << "middle"
                                 << ""
                                 << "middle.";
    QTest::newRow("only outer") << "outer"
                                << ""
                                << ""
                                << "outer.";
}

void TestForms::errorBoxInnermostMessage()
{
    QFETCH(QString, outer);
    QFETCH(QString, middle);
    QFETCH(QString, inner);
    QFETCH(QString, shown);
    answerMessageBox(QMessageBox::Ok);
    try {
        try {
            try {
                // Builds a chain three deep: std::throw_with_nested stores the exception being
                // handled inside the new one, so it has to be called from within the catch block.
                // The levels differ in type, so unwrapping cannot lean on one class of error.
                throw db::DatabaseError(inner);
            } catch (...) {
                std::throw_with_nested(std::runtime_error(middle.toStdString()));
            }
        } catch (...) {
            std::throw_with_nested(db::Error(outer));
        }
    } catch (const std::exception& e) {
        // Catching by reference keeps the nested part; a copy as std::exception would slice it off
        // and leave no inner message to find.
        ui::showError(e);
    }
    QCOMPARE(shownMessages(), QStringList{shown});
}

void TestForms::confirmation_data()
{
    QTest::addColumn<bool>("okCancel");  // confirmOkCancel() rather than confirm()
    QTest::addColumn<QString>("answer"); // a button's text, "Esc" or "Enter"
    QTest::addColumn<bool>("result");
    QTest::newRow("yes") << false << "&Yes" << true;
    QTest::newRow("no") << false << "&No" << false;
    QTest::newRow("escape") << false << "Esc" << false;
    QTest::newRow("enter on the default") << false << "Enter" << true;
    QTest::newRow("ok") << true << "OK" << true;
    QTest::newRow("cancel") << true << "Cancel" << false;
    QTest::newRow("escape, ok/cancel") << true << "Esc" << false;
    QTest::newRow("enter on the default, ok/cancel") << true << "Enter" << true;
}

void TestForms::confirmation()
{
    QFETCH(bool, okCancel);
    QFETCH(QString, answer);
    QFETCH(bool, result);
    const QStringList buttons = okCancel ? QStringList{"Cancel", "OK"} : QStringList{"&No", "&Yes"};
    const QString defaultButton = okCancel ? "OK" : "&Yes";
    whenModal([=](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QString("Confirm"));
        QCOMPARE(box->icon(), QMessageBox::Question);
        QStringList texts;
        for (QAbstractButton* b : box->buttons())
            texts << b->text();
        texts.sort();
        QCOMPARE(texts, buttons);
        QCOMPARE(box->defaultButton()->text(), defaultButton);
        if (answer == "Esc")
            QTest::keyClick(box, Qt::Key_Escape);
        else if (answer == "Enter")
            QTest::keyClick(box, Qt::Key_Return);
        else
            clickButton(box, answer);
    });
    QCOMPARE(okCancel ? ui::confirmOkCancel("Delete record?") : ui::confirm("Delete?"), result);
    // A question is shown as passed, without the full stop that showError() would add: "Delete?"
    // stays "Delete?", where errorBoxText() turns "x?" into "x?.".
    QCOMPARE(shownMessages(), QStringList{okCancel ? "Delete record?" : "Delete?"});
}

// Closing without a choice counts as Cancel: Esc, the frame's close box and close() end with
// mrCancel, just as the Cancel button does. Enter gives mrOk through the default button.
void TestForms::closePaths_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::newRow("OK button") << "ok" << int(ui::mrOk);
    QTest::newRow("Enter on the default button") << "enter" << int(ui::mrOk);
    QTest::newRow("Cancel button") << "cancel" << int(ui::mrCancel);
    QTest::newRow("Esc in a one-line box") << "esc" << int(ui::mrCancel);
    QTest::newRow("frame close box") << "frame" << int(ui::mrCancel);
    QTest::newRow("close()") << "close" << int(ui::mrCancel);
}

void TestForms::closePaths()
{
    QFETCH(QString, how);
    QFETCH(int, result);
    EditorDialog dialog;
    QList<int> seen;
    dialog.setCloseHandler([&](ui::Form* sender, ui::CloseAction& action) {
        QCOMPARE(sender, &dialog);
        // The handler is handed Hide as the starting action and may replace it. The modal result
        // is already set when it runs, so it can decide by it.
        QCOMPARE(action, ui::CloseAction::Hide);
        seen << sender->modalResult();
        // Free can be asked for although this dialog is on the stack, since a modal run ends
        // without deleting the form; freeEndsModalRunAndFreesNonModal checks that.
        action = ui::CloseAction::Free;
    });
    whenModal([how](QWidget* w) {
        auto* d = static_cast<EditorDialog*>(w);
        QVERIFY(d->inModalRun());
        if (how == "ok")
            clickButton(d, "BitBtn1");
        else if (how == "cancel")
            clickButton(d, "Cancel");
        else if (how == "enter")
            QTest::keyClick(d->line, Qt::Key_Return);
        else if (how == "esc")
            QTest::keyClick(d->line, Qt::Key_Escape);
        else if (how == "frame") {
            QCloseEvent event;
            QApplication::sendEvent(d, &event);
        } else
            d->close();
    });
    QCOMPARE(dialog.showModal(), result);
    QCOMPARE(seen, QList<int>{result});
    QVERIFY(!dialog.isVisible());
    QVERIFY(!dialog.inModalRun());
}

void TestForms::refusedCloseKeepsDialog()
{
    EditorDialog dialog;
    int calls = 0;
    dialog.setCloseHandler([&](ui::Form* sender, ui::CloseAction& action) {
        ++calls;
        action = sender->modalResult() == ui::mrOk ? ui::CloseAction::None : ui::CloseAction::Free;
    });
    whenModal([](QWidget* w) {
        auto* d = static_cast<EditorDialog*>(w);
        clickButton(d, "BitBtn1");
        QVERIFY(d->isVisible());
        // A refusal takes the result back to mrNone: the mrOk from the click must not linger while
        // the dialog stays open and its modal run goes on.
        QCOMPARE(d->modalResult(), int(ui::mrNone));
        QCOMPARE(d->result(), int(ui::mrNone));
        QVERIFY(d->inModalRun());
    });
    // The refused dialog is still the modal window: the next callback gets it.
    whenModal([](QWidget* w) { clickButton(w, "BitBtn2"); });
    QCOMPARE(dialog.showModal(), int(ui::mrCancel));
    QCOMPARE(calls, 2);
}

void TestForms::refusedNestedCloseKeepsTheOuterResult()
{
    // A close request that arrives while the close handler runs (a key pressed during a save) is
    // refused; the close that is being handled still ends with its own result.
    EditorDialog dialog;
    // Set while the handler is inside its own setModalResult() call, so the nested call can tell
    // itself from the outer one.
    bool closing = false;
    dialog.setCloseHandler([&](ui::Form* sender, ui::CloseAction& action) {
        if (closing) {
            action = ui::CloseAction::None;
            return;
        }
        closing = true;
        // Enters the handler a second time, now with closing set, and is refused there. The nested
        // mrCancel must give way to the pending mrOk, not to mrNone as after a plain refusal.
        sender->setModalResult(ui::mrCancel);
        closing = false;
        action = ui::CloseAction::Free;
    });
    whenModal([](QWidget* w) { clickButton(w, "BitBtn1"); });
    QCOMPARE(dialog.showModal(), int(ui::mrOk));
    QCOMPARE(dialog.modalResult(), int(ui::mrOk));
}

void TestForms::throwingCloseHandlerKeepsDialog()
{
    EditorDialog dialog;
    bool fail = true;
    dialog.setCloseHandler([&](ui::Form*, ui::CloseAction& action) {
        // The action is set to Free before the throw, so the test shows that an exception keeps
        // the dialog open even when the handler had already agreed to close it.
        action = ui::CloseAction::Free;
        if (fail)
            throw db::DatabaseError("violation of PRIMARY or UNIQUE KEY constraint");
    });
    // Three callbacks in turn: the first click makes the handler throw, the second answers the
    // error box that results, and the third finds the dialog still open, clears fail and clicks OK
    // again.
    whenModal([](QWidget* w) { clickButton(w, "BitBtn1"); });
    answerMessageBox(QMessageBox::Ok);
    whenModal([&](QWidget* w) {
        QVERIFY(w->isVisible());
        fail = false;
        clickButton(w, "BitBtn1");
    });
    QCOMPARE(dialog.showModal(), int(ui::mrOk));
    QCOMPARE(shownMessages(), QStringList{"violation of PRIMARY or UNIQUE KEY constraint."});
}

void TestForms::freeEndsModalRunAndFreesNonModal()
{
    QPointer<ui::Form> hosted = new ui::Form;
    hosted->setHosted(true);
    hosted->setCloseHandler([](ui::Form*, ui::CloseAction& action) { action = ui::CloseAction::Free; });
    QList<ui::Form*> freed;
    connect(hosted, &ui::Form::freed, this, [&](ui::Form* f) { freed << f; });
    hosted->show();
    hosted->close();
    // The freed signal has gone out by the time close() returns, but the deletion may come later
    // through the event loop, so the next check waits for it with QTRY_VERIFY.
    QCOMPARE(freed.size(), 1);
    QTRY_VERIFY(hosted.isNull());

    // In a modal run Free ends the run like Hide; the opener frees the window.
    QPointer<ui::Form> modal = new EditorDialog;
    modal->setCloseHandler([](ui::Form*, ui::CloseAction& action) { action = ui::CloseAction::Free; });
    connect(modal, &ui::Form::freed, this, [&](ui::Form* f) { freed << f; });
    whenModal([](QWidget* w) { clickButton(w, "BitBtn1"); });
    QCOMPARE(modal->showModal(), int(ui::mrOk));
    QCoreApplication::processEvents();
    QVERIFY(!modal.isNull());
    QCOMPARE(freed.size(), 1);
    delete modal;
}

void TestForms::showModalRefusesVisibleOrHosted()
{
    ui::Form visible;
    visible.show();
    // Caught by hand because the text is compared as well; QVERIFY_THROWS_EXCEPTION, used below
    // for the hosted form, checks the type alone. QFAIL covers the case where nothing is thrown.
    try {
        visible.showModal();
        QFAIL("showModal ran a visible window");
    } catch (const std::runtime_error& e) {
        QCOMPARE(QString(e.what()), QString("Cannot make a visible window modal"));
    }
    ui::Form hosted;
    hosted.setHosted(true);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, hosted.showModal());
    QVERIFY(!hosted.isVisible());

    // Shown through the general handler, as a caller's error reaches the user.
    answerMessageBox(QMessageBox::Ok);
    // guarded() runs the callable at once and turns what it throws into an error box, so control
    // comes back here afterwards and the message gains its full stop.
    ui::guarded([&] { visible.showModal(); });
    QCOMPARE(shownMessages(), QStringList{"Cannot make a visible window modal."});
}

void TestForms::escapeIgnoredWhenHosted()
{
    EditorDialog form;
    form.setHosted(true);
    int calls = 0;
    form.setCloseHandler([&](ui::Form*, ui::CloseAction&) { ++calls; });
    form.show();
    // The same key ends the modal run in closePaths; a hosted form must neither hide nor even ask
    // its close handler.
    QTest::keyClick(form.line, Qt::Key_Escape);
    QVERIFY(form.isVisible());
    QCOMPARE(calls, 0);
}

void TestForms::showModalCentresOnOwner_data()
{
    QTest::addColumn<bool>("mainWindow");
    QTest::newRow("no main window: on the owner") << false;
    QTest::newRow("on the main window, not on the owner") << true;
}

void TestForms::showModalCentresOnOwner()
{
    QFETCH(bool, mainWindow);
    QMainWindow main;
    // The two rectangles are placed so that their centres lie far apart: (799, 549) here and (499,
    // 379) for the owner, a Manhattan distance of 300 + 170 = 470. With 8 allowed below, a dialog
    // centred on the wrong window cannot pass.
    main.setGeometry(300, 200, 1000, 700);
    if (mainWindow)
        main.show();
    QWidget owner;
    owner.setGeometry(100, 80, 800, 600);
    owner.show();
    EditorDialog dialog(&owner);
    dialog.resize(376, 334);
    const QWidget* anchor = mainWindow ? static_cast<QWidget*>(&main) : &owner;
    whenModal([&](QWidget* w) {
        // Within the frame's margins, which a window manager gives only once the window is shown.
        QVERIFY((w->geometry().center() - anchor->geometry().center()).manhattanLength() <= 8);
        clickButton(w, "BitBtn2");
    });
    QCOMPARE(dialog.showModal(), int(ui::mrCancel));
}

void TestForms::guardedActionKeepsFiring()
{
    QWidget window;
    QObject list;
    list.setObjectName("ActionList");
    auto* action = new QAction("Add", &list);
    action->setObjectName("actAddRecord");
    window.addAction(action);
    int runs = 0;
    // guard() wraps the callable for use as a slot: the exception ends in an error box instead of
    // leaving through the signal, which Qt does not support.
    connect(action, &QAction::triggered, &window, ui::guard([&] {
                ++runs;
                throw db::DatabaseError(QString("attempt %1 failed").arg(runs));
            }));
    // trigger() blocks in the error box, so its answer is queued first in each round. The second
    // round shows that a failure leaves the action connected and enabled.
    for (int i = 0; i < 2; ++i) {
        answerMessageBox(QMessageBox::Ok);
        action->trigger();
    }
    QCOMPARE(runs, 2);
    QCOMPARE(shownMessages(), (QStringList{"attempt 1 failed.", "attempt 2 failed."}));
}

void TestForms::notifyIsTheLastNet()
{
    Thrower thrower;
    answerMessageBox(QMessageBox::Ok);
    QEvent event(QEvent::User);
    // sendEvent() passes through the application's notify(), and the exception has to be caught on
    // that way because nothing here wraps the handler. The event then counts as not handled, hence
    // false.
    QCOMPARE(QCoreApplication::sendEvent(&thrower, &event), false);
    QCOMPARE(shownMessages(), QStringList{"thrown from an event."});
}

void TestForms::digitsEdit()
{
    ui::DigitsEdit edit(nullptr, "edtQuantity");
    // Keys that are not digits are dropped one by one and typing goes on: the letter, hyphen,
    // blank and point go, which leaves "123456".
    QTest::keyClicks(&edit, "12a3-4 5.6");
    QCOMPARE(edit.text(), QString("123456"));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QCOMPARE(edit.text(), QString("12345"));
    QCOMPARE(edit.objectName(), QString("edtQuantity"));
}

// The numeric box keeps digits, signs, e and E and both separators of the locale, and drops the
// other keys typed here. In "C", "1a2.5;,x" loses a, ; and x and leaves "12.5,"; in German the
// comma and point swap roles.
void TestForms::numericDBEdit_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // The group separator is typed as well: dropping it read "1,234.5" typed in German as 1.2345,
    // where the same text pasted is refused. Where it goes is for the reading of the text to judge.
    QTest::newRow("point") << "C"
                           << "1a2.5;,x"
                           << "12.5,";
    QTest::newRow("comma") << "de_DE"
                           << "1a2,5;.x"
                           << "12,5.";
    // Characters are judged singly, not the number as a whole: this text with two exponents is no
    // number, yet just the blank, % and $ are dropped.
    QTest::newRow("exponent and signs") << "C"
                                        << "-1E+2e-3 %$"
                                        << "-1E+2e-3";
}

void TestForms::numericDBEdit()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    const QLocale previous;
    QLocale::setDefault(QLocale(locale));
    ui::DBEdit edit(nullptr, "DBEdit2");
    edit.setNumeric(true);
    QTest::keyClicks(&edit, typed);
    // Restored before the comparison, since a failing QCOMPARE returns from the function and would
    // leave the row's locale set for later tests.
    QLocale::setDefault(previous);
    QCOMPARE(edit.text(), shown);

    ui::DBEdit plain(nullptr, "DBEdit1");
    QTest::keyClicks(&plain, typed);
    QCOMPARE(plain.text(), typed);
}

void TestForms::memoKeysInsideDialog()
{
    EditorDialog dialog;
    dialog.memo->setPlainText("first");
    int closes = 0;
    dialog.setCloseHandler([&](ui::Form*, ui::CloseAction& action) {
        ++closes;
        action = ui::CloseAction::Free;
    });
    whenModal([&](QWidget*) {
        // Gaining the focus marks the text that Esc will go back to, here "first".
        focus(dialog.memo);
        dialog.memo->moveCursor(QTextCursor::End);
        QTest::keyClick(dialog.memo, Qt::Key_Return);
        QTest::keyClicks(dialog.memo, "second");
        QCOMPARE(dialog.memo->toPlainText(), QString("first\nsecond"));
        // Esc undoes what was typed since the focus came, a line break and "second", and is kept
        // from the dialog, which would otherwise take it as Cancel.
        QTest::keyClick(dialog.memo, Qt::Key_Escape);
        QCOMPARE(dialog.memo->toPlainText(), QString("first"));
        QVERIFY(dialog.isVisible());
        QCOMPARE(closes, 0);
        // What was typed before the box last got the focus stays.
        QTest::keyClicks(dialog.memo, " line");
        // Leaving and coming back moves the mark: "first line" is now the text to return to, so
        // the next Esc removes " more" alone.
        focus(dialog.line);
        focus(dialog.memo);
        QTest::keyClicks(dialog.memo, " more");
        QTest::keyClick(dialog.memo, Qt::Key_Escape);
        QCOMPARE(dialog.memo->toPlainText(), QString("first line"));
        QTest::keyClick(dialog.memo, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(dialog.memo->toPlainText(), QString("first line\n"));
        QVERIFY(dialog.isVisible());
        QCOMPARE(closes, 0);
        // Outside the multi-line box Esc is Cancel.
        focus(dialog.line);
        QTest::keyClick(dialog.line, Qt::Key_Escape);
    });
    QCOMPARE(dialog.showModal(), int(ui::mrCancel));
    QCOMPARE(closes, 1);

    // A read-only pane takes neither typing nor Enter, and Esc stays inside it.
    ui::DBMemo pane(nullptr, "DBMemo1");
    pane.setReadOnly(true);
    pane.setPlainText("text");
    QTest::keyClicks(&pane, "abc");
    QTest::keyClick(&pane, Qt::Key_Return);
    QCOMPARE(pane.toPlainText(), QString("text"));
    QVERIFY(pane.tabChangesFocus());
}

void TestForms::buttonEdit()
{
    ui::ButtonEdit edit(nullptr, "edtCustomer");
    edit.resize(338, 21);
    edit.show();
    QVERIFY(edit.isReadOnly());
    QTest::keyClicks(&edit, "abc");
    QCOMPARE(edit.text(), QString());
    int clicks = 0;
    // The handler throws without a guard of its own, so the edit has to catch the error and show
    // it.
    edit.onRightButtonClick = [&] {
        ++clicks;
        throw db::Error("Not selected");
    };
    answerMessageBox(QMessageBox::Ok);
    QTest::mouseClick(edit.button(), Qt::LeftButton);
    QCOMPARE(clicks, 1);
    QCOMPARE(shownMessages(), QStringList{"Not selected."});
    // QRect::right() is left + width - 1, so in a box 338 wide a flush button ends at 337, and
    // anything from 336 passes. The left edge must lie beyond 169, in the right half.
    QVERIFY(edit.button()->geometry().right() >= edit.width() - 2);
    QVERIFY(edit.button()->geometry().left() > edit.width() / 2);
}

void TestForms::imageList()
{
    ui::ImageList commands(nullptr, "ImageList", ui::ImageList::Commands);
    QCOMPARE(commands.count(), 6);
    QCOMPARE(commands.size(), QSize(24, 24));
    QList<QImage> seen;
    for (int i = 0; i < commands.count(); ++i) {
        const QIcon icon = commands.icon(i);
        QVERIFY(!icon.isNull());
        // The size asked for is logical: at ratio 3.0 the pixmap must hold 72 by 72 device pixels
        // and still measure 24 by 24.
        for (const qreal ratio : {1.0, 2.0, 3.0}) {
            const QPixmap pixmap = icon.pixmap(QSize(24, 24), ratio);
            QCOMPARE(pixmap.deviceIndependentSize(), QSizeF(24, 24));
            QCOMPARE(pixmap.size(), QSize(24, 24) * ratio);
        }
        const QImage image = icon.pixmap(QSize(24, 24), 1.0).toImage();
        int painted = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                painted += qAlpha(image.pixel(x, y)) > 0;
        QVERIFY2(painted > 40, qPrintable(QString("picture %1 is almost empty").arg(i)));
        QVERIFY2(!seen.contains(image), qPrintable(QString("picture %1 repeats another").arg(i)));
        seen << image;
    }
    QVERIFY(commands.icon(6).isNull());

    ui::ImageList folder(nullptr, "ImageList1", ui::ImageList::Folder);
    QCOMPARE(folder.count(), 1);
    QCOMPARE(folder.size(), QSize(16, 16));
    QCOMPARE(folder.icon(0).pixmap(QSize(16, 16), 2.0).size(), QSize(32, 32));

    // A window that makes a list of its own still gets the pictures drawn once: the style caches what
    // it paints of an icon under the icon's pixmaps, so new ones for every window would pile up there.
    for (const auto kind : {ui::ImageList::Commands, ui::ImageList::Folder, ui::ImageList::Printing}) {
        ui::ImageList first(nullptr, "first", kind), second(nullptr, "second", kind);
        QCOMPARE(second.icon(0).cacheKey(), first.icon(0).cacheKey());
        QCOMPARE(second.icon(0).pixmap(QSize(24, 24), 1.0).cacheKey(),
                 first.icon(0).pixmap(QSize(24, 24), 1.0).cacheKey());
    }
}

// The pixmaps a dialog shows of its pictures, as painting asks for them.
using PicturesShown = std::function<QList<qint64>()>;
// The test data table stores its values through Qt's meta-type system, so addColumn() and QFETCH()
// need this type declared.
Q_DECLARE_METATYPE(PicturesShown)

void TestForms::dialogsShareTheStylesPictures_data()
{
    QTest::addColumn<PicturesShown>("pictures");
    // Returns a function that builds a new box at each call and destroys it before handing back
    // the key. The sign is captured by value, as the parameter is gone when the inner function
    // runs.
    const auto boxSign = [](QMessageBox::Icon sign) {
        return [sign] {
            QMessageBox box(sign, "Quillbrook", "text", QMessageBox::Ok);
            return QList<qint64>{box.iconPixmap().cacheKey()};
        };
    };
    QTest::newRow("error box") << PicturesShown(boxSign(QMessageBox::Critical));
    QTest::newRow("confirmation box") << PicturesShown(boxSign(QMessageBox::Question));
    QTest::newRow("OK and Cancel") << PicturesShown([] {
        ui::Form dialog;
        const ui::ButtonPanel buttons = ui::addButtonPanel(&dialog, 184, 280);
        return QList<qint64>{buttons.ok->icon().pixmap(QSize(16, 16)).cacheKey(),
                             buttons.cancel->icon().pixmap(QSize(16, 16)).cacheKey()};
    });
    QTest::newRow("file dialog") << PicturesShown([] {
        QFileDialog dialog;
        // A native dialog would have no Qt tool buttons to find; Qt's own one builds them as child
        // widgets.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        QList<qint64> keys;
        for (const QToolButton* button : dialog.findChildren<QToolButton*>())
            keys << button->icon().pixmap(QSize(16, 16)).cacheKey();
        return keys;
    });
}

void TestForms::dialogsShareTheStylesPictures()
{
    // The style caches what it paints of an icon under the icon's pixmaps: pictures made anew for
    // every dialog would leave their copies there each time one is shown, all day long.
    QFETCH(PicturesShown, pictures);
    // The dialogs of this call are gone before the second call builds new ones, so equal keys must
    // come from pictures kept outside the dialogs.
    const QList<qint64> first = pictures();
    QVERIFY(!first.isEmpty());
    // A null pixmap has cache key 0; without this check, two dialogs with missing pictures would
    // count as sharing them.
    QVERIFY(!first.contains(0));
    QCOMPARE(pictures(), first);
}

QBTEST_MAIN(TestForms)

#include "test_forms.moc"
