/*
 * Shows the VAT rates in a list and adds, changes and deletes them in the vat_rate table.
 * ShowRates reads the table into FRates and fills the list from it; CurrentRate leads from the
 * selected line back to its entry in FRates. Add and Edit both go through OpenEditor, whose close
 * handler EditorClose saves while the editor is still open, so that a failed save can keep it
 * there. Reading uses the shared trRead, writing the form's own trWrite, and the list is read
 * again after each editor or delete attempt. The saving code keeps at most one rate marked as
 * standard.
 */
#include "catalogs/VatRates.h"

#include "billing/moneytext.h"
#include "billing/vat.h"
#include "dbaccess/command.h"
#include "dbaccess/databaseerror.h"
#include "dbaccess/error.h"
#include "dbaccess/query.h"
#include "dbaccess/text.h"
#include "dbaccess/transaction.h"
#include "forms/application.h"
#include "forms/characterlimit.h"
#include "forms/dialogparts.h"
#include "session/writetransaction.h"
#include "startup/dMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <ibase.h>
#include <memory>

namespace {

// rateOf reads these columns by position, so a change of their order or number must be made there
// too.
const QString RateColumns =
    QStringLiteral("vat_rate_id, category, rate, name, exemption_reason, is_standard, exemption_code");

// Turns a row selected with RateColumns into a TVatRate. NULL texts become empty strings and a
// NULL mark counts as not standard. The percentage becomes whole hundredths, 19.5 giving 1950, so
// rates can be compared exactly; a value that fromDouble refuses becomes the default Rate.
TVatRate rateOf(const std::vector<QVariant>& row)
{
    TVatRate rate;
    rate.Id = row[0].toInt();
    // Padding is cut off because the editor looks the code up with findData, which needs an exact
    // match.
    rate.Category = row[1].toString().trimmed();
    rate.Rate = billing::Rate::fromDouble(row[2].toDouble()).value_or(billing::Rate()).hundredthsOfPercent();
    rate.Name = row[3].toString();
    rate.ExemptionReason = row[4].toString();
    rate.Standard = row[5].toInt() == 1;
    rate.ExemptionCode = row[6].toString().trimmed();
    return rate;
}

// Compares every field, so that EditorClose notices any change made to the row since it was read.
// NULL and an empty text count as equal, as rateOf gives an empty string for both.
bool sameRate(const TVatRate& a, const TVatRate& b)
{
    return a.Id == b.Id && a.Category == b.Category && a.Rate == b.Rate && a.Name == b.Name &&
           a.ExemptionReason == b.ExemptionReason && a.Standard == b.Standard &&
           a.ExemptionCode == b.ExemptionCode;
}

// The position of the category in allCategories. An unknown code gets the size of that list, one
// past the last position, and so sorts behind all known ones.
int categoryOrder(const QString& code)
{
    const auto& all = billing::allCategories();
    const auto category = billing::categoryFromCode(code);
    return category ? int(std::find(all.begin(), all.end(), *category) - all.begin()) : int(all.size());
}

// Empty text, or text of blanks only, is stored as NULL.
QVariant textOrNull(const QString& text)
{
    return text.trimmed().isEmpty() ? QVariant() : QVariant(db::storedText(text));
}

// The inserts, updates and deletes of this dialog are built here, so that they run in the
// transaction the caller passes and not in trRead.
db::Command* writeCommand(QObject* owner, const QString& name, db::Transaction* transaction,
                          const QStringList& sql)
{
    auto* command = new db::Command(owner, name);
    command->setConnection(dmMain->FDConnection);
    command->setTransaction(transaction);
    command->setSql(sql);
    return command;
}

} // namespace

// An unknown code counts as Standard, so callers always get a category to work with.
billing::VatCategory VatCategoryOf(const TVatRate& ARate)
{
    return billing::categoryFromCode(ARate.Category).value_or(billing::VatCategory::Standard);
}

