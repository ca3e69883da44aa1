/*
 * Lets the user match the columns of a CSV file to the fields of a catalog, checks the rows and
 * inserts them. The constructor guesses whether the first line holds titles, fills the preview and
 * proposes a mapping, in that order, because each step reads the result of the one before.
 * Pressing Import runs through FormClose: Check turns the cells into values and collects the
 * problems, and Import writes only if there are none. The values of a row stay in the order of
 * FFields, which is also the order of the Mapping boxes.
 */
#include "catalogs/ImportForm.h"

#include "dbaccess/command.h"
#include "dbaccess/error.h"
#include "dbaccess/query.h"
#include "dbaccess/text.h"
#include "forms/application.h"
#include "forms/dialogparts.h"
#include "session/writetransaction.h"
#include "startup/dMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Limits the preview only; Check goes through all the records.
constexpr int PreviewRecords = 20;
// The same number of decimals that the goods catalog allows when a price is edited.
constexpr int MaxDecimals = 4;

// Records may be shorter than the widest one, so a cell beyond the end reads as empty instead of
// failing.
QString cellOf(const QStringList& record, int column)
{
    return column >= 0 && column < record.size() ? record[column] : QString();
}

// "1234.5", "1.234,50" or "1 234,50": the decimal mark is the last of "." and "," that the number has;
// a file separated by ";" has its numbers with the decimal comma, as its spreadsheet wrote them.
std::optional<double> numberOf(QString text, QChar separator, int* decimals)
{
    // Blanks can separate thousands, and spreadsheets often use the no-break space or the narrow
    // no-break space for it, so all three are removed.
    text.remove(u' ');
    text.remove(QChar(0x00A0));
    text.remove(QChar(0x202F));
    const qsizetype comma = text.lastIndexOf(u','), point = text.lastIndexOf(u'.');
    QChar decimal = u'.';
    // With both marks present the later one is the decimal mark. A comma alone is ambiguous: in a
    // file separated by ";" it is the decimal mark, so "1,234" is 1.234. In other files three
    // digits after the last comma mean thousands, so "1,234" is 1234, while "1,5" is still 1.5.
    if (comma >= 0 && (point < 0 ? separator == u';' || text.size() - comma - 1 != 3 : comma > point))
        decimal = u',';
    const QChar grouping = decimal == u',' ? u'.' : u',';
    // The grouping marks have to go before the comma is replaced, or "1.234,50" would turn into
    // "1.234.50" and be refused.
    text.remove(grouping);
    if (decimal == u',')
        text.replace(u',', u'.');
    // Counts the digits as written, trailing zeros included: "1,50000" has five decimals.
    const qsizetype mark = text.indexOf(u'.');
    *decimals = mark < 0 ? 0 : int(text.size() - mark - 1);
    bool ok = false;
    // The C locale expects a point whatever the language of the system is. It also reads "inf" and
    // "nan", which the test for finite values turns away.
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

// The names in the target's column list must be fields of the given list query, since labels,
// types and sizes come from its definitions.
TImportForm::TImportForm(QWidget* AOwner, const QString& AFileName, const billing::CsvTable& ATable,
                         const TImportTarget& ATarget, const db::Query* AList)
    : ui::Form(AOwner), FFileName(AFileName), FTable(ATable), FTarget(ATarget)
{
    setObjectName(QStringLiteral("ImportForm"));
    setWindowTitle(tr("Import from CSV"));
    ui::makeFixedDialog(this, 700, 580);
    // The definitions are copies, so the accepted values can be attached to them without touching
    // the list's own.
    for (const QString& column : FTarget.columns) {
        FFields.push_back(AList->fieldDef(AList->fieldIndex(column)));
        for (const auto& [field, choices] : FTarget.choices) {
            if (field == column)
                FFields.back().valueTexts = choices;
        }
    }

    const QString separator = FTable.separator == u'\t' ? tr("tab") : QString(FTable.separator);
    lblFile = ui::addLabel(this, QStringLiteral("lblFile"),
                           tr("%1: %2 rows, %3, cells separated by \"%4\"")
                               .arg(QDir::toNativeSeparators(FFileName))
                               .arg(FTable.records.size())
                               .arg(FTable.encoding, separator),
                           QRect(12, 10, 676, 16));
    cbHeader = new QCheckBox(tr("The first line holds the column titles"), this);
    cbHeader->setObjectName(QStringLiteral("cbHeader"));
    cbHeader->setGeometry(12, 30, 676, 20);
    tblPreview = new QTableWidget(this);
    tblPreview->setObjectName(QStringLiteral("tblPreview"));
    tblPreview->setGeometry(12, 54, 676, 150);
    tblPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);

    // Places the fields in two columns, 344 pixels apart, with 26 pixels to a row. The ten
    // customer fields make five rows, the last from 318 to 339; an eleventh field would start at
    // 344 and run into the label at 350.
    for (size_t i = 0; i < FFields.size(); ++i) {
        const int left = 12 + int(i % 2) * 344, top = 214 + int(i / 2) * 26;
        auto* combo = new QComboBox(this);
        combo->setObjectName(QStringLiteral("cbxMap") + FFields[i].name);
        combo->setGeometry(left + 134, top, 198, 21);
        QLabel* label = ui::addLabel(this, QStringLiteral("lblMap") + FFields[i].name,
                                     FFields[i].displayLabel, QRect(left, top + 3, 130, 16));
        label->setBuddy(combo);
        Mapping.push_back(combo);
    }
    lblProblems = ui::addLabel(this, QStringLiteral("lblProblems"), QString(), QRect(12, 350, 676, 16));
    lstProblems = new QListWidget(this);
    lstProblems->setObjectName(QStringLiteral("lstProblems"));
    lstProblems->setGeometry(12, 370, 676, 160);

    const ui::ButtonPanel buttons = ui::addButtonPanel(this, 510, 598);
    BitBtn1 = buttons.ok;
    BitBtn2 = buttons.cancel;
    BitBtn1->setText(tr("Import"));
    trWrite = session::createWriteTransaction(this, dmMain->FDConnection);

    // A file whose first line names fields of the catalog, as the program's own export does, has titles.
    bool titles = false;
    // One cell that matches the label or the name of a field is enough, ignoring case and blanks
    // around it.
    if (!FTable.records.empty()) {
        for (const QString& cell : FTable.records.front()) {
            for (const db::FieldDef& def : FFields)
                titles = titles || cell.trimmed().compare(def.displayLabel, Qt::CaseInsensitive) == 0 ||
                         cell.trimmed().compare(def.name, Qt::CaseInsensitive) == 0;
        }
    }
    // Set before the signal is connected, so the preview and the mapping are filled once, by the
    // two calls that follow.
    cbHeader->setChecked(titles);
    FillPreview();
    ProposeMapping();
    connect(cbHeader, &QCheckBox::toggled, this, ui::guard([this] {
                FillPreview();
                ProposeMapping();
            }));
    setCloseHandler([this](ui::Form*, ui::CloseAction& action) { FormClose(action); });
}

