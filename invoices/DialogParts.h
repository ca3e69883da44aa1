#pragma once

#include "forms/application.h"
#include "forms/form.h"
#include "invoices/Invoice.h"

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStyle>
#include <exception>

// Pieces shared by the two invoice dialogs, which are laid out in pixels as they were drawn.
namespace invoicedialog {

inline void setUp(ui::Form* dialog, int width, int height)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    dialog->setFont(font);
    dialog->resize(width, height);
}

inline QLabel* label(QWidget* parent, const QString& name, const QString& text, const QRect& place)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(place);
    return l;
}

// The bottom strip with OK (default button, result OK) and Cancel (result Cancel; Esc rejects the
// dialog, which counts as Cancel too).
inline QFrame* buttonPanel(ui::Form* dialog, QPushButton*& ok, QPushButton*& cancel)
{
    auto* panel = new QFrame(dialog);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    ok = new QPushButton(dialog->style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"),
                         panel);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    ok->setGeometry(184, 8, 75, 25);
    ok->setDefault(true);
    cancel = new QPushButton(dialog->style()->standardIcon(QStyle::SP_DialogCancelButton),
                             QStringLiteral("Cancel"), panel);
    cancel->setObjectName(QStringLiteral("BitBtn2"));
    cancel->setGeometry(280, 8, 75, 25);
    QObject::connect(ok, &QPushButton::clicked, dialog,
                     ui::guard([dialog](bool) { dialog->setModalResult(ui::mrOk); }));
    QObject::connect(cancel, &QPushButton::clicked, dialog,
                     ui::guard([dialog](bool) { dialog->setModalResult(ui::mrCancel); }));
    return panel;
}

inline void placeButtonPanel(ui::Form* dialog, QFrame* panel)
{
    panel->setGeometry(0, dialog->height() - 41, dialog->width(), 41);
}

// The close handling of both dialogs: with the result OK, save through the register and re-read its
// lists. A failed save is shown and refuses the close, keeping the entries; once the commit succeeded
// the change is saved, so a failed re-read is shown and the dialog closes all the same. OK, Enter or
// Esc reaching the dialog while its save runs neither saves twice nor closes it under the save.
inline void saveOnClose(ui::Form* dialog, TInvoiceForm* invoiceForm, bool& saving, ui::CloseAction& action,
                        const std::function<void()>& write, const QList<db::Query*>& reread)
{
    if (saving) {
        action = ui::CloseAction::None;
        return;
    }
    if (dialog->modalResult() != ui::mrOk)
        return;
    QScopedValueRollback busy(saving, true);
    bool committed = false;
    try {
        invoiceForm->WriteChange(write, reread, &committed);
    } catch (const std::exception& e) {
        ui::showError(e);
        if (!committed)
            action = ui::CloseAction::None;
    }
}

} // namespace invoicedialog
