#include "dMain.h"

#include "Backup.h"
#include "ConnectionSettings.h"
#include "CoreDumps.h"
#include "LoginPrompt.h"
#include "PersonalDatabase.h"
#include "SchemaUpgrade.h"
#include "SettingsLocation.h"
#include "Welcome.h"
#include "billing/countries.h"
#include "dbaccess/command.h"
#include "dbaccess/connection.h"
#include "dbaccess/databaseerror.h"
#include "dbaccess/error.h"
#include "dbaccess/secret.h"
#include "dbaccess/transaction.h"
#include "forms/application.h"
#include "forms/imagelist.h"
#include "forms/localwait.h"
#include "forms/termination.h"
#include "session/reconnection.h"
#include "session/waitcursor.h"
#include "session/writetransaction.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <algorithm>
#include <cstdio>
#include <firebird/Interface.h>
#include <memory>
#include <stdexcept>

TdmMain* dmMain = nullptr;

TdmMain::TdmMain(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("dmMain"));
    dmMain = this;

    FDConnection = new db::Connection(this, QStringLiteral("FDConnection"));
    trRead = new db::Transaction(this, QStringLiteral("trRead"));
    trRead->setConnection(FDConnection);
    db::Transaction::Options readOptions;
    readOptions.readOnly = true;
    readOptions.isolation = db::Transaction::Isolation::ReadCommitted;
    readOptions.wait = false;
    trRead->setOptions(readOptions);
    FDPhysFBDriverLink = new TFDPhysFBDriverLink(this);
    FDPhysFBDriverLink->setObjectName(QStringLiteral("FDPhysFBDriverLink"));
    FDGUIxWaitCursor = new QObject(this);
    FDGUIxWaitCursor->setObjectName(QStringLiteral("FDGUIxWaitCursor"));
    session::installWaitCursor();
    ui::installLocalWait();
    ImageList = new ui::ImageList(this, QStringLiteral("ImageList"), ui::ImageList::Commands);

    try {
        DataModuleCreate();
    } catch (const std::exception& e) {
        // The program never goes on without a connection and an active trRead.
        m_terminated = true;
        ui::showError(e);
    }
}

TdmMain::~TdmMain()
{
    DataModuleDestroy();
    delete trRead;
    trRead = nullptr;
    delete FDConnection;
    FDConnection = nullptr;
    if (dmMain == this)
        dmMain = nullptr;
}

void TdmMain::DataModuleCreate()
{
    FDateChangeHandlers = new std::vector<TNotifyEvent>();

    const db::DateTime pivot = db::encodeDate(2015, 10, 1);
    FBeginDate = pivot - 75;
    FEndDate = pivot + 15 + db::encodeTime(23, 59, 59, 999);
    LoadRememberedDateRange();

    // An installed program has no folder "fbclient" of its own: it uses the system's client library.
    FDPhysFBDriverLink->VendorLib = ClientLibraryPath();
    FDConnection->setClientLibrary(FDPhysFBDriverLink->VendorLib);

    // From here on a password may be in memory: config.ini's, then the one typed at login.
    KeepMemoryOutOfCoreFiles();
    const QString settingsFile = SettingsFileToRead();
    bool welcome = settingsFile.isEmpty();
    if (!welcome) {
        CheckSettingsFilePermissions(settingsFile);
        QStringList settings = ReadIniSection(settingsFile, QStringLiteral("connection"));
        FDConnection->setParams(settings);
        for (QString& line : settings) {
            if (line.section(u'=', 0, 0).trimmed().compare(QLatin1String("Password"), Qt::CaseInsensitive) ==
                0)
                db::wipe(line);
        }
        welcome = Login() == LoginEnd::Unreachable;
    }
    while (welcome && !FDConnection->isOpen())
        welcome = RunWelcome();
    if (!FDConnection->isOpen() || !SchemaVersionFits()) {
        m_terminated = true;
        return;
    }

    trRead->start();
    session::setReconnection({[this] { FDConnection->drop(); }, [this] { Reconnect(); }});
}

QString TdmMain::PersonalDatabaseFile() const
{
    const bool local = FDConnection->param(QStringLiteral("Server")).trimmed().isEmpty() ||
                       FDConnection->param(QStringLiteral("Protocol"))
                               .trimmed()
                               .compare(QLatin1String("Local"), Qt::CaseInsensitive) == 0;
    return local ? FDConnection->param(QStringLiteral("Database")).trimmed() : QString();
}