// Shows the first records under their titles, or under numbered columns if the file has none. The
// widest record of the whole file sets the number of columns, so a column used only further down
// can still be mapped.
void TImportForm::FillPreview()
{
    int columns = 0;
    for (const QStringList& record : FTable.records)
        columns = std::max(columns, int(record.size()));
    const size_t first = cbHeader->isChecked() ? 1 : 0;
    const size_t last = std::min(FTable.records.size(), first + PreviewRecords);
    tblPreview->clear();
    tblPreview->setColumnCount(columns);
    // An empty file with the box ticked gives first = 1 and last = 0; the comparison prevents the
    // unsigned subtraction from wrapping around.
    tblPreview->setRowCount(int(last > first ? last - first : 0));
    QStringList titles;
    for (int c = 0; c < columns; ++c)
        titles << (first == 1 ? cellOf(FTable.records.front(), c) : tr("Column %1").arg(c + 1));
    tblPreview->setHorizontalHeaderLabels(titles);
    QStringList lines;
    for (size_t r = first; r < last; ++r) {
        // The rows are labelled with their line in the file, the same number that Check puts in
        // its messages.
        lines << QString::number(FTable.lines[r]);
        for (int c = 0; c < columns; ++c)
            tblPreview->setItem(int(r - first), c, new QTableWidgetItem(cellOf(FTable.records[r], c)));
    }
    tblPreview->setVerticalHeaderLabels(lines);
}