std::vector<TVatRate> ReadVatRates()
{
    db::Query query(nullptr, QStringLiteral("qryVatRates"));
    query.setConnection(dmMain->FDConnection);
    query.setTransaction(dmMain->trRead);
    query.setSql({QStringLiteral("SELECT %1 FROM vat_rate").arg(RateColumns)});
    query.open();
    // The loop below relies on recordCount, so all rows are fetched first.
    query.fetchAll();
    std::vector<TVatRate> rates;
    for (int row = 0; row < query.recordCount(); ++row) {
        std::vector<QVariant> values;
        for (int column = 0; column < query.fieldCount(); ++column)
            values.push_back(query.value(row, column));
        rates.push_back(rateOf(values));
    }
    query.close();
    // Sorted here and not in SQL, because the order of the categories is known only to the
    // program. Within a category the highest rate comes first, 1900 before 700; equal rates are
    // ordered by id, which keeps the list stable between reads.
    std::sort(rates.begin(), rates.end(), [](const TVatRate& a, const TVatRate& b) {
        const int ca = categoryOrder(a.Category);
        const int cb = categoryOrder(b.Category);
        if (ca != cb)
            return ca < cb;
        if (a.Rate != b.Rate)
            return a.Rate > b.Rate;
        return a.Id < b.Id;
    });
    return rates;
}

// The name if there is one, otherwise the category's name, followed by the rate where the category
// carries one. EnteredRate calls it with an empty name to get a name to store.
QString VatRateText(const TVatRate& ARate)
{
    if (!ARate.Name.isEmpty())
        return ARate.Name;
    const billing::VatCategory category = VatCategoryOf(ARate);
    QString text = billing::categoryName(category);
    if (billing::categoryCarriesRate(category))
        text += u' ' + billing::formatRate(billing::Rate::fromHundredthsOfPercent(ARate.Rate), QLocale());
    return text;
}

TVatRatesForm::TVatRatesForm(QWidget* AOwner) : ui::Form(AOwner)
{
    setObjectName(QStringLiteral("VatRatesForm"));
    setWindowTitle(tr("VAT rates"));
    ui::setProgramFont(this);
    resize(600, 300);

    lvVatRates = new QTreeWidget(this);
    lvVatRates->setObjectName(QStringLiteral("lvVatRates"));
    lvVatRates->setGeometry(8, 8, 584, 244);
    lvVatRates->setRootIsDecorated(false);
    lvVatRates->setAllColumnsShowFocus(true);
    lvVatRates->setHeaderLabels(
        {tr("Category"), tr("Rate"), tr("Name"), tr("Exemption reason"), tr("Standard")});
    lvVatRates->header()->resizeSection(0, 150);
    lvVatRates->header()->resizeSection(1, 60);
    lvVatRates->header()->resizeSection(2, 130);
    lvVatRates->header()->resizeSection(3, 170);

    auto button = [this](const QString& name, const QString& text, int left) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setGeometry(left, 264, 75, 25);
        return b;
    };
    btnAddRate = button(QStringLiteral("btnAddRate"), tr("Add"), 8);
    btnEditRate = button(QStringLiteral("btnEditRate"), tr("Edit"), 91);
    btnDeleteRate = button(QStringLiteral("btnDeleteRate"), tr("Delete"), 174);
    btnClose = button(QStringLiteral("btnClose"), tr("Close"), 517);

    // One transaction object serves both saving from the editor and deleting.
    trWrite = session::createWriteTransaction(this, dmMain->FDConnection);

    connect(btnAddRate, &QPushButton::clicked, this, ui::guard([this] { actAddRateExecute(); }));
    connect(btnEditRate, &QPushButton::clicked, this, ui::guard([this] { actEditRateExecute(); }));
    connect(btnDeleteRate, &QPushButton::clicked, this, ui::guard([this] { actDeleteRateExecute(); }));
    connect(btnClose, &QPushButton::clicked, this, [this] { setModalResult(ui::mrCancel); });
    connect(lvVatRates, &QTreeWidget::itemDoubleClicked, this, ui::guard([this] { actEditRateExecute(); }));
    ui::guarded([this] { ShowRates(); });
}

