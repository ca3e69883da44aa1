/*
 * Keeps one data module for the tests in the global dmMain. Both ways to start go through
 * restartDataModule, which destroys the old module first, and only createDataModule changes the
 * configuration folder before that. setDateRange needs a live dmMain.
 */
#include "datamodule.h"

#include "dbaccess/datetime.h"
#include "fixture.h"
#include "modal.h"
#include "startup/dMain.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace qbtest {

namespace {

std::unique_ptr<QTemporaryDir>& userConfigFolder()
{
    static std::unique_ptr<QTemporaryDir> folder;
    return folder;
}

} // namespace

TdmMain* createDataModule()
{
    destroyDataModule();
    // The assignment also deletes the previous folder with its contents.
    userConfigFolder() = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(userConfigFolder()->path()));
    return restartDataModule();
}

TdmMain* restartDataModule()
{
    destroyDataModule();
    writeConfigIni(QStringLiteral("[connection]\n") + database().connectionParams().join(QLatin1Char('\n')) +
                   QLatin1Char('\n'));
    // Set up before the constructor, because the login dialog opens inside it and nothing after it
    // would run until answered.
    whenModal([](QWidget* dialog) { clickButton(dialog, QStringLiteral("BitBtn1")); });
    auto* dm = new TdmMain(nullptr);
    dmMain = dm;
    if (dm->Terminated())
        QTest::qFail("the data module did not connect", __FILE__, __LINE__);
    return dm;
}

void destroyDataModule()
{
    delete dmMain;
    dmMain = nullptr;
}

void setDateRange(QDate begin, QDate end, QTime endTime)
{
    dmMain->setBeginDate(db::encodeDate(begin.year(), begin.month(), begin.day()));
    dmMain->setEndDate(db::encodeDate(end.year(), end.month(), end.day()) +
                       db::encodeTime(endTime.hour(), endTime.minute(), endTime.second(), endTime.msec()));
    dmMain->DateChangeNotify();
}

} // namespace qbtest