// Refills the boxes from the preview's titles, so it must run after FillPreview. Choices the user
// has made are lost when the box for the titles is toggled.
void TImportForm::ProposeMapping()
{
    const int columns = tblPreview->columnCount();
    for (size_t i = 0; i < Mapping.size(); ++i) {
        QComboBox* combo = Mapping[i];
        combo->clear();
        combo->addItem(tr("(not imported)"), -1);
        // This is a position in the box, where "(not imported)" comes first, so column c stands at
        // c + 1. With titles the first matching column wins, and a field without a match stays at
        // 0.
        int proposed = 0;
        for (int c = 0; c < columns; ++c) {
            const QString title = tblPreview->horizontalHeaderItem(c)->text();
            combo->addItem(title, c);
            const QString cell = title.trimmed();
            if (proposed == 0 && cbHeader->isChecked() &&
                (cell.compare(FFields[i].displayLabel, Qt::CaseInsensitive) == 0 ||
                 cell.compare(FFields[i].name, Qt::CaseInsensitive) == 0))
                proposed = c + 1;
        }
        // Without titles the columns are taken in the order of the export's.
        if (!cbHeader->isChecked() && int(i) < columns)
            proposed = int(i) + 1;
        combo->setCurrentIndex(proposed);
    }
}

// Returns one sentence for each problem instead of stopping at the first, so the user can correct
// the file in one go. AValues receives a row for every record, faulty ones too, so it is fit for
// writing only if the returned list is empty.
QStringList TImportForm::Check(std::vector<std::vector<QVariant>>& AValues) const
{
    QStringList problems;
    // The first field is the name by which duplicates are found, so nothing else is checked until
    // it has a column.
    if (Mapping.front()->currentData().toInt() < 0) {
        problems << tr("Choose the column that holds %1.").arg(FFields.front().displayLabel);
        return problems;
    }
    QHash<QString, int> names; // folded name, its line
    const size_t first = cbHeader->isChecked() ? 1 : 0;
    for (size_t r = first; r < FTable.records.size(); ++r) {
        const QStringList& record = FTable.records[r];
        const int line = FTable.lines[r];
        const auto problem = [&](const QString& sentence) {
            problems << tr("Line %1: %2").arg(line).arg(sentence);
        };
        std::vector<QVariant> values;
        for (size_t i = 0; i < FFields.size(); ++i) {
            const db::FieldDef& def = FFields[i];
            const int column = Mapping[i]->currentData().toInt();
            // A field without a column still gets a null, because Import finds the values by the
            // field's position.
            if (column < 0) {
                values.emplace_back();
                continue;
            }
            QString text = cellOf(record, column);
            // Text that may span lines keeps its blanks and line breaks at both ends; anything
            // else is trimmed, so a cell of blanks counts as empty.
            const bool multiLine = def.type == db::FieldType::Memo || FTarget.multiLine.contains(def.name);
            if (!multiLine)
                text = text.trimmed();
            if (text.isEmpty()) {
                if (def.required)
                    problem(tr("%1 is empty.").arg(def.displayLabel));
                values.emplace_back();
                continue;
            }
            if (def.type == db::FieldType::Float) {
                int decimals = 0;
                const std::optional<double> number = numberOf(text, FTable.separator, &decimals);
                if (!number)
                    problem(tr("\"%1\" is no number for %2.").arg(text, def.displayLabel));
                else if (decimals > MaxDecimals)
                    problem(tr("%1 \"%2\" has more than %3 decimals.")
                                .arg(def.displayLabel, text)
                                .arg(MaxDecimals));
                values.emplace_back(number ? QVariant(*number) : QVariant());
                continue;
            }
            if (!def.valueTexts.isEmpty()) {
                QString stored;
                QStringList shown;
                // Either the stored code or the caption is accepted, in any case, and the code is
                // what gets stored: "domestic" becomes DOMESTIC. Without a match stored stays
                // empty and the captions are listed in the message.
                for (const auto& [value, caption] : def.valueTexts) {
                    if (text.compare(value, Qt::CaseInsensitive) == 0 ||
                        text.compare(caption, Qt::CaseInsensitive) == 0)
                        stored = value;
                    shown << caption;
                }
                if (stored.isEmpty())
                    problem(tr("\"%1\" is not one of %2 for %3.")
                                .arg(text, shown.join(QStringLiteral(", ")), def.displayLabel));
                values.emplace_back(stored);
                continue;
            }
            // Country codes are kept in capitals, so "de" is taken as "DE".
            if (def.name == QLatin1String("COUNTRY_CODE"))
                text = text.toUpper();
            text = db::storedText(text);
            if (def.size > 0 && db::characterCount(text) > def.size)
                problem(tr("%1 has %2 characters; at most %3 fit.")
                            .arg(def.displayLabel)
                            .arg(db::characterCount(text))
                            .arg(def.size));
            else if (!multiLine) {
                // The check reports by throwing; catching it here turns it into a problem of this
                // line and lets the remaining cells be checked.
                try {
                    db::checkOneLineText(def, text);
                } catch (const db::Error& e) {
                    problem(e.message());
                }
            }
            values.emplace_back(text);
        }
        const QString name = values.front().toString();
        // An empty name was reported above if the field is required, and empty names aren't
        // compared with each other.
        if (!name.isEmpty()) {
            const QString folded = name.toCaseFolded();
            if (names.contains(folded))
                problem(tr("\"%1\" is on line %2 already.").arg(name).arg(names.value(folded)));
            else if (!db::selectRow(
                          dmMain->FDConnection, dmMain->trRead,
                          QStringLiteral("SELECT FIRST 1 1 FROM %1 WHERE UPPER(name) = UPPER(CAST(? AS "
                                         "VARCHAR(%2)))")
                              .arg(FTarget.table)
                              .arg(std::max(FFields.front().size, 1)),
                          {name})
                          .empty())
                problem(tr("\"%1\" is in the list already.").arg(name));
            names.insert(folded, line);
        }
        AValues.push_back(std::move(values));
    }
    // Reached with an empty file or one that has only its titles.
    if (problems.isEmpty() && AValues.empty())
        problems << tr("The file holds no rows to import.");
    return problems;
}