void TdmMain::BackUpDatabaseTo(const QString& file)
{
    const QString path = PersonalDatabaseFile();
    if (path.isEmpty())
        throw db::Error(NotPersonalDatabaseText());
    BackUpDatabase(FDPhysFBDriverLink->VendorLib, path, file);
}

QString TdmMain::RestoreDatabaseFrom(const QString& file)
{
    const QString path = PersonalDatabaseFile();
    if (path.isEmpty())
        throw db::Error(NotPersonalDatabaseText());
    const std::vector<QVariant> others =
        db::selectRow(FDConnection, trRead,
                      QStringLiteral("SELECT COUNT(*) FROM mon$attachments WHERE mon$attachment_id <> "
                                     "CURRENT_CONNECTION AND mon$system_flag = 0"));
    if (!others.empty() && others[0].toLongLong() > 0)
        throw db::Error(
            tr("The database %1 is open in another program. Close that program and restore again.")
                .arg(QDir::toNativeSeparators(path)));
    const QString restored = path + QStringLiteral(".restoring");
    QFile::remove(restored);
    RestoreDatabase(FDPhysFBDriverLink->VendorLib, file, restored);
    try {
        // A backup of an earlier version comes back upgraded; one of a newer program is refused here.
        UpgradePersonalDatabase(FDPhysFBDriverLink->VendorLib, restored);
    } catch (...) {
        QFile::remove(restored);
        throw;
    }
    const QString folder = BackupFolder(path);
    const QString kept =
        QDir(folder).filePath(QFileInfo(path).completeBaseName() + u'-' +
                              db::toQDateTime(db::now()).toString(QStringLiteral("yyyy-MM-dd-HHmmss")) +
                              QStringLiteral("-before-restore.fdb"));
    if (!QDir().mkpath(folder)) {
        QFile::remove(restored);
        throw db::Error(tr("Cannot create the folder %1").arg(QDir::toNativeSeparators(folder)));
    }
    if (trRead->isActive())
        trRead->commit();
    FDConnection->close();
    const QByteArray current = QFile::encodeName(path);
    const bool aside = std::rename(current.constData(), QFile::encodeName(kept).constData()) == 0;
    const bool replaced =
        aside && std::rename(QFile::encodeName(restored).constData(), current.constData()) == 0;
    if (aside && !replaced)
        std::rename(QFile::encodeName(kept).constData(), current.constData());
    QFile::remove(restored);
    FDConnection->open();
    trRead->start();
    if (!replaced)
        throw db::Error(
            tr("The database %1 cannot be replaced; it is as it was.").arg(QDir::toNativeSeparators(path)));
    return kept;
}

void TdmMain::BackUpOnExit()
{
    const QString path = PersonalDatabaseFile();
    if (path.isEmpty())
        return;
    const BackupSettings settings = LoadBackupSettings(RememberedSettingsFile());
    const QDateTime now = db::toQDateTime(db::now());
    if (AutomaticBackupDue(path, settings.intervalDays, now))
        MakeAutomaticBackup(FDPhysFBDriverLink->VendorLib, path, settings.keep, now);
}

bool TdmMain::SchemaVersionFits()
{
    const int version = DatabaseSchemaVersion(FDConnection);
    if (version == ProgramSchemaVersion())
        return true;
    const QString database = FDConnection->param(QStringLiteral("Database")).trimmed();
    const QString server = FDConnection->param(QStringLiteral("Server")).trimmed();
    const QString port = FDConnection->param(QStringLiteral("Port")).trimmed();
    const bool personal =
        server.isEmpty() || FDConnection->param(QStringLiteral("Protocol"))
                                    .trimmed()
                                    .compare(QLatin1String("Local"), Qt::CaseInsensitive) == 0;
    FDConnection->close();
    if (version > ProgramSchemaVersion()) {
        ui::showError(NewerDatabaseText(database, version));
        return false;
    }
    if (!personal) {
        // The database as the client library names it on the administrator's command line.
        const QString host = server.contains(u':') ? u'[' + server + u']' : server;
        ui::showError(OlderSharedDatabaseText(
            QStringLiteral("inet://") + host + (port.isEmpty() ? QString() : u':' + port) + u'/' + database,
            version));
        return false;
    }
    // A personal database made by an earlier version: its owner is this user, so the program upgrades it.
    try {
        UpgradePersonalDatabase(FDPhysFBDriverLink->VendorLib, database);
    } catch (const std::exception& e) {
        ui::showError(e);
        return false;
    }
    FDConnection->open();
    return true;
}

