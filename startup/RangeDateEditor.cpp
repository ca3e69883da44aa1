/*
 * Lays out the dialog with the start and finish dates, each a date picker under its label, and an
 * OK and Cancel panel. It neither sets the dates nor checks that the start comes before the
 * finish; that is left to whoever opens it.
 */
#include "RangeDateEditor.h"

#include "forms/dialogparts.h"

#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <algorithm>

namespace {

constexpr int PickerLeft = 24;
constexpr int PickerRightMargin = 26;

QLabel* label(QWidget* parent, const QString& name, const QString& text, int top, int width)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    // The given width is a minimum: a longer translated caption widens the label instead of being
    // cut off.
    l->setGeometry(PickerLeft, top, std::max(width, l->sizeHint().width()), 13);
    return l;
}

QDateEdit* picker(QWidget* parent, const QString& name, int top)
{
    auto* p = new QDateEdit(parent);
    p->setObjectName(name);
    p->setGeometry(PickerLeft, top, 285, 21);
    p->setCalendarPopup(true);
    // Dates appear in the short form of the user's locale.
    p->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    return p;
}

} // namespace

TDateRangeForm::TDateRangeForm(QWidget* owner) : ui::Form(owner)
{
    setObjectName(QStringLiteral("DateRangeForm"));
    setWindowTitle(tr("Operating range of dates"));
    ui::makeFixedDialog(this, 335, 203);

    Label1 = label(this, QStringLiteral("Label1"), tr("Start date"), 13, 49);
    edtDateBegin = picker(this, QStringLiteral("edtDateBegin"), 32);
    Label2 = label(this, QStringLiteral("Label2"), tr("Finish date"), 67, 52);
    edtDateEnd = picker(this, QStringLiteral("edtDateEnd"), 86);
    Label1->setBuddy(edtDateBegin);
    Label2->setBuddy(edtDateEnd);

    const ui::ButtonPanel buttons = ui::addButtonPanel(this, 112, 224);
    Panel1 = buttons.panel;
    BitBtn1 = buttons.ok;
    BitBtn2 = buttons.cancel;

    // Tab goes through the dates first and then the buttons, in the order they are used.
    setTabOrder(edtDateBegin, edtDateEnd);
    setTabOrder(edtDateEnd, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    edtDateBegin->setFocus();
}

void TDateRangeForm::resizeEvent(QResizeEvent* event)
{
    ui::Form::resizeEvent(event);
    // Only the width follows the dialog: 335 - 24 - 26 = 285, as the pickers were created.
    for (QDateEdit* p : {edtDateBegin, edtDateEnd})
        p->resize(width() - PickerLeft - PickerRightMargin, p->height());
}
