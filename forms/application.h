#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>

namespace db {
class DatabaseError;
}

namespace ui {

// The application object: title, the general error handler, the error box and the confirmation box.
class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    static void setTitle(const QString& title); // the error box's caption
    static QString title();

    // The last safety net: an exception that escapes an event handler is shown in the error box.
    bool notify(QObject* receiver, QEvent* event) override;
};

// The text the error box shows for a message: the innermost non-empty message of a wrapped error,
// with "." appended when the text is not empty and its last character's code is above that of ".".
QString errorBoxText(const QString& message);
QString messageOf(const std::exception& e);        // db::Error's message, or what() as UTF-8
QString innermostMessage(const std::exception& e); // of a std::nested_exception chain, non-empty if any

// Error box: caption the application title, error icon, one OK button, modal to the active window.
void showError(const QString& message);
void showError(const QString& message, const QString& details); // details under "Show Details..."
void showError(const std::exception& e);

// The sentence in the user's language for a refusal of the database that the program knows (its own
// exceptions, constraints and update conflicts), or empty to show the server's message. With a
// sentence the error box shows it, and the server's message under "Show Details...".
using DatabaseErrorText = std::function<QString(const db::DatabaseError&)>;
void setDatabaseErrorText(const DatabaseErrorText& text);

// Takes an error before the error box does: true when it was taken care of otherwise (a lost
// connection is offered a reconnection instead). None by default.
using ErrorInterceptor = std::function<bool(const std::exception&)>;
void setErrorInterceptor(const ErrorInterceptor& interceptor);

// The general handler: runs the call and shows whatever escapes it in the error box.
// Every signal connection and event override that the program's handlers hang on goes through it,
// because Qt's frames must never be unwound by an exception.
void guarded(const std::function<void()>& call);
// The return type lets Qt's connect find how many of a signal's arguments the call takes.
template <typename F> auto guard(F f)
{
    return [f](auto&&... args) -> decltype(void(f(std::forward<decltype(args)>(args)...))) {
        guarded([&] { f(std::forward<decltype(args)>(args)...); });
    };
}

// Confirmation box: caption "Confirm", buttons "&Yes" and "&No", Yes the default; true for Yes only.
bool confirm(const QString& question);
// Confirmation with "OK" and "Cancel", OK the default; true unless Cancel.
bool confirmOkCancel(const QString& question);

} // namespace ui
