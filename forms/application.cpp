/*
 * Puts errors and questions to the user in message boxes and stops exceptions before they unwind
 * Qt's event loop. An exception caught by Application::notify or by guarded goes to showError,
 * which drops cancellations, offers the error to the installed interceptor and then searches the
 * nested exceptions for the text to show. The title, the interceptor and the function that words
 * database errors live in function-local statics, so they can be set before the application object
 * exists. The boxes are widgets, so this code belongs on the GUI thread.
 */
#include "forms/application.h"

#include "dbaccess/cancellation.h"
#include "dbaccess/databaseerror.h"
#include "dbaccess/error.h"
#include "forms/programstyle.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace ui {

namespace {

QString& titleStorage()
{
    static QString title;
    return title;
}

// Holds an empty function until one is set. Calling an empty std::function throws, so
// showInnermost tests it first.
DatabaseErrorText& databaseErrorText()
{
    static DatabaseErrorText text;
    return text;
}

ErrorInterceptor& errorInterceptor()
{
    static ErrorInterceptor interceptor;
    return interceptor;
}

QWidget* boxParent()
{
    // A modal dialog comes before the active window, so that an error raised in the dialog gets
    // its box over that dialog. With neither, the result is null and the box has no parent.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    // The style chosen for this run (the platform's, or -style's), keeping its pictures.
    setStyle(new ProgramStyle(style()->name()));
}

void Application::setTitle(const QString& title)
{
    titleStorage() = title;
}

QString Application::title()
{
    if (titleStorage().isEmpty())
        return QCoreApplication::applicationName();
    return titleStorage();
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        showError(e);
    } catch (...) {
        showError(QCoreApplication::translate("ui", "Unknown error"));
    }
    // Reached only after an exception: the event counts as not handled.
    return false;
}

QString errorBoxText(const QString& message)
{
    // "Disk full" ends in "l" (0x6C, above 0x2E) and gets the stop; "Done." and "Stop!" (0x21)
    // stay as they are.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

QString messageOf(const std::exception& e)
{
    if (auto* error = dynamic_cast<const db::Error*>(&e))
        return error->message();
    return QString::fromUtf8(e.what());
}

namespace {

void showErrorBox(const QString& message, const QString& details)
{
    QMessageBox box(QMessageBox::Critical, Application::title(), errorBoxText(message), QMessageBox::Ok,
                    boxParent());
    if (!details.isEmpty())
        box.setDetailedText(details);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    // exec runs an event loop of its own until the box is closed. Timers and queued calls are
    // handled meanwhile, so a caller's widgets may be gone when it returns.
    box.exec();
}

// The innermost exception with a non-empty message, as innermostMessage() finds it, shown: a refusal
// by the database's own exception shows just its message, the whole status under the details.
void showInnermost(const std::exception& e, bool& shown)
{
    // Goes down to the deepest exception before this level looks at its own message; shown then
    // keeps the outer levels from opening a second box. With "Saving failed" around an exception
    // with an empty text, the inner level shows nothing and the outer one shows "Saving failed". A
    // nested object that is no std::exception is passed over.
    try {
        std::rethrow_if_nested(e);
    } catch (const std::exception& inner) {
        showInnermost(inner, shown);
        if (shown)
            return;
    } catch (...) {
    }
    const QString message = messageOf(e);
    if (message.isEmpty())
        return;
    shown = true;
    auto* error = dynamic_cast<const db::DatabaseError*>(&e);
    if (!error) {
        showErrorBox(message, {});
        return;
    }
    const QString server =
        error->sqlState().isEmpty() ? message : message + QStringLiteral("\nSQLSTATE ") + error->sqlState();
    // The program's sentence comes first, then the text of the database's own exception. The plain
    // message comes last and without details, which would only repeat it.
    const QString sentence = databaseErrorText() ? databaseErrorText()(*error) : QString();
    if (!sentence.isEmpty())
        showErrorBox(sentence, server);
    else if (!error->exceptionMessage().isEmpty())
        showErrorBox(error->exceptionMessage(), server);
    else
        showErrorBox(message, {});
}

} // namespace

void setDatabaseErrorText(const DatabaseErrorText& text)
{
    databaseErrorText() = text;
}

void setErrorInterceptor(const ErrorInterceptor& interceptor)
{
    errorInterceptor() = interceptor;
}

void showError(const QString& message)
{
    showErrorBox(message, {});
}

void showError(const QString& message, const QString& details)
{
    showErrorBox(message, details);
}

QString innermostMessage(const std::exception& e)
{
    try {
        std::rethrow_if_nested(e);
    } catch (const std::exception& inner) {
        QString message = innermostMessage(inner);
        if (!message.isEmpty())
            return message;
    } catch (...) {
    }
    return messageOf(e);
}

void showError(const std::exception& e)
{
    // Stopped on the user's request (Esc, a newer search, a window closed): nothing failed.
    if (db::isCancellation(e))
        return;
    // The interceptor is given the outermost exception, with the nested ones still inside it.
    if (errorInterceptor() && errorInterceptor()(e))
        return;
    bool shown = false;
    showInnermost(e, shown);
    // No exception in the chain had a message: an empty box still tells the user that something
    // failed.
    if (!shown)
        showErrorBox(QString(), {});
}

// The caller is not told of a failure: guarded returns normally either way, so steps that depend
// on the call's success belong inside the call.
void guarded(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& e) {
        showError(e);
    } catch (...) {
        showError(QCoreApplication::translate("ui", "Unknown error"));
    }
}

bool confirm(const QString& question)
{
    QMessageBox box(QMessageBox::Question, QCoreApplication::translate("ui", "Confirm"), question,
                    QMessageBox::Yes | QMessageBox::No, boxParent());
    QAbstractButton* yes = box.button(QMessageBox::Yes);
    yes->setText(QCoreApplication::translate("ui", "&Yes"));
    box.button(QMessageBox::No)->setText(QCoreApplication::translate("ui", "&No"));
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    box.exec();
    // Esc and the box's close button count as a click on the escape button, so both mean No.
    return box.clickedButton() == yes;
}

bool confirmOkCancel(const QString& question)
{
    QMessageBox box(QMessageBox::Question, QCoreApplication::translate("ui", "Confirm"), question,
                    QMessageBox::Ok | QMessageBox::Cancel, boxParent());
    box.button(QMessageBox::Ok)->setText(QCoreApplication::translate("ui", "OK"));
    QAbstractButton* cancel = box.button(QMessageBox::Cancel);
    cancel->setText(QCoreApplication::translate("ui", "Cancel"));
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    return box.clickedButton() != cancel;
}

} // namespace ui