void TdmMain::Reconnect()
{
    FDConnection->drop();
    // The connection still holds the password of the login, as it has since the login.
    FDConnection->open();
    ui::takeTerminateSignal();
    trRead->start();
    emit ConnectionRestored();
}

namespace {

// The sentence for a database that cannot be reached at all, in the user's words; empty for every
// other refusal (a wrong password among them), which the login prompt answers.
QString unreachableText(const std::exception& e, const QString& database, const QString& server)
{
    const auto* error = dynamic_cast<const db::DatabaseError*>(&e);
    if (!error)
        return {};
    const auto& codes = error->codes();
    const auto has = [&](long code) { return std::find(codes.begin(), codes.end(), code) != codes.end(); };
    if (has(isc_network_error))
        return QCoreApplication::translate("TdmMain",
                                           "The database server %1 cannot be reached or refuses the "
                                           "connection.")
            .arg(server);
    const QStringList io = error->argumentsOf(isc_io_error);
    if (has(isc_io_open_err) || (!io.isEmpty() && io.first() == QLatin1String("open")))
        return QCoreApplication::translate("TdmMain", "The database %1 does not exist or cannot be opened.")
            .arg(database);
    return {};
}

// Another program's engine holds the file in a mode that does not share it.
bool inUseByAnotherProgram(const std::exception& e)
{
    const auto* error = dynamic_cast<const db::DatabaseError*>(&e);
    if (!error)
        return false;
    const QStringList io = error->argumentsOf(isc_io_error);
    return !io.isEmpty() && io.first() == QLatin1String("lock");
}

} // namespace

TdmMain::LoginEnd TdmMain::Login()
{
    // The personal database needs no password: it is opened at once, and the prompt comes only if
    // that fails.
    if (FDConnection->param(QStringLiteral("LoginPrompt"))
            .trimmed()
            .compare(QLatin1String("No"), Qt::CaseInsensitive) == 0) {
        try {
            FDConnection->open();
            return LoginEnd::Done;
        } catch (const std::exception& e) {
            if (inUseByAnotherProgram(e) || !unreachableText(e, {}, {}).isEmpty())
                return OfferWelcome(e) ? LoginEnd::Unreachable : LoginEnd::Done;
            ui::showError(e);
        }
    }
    int attempts = 0;
    auto dialog = std::make_unique<TLoginPromptForm>();
    while (attempts < 3 && !FDConnection->isOpen()) {
        try {
            if (dialog->showModal() == ui::mrOk) {
                if (!dialog->UserName().isEmpty())
                    FDConnection->setParam(QStringLiteral("User_Name"), dialog->UserName());
                if (!dialog->Password().isEmpty())
                    FDConnection->setParam(QStringLiteral("Password"), dialog->Password());
                FDConnection->open();
                dialog->clearPassword();
            } else {
                attempts = 3;
            }
        } catch (const std::exception& e) {
            // Another password does not make a missing database appear: no more prompts for it.
            if (inUseByAnotherProgram(e) || !unreachableText(e, {}, {}).isEmpty())
                return OfferWelcome(e) ? LoginEnd::Unreachable : LoginEnd::Done;
            ++attempts;
            ui::showError(e);
        }
    }
    // A refused password stays in the box for the next attempt; it goes with the dialog.
    dialog->clearPassword();
    return LoginEnd::Done;
}

bool TdmMain::OfferWelcome(const std::exception& e)
{
    const QString database = FDConnection->param(QStringLiteral("Database")).trimmed();
    if (inUseByAnotherProgram(e)) {
        ui::showError(QCoreApplication::translate("TdmMain",
                                                  "The database %1 is in use by another program. Close "
                                                  "that program and start Quillbrook again.")
                          .arg(database),
                      ui::messageOf(e));
        return false;
    }
    const QString text =
        unreachableText(e, database, FDConnection->param(QStringLiteral("Server")).trimmed());
    return ui::confirm(text + QStringLiteral("\n\n") +
                       QCoreApplication::translate("TdmMain", "Set up the database again?"));
}