void TVatRatesForm::ShowRates()
{
    // The id is taken before FRates is replaced and the list cleared, as CurrentRate needs both. 0
    // stands for no selection.
    const int current = CurrentRate() ? CurrentRate()->Id : 0;
    FRates = ReadVatRates();
    lvVatRates->clear();
    for (const TVatRate& rate : FRates) {
        const billing::VatCategory category = VatCategoryOf(rate);
        auto* item = new QTreeWidgetItem(lvVatRates);
        item->setText(0, QStringLiteral("%1 \u2013 %2").arg(rate.Category, billing::categoryName(category)));
        item->setText(1, billing::formatRate(billing::Rate::fromHundredthsOfPercent(rate.Rate), QLocale()));
        item->setText(2, rate.Name);
        item->setText(3, rate.ExemptionReason);
        item->setText(4, rate.Standard ? tr("Yes") : QString());
        item->setData(0, Qt::UserRole, rate.Id);
        if (rate.Id == current)
            lvVatRates->setCurrentItem(item);
    }
    // Reached on the first filling and when the selected rate has been deleted: the first line is
    // selected then. After an Add the earlier selection stays.
    if (!lvVatRates->currentItem() && lvVatRates->topLevelItemCount() > 0)
        lvVatRates->setCurrentItem(lvVatRates->topLevelItem(0));
}

// The pointer leads into FRates and is valid only until ShowRates reads the rates again. It is
// null when no line is selected.
const TVatRate* TVatRatesForm::CurrentRate() const
{
    const QTreeWidgetItem* item = lvVatRates->currentItem();
    if (!item)
        return nullptr;
    const int id = item->data(0, Qt::UserRole).toInt();
    for (const TVatRate& rate : FRates) {
        if (rate.Id == id)
            return &rate;
    }
    return nullptr;
}

void TVatRatesForm::actAddRateExecute()
{
    OpenEditor(nullptr);
}

void TVatRatesForm::actEditRateExecute()
{
    if (const TVatRate* rate = CurrentRate())
        OpenEditor(rate);
}

void TVatRatesForm::OpenEditor(const TVatRate* ARate)
{
    auto editor = std::make_unique<TEditVatRateForm>(this);
    // A copy of the row as the user saw it, against which EditorClose checks the stored row and
    // the standard mark.
    FEditedAsRead = ARate ? *ARate : TVatRate();
    // With no rates at all, none_of gives true and the box starts ticked. Choosing a category
    // without a rate takes the tick away again.
    if (ARate)
        editor->SetRate(*ARate);
    else
        // The first standard-rated rate becomes the standard.
        editor->chkStandard->setChecked(
            std::none_of(FRates.begin(), FRates.end(), [](const TVatRate& r) { return r.Standard; }));
    editor->setCloseHandler(
        [this, form = editor.get()](ui::Form*, ui::CloseAction& action) { EditorClose(form, action); });
    editor->showModal();
    editor.reset();
    ShowRates();
}

