#pragma once

#include "billing/csvread.h"
#include "dbaccess/fielddef.h"
#include "forms/form.h"

#include <QStringList>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace db {
class Query;
class Transaction;
} // namespace db

// Where a catalog's imported rows go: its table, how a new row's key is drawn, and the list's fields
// that a file may fill, in the order the dialog offers them.
struct TImportTarget
{
    QString table;
    QString keyColumn;   // empty when the table draws its key itself
    QString keyValueSql; // "NEXT VALUE FOR gen_customer_id"
    QStringList columns; // field names of the list query; the first is the name, which must be unique
    // Fields whose stored values are few: each stored value and the caption a user knows it by.
    QList<QPair<QString, QList<QPair<QString, QString>>>> choices = {};
    // The value a field takes when its cell is empty, as the editor gives it.
    QList<QPair<QString, QString>> defaults = {};
    QStringList multiLine = {}; // text fields that keep line breaks, as the editor's multi-line boxes do
};

// Brings rows of a CSV file into a catalog: the file's cells in a preview, which column fills which
// field, and Import. Every line is checked first; a line that would be refused (a name twice, in the
// file or in the catalog, a value that does not fit) is listed with its number and a sentence, and
// then nothing is imported. Otherwise every row is written in one transaction: all or none.
class TImportForm : public ui::Form
{
    Q_OBJECT
public:
    TImportForm(QWidget* AOwner, const QString& AFileName, const billing::CsvTable& ATable,
                const TImportTarget& ATarget, const db::Query* AList);

    QLabel* lblFile;
    QCheckBox* cbHeader;
    QTableWidget* tblPreview;
    std::vector<QComboBox*> Mapping; // one per target column, named "cbxMap" + its field's name
    QLabel* lblProblems;
    QListWidget* lstProblems;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    db::Transaction* trWrite;

    int ImportedCount() const { return FImported; }

private:
    void FillPreview();
    void ProposeMapping();
    // The problems of every line, each a sentence beginning with its line number.
    QStringList Check(std::vector<std::vector<QVariant>>& AValues) const;
    bool Import(const std::vector<std::vector<QVariant>>& AValues); // false when the write failed (shown)
    void FormClose(ui::CloseAction& AAction);

    QString FFileName;
    billing::CsvTable FTable;
    TImportTarget FTarget;
    std::vector<db::FieldDef> FFields;
    int FImported = 0;
};