bool TdmMain::RunWelcome()
{
    TWelcomeForm dialog(FDPhysFBDriverLink->VendorLib);
    if (dialog.showModal() != ui::mrOk)
        return false;
    FDConnection->setParams(dialog.Settings());
    if (!dialog.Password().isEmpty())
        FDConnection->setParam(QStringLiteral("Password"), dialog.Password());
    m_companyDetailsNeeded = dialog.CreatedPersonalDatabase();
    // A first start begins on today's month, where the first invoice will be; the demo's invoices are
    // in the range the program has always started with.
    if (!(dialog.CreatedPersonalDatabase() && dialog.cbDemoData->isChecked())) {
        FollowCalendar(RangeFollows::Month);
        RememberDateRange();
    }
    const bool unreachable = Login() == LoginEnd::Unreachable;
    if (FDConnection->isOpen() && dialog.CreatedPersonalDatabase()) {
        if (const billing::Country* country = billing::countryOf(dialog.Country()))
            SetCountryOfBusiness(*country);
    }
    return unreachable;
}

void TdmMain::SetCountryOfBusiness(const billing::Country& country)
{
    db::Transaction write;
    write.setConnection(FDConnection);
    write.setOptions({false, db::Transaction::Isolation::Snapshot, false});
    session::writeInTransaction(&write, [&] { billing::setCountryOfBusiness(&write, country); });
}

void TdmMain::DataModuleDestroy()
{
    delete FDateChangeHandlers;
    FDateChangeHandlers = nullptr;
    session::setReconnection({});
    try {
        if (trRead->isActive())
            trRead->commit();
    } catch (const std::exception& e) {
        // Nothing more is sent on a lost attachment: the server may never answer on it again.
        if (session::isConnectionLost(e))
            FDConnection->drop();
        ui::showError(e);
    }
    FDConnection->close();
}

void TdmMain::setBeginDate(db::DateTime value)
{
    FBeginDate = db::dateOf(value);
    emit DateRangeChanged();
}

void TdmMain::setEndDate(db::DateTime value)
{
    FEndDate = db::dateOf(value) + db::encodeTime(23, 59, 59, 999);
    emit DateRangeChanged();
}

// Beside config.ini in the user's configuration folder, but a file of its own: config.ini is the
// user's to write, and QSettings would reorder it.
QString RememberedSettingsFile()
{
    return QDir(DefaultSettingsPlaces().userDir).filePath(QStringLiteral("quillbrook.conf"));
}

namespace {

const QString BeginKey = QStringLiteral("DateRange/Begin");
const QString EndKey = QStringLiteral("DateRange/End");
const QString FollowsKey = QStringLiteral("DateRange/Follows");
// A range that follows the calendar keeps only how far Show it widened it beyond the period.
const QString FromKey = QStringLiteral("DateRange/From");
const QString UntilKey = QStringLiteral("DateRange/Until");
const QString WidenedInKey = QStringLiteral("DateRange/WidenedIn"); // the first day of the widened period

QDate today()
{
    return db::toQDateTime(db::now()).date();
}

db::DateTime dayStart(QDate day)
{
    return db::encodeDate(day.year(), day.month(), day.day());
}

db::DateTime dayEnd(QDate day)
{
    return dayStart(day) + db::encodeTime(23, 59, 59, 999);
}

QDate dateFrom(const QSettings& settings, const QString& key)
{
    return QDate::fromString(settings.value(key).toString(), Qt::ISODate);
}

} // namespace

void TdmMain::LoadRememberedDateRange()
{
    const QSettings settings(RememberedSettingsFile(), QSettings::IniFormat);
    const RangeFollows kind = RangeFollowsFromName(settings.value(FollowsKey).toString());
    if (kind != RangeFollows::Fixed) {
        m_rangeFollows = kind;
        DayRange range = CalendarPeriod(kind, today());
        const bool samePeriod = dateFrom(settings, WidenedInKey) == range.begin;
        const QDate from = samePeriod ? dateFrom(settings, FromKey) : QDate();
        const QDate until = samePeriod ? dateFrom(settings, UntilKey) : QDate();
        if (from.isValid() && from < range.begin)
            range.begin = from;
        if (until.isValid() && until > range.end)
            range.end = until;
        FBeginDate = dayStart(range.begin);
        FEndDate = dayEnd(range.end);
        return;
    }
    // A range kept before the calendar could be followed was chosen by hand: it stays fixed.
    const QDate begin = dateFrom(settings, BeginKey);
    const QDate end = dateFrom(settings, EndKey);
    if (!begin.isValid() || !end.isValid())
        return;
    FBeginDate = dayStart(begin);
    FEndDate = dayEnd(end);
}