// Runs when the editor is about to close. Anything but OK closes it without saving; after OK the
// result of the write decides.
void TVatRatesForm::EditorClose(TEditVatRateForm* AEditor, ui::CloseAction& Action)
{
    if (AEditor->modalResult() != ui::mrOk) {
        Action = ui::CloseAction::Free;
        return;
    }
    const bool saved = session::writeInTransaction(trWrite, AEditor, [&] {
        // Read inside the transaction call, so that a refused entry takes the same path as a
        // failed write.
        const TVatRate entered = AEditor->EnteredRate();
        // Without this, no rate would be left as the standard. It also applies when the standard
        // rate is moved to a category that carries no rate, since EnteredRate drops the mark then.
        if (FEditedAsRead.Standard && !entered.Standard)
            throw db::Error(tr("This is the standard rate of new products: mark another rate as the standard "
                               "rate first"));
        // An existing row is read again in the write transaction. If it is gone, or differs from
        // what the editor was filled with, say 1950 where 1900 was read, the save stops instead of
        // overwriting another user's change.
        if (entered.Id != 0) {
            const std::vector<QVariant> now = db::selectRow(
                dmMain->FDConnection, trWrite,
                QStringLiteral("SELECT %1 FROM vat_rate WHERE vat_rate_id = ?").arg(RateColumns),
                {entered.Id});
            if (now.empty() || !sameRate(rateOf(now), FEditedAsRead))
                throw db::rowChangedError();
        }
        // One standard rate: the one marked now takes the mark from the other in the same transaction.
        if (entered.Standard) {
            db::Command* clear =
                writeCommand(AEditor, QStringLiteral("qryClearStandard"), trWrite,
                             {QStringLiteral("UPDATE vat_rate SET is_standard = 0"),
                              QStringLiteral("WHERE is_standard = 1 AND vat_rate_id <> :id")});
            // The rate being edited is left out of the clearing. A new rate has id 0, the value
            // that marks a rate not yet stored, so the mark is taken from whichever row holds it.
            clear->setParam(QStringLiteral("ID"), entered.Id);
            clear->execute();
        }
        // Id 0 means a new rate. The INSERT names no vat_rate_id, so the key comes from the
        // database.
        db::Command* save =
            entered.Id == 0
                ? writeCommand(
                      AEditor, QStringLiteral("qryInsertRate"), trWrite,
                      {QStringLiteral("INSERT INTO vat_rate (category, rate, name, exemption_reason, "
                                      "is_standard, exemption_code)"),
                       QStringLiteral("VALUES (:category, :rate, :name, :exemption_reason, :is_standard, "
                                      ":exemption_code)")})
                : writeCommand(
                      AEditor, QStringLiteral("qryUpdateRate"), trWrite,
                      {QStringLiteral("UPDATE vat_rate SET category = :category, rate = :rate, name = "
                                      ":name,"),
                       QStringLiteral("  exemption_reason = :exemption_reason, is_standard = "
                                      ":is_standard, exemption_code = :exemption_code"),
                       QStringLiteral("WHERE vat_rate_id = :id")});
        // Only the UPDATE has an :id parameter.
        if (entered.Id != 0)
            save->setParam(QStringLiteral("ID"), entered.Id);
        save->setParam(QStringLiteral("CATEGORY"), entered.Category);
        // Back from hundredths to percent, the reverse of rateOf. The divisor must be 100.0:
        // whole-number division would turn 1950 into 19 instead of 19.5.
        save->setParam(QStringLiteral("RATE"), entered.Rate / 100.0);
        save->setParam(QStringLiteral("NAME"), entered.Name);
        save->setParam(QStringLiteral("EXEMPTION_REASON"), textOrNull(entered.ExemptionReason));
        save->setParam(QStringLiteral("IS_STANDARD"), entered.Standard ? 1 : 0);
        save->setParam(QStringLiteral("EXEMPTION_CODE"), textOrNull(entered.ExemptionCode));
        save->execute();
    });
    // After a failed write the editor stays open with everything the user entered.
    Action = saved ? ui::CloseAction::Free : ui::CloseAction::None;
}

void TVatRatesForm::actDeleteRateExecute()
{
    const TVatRate* current = CurrentRate();
    if (!current)
        return;
    // Copied, because the pointer leads into FRates, which ShowRates replaces.
    const TVatRate rate = *current;
    // The standard rate can be deleted only when it is the last one; OpenEditor then proposes the
    // next new rate as the standard.
    if (rate.Standard && FRates.size() > 1) {
        ui::showError(tr("This is the standard rate of new products: mark another rate as the standard rate "
                         "first"));
        return;
    }
    if (!ui::confirm(tr("Are you sure you want to delete the VAT rate \"%1\"?").arg(rate.Name)))
        return;
    session::writeInTransaction(trWrite, [&] {
        db::Command* command = writeCommand(this, QStringLiteral("qryDeleteRate"), trWrite,
                                            {QStringLiteral("DELETE FROM vat_rate WHERE vat_rate_id = :id")});
        command->setParam(QStringLiteral("ID"), rate.Id);
        try {
            command->execute();
        } catch (const db::DatabaseError& e) {
            // Firebird can report several codes for one error, so the whole list is searched for
            // the foreign key violation. Any other error is passed on unchanged.
            const auto& codes = e.codes();
            if (std::find(codes.begin(), codes.end(), isc_foreign_key) == codes.end())
                throw;
            throw db::Error(tr("The VAT rate \"%1\" is given to products and cannot be deleted: give them "
                               "another rate first")
                                .arg(rate.Name));
        }
    });
    // Runs whether or not the row was deleted, so the list shows what the table holds now.
    ShowRates();
}
