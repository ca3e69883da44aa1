#include "forms/application.h"

#include "dbaccess/error.h"
#include "forms/reconnection.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace ui {

namespace {

QString& titleStorage()
{
    static QString title;
    return title;
}

QWidget* boxParent()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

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
        showError(QStringLiteral("Unknown error"));
    }
    return false;
}

QString errorBoxText(const QString& message)
{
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

void showError(const QString& message)
{
    QMessageBox box(QMessageBox::Critical, Application::title(), errorBoxText(message), QMessageBox::Ok,
                    boxParent());
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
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
    if (isConnectionLost(e) && connectionLost())
        return;
    showError(innermostMessage(e));
}

void guarded(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& e) {
        showError(e);
    } catch (...) {
        showError(QStringLiteral("Unknown error"));
    }
}

bool confirm(const QString& question)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), question,
                    QMessageBox::Yes | QMessageBox::No, boxParent());
    QAbstractButton* yes = box.button(QMessageBox::Yes);
    yes->setText(QStringLiteral("&Yes"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&No"));
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    box.exec();
    return box.clickedButton() == yes;
}

bool confirmOkCancel(const QString& question)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), question,
                    QMessageBox::Ok | QMessageBox::Cancel, boxParent());
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    QAbstractButton* cancel = box.button(QMessageBox::Cancel);
    cancel->setText(QStringLiteral("Cancel"));
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    return box.clickedButton() != cancel;
}

} // namespace ui
