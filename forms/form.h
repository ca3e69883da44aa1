#pragma once

#include <QDialog>
#include <functional>

namespace ui {

enum class CloseAction
{
    Hide,
    Free,
    None
};

// Modal results.
enum ModalResult
{
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrYes = 6,
    mrNo = 7
};

// A window of the program: hosted as a child of the main window or run modally.
// Every way of closing (OK, Cancel, Esc, Enter on the default button, the frame's close box,
// close()) passes done() once: the close handler then sets the close action, which arrives preset
// to Hide. None refuses the close (the modal result is reset to mrNone and the window stays open);
// Free ends a modal run the same way as Hide (the opener frees the window) and destroys a hosted
// window once the handler has returned.
class Form : public QDialog
{
    Q_OBJECT
public:
    explicit Form(QWidget* owner = nullptr);
    ~Form() override;

    // The modal run: refused with db-free std::runtime_error "Cannot make a visible window modal"
    // when the window is visible or hosted. Returns the modal result.
    int showModal();
    bool inModalRun() const { return m_inModalRun; }

    int modalResult() const { return m_modalResult; }
    void setModalResult(int result); // a result other than mrNone closes a window in its modal run

    using CloseHandler = std::function<void(Form* sender, CloseAction& action)>;
    void setCloseHandler(CloseHandler handler) { m_closeHandler = std::move(handler); }

    // Hosting by the main window: a hosted window ignores Esc and, when freed, has its host destroyed.
    void setHosted(bool on) { m_hosted = on; }
    bool isHosted() const { return m_hosted; }

    // Runs the window's activation handler (guarded). The main window calls it when a hosted child
    // comes to the front; a top-level window calls it when it becomes active.
    void activate();

    void done(int result) override;

signals:
    void freed(ui::Form* form); // the close action was Free (the main window destroys hosted ones)

protected:
    virtual void formActivate() {} // the window's own FormActivate
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    CloseHandler m_closeHandler;
    int m_modalResult = mrNone;
    bool m_inModalRun = false;
    bool m_hosted = false;
};

} // namespace ui
