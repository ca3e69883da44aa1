/*
 * Builds the dialog for one product and connects its boxes to the catalog's current row. The
 * constructor only makes the controls, setGoodsForm then fills the lists and binds everything, and
 * showEvent sets the defaults of a new product. The boxes hold no copy of the product: they work
 * on the row of the catalog's own query, and that query does the saving.
 */
#include "catalogs/GoodsEditor.h"

#include "catalogs/CatalogForm.h"
#include "catalogs/Goods.h"
#include "catalogs/VatRates.h"
#include "dbaccess/query.h"
#include "forms/application.h"
#include "forms/characterlimit.h"
#include "forms/datasource.h"
#include "forms/dbcombobox.h"
#include "forms/dbedit.h"
#include "forms/dbmemo.h"
#include "forms/dialogparts.h"

#include <QPushButton>
#include <QStringList>

TEditGoodsForm::TEditGoodsForm(QWidget* AOwner) : ui::Form(AOwner)
{
    ui::setProgramFont(this);
    resize(376, 334);
    const ui::ButtonPanel buttons = ui::addButtonPanel(this, 184, 280);
    Panel1 = buttons.panel;
    BitBtn1 = buttons.ok;
    BitBtn2 = buttons.cancel;

    Label1 = ui::addLabel(this, QStringLiteral("Label1"), tr("Name"), QRect(16, 13, 27, 13));
    DBEdit1 = new ui::DBEdit(this, QStringLiteral("DBEdit1"));
    DBEdit1->setGeometry(16, 32, 339, 21);
    // The same limit as the size of NAME in the catalog's field definitions, so change both
    // together.
    ui::setCharacterLimit(DBEdit1, 40);
    Label2 = ui::addLabel(this, QStringLiteral("Label2"), tr("Cost"), QRect(16, 61, 22, 13));
    DBEdit2 = new ui::DBEdit(this, QStringLiteral("DBEdit2"));
    DBEdit2->setGeometry(16, 80, 339, 21);
    DBEdit2->setNumeric(true);
    Label3 = ui::addLabel(this, QStringLiteral("Label3"), tr("Comments"), QRect(16, 109, 50, 13));
    DBMemo1 = new ui::DBMemo(this, QStringLiteral("DBMemo1"));
    DBMemo1->setGeometry(16, 128, 339, 129);
    DBMemo1->setTabChangesFocus(true);

    // Each call places the second widget right after the first, so the chain has to be built from
    // front to back: OK, Cancel, name, cost, comments, and further down the three lists.
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, DBEdit1);
    setTabOrder(DBEdit1, DBEdit2);
    setTabOrder(DBEdit2, DBMemo1);

    // Below the described boxes, the dialog a little taller for them, the buttons where they were.
    lblVatRate = ui::addLabel(this, QStringLiteral("lblVatRate"), tr("VAT rate"), QRect(16, 264, 220, 13));
    cbVatRate = new ui::DBComboBox(this, QStringLiteral("cbVatRate"));
    cbVatRate->setGeometry(16, 281, 220, 21);
    lblUnit = ui::addLabel(this, QStringLiteral("lblUnit"), tr("Unit"), QRect(252, 264, 103, 13));
    cbUnit = new ui::DBComboBox(this, QStringLiteral("cbUnit"));
    cbUnit->setGeometry(252, 281, 103, 21);
    // Whether it is goods or a service decides the VAT of a customer abroad.
    lblKind = ui::addLabel(this, QStringLiteral("lblKind"), tr("Kind"), QRect(16, 310, 220, 13));
    cbKind = new ui::DBComboBox(this, QStringLiteral("cbKind"));
    cbKind->setGeometry(16, 327, 220, 21);
    // The empty value stands for "no kind"; the catalog's statements turn it into null when the
    // row is written.
    cbKind->addChoice(tr("As the customer's tax treatment says"), QString());
    cbKind->addChoice(tr("Goods"), QStringLiteral("GOODS"));
    cbKind->addChoice(tr("Service"), QStringLiteral("SERVICE"));
    resize(376, 421);
    setTabOrder(DBMemo1, cbVatRate);
    setTabOrder(cbVatRate, cbUnit);
    setTabOrder(cbUnit, cbKind);
    BitBtn1->setFocus();
}

// Has to be called before the dialog is shown, and only once, since every call adds the rates and
// units to the lists again.
void TEditGoodsForm::setGoodsForm(TGoodsForm* AForm)
{
    FGoodsForm = AForm;
    DBEdit1->bind(AForm->DataSource, QStringLiteral("NAME"));
    DBEdit2->bind(AForm->DataSource, QStringLiteral("PRICE"));
    DBMemo1->bind(AForm->DataSource, QStringLiteral("DESCRIPTION"));

    // The key of a rate serves as the stored value, written as text, and its description as the
    // caption. The standard rate is remembered for showEvent; 0 means that none was marked, and if
    // several were, the last one counts.
    for (const TVatRate& rate : ReadVatRates()) {
        cbVatRate->addChoice(VatRateText(rate), QString::number(rate.Id));
        if (rate.Standard)
            FStandardRateId = rate.Id;
    }
    // QT_TR_NOOP only marks the names for translation; the tr() call in the loop looks them up.
    // The code leads the caption, so the first entry reads "C62 one" while just "C62" is stored.
    const struct
    {
        const char* code;
        const char* name;
    } units[] = {
        {"C62", QT_TR_NOOP("one")},   {"H87", QT_TR_NOOP("piece")}, {"KGM", QT_TR_NOOP("kilogram")},
        {"LTR", QT_TR_NOOP("litre")}, {"MTR", QT_TR_NOOP("metre")}, {"HUR", QT_TR_NOOP("hour")},
        {"DAY", QT_TR_NOOP("day")},
    };
    for (const auto& unit : units)
        cbUnit->addChoice(QStringLiteral("%1 %2").arg(QLatin1String(unit.code), tr(unit.name)),
                          QLatin1String(unit.code));
    // The lists are bound after they are filled, so the row's values find their captions from the
    // start.
    cbVatRate->bind(AForm->DataSource, QStringLiteral("VAT_RATE_ID"));
    cbUnit->bind(AForm->DataSource, QStringLiteral("UNIT_CODE"));
    cbKind->bind(AForm->DataSource, QStringLiteral("KIND"));
}

void TEditGoodsForm::showEvent(QShowEvent* event)
{
    // The catalog inserts the row after the dialog is made: a new product starts with the standard
    // rate and the unit "one", as the database would give them.
    ui::guarded([this] {
        // The return statements leave only this function, so the base class still gets its event.
        // Without a catalog form, or when an existing product is edited, nothing is changed; a
        // product stored without a rate therefore isn't given one just by being opened.
        db::Query* goods = FGoodsForm ? FGoodsForm->qryGoods : nullptr;
        if (!goods || goods->state() != db::Query::State::Insert)
            return;
        // Only a null is replaced, so a value already in the row is kept if the dialog is shown
        // again. Without a standard rate the field stays null.
        if (FStandardRateId != 0 && goods->fieldByName(QStringLiteral("VAT_RATE_ID")).isNull())
            goods->fieldByName(QStringLiteral("VAT_RATE_ID")).setValue(FStandardRateId);
        if (goods->fieldByName(QStringLiteral("UNIT_CODE")).isNull())
            goods->fieldByName(QStringLiteral("UNIT_CODE")).setValue(QStringLiteral("C62"));
    });
    ui::Form::showEvent(event);
}