bool TdmMain::RememberDateRange() const
{
    QSettings settings(RememberedSettingsFile(), QSettings::IniFormat);
    const QDate begin = db::toQDateTime(FBeginDate).date();
    const QDate end = db::toQDateTime(FEndDate).date();
    settings.setValue(FollowsKey, RangeFollowsName(m_rangeFollows));
    settings.remove(FromKey);
    settings.remove(UntilKey);
    settings.remove(WidenedInKey);
    if (m_rangeFollows == RangeFollows::Fixed) {
        settings.setValue(BeginKey, begin.toString(Qt::ISODate));
        settings.setValue(EndKey, end.toString(Qt::ISODate));
    } else {
        settings.remove(BeginKey);
        settings.remove(EndKey);
        const DayRange period = CalendarPeriod(m_rangeFollows, today());
        if (begin < period.begin)
            settings.setValue(FromKey, begin.toString(Qt::ISODate));
        if (end > period.end)
            settings.setValue(UntilKey, end.toString(Qt::ISODate));
        if (begin < period.begin || end > period.end)
            settings.setValue(WidenedInKey, period.begin.toString(Qt::ISODate));
    }
    settings.sync();
    return settings.status() == QSettings::NoError;
}

void TdmMain::FollowCalendar(RangeFollows kind)
{
    m_rangeFollows = kind;
    const DayRange period = CalendarPeriod(kind, today());
    setBeginDate(dayStart(period.begin));
    setEndDate(dayEnd(period.end));
}

bool TdmMain::CatchUpWithCalendar()
{
    if (m_rangeFollows == RangeFollows::Fixed)
        return false;
    const QDate day = today();
    const QDate begin = db::toQDateTime(FBeginDate).date();
    const QDate end = db::toQDateTime(FEndDate).date();
    if (day >= begin && day <= end)
        return false;
    // Whatever Show it widened belonged to the period that has ended.
    FollowCalendar(m_rangeFollows);
    return true;
}

db::SqlTimestamp TdmMain::BeginDateSt() const
{
    return db::toSqlTimestamp(FBeginDate);
}

db::SqlTimestamp TdmMain::EndDateSt() const
{
    return db::toSqlTimestamp(FEndDate);
}

void TdmMain::AddDateChangeHandler(const TNotifyEvent& AEventHandler)
{
    if (!FDateChangeHandlers)
        return;
    FDateChangeHandlers->push_back(AEventHandler);
}

void TdmMain::RemoveDateChangeHandler(const TNotifyEvent& AEventHandler)
{
    if (!FDateChangeHandlers)
        return;
    auto it = std::find(FDateChangeHandlers->begin(), FDateChangeHandlers->end(), AEventHandler);
    if (it != FDateChangeHandlers->end())
        FDateChangeHandlers->erase(it);
}

void TdmMain::DateChangeNotify()
{
    if (!FDateChangeHandlers)
        return;
    // Kept before the lists re-read: a handler's error leaves the new range in force, so it is the one
    // the next start begins with. A range that cannot be kept is said once the lists have it.
    const bool remembered = RememberDateRange();
    const std::size_t count = FDateChangeHandlers->size();
    for (std::size_t i = 0; i < count && i < FDateChangeHandlers->size(); ++i) {
        // A copy: the handler's own entry must outlive its call even if the list changes meanwhile.
        const TNotifyEvent handler = (*FDateChangeHandlers)[i];
        handler(this);
    }
    if (!remembered)
        throw std::runtime_error(
            tr("The range of dates cannot be kept for the next start: %1 cannot be written")
                .arg(QDir::toNativeSeparators(RememberedSettingsFile()))
                .toStdString());
}

int TdmMain::DateChangeHandlerCount() const
{
    return FDateChangeHandlers ? static_cast<int>(FDateChangeHandlers->size()) : 0;
}
