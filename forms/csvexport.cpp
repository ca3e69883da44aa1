#include "forms/csvexport.h"

#include "dbaccess/cursor.h"
#include "dbaccess/error.h"
#include "dbaccess/query.h"
#include "dbaccess/text.h"
#include "dbaccess/transaction.h"
#include "forms/application.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLocale>
#include <QProgressDialog>
#include <QSaveFile>
#include <QStringList>
#include <exception>
#include <utility>

namespace ui {

namespace {

int progressDelayMs = 500;
constexpr int BlockRows = 500;
std::function<void(long long)> blockWritten;

// Qt takes a write the system cut short (the disk filled up in the middle of it) for done without a
// reason; writing the rest again meets the system's error, and Qt keeps its text. Unbuffered, so that
// every write reaches the system here and none is left to a flush that would lose the reason.
bool writeAll(QSaveFile& file, const QByteArray& data)
{
    for (qint64 done = 0; done < data.size();) {
        const qint64 written = file.write(data.constData() + done, data.size() - done);
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

} // namespace

void setExportProgressDelay(int ms)
{
    progressDelayMs = ms;
}

void setExportBlockWritten(std::function<void(long long)> hook)
{
    blockWritten = std::move(hook);
}

namespace csv {

QString field(const QString& text)
{
    bool quote = false;
    for (const QChar ch : text) {
        if (ch == u',' || ch == u'"' || ch == u'\r' || ch == u'\n') {
            quote = true;
            break;
        }
    }
    if (!quote)
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString text(const QString& value)
{
    // A spreadsheet takes a cell that begins like this for a formula and runs it. The quote in front
    // makes it plain text there, as OWASP's advice on CSV injection says; the cell is quoted so that
    // the quote is seen as part of it.
    if (!value.isEmpty() && QStringView(u"=+-@\t\r").contains(value.front())) {
        QString quoted = u'\'' + value;
        quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        return u'"' + quoted + u'"';
    }
    return field(value);
}

QString value(const CsvColumn& column, const QVariant& value)
{
    if (value.isNull())
        return {};
    switch (column.type) {
    case db::FieldType::Integer:
        return QString::number(value.toLongLong());
    case db::FieldType::Float:
        if (column.displayFormat == QLatin1String("0.00"))
            return QString::number(value.toDouble(), 'f', 2);
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case db::FieldType::Timestamp: {
        const QDateTime stamp = value.toDateTime();
        const QTime time = stamp.time();
        QString text = stamp.date().toString(Qt::ISODate) + u'T' + time.toString(QStringLiteral("HH:mm:ss"));
        if (time.msec() != 0)
            text += time.toString(QStringLiteral(".zzz"));
        return text;
    }
    case db::FieldType::FixedChar:
        return csv::text(db::withoutTrailingBlanks(value.toString()));
    case db::FieldType::String:
    case db::FieldType::Memo:
        break;
    }
    return csv::text(value.toString());
}

QString line(const QStringList& fields)
{
    return fields.join(u',') + QStringLiteral("\r\n");
}

} // namespace csv

std::vector<CsvColumn> csvColumnsOf(const db::Query* query)
{
    std::vector<CsvColumn> columns;
    for (int i = 0; i < query->fieldCount(); ++i) {
        const db::FieldDef& def = query->fieldDef(i);
        if (def.visible)
            columns.push_back({def.displayLabel, def.name, def.type, def.displayFormat});
    }
    return columns;
}

bool exportCsv(QWidget* parent, const QString& fileName, db::Connection* connection, const QString& sql,
               const db::Params& params, const std::vector<CsvColumn>& columns)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        showError(QCoreApplication::translate("ui::exportCsv", "Cannot write the file %1: %2")
                      .arg(fileName, file.errorString()));
        return false;
    }
    QProgressDialog progress(parent);
    progress.setObjectName(QStringLiteral("ExportProgress"));
    progress.setWindowTitle(Application::title());
    progress.setWindowModality(Qt::WindowModal);
    progress.setRange(0, 0);
    progress.setMinimumDuration(0);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setCancelButtonText(QCoreApplication::translate("ui::exportCsv", "Cancel"));
    progress.hide();
    // QProgressDialog shows itself on a timer of its own; it shows here only when we say so.
    progress.reset();
    progress.hide();

    QElapsedTimer running;
    running.start();
    qint64 lastEvents = 0;
    long long written = 0;
    bool cancelled = false;
    try {
        // A read-only snapshot of its own: the file is the database at one moment, however long the
        // export takes and whatever other users change meanwhile.
        db::Transaction snapshot;
        snapshot.setConnection(connection);
        snapshot.setOptions({true, db::Transaction::Isolation::Snapshot, false});
        snapshot.start();
        db::Cursor cursor(&snapshot, sql, params);
        std::vector<int> source;
        QStringList titles;
        for (const CsvColumn& column : columns) {
            const int index = cursor.columnIndex(column.column);
            if (index < 0)
                throw db::Error(
                    QCoreApplication::translate("ui::exportCsv", "Field '%1' not found").arg(column.column));
            source.push_back(index);
            titles << csv::field(column.title);
        }
        QByteArray out = csv::line(titles).toUtf8();
        cursor.open();
        QStringList cells;
        while (cursor.fetchBlock(BlockRows)) {
            for (int row = 0; row < cursor.rowCount(); ++row) {
                cells.clear();
                for (size_t c = 0; c < columns.size(); ++c)
                    cells << csv::value(columns[c], cursor.value(row, source[c]));
                out += csv::line(cells).toUtf8();
            }
            written += cursor.rowCount();
            if (!writeAll(file, out))
                throw db::Error(QCoreApplication::translate("ui::exportCsv", "Cannot write the file %1: %2")
                                    .arg(fileName, file.errorString()));
            out.clear();
            if (blockWritten)
                blockWritten(written);
            const qint64 now = running.elapsed();
            if (now >= progressDelayMs && now - lastEvents >= 50) {
                lastEvents = now;
                if (!progress.isVisible()) {
                    progress.show();
                    progress.raise();
                }
                progress.setLabelText(
                    QCoreApplication::translate("ui::exportCsv", "Exporting… rows written: %1").arg(written));
                QCoreApplication::processEvents();
                if (progress.wasCanceled()) {
                    cancelled = true;
                    break;
                }
            }
        }
        if (!cancelled && !writeAll(file, out))
            throw db::Error(QCoreApplication::translate("ui::exportCsv", "Cannot write the file %1: %2")
                                .arg(fileName, file.errorString()));
        cursor.close();
        snapshot.commit();
    } catch (const std::exception& e) {
        file.cancelWriting();
        progress.hide();
        showError(e);
        return false;
    }
    progress.hide();
    if (cancelled) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        showError(QCoreApplication::translate("ui::exportCsv", "Cannot write the file %1: %2")
                      .arg(fileName, file.errorString()));
        return false;
    }
    return true;
}

} // namespace ui
