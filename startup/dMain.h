#pragma once

#include "RangePeriod.h"
#include "dbaccess/datetime.h"

#include <QObject>
#include <QString>
#include <cstring>
#include <functional>
#include <typeindex>
#include <vector>

namespace db {
class Connection;
class Transaction;
} // namespace db
namespace ui {
class ImageList;
}

// A bound procedure: an object with one of its procedures, called with a sender. Two handlers are
// equal when both the object and the procedure are the same.
struct TNotifyEvent
{
    template <typename T> static TNotifyEvent bind(T* object, void (T::*method)(QObject*))
    {
        TNotifyEvent e;
        e.m_object = object;
        e.m_type = std::type_index(typeid(T));
        static_assert(sizeof(method) <= sizeof(e.m_method));
        std::memcpy(e.m_method, &method, sizeof(method));
        e.m_call = [object, method](QObject* sender) { (object->*method)(sender); };
        return e;
    }
    void operator()(QObject* sender) const { m_call(sender); }
    bool operator==(const TNotifyEvent& other) const
    {
        return m_object == other.m_object && m_type == other.m_type &&
               std::memcmp(m_method, other.m_method, sizeof(m_method)) == 0;
    }

private:
    const void* m_object = nullptr;
    std::type_index m_type = std::type_index(typeid(void));
    unsigned char m_method[2 * sizeof(void*)] = {};
    std::function<void(QObject*)> m_call;
};

// Where the database layer finds the Firebird client library.
class TFDPhysFBDriverLink : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    QString VendorLib;
};

// The data module: the connection, the read transaction, the command pictures and the operating
// range of dates. One exists while the program runs, reached through dmMain.
namespace billing {
struct Country;
}

class TdmMain : public QObject
{
    Q_OBJECT
public:
    // Runs DataModuleCreate: the settings, the login and the start of trRead.
    explicit TdmMain(QObject* owner = nullptr);
    // Runs DataModuleDestroy.
    ~TdmMain() override;

    db::Connection* FDConnection;
    db::Transaction* trRead;
    TFDPhysFBDriverLink* FDPhysFBDriverLink;
    QObject* FDGUIxWaitCursor;
    ui::ImageList* ImageList;

    // True when start-up ended the program: no connection, or no active trRead.
    bool Terminated() const { return m_terminated; }
    // The Welcome dialog made a new database just now: its company details are still to be given.
    bool CompanyDetailsNeeded() const { return m_companyDetailsNeeded; }

    db::DateTime BeginDate() const { return FBeginDate; }
    void setBeginDate(db::DateTime value);
    db::DateTime EndDate() const { return FEndDate; }
    void setEndDate(db::DateTime value);
    db::SqlTimestamp BeginDateSt() const;
    db::SqlTimestamp EndDateSt() const;

    // The range follows the calendar (this month, quarter or year around today, widened where Show it
    // widened it) or stays on the dates the user chose. Each sets the dates; DateChangeNotify keeps
    // the choice for the next start.
    RangeFollows DateRangeFollows() const { return m_rangeFollows; }
    void FollowCalendar(RangeFollows kind);
    void FixDateRange() { m_rangeFollows = RangeFollows::Fixed; }
    // A range that follows the calendar moves on when today has left its period (the program ran over
    // midnight into the next month); true when the dates changed.
    bool CatchUpWithCalendar();

    // The personal database's file (opened by the embedded engine), or empty for one on a server.
    QString PersonalDatabaseFile() const;
    // Writes a backup of the personal database into file, checked by a restore.
    void BackUpDatabaseTo(const QString& file);
    // Replaces the personal database by the backup in file, upgraded when it is older, once nothing else
    // has the database open. The current database is kept in the backups folder: the returned file.
    QString RestoreDatabaseFrom(const QString& file);
    // At the end of a run: the automatic backup of the personal database, when it is due.
    void BackUpOnExit();

    // After the connection was lost: attaches again with the parameters of the login, starts trRead
    // and tells every open window through ConnectionRestored. Throws while the server is unreachable.
    void Reconnect();

    void AddDateChangeHandler(const TNotifyEvent& AEventHandler);
    void RemoveDateChangeHandler(const TNotifyEvent& AEventHandler);
    void DateChangeNotify();
    int DateChangeHandlerCount() const;

signals:
    // The connection is back: each window re-opens its lists, keeping their current rows.
    void ConnectionRestored();
    // BeginDate or EndDate was written: for what shows the range; the lists wait for DateChangeNotify.
    void DateRangeChanged();

private:
    void DataModuleCreate();
    void DataModuleDestroy();
    enum class LoginEnd
    {
        Done,        // open, or the user gave up
        Unreachable, // the database is missing or its server refuses: the user may set up another
    };
    LoginEnd Login();
    // Asks whether to set up the connection again after an Unreachable end; true for the Welcome dialog.
    bool OfferWelcome(const std::exception& e);
    bool RunWelcome();
    // The database's schema version against the program's: a personal database of an earlier version
    // is upgraded; false, with the reason shown and the connection closed, when the program cannot use it.
    bool SchemaVersionFits();
    // A new database takes the VAT rates of the country chosen in the Welcome dialog.
    void SetCountryOfBusiness(const billing::Country& country);
    // The range a notification announced is kept for the next start in the user's settings; a start
    // with none kept begins with the initial values.
    void LoadRememberedDateRange();
    bool RememberDateRange() const; // false when the settings cannot be written

    std::vector<TNotifyEvent>* FDateChangeHandlers = nullptr;
    db::DateTime FBeginDate = 0;
    db::DateTime FEndDate = 0;
    RangeFollows m_rangeFollows = RangeFollows::Fixed;
    bool m_terminated = false;
    bool m_companyDetailsNeeded = false;
};

extern TdmMain* dmMain;

// The user's settings that the program keeps for itself (the range of dates, the automatic backups).
QString RememberedSettingsFile();