// Builds one INSERT for the mapped fields and runs it for every row inside a single write
// transaction. Expects values from a Check without problems and the same mapping. Returns whether
// the rows were saved.
bool TImportForm::Import(const std::vector<std::vector<QVariant>>& AValues)
{
    QStringList columns, values;
    // The key's value is SQL text, such as the call of a generator, and goes into the statement
    // itself; the fields become parameters. Without a key column the database assigns the key.
    if (!FTarget.keyColumn.isEmpty()) {
        columns << FTarget.keyColumn;
        values << FTarget.keyValueSql;
    }
    std::vector<size_t> mapped;
    // Unmapped fields are left out of the statement altogether, so the table's own defaults apply
    // to them. With only name and price mapped, the goods get "INSERT INTO product (NAME, PRICE)
    // VALUES (:NAME, :PRICE)".
    for (size_t i = 0; i < FFields.size(); ++i) {
        if (Mapping[i]->currentData().toInt() < 0)
            continue;
        mapped.push_back(i);
        columns << FFields[i].name;
        values << u':' + FFields[i].name;
    }
    db::Command insert(this, QStringLiteral("qryImport"));
    insert.setConnection(dmMain->FDConnection);
    insert.setTransaction(trWrite);
    insert.setSql(
        {QStringLiteral("INSERT INTO %1 (%2)").arg(FTarget.table, columns.join(QStringLiteral(", "))),
         QStringLiteral("VALUES (%1)").arg(values.join(QStringLiteral(", ")))});
    const bool saved = session::writeInTransaction(trWrite, this, [&] {
        for (const std::vector<QVariant>& row : AValues) {
            for (const size_t i : mapped) {
                QVariant value = row[i];
                // Replaces the null of an empty cell, for instance a missing unit by C62. A null
                // sent as a parameter would otherwise override the column's default in the table.
                for (const auto& [field, fallback] : FTarget.defaults) {
                    if (value.isNull() && field == FFields[i].name)
                        value = fallback;
                }
                insert.setParam(FFields[i].name, value);
            }
            insert.execute();
        }
    });
    // The count is set only after the whole write has succeeded, so it never includes rows of a
    // failed attempt.
    if (saved)
        FImported = int(AValues.size());
    return saved;
}

// The import happens while the dialog is closing. Any result but OK closes it without writing;
// setting the action to None keeps it open with the file and the mapping as they are.
void TImportForm::FormClose(ui::CloseAction& AAction)
{
    if (modalResult() != ui::mrOk)
        return;
    // Removes the messages of the previous attempt, which may no longer apply after a change of
    // columns.
    lstProblems->clear();
    lblProblems->clear();
    std::vector<std::vector<QVariant>> values;
    const QStringList problems = Check(values);
    if (!problems.isEmpty()) {
        lblProblems->setText(tr("Nothing was imported. Correct these lines, or choose other columns, and "
                                "import again:"));
        lstProblems->addItems(problems);
        AAction = ui::CloseAction::None;
        return;
    }
    // A failed write was shown; the dialog stays for another try.
    if (!Import(values))
        AAction = ui::CloseAction::None;
}
