#pragma once

#include "forms/form.h"
#include "invoices/Invoice.h"

#include <QList>
#include <QScopedValueRollback>
#include <functional>

// The save that both invoice dialogs run when they close.
namespace invoicedialog {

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
    if (!invoiceForm->WriteChange(write, reread, dialog))
        action = ui::CloseAction::None;
}

} // namespace invoicedialog
