#pragma once

#include <QDate>
#include <QTime>

class TdmMain;

namespace qbtest {

// Creates the data module as the program does at start: writes config.ini beside the test executable
// from database().connectionParams(), answers the login dialog with OK and constructs TdmMain, which
// sets dmMain. Fails the calling test (QVERIFY) when the data module did not connect.
TdmMain* createDataModule();
// Destroys dmMain (its shut-down commits trRead and closes the connection) and clears the global.
void destroyDataModule();
// Sets dmMain's range of dates, the end at that time of its day, and tells the windows.
void setDateRange(QDate begin, QDate end, QTime endTime = QTime(0, 0));

} // namespace qbtest
