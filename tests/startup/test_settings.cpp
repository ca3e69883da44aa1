#include "startup/ConnectionSettings.h"
#include "support/testmain.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void readsTheSection_data();
    void readsTheSection();
    void missingFileGivesNothing();
    void hugeFileIsReadOnlyAsFarAsTheCap();

private:
    QString write(const QByteArray& bytes);
    QTemporaryDir m_dir;
};

QString TestSettings::write(const QByteArray& bytes)
{
    const QString name = m_dir.filePath(QStringLiteral("config.ini"));
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(name));
    file.write(bytes);
    return name;
}

void TestSettings::readsTheSection_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("file order") << QByteArray("[connection]\nServer=db\nDriverID=FB\nDatabase=examples\n")
                                << QStringList{"Server=db", "DriverID=FB", "Database=examples"};
    QTest::newRow("other sections ignored")
        << QByteArray("[x]\nA=1\n[connection]\nB=2\n[y]\nC=3\n[connection]\nD=4\n")
        << QStringList{"B=2", "D=4"};
    QTest::newRow("no section") << QByteArray("[other]\nUser_Name=bob\n") << QStringList{};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
    QTest::newRow("keys before any section") << QByteArray("A=1\n[connection]\nB=2") << QStringList{"B=2"};
    QTest::newRow("empty value keeps its line") << QByteArray("[connection]\nPassword=\nUser_Name=bob\n")
                                                << QStringList{"Password=", "User_Name=bob"};
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[connection]\nDriverID=FB\n")
                                     << QStringList{"DriverID=FB"};
    QTest::newRow("CRLF") << QByteArray("[connection]\r\nDriverID=FB\r\nServer=db\r\n")
                          << QStringList{"DriverID=FB", "Server=db"};
    QTest::newRow("lines without equals sign")
        << QByteArray("[connection]\njunk\nDriverID=FB\n\n=nokey\n") << QStringList{"DriverID=FB"};
    QTest::newRow("comment lines") << QByteArray("[connection]\n; Server=old\nServer=new\n")
                                   << QStringList{"Server=new"};
    QTest::newRow("blanks around key and value")
        << QByteArray("[connection]\n  Server = db host  \n") << QStringList{"Server=db host"};
    QTest::newRow("value keeps further equals signs and semicolons")
        << QByteArray("[connection]\nPassword=a=b;c #d\n") << QStringList{"Password=a=b;c #d"};
    QTest::newRow("section name in any case") << QByteArray("[Connection]\nA=1\n") << QStringList{"A=1"};
    QTest::newRow("key given twice keeps the first")
        << QByteArray("[connection]\nServer=a\nDatabase=x\nserver=b\n")
        << QStringList{"Server=a", "Database=x"};
    QTest::newRow("UTF-8 value") << QByteArray("[connection]\nDatabase=/data/счета.fdb\n")
                                 << QStringList{QStringLiteral("Database=/data/счета.fdb")};
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe[\x01]\x00=\x00\n\x80\x81=\xc3\x28\n", 16)
                            << QStringList{};
    QTest::newRow("binary inside the section") << QByteArray("[connection]\nA\x00=1\nB=\xff\xfe\n", 23)
                                               << QStringList{QStringLiteral("B=\uFFFD\uFFFD")};
}

void TestSettings::readsTheSection()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, expected);
    QCOMPARE(ReadIniSection(write(text), QStringLiteral("connection")), expected);
}

void TestSettings::missingFileGivesNothing()
{
    QCOMPARE(ReadIniSection(m_dir.filePath(QStringLiteral("none.ini")), QStringLiteral("connection")),
             QStringList{});
    QCOMPARE(ReadIniSection(m_dir.path(), QStringLiteral("connection")), QStringList{}); // a directory
}

void TestSettings::hugeFileIsReadOnlyAsFarAsTheCap()
{
    QByteArray text("[connection]\nDriverID=FB\n");
    text += QByteArray(MaxSettingsFileSize, 'x'); // one endless line without "="
    text += "\nServer=beyond\n";
    QCOMPARE(ReadIniSection(write(text), QStringLiteral("connection")), QStringList{"DriverID=FB"});
}

QBTEST_MAIN(TestSettings)
#include "test_settings.moc"
