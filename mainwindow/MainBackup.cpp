// The Database menu: backups of the personal database, its restore, and the automatic backups.

#include "BackupSettings.h"
#include "Main.h"

#include "dbaccess/error.h"
#include "forms/application.h"
#include "forms/form.h"
#include "startup/Backup.h"
#include "startup/dMain.h"

#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSpinBox>

namespace {

// The backup and restore commands call this before any dialog: with no personal database in use
// the path is empty, and the exception ends the command before a file is asked for.
QString personalDatabase()
{
    const QString path = dmMain->PersonalDatabaseFile();
    if (path.isEmpty())
        throw db::Error(NotPersonalDatabaseText());
    return path;
}

// The file dialog of a backup, in the backups folder beside the database; empty when the user cancels.
QString askBackupFile(QWidget* parent, const QString& path, bool save)
{
    QFileDialog dialog(parent,
                       save ? TMainForm::tr("Back up the database") : TMainForm::tr("Restore the database"));
    dialog.setObjectName(save ? QStringLiteral("BackupFileDialog") : QStringLiteral("RestoreFileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A backup may go to a name that does not exist yet; a restore accepts only a file that is
    // there.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters({TMainForm::tr("Backups (*.fbk)"), TMainForm::tr("All files (*)")});
    // A name typed without an extension gets this one: "before-move" comes back as
    // "before-move.fbk".
    dialog.setDefaultSuffix(QStringLiteral("fbk"));
    const QString folder = BackupFolder(path);
    // Made before the dialog is pointed at it, since the folder may not exist until the first
    // backup; an existing folder is left as it is.
    QDir().mkpath(folder);
    dialog.setDirectory(folder);
    if (save)
        dialog.selectFile(ProposedBackupName(path, QDate::currentDate()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

// Shows the wait cursor for one scope. Qt stacks override cursors, so each one set needs exactly
// one restore: the destructor gives it even when the work throws, and copying is forbidden because
// a copy would restore once too often.
class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

void TMainForm::miBackupClick(QObject*)
{
    const QString path = personalDatabase();
    const QString file = askBackupFile(this, path, true);
    if (file.isEmpty())
        return;
    {
        // Confined to the block so that the normal cursor is back before the status bar reports.
        // If the backup throws, nothing is reported as written.
        const WaitCursor wait;
        dmMain->BackUpDatabaseTo(file);
    }
    ShowWritten(tr("Backup written and checked: %1").arg(QDir::toNativeSeparators(file)),
                QFileInfo(file).absolutePath());
}

void TMainForm::miRestoreClick(QObject*)
{
    const QString path = personalDatabase();
    const QString file = askBackupFile(this, path, false);
    if (file.isEmpty())
        return;
    if (!ui::confirm(
            tr("Replace the database %1 with the backup %2? The current database is kept in the folder "
               "%3, and the open windows are closed.")
                .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(file),
                     QDir::toNativeSeparators(BackupFolder(path)))))
        return;
    // The windows' lists and transactions are on the database that goes.
    MDIClient->closeAllSubWindows();
    // A child window that refused to close is still in the list. The restore is then given up
    // before it starts, though the windows that agreed are already closed.
    if (!MDIClient->subWindowList().isEmpty())
        return;
    QString kept;
    {
        const WaitCursor wait;
        kept = dmMain->RestoreDatabaseFrom(file);
    }
    ShowWritten(tr("Database restored from %1; the one before is kept as %2")
                    .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(kept)),
                QFileInfo(kept).absolutePath());
}

void TMainForm::miBackupSettingsClick(QObject*)
{
    TBackupSettingsForm form(this);
    // Loaded first, with only two fields changed below, so whatever else the settings hold is
    // saved again as it was read.
    BackupSettings settings = LoadBackupSettings(RememberedSettingsFile());
    form.SetIntervalDays(settings.intervalDays);
    form.edtBackupKeep->setValue(settings.keep);
    if (form.showModal() != ui::mrOk)
        return;
    settings.intervalDays = form.IntervalDays();
    settings.keep = form.edtBackupKeep->value();
    if (!SaveBackupSettings(RememberedSettingsFile(), settings))
        throw db::Error(tr("The settings cannot be kept: %1 cannot be written")
                            .arg(QDir::toNativeSeparators(RememberedSettingsFile())));
}
