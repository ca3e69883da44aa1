#pragma once

#include <QDate>
#include <QTime>

class TdmMain;

namespace qbtest {

// Creates the data module as the program does at start: writes config.ini beside the test executable
// from database().connectionParams(), answers the login dialog with OK and constructs TdmMain, which
// sets dmMain. Fails the calling test (QVERIFY) when the data module did not connect.
TdmMain* createDataModule();
// The same, as a second start of the program: what the last data module kept in the user's settings
// (its range of dates) is still there. createDataModule gives each data module a configuration folder
// of the user's of its own, empty, so that no test meets what another one chose.
TdmMain* restartDataModule();
// Destroys dmMain (its shut-down commits trRead and closes the connection) and clears the global.
void destroyDataModule();
// Sets dmMain's range of dates, the end at that time of its day, and tells the windows.
void setDateRange(QDate begin, QDate end, QTime endTime = QTime(0, 0));

} // namespace qbtest
