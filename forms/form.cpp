#include "forms/form.h"

#include "forms/application.h"
#include "forms/dialogparts.h"
#include "forms/localwait.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTextEdit>
#include <stdexcept>

namespace ui {

namespace {

QWidget* mainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(w) && w->isVisible())
            return w;
    }
    return nullptr;
}

bool isMultiLineBox(const QWidget* w)
{
    return qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w);
}

} // namespace

Form::Form(QWidget* owner) : QDialog(owner) {}

Form::~Form() = default;

int Form::showModal()
{
    if (isVisible() || m_hosted)
        throw std::runtime_error(
            QCoreApplication::translate("ui", "Cannot make a visible window modal").toUtf8().toStdString());

    // Every window and dialog is centred on the main window, also one opened from another dialog;
    // before the main window exists, on its owner or else on the screen.
    QWidget* anchor = mainWindow();
    if (!anchor && parentWidget() && parentWidget()->window()->isVisible())
        anchor = parentWidget()->window();
    const QRect area = anchor ? anchor->geometry() : (screen() ? screen()->availableGeometry() : QRect());
    if (area.isValid()) {
        // The client area is centred: move() would place the frame, whose margins are not known
        // before the window is first shown.
        QRect client = geometry();
        client.moveCenter(area.center());
        setGeometry(client);
    }

    m_modalResult = mrNone;
    m_inModalRun = true;
    QPointer<Form> self(this);
    exec();
    if (!self)
        return mrCancel;
    m_inModalRun = false;
    return m_modalResult;
}

void Form::setModalResult(int result)
{
    m_modalResult = result;
    if (result != mrNone && m_inModalRun)
        done(result);
}

void Form::done(int result)
{
    // QDialog's reject() (Esc, the Cancel role, the frame's close box) arrives as 0.
    const int closing = result == QDialog::Rejected ? mrCancel : result;
    m_modalResult = closing;

    CloseAction action = CloseAction::Hide;
    if (m_closeHandler) {
        bool failed = true;
        guarded([&] {
            m_closeHandler(this, action);
            failed = false;
        });
        if (failed)
            action = CloseAction::None;
    }

    if (action == CloseAction::None) {
        m_modalResult = mrNone;
        setResult(mrNone);
        return;
    }

    // A close refused while the handler ran reset the result; this close keeps its own.
    m_modalResult = closing;
    QDialog::done(closing);
    if (action == CloseAction::Free && !m_inModalRun) {
        QPointer<Form> self(this);
        emit freed(this);
        if (self)
            deleteAfterWaits(self);
    }
}

void Form::activate()
{
    guarded([this] { formActivate(); });
}

bool Form::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && !m_hosted && isWindow())
        activate();
    if (event->type() == QEvent::Show)
        describeControls(this);
    return QDialog::event(event);
}

void Form::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
        (m_hosted || isMultiLineBox(focusWidget()))) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace ui
