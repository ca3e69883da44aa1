/*
 * Drives the start and the end of the program through its real dialogs, against a test database.
 * The login tests prepare the settings file and queue answers for the dialogs first, because a
 * modal dialog blocks the code that opened it; then they create the data module or call
 * RunQuillbrook and check the state left behind. Queued handlers record prompts and user names in
 * globals that init() resets. cleanup() waits for outstanding dialogs and destroys the data
 * module, and cleanupTestCase() searches the recorded output for the password. Further tests cover
 * the font, the icon, the date range and its change handlers.
 */
#include "app/Quillbrook.h"
#include "dbaccess/command.h"
#include "dbaccess/connection.h"
#include "dbaccess/error.h"
#include "dbaccess/transaction.h"
#include "forms/application.h"
#include "forms/form.h"
#include "forms/imagelist.h"
#include "mainwindow/Main.h"
#include "startup/ApplicationFont.h"
#include "startup/LoginPrompt.h"
#include "startup/SettingsLocation.h"
#include "startup/dMain.h"
#include "support/datamodule.h"
#include "support/fixture.h"
#include "support/modal.h"
#include "support/testmain.h"
#include "support/tool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace qbtest;

namespace {

QStringList g_output; // everything the program wrote through Qt's message handler

// Keeps the text for the search in cleanupTestCase() and also prints it, since an installed
// handler replaces Qt's own output.
void recordOutput(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_output << message;
    fprintf(stderr, "%s\n", qPrintable(message));
}

// One press of the login dialog: a null text leaves the field as it is, an empty one clears it.
struct Attempt
{
    QString user;
    QString password;
    // An Attempt written as {} presses OK with both fields untouched; cancelBy counts when this is
    // false.
    bool ok = true;
    QString cancelBy = QStringLiteral("BitBtn2"); // a button, or "Esc", or "frame" for the close box
};

int g_prompts = 0;
// Whether a test before the current one may have had the program load the client library.
bool g_programLoadedTheLibrary = false;
QStringList g_usersShown; // the user name the dialog showed at each prompt
QStringList g_usersSet;   // the connection's User_Name at each prompt

// The handler copies the attempt because it runs later, when the caller's object may be gone. It
// notes the state of the dialog before typing, so the lists show what the program offered and not
// what the test entered.
void queueAttempt(const Attempt& attempt)
{
    whenModal([attempt](QWidget* window) {
        auto* dialog = qobject_cast<TLoginPromptForm*>(window);
        QVERIFY2(dialog, "a login dialog was expected");
        ++g_prompts;
        g_usersShown << dialog->edtUser->text();
        g_usersSet << (dmMain ? dmMain->FDConnection->param(QStringLiteral("User_Name"))
                              : QStringLiteral("?"));
        // keyClicks() with an empty text types nothing, so an empty user name ends as a cleared
        // field, whereas a null one skips the clearing too.
        if (!attempt.user.isNull()) {
            dialog->edtUser->clear();
            QTest::keyClicks(dialog->edtUser, attempt.user);
        }
        if (!attempt.password.isNull()) {
            dialog->edtPassword->clear();
            QTest::keyClicks(dialog->edtPassword, attempt.password);
        }
        if (attempt.ok)
            clickButton(dialog, QStringLiteral("BitBtn1"));
        else if (attempt.cancelBy == QLatin1String("Esc"))
            QTest::keyClick(dialog, Qt::Key_Escape);
        else if (attempt.cancelBy == QLatin1String("frame"))
            dialog->close();
        else
            clickButton(dialog, attempt.cancelBy);
    });
}

// Builds the settings lines for a test from the fixture's own: drops keys first, then puts the
// changes in. With the change Password=wrong, a line Password=x is replaced where it stands; a key
// that is absent, or was just dropped, is appended at the end. Keys compare without regard to
// case.
QStringList paramsWith(const QStringList& changes, const QStringList& dropped = {})
{
    QStringList lines;
    for (const QString& line : database().connectionParams()) {
        const QString key = line.section(QLatin1Char('='), 0, 0);
        if (!dropped.contains(key, Qt::CaseInsensitive))
            lines << line;
    }
    for (const QString& change : changes) {
        const QString key = change.section(QLatin1Char('='), 0, 0);
        bool replaced = false;
        for (QString& line : lines) {
            if (line.section(QLatin1Char('='), 0, 0).compare(key, Qt::CaseInsensitive) == 0) {
                line = change;
                replaced = true;
            }
        }
        if (!replaced)
            lines << change;
    }
    return lines;
}

void writeConnection(const QStringList& lines)
{
    writeConfigIni(QStringLiteral("[connection]\n") + lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

// A child window that records whether the data module was still whole when it was destroyed.
bool g_probeSawDataModule = false;
bool g_probeDestroyed = false;
class TProbeForm : public ui::Form
{
    Q_OBJECT
public:
    explicit TProbeForm(QWidget* owner) : ui::Form(owner) { setWindowTitle(QStringLiteral("Probe")); }
    ~TProbeForm() override
    {
        g_probeDestroyed = true;
        // The test of dmMain comes first, so a data module already gone gives false instead of an
        // access through a null pointer.
        g_probeSawDataModule = dmMain && dmMain->FDConnection->isOpen() && dmMain->trRead->isActive();
    }
};

// A password that this process never holds in plain text: each character is unmasked only to be
// typed. Its UTF-16 form, which only the program under test can make, is looked for in memory.
class MaskedPassword
{
public:
    // The alphabet holds ASCII letters and digits, so a character is one key press and, in
    // little-endian UTF-16, one byte followed by a zero. With the mask 0x5a an "a" (0x61) is kept
    // as 0x3b and a "Z" (0x5a) as a zero byte, which QByteArray can hold because it stores its
    // length.
    MaskedPassword()
    {
        const QByteArray alphabet("abcdefghijkmnopqrstuvwxyzACDEFGHJKLMNPQRSTUVWXYZ23456789");
        for (int i = 0; i < 20; ++i)
            m_masked += char(alphabet[int(QRandomGenerator::global()->bounded(alphabet.size()))] ^ Mask);
    }
    QByteArray plain() const
    {
        // The copy detaches from m_masked when the loop writes to it, so the member stays masked.
        // The result is plain 8-bit text that the caller has to overwrite after use.
        QByteArray bytes = m_masked;
        for (char& c : bytes)
            c = char(c ^ Mask);
        return bytes;
    }
    // Sends one key at a time so that the test itself builds no string of the whole password,
    // which the search would then find.
    void type(QWidget* edit) const
    {
        for (char c : m_masked)
            QTest::keyClick(edit, char(c ^ Mask));
    }
    // Whether any writable memory of this process holds the password as UTF-16 text. Only the tail
    // after the first character is kept as a needle, behind a guard that is no character of it, so
    // the needle itself never matches.
    bool foundInMemoryAsUtf16() const
    {
        // For 20 characters the needle has 40 bytes: 2 of guard and 38 for characters 2 to 20.
        // tail is those 38 bytes, and a hit counts when the two bytes before it are the first
        // character and a zero.
        QByteArray needle("\x01\x00", 2);
        for (qsizetype i = 1; i < m_masked.size(); ++i)
            needle += QByteArray(1, char(m_masked[i] ^ Mask)) + QByteArray(1, '\0');
        const char first = char(m_masked[0] ^ Mask);
        const QByteArray tail = needle.mid(2);
        QFile maps(QStringLiteral("/proc/self/maps"));
        if (!maps.open(QIODevice::ReadOnly))
            qFatal("cannot read /proc/self/maps");
        // The list is read once before the search; a region that has been unmapped since makes
        // pread() fail, and the search goes on with the next one.
        const QList<QByteArray> regions = maps.readAll().split('\n');
        const int mem = ::open("/proc/self/mem", O_RDONLY);
        if (mem < 0)
            qFatal("cannot open /proc/self/mem");
        std::vector<char> chunk(1 << 20);
        bool found = false;
        for (const QByteArray& region : regions) {
            const QList<QByteArray> fields = region.simplified().split(' ');
            // Takes the writable regions, whose second field reads like rw-p. The empty piece
            // after the last newline has no second field and is skipped here too.
            if (fields.size() < 2 || !fields[1].startsWith("rw"))
                continue;
            const QList<QByteArray> range = fields[0].split('-');
            const quint64 begin = range.value(0).toULongLong(nullptr, 16);
            const quint64 end = range.value(1).toULongLong(nullptr, 16);
            if (end - begin > (quint64(1) << 30)) // a sanitizer's shadow, not the program's heap
                continue;
            // Reads pieces of up to 1 MiB that overlap by 40 bytes, the length of the whole
            // password in UTF-16. A region of 4096 bytes is read at offset 0 and again at 4056;
            // that second read returns 40 bytes, no more than the needle has, so the position
            // moves by the full 40 and the loop ends.
            for (quint64 at = begin; at < end && !found;) {
                const std::size_t want = std::size_t(qMin<quint64>(chunk.size(), end - at));
                const ssize_t got = pread(mem, chunk.data(), want, off_t(at));
                if (got <= 0)
                    break;
                const QByteArrayView view(chunk.data(), got);
                for (qsizetype i = view.indexOf(tail); i >= 0; i = view.indexOf(tail, i + 1)) {
                    // The index test keeps view[i - 2] inside the piece when the tail lies at its
                    // very start. In a later piece such a copy began in the overlap's forerunner
                    // and was already seen whole there.
                    if (i >= 2 && view[i - 2] == first && view[i - 1] == '\0') {
                        found = true;
                        break;
                    }
                }
                // Overlap by the needle's length so a copy across two chunks is seen.
                at += std::size_t(got) > std::size_t(needle.size())
                          ? std::size_t(got) - std::size_t(needle.size())
                          : std::size_t(got);
            }
        }
        ::close(mem);
        return found;
    }

private:
    static constexpr char Mask = 0x5a;
    QByteArray m_masked;
};

} // namespace

// Qt Test calls init() before and cleanup() after each test and each data row, so a row begins
// with empty records and without the previous data module.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    // Stands first so that a complete run finds the client library not yet loaded; later in the
    // list it would have to run in a child process.
    void missingClientLibraryCountsAnAttempt();
    void loginDialogLooks();
    void cancelEndsAtOnce_data();
    void cancelEndsAtOnce();
    void threeFailuresWithoutSettingsFile();
    void twoFailuresThenSuccess();
    void emptyFieldsKeepTheFileCredentials();
    void passwordStaysOutOfCoreFilesAndMemory();
    void previousUserNameIsSentAgain();
    void badInputGivesOneBox_data();
    void badInputGivesOneBox();
    void entryPointEndsWithoutMainWindowOnCancel();
    void entryPointRunsTheMainWindow();
    void entryPointEndsWithoutMainWindowAfterAStartError();
    void processExitCode_data();
    void processExitCode();
    void shutDownCommitsBeforeClosing_data();
    void shutDownCommitsBeforeClosing();
    void applicationFont();
    void applicationIcon();
    void settingsFromTheUserFolder();
    void settingsFileFromTheCommandLine();
    void systemClientLibraryWithoutAFolderOfItsOwn();

    void initialRange();
    void rangeRounding_data();
    void rangeRounding();
    void handlerList_data();
    void handlerList();

private:
    std::unique_ptr<TdmMain> login(const QList<Attempt>& attempts, int boxes);
};

void TestStartup::initTestCase()
{
    qInstallMessageHandler(recordOutput);
    database(); // made before the first test so that its set-up does not count against one
}

// g_output is not reset with the others, since cleanupTestCase() looks through the output of the
// entire run.
void TestStartup::init()
{
    shownMessages().clear();
    g_prompts = 0;
    g_usersShown.clear();
    g_usersSet.clear();
}

void TestStartup::cleanup()
{
    g_programLoadedTheLibrary = true;
    QVERIFY(waitForModalsDone());
    destroyDataModule();
}

void TestStartup::cleanupTestCase()
{
    removeConfigIni();
    for (const QString& line : g_output)
        QVERIFY2(!line.contains(database().password), "the password reached the program's output");
    for (const QString& text : shownMessages())
        QVERIFY2(!text.contains(database().password), "the password was shown");
}

// Queues the attempts with an error box answered after each failing one, then creates the data module.
std::unique_ptr<TdmMain> TestStartup::login(const QList<Attempt>& attempts, int boxes)
{
    // boxes is the number of OK presses that are going to fail, counted from the first. For three
    // OK attempts and boxes = 2 the queue becomes dialog, box, dialog, box, dialog. A cancelled
    // attempt gets no box and, because && stops early, does not use up the count.
    int failing = boxes;
    for (const Attempt& attempt : attempts) {
        queueAttempt(attempt);
        if (attempt.ok && failing-- > 0)
            answerMessageBox(QMessageBox::Ok);
    }
    auto dm = std::unique_ptr<TdmMain>(new TdmMain(nullptr));
    // QVERIFY contains a plain return, which a function returning a pointer cannot have. Inside
    // the lambda it still records the failure, and login() returns the data module either way.
    [&] { QVERIFY(waitForModalsDone()); }();
    return dm;
}

void TestStartup::missingClientLibraryCountsAnAttempt()
{
    // The library must not have been loaded by the program in this process yet (once loaded, it
    // stays loaded), so after any other test this one runs again alone in a process of its own.
    if (g_programLoadedTheLibrary) {
        // The child is given this one test, so its flag is still false and it goes on below
        // without starting a further process.
        const qbtest::ToolResult child = qbtest::runTool(
            QCoreApplication::applicationFilePath(), {QStringLiteral("missingClientLibraryCountsAnAttempt")});
        QVERIFY2(child.exitCode == 0, child.output.constData());
        return;
    }
    writeConnection(database().connectionParams());
    const QString link = clientLibraryPath();
    const QString aside = link + QStringLiteral(".aside");
    QVERIFY(QFile::rename(link, aside));
    // Puts the library back if an exception leaves the function early. On the normal path the
    // guard is dismissed and the file renamed explicitly, so that the result can be checked, and
    // this happens before the other checks can return.
    auto putBack = qScopeGuard([&] { QFile::rename(aside, link); });
    // The first OK fails for want of the library and brings an error box; the second dialog is
    // cancelled. Two prompts and one message show that the failure used up one try without ending
    // the login.
    auto dm = login({{}, {QString(), QString(), false}}, 1);
    putBack.dismiss();
    QVERIFY(QFile::rename(aside, link));
    QCOMPARE(g_prompts, 2);
    QCOMPARE(shownMessages().size(), 1);
    QVERIFY(!shownMessages().first().isEmpty());
    QVERIFY(dm->Terminated());
    QVERIFY(!dm->FDConnection->isOpen());
}

void TestStartup::loginDialogLooks()
{
    writeConnection(database().connectionParams());
    whenModal([](QWidget* window) {
        auto* dialog = qobject_cast<TLoginPromptForm*>(window);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Login"));
        QCOMPARE(dialog->size(), QSize(319, 182));
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
        QVERIFY(!(dialog->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(dialog->font().pixelSize(), 11);
        const QPoint offCentre = dialog->geometry().center() - dialog->screen()->availableGeometry().center();
        // Within the frame's own width: the window system places the frame, not the client area.
        const QPoint slack = dialog->geometry().topLeft() - dialog->frameGeometry().topLeft();
        // With a left border of 4 and a title bar of 24 pixels, for instance, the centre may be
        // off by 5 across and 25 down; the extra 1 allows for the rounding of centres to whole
        // pixels.
        QVERIFY2(qAbs(offCentre.x()) <= slack.x() + 1 && qAbs(offCentre.y()) <= slack.y() + 1,
                 "not centred on the screen");
        QCOMPARE(dialog->Panel1->geometry(), QRect(0, 141, 319, 41));
        QCOMPARE(dialog->BitBtn1->geometry(), QRect(128, 8, 75, 25));
        QCOMPARE(dialog->BitBtn2->geometry(), QRect(224, 8, 75, 25));
        QCOMPARE(dialog->BitBtn1->text(), QStringLiteral("OK"));
        QCOMPARE(dialog->BitBtn2->text(), QStringLiteral("Cancel"));
        QVERIFY(dialog->BitBtn1->isDefault());
        QVERIFY(!dialog->BitBtn1->icon().isNull());
        QCOMPARE(dialog->edtUser->geometry(), QRect(16, 32, 283, 21));
        QCOMPARE(dialog->edtPassword->geometry(), QRect(16, 80, 283, 21));
        QCOMPARE(dialog->edtUserLabel->text(), QStringLiteral("User name"));
        QCOMPARE(dialog->edtPasswordLabel->text(), QStringLiteral("Password"));
        QVERIFY(dialog->edtUserLabel->geometry().bottom() < dialog->edtUser->y());
        QVERIFY(dialog->edtPasswordLabel->geometry().bottom() < dialog->edtPassword->y());
        QVERIFY(dialog->UserName().isEmpty());
        QVERIFY(dialog->Password().isEmpty());

        QCOMPARE(dialog->focusWidget(), dialog->BitBtn1);
        // The focus chain is a ring that also holds widgets without keyboard focus, such as
        // labels; these are passed over to get the order the Tab key follows.
        const auto next = [](QWidget* w) {
            do
                w = w->nextInFocusChain();
            while (w->focusPolicy() == Qt::NoFocus);
            return w;
        };
        QCOMPARE(next(dialog->BitBtn1), dialog->BitBtn2);
        QCOMPARE(next(dialog->BitBtn2), dialog->edtUser);
        QCOMPARE(next(dialog->edtUser), dialog->edtPassword);
        QCOMPARE(next(dialog->edtPassword), dialog->BitBtn1);

        // The fields take 31 characters. The password text has 11 characters before the letters,
        // so 20 of the 40 letters fit; its leading blank must survive, which rules out trimming.
        const QString longText(40, QLatin1Char('u'));
        QTest::keyClicks(dialog->edtUser, longText);
        QTest::keyClicks(dialog->edtPassword, QStringLiteral(" pass word ") + longText);
        QCOMPARE(dialog->UserName(), QString(31, QLatin1Char('u')));
        QCOMPARE(dialog->Password().size(), 31);
        QVERIFY(dialog->Password().startsWith(QStringLiteral(" pass word ")));
        QCOMPARE(dialog->edtPassword->displayText(), QString(31, QLatin1Char('*')));
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    auto dm = std::make_unique<TdmMain>(nullptr);
    QVERIFY(waitForModalsDone());
    QVERIFY(dm->Terminated());
    QVERIFY(shownMessages().isEmpty());
}

void TestStartup::cancelEndsAtOnce_data()
{
    QTest::addColumn<QString>("cancelBy");
    QTest::newRow("Cancel") << QStringLiteral("BitBtn2");
    QTest::newRow("Esc") << QStringLiteral("Esc");
    QTest::newRow("close box") << QStringLiteral("frame");
}

void TestStartup::cancelEndsAtOnce()
{
    QFETCH(QString, cancelBy);
    writeConnection(database().connectionParams());
    // No box is queued: a cancelled login must end without an error message and without asking
    // again, whichever way the dialog was closed.
    auto dm = login({{QString(), QString(), false, cancelBy}}, 0);
    QCOMPARE(g_prompts, 1);
    QVERIFY(shownMessages().isEmpty());
    QVERIFY(dm->Terminated());
    QVERIFY(!dm->FDConnection->isOpen());
    QVERIFY(!dm->trRead->isActive());
}

void TestStartup::threeFailuresWithoutSettingsFile()
{
    // Without a settings file the Welcome dialog comes instead of the login; Cancel there ends at once.
    removeConfigIni();
    QString welcome;
    // The name is taken while the window exists. Capturing welcome by reference works because
    // login() waits for the handler before it returns.
    whenModal([&](QWidget* window) {
        welcome = window->objectName();
        clickButton(window, QStringLiteral("BitBtn2"));
    });
    auto dm = login({}, 0);
    QCOMPARE(welcome, QStringLiteral("WelcomeForm"));
    QCOMPARE(g_prompts, 0);
    QVERIFY(shownMessages().isEmpty());
    QVERIFY(dm->Terminated());
    QVERIFY(!dm->FDConnection->isOpen());
}

void TestStartup::twoFailuresThenSuccess()
{
    writeConnection(paramsWith({QStringLiteral("Password=wrong")}));
    // The first try uses the wrong password of the file, the second a wrong typed one, the third
    // the right one. The user name is left alone throughout, so the one from the file has to
    // serve.
    auto dm = login({{}, {QString(), QStringLiteral("still wrong")}, {QString(), database().password}}, 2);
    QCOMPARE(g_prompts, 3);
    QCOMPARE(shownMessages().size(), 2);
    QVERIFY(!dm->Terminated());
    QVERIFY(dm->FDConnection->isOpen());
    QVERIFY(dm->trRead->isActive());
    // The read transaction has to be read-only, see what others have committed and report a lock
    // conflict at once instead of waiting.
    QVERIFY(dm->trRead->options().readOnly);
    QCOMPARE(dm->trRead->options().isolation, db::Transaction::Isolation::ReadCommitted);
    QVERIFY(!dm->trRead->options().wait);
    QCOMPARE(dmMain, dm.get());
}

void TestStartup::emptyFieldsKeepTheFileCredentials()
{
    writeConnection(database().connectionParams());
    auto dm = login({{}}, 0);
    QVERIFY(!dm->Terminated());
    QVERIFY(dm->trRead->isActive());
    QCOMPARE(dm->FDConnection->param(QStringLiteral("User_Name")), database().user);
    QVERIFY(shownMessages().isEmpty());
}

void TestStartup::passwordStaysOutOfCoreFilesAndMemory()
{
    const QString user = QStringLiteral("QBSECRET%1").arg(QCoreApplication::applicationPid());
    const MaskedPassword password;
    {
        QByteArray plain = password.plain();
        database().createUser(user, plain);
        plain.fill('\0');
    }
    // Declared before dm and so run after dm has been destroyed, which gives up the connection
    // before its user is dropped.
    const auto dropUser = qScopeGuard([&] { database().dropUser(user); });
    writeConnection(paramsWith({}, {QStringLiteral("User_Name"), QStringLiteral("Password")}));
    whenModal([&](QWidget* window) {
        auto* dialog = qobject_cast<TLoginPromptForm*>(window);
        QVERIFY(dialog);
        QTest::keyClicks(dialog->edtUser, user);
        password.type(dialog->edtPassword);
        clickButton(dialog, QStringLiteral("BitBtn1"));
    });
    auto dm = std::make_unique<TdmMain>(nullptr);
    QVERIFY(waitForModalsDone());
    QVERIFY(dm->FDConnection->isOpen());

    // While the password is held no core file is written and the memory is not dumpable.
    QCOMPARE(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
    rlimit core{};
    QCOMPARE(getrlimit(RLIMIT_CORE, &core), 0);
    QCOMPARE(core.rlim_cur, rlim_t(0));
    // Neither the login dialog nor the connection left the password as text in memory ...
    QVERIFY(!password.foundInMemoryAsUtf16());
    // ... and a reconnection logs in again with it.
    dm->Reconnect();
    QVERIFY(dm->FDConnection->isOpen());
    QVERIFY(!password.foundInMemoryAsUtf16());
}

void TestStartup::previousUserNameIsSentAgain()
{
    writeConnection(paramsWith({}, {QStringLiteral("User_Name"), QStringLiteral("Password")}));
    // QStringLiteral("") is empty but not null and clears the field; QString() leaves it. The
    // password typed at the first prompt is not entered again, yet the third try succeeds, so it
    // must have been kept. The third dialog shows no user name, while the connection still holds
    // NOSUCHUSER, because the cleared field of the second try did not replace it.
    auto dm = login({{QStringLiteral("NOSUCHUSER"), database().password},
                     {QStringLiteral(""), QString()},
                     {database().user, QString()}},
                    2);
    QCOMPARE(g_prompts, 3);
    QCOMPARE(g_usersShown, (QStringList{QString(), QStringLiteral("NOSUCHUSER"), QString()}));
    QCOMPARE(g_usersSet,
             (QStringList{QString(), QStringLiteral("NOSUCHUSER"), QStringLiteral("NOSUCHUSER")}));
    QCOMPARE(shownMessages().size(), 2);
    QVERIFY(!dm->Terminated());
    QVERIFY(dm->FDConnection->isOpen());
    QCOMPARE(dm->FDConnection->param(QStringLiteral("User_Name")), database().user);
}

void TestStartup::badInputGivesOneBox_data()
{
    QTest::addColumn<QByteArray>("file");

    const auto section = [](const QStringList& lines) {
        return QStringLiteral("[connection]\n%1\n").arg(lines.join(QLatin1Char('\n'))).toUtf8();
    };
    // The 3 MiB of control characters follow the section line without a line break or "=", so no
    // key can be found however much of the file is read.
    QByteArray huge("[connection]\n");
    huge += QByteArray(3 * 1024 * 1024, '\x01');
    QTest::newRow("empty file") << QByteArray();
    // The literal is split after \x7f because E is a hexadecimal digit and would be taken into the
    // escape. The length of 16 keeps the zero bytes.
    QTest::newRow("binary file") << QByteArray("\x7f"
                                               "ELF\x02\x01\x01\x00\x00\xff\xfe=\x00\n\xc3\x28",
                                               16);
    QTest::newRow("huge file") << huge;
    QTest::newRow("lines without equals sign") << QByteArray("[connection]\nDriverID FB\nServer\n");
    QTest::newRow("wrong password") << section(paramsWith({QStringLiteral("Password=wrong")}));
    QTest::newRow("unknown user") << section(paramsWith({QStringLiteral("User_Name=NOSUCHUSER")}));
    QTest::newRow("unknown driver") << section(paramsWith({QStringLiteral("DriverID=XX")}));
}

void TestStartup::badInputGivesOneBox()
{
    QFETCH(QByteArray, file);
    QFile ini(QCoreApplication::applicationDirPath() + QStringLiteral("/config.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(ini.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ini.write(file);
    ini.close();

    // Whatever the file holds, the first OK must give exactly one box and the second dialog must
    // still come; cancelling it ends the login.
    auto dm = login({{}, {QString(), QString(), false}}, 1);
    QCOMPARE(g_prompts, 2);
    QCOMPARE(shownMessages().size(), 1);
    QVERIFY(shownMessages().first().size() > 1);
    QVERIFY(dm->Terminated());
}

void TestStartup::entryPointEndsWithoutMainWindowOnCancel()
{
    writeConnection(database().connectionParams());
    queueAttempt({QString(), QString(), false});
    bool mainWindowSeen = false;
    QTimer watch;
    // Ticks also arrive while a dialog runs its own event loop. The flag keeps a sighting, so a
    // main window that was already gone again when RunQuillbrook returned would still be noticed
    // if a tick had seen it.
    connect(&watch, &QTimer::timeout, this, [&] { mainWindowSeen = mainWindowSeen || MainForm; });
    watch.start(1);
    QCOMPARE(RunQuillbrook(*qobject_cast<ui::Application*>(qApp)), 0);
    QVERIFY(!mainWindowSeen);
    QVERIFY(!MainForm);
    QVERIFY(!dmMain);
    QCOMPARE(g_prompts, 1);
    QVERIFY(shownMessages().isEmpty());
}

void TestStartup::entryPointRunsTheMainWindow()
{
    writeConnection(database().connectionParams());
    queueAttempt({});
    g_probeDestroyed = false;
    g_probeSawDataModule = false;
    bool connectedWhenShown = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (!MainForm || !MainForm->isVisible())
            return;
        // Stopped before the rest, since a later tick would act on the window a second time.
        watch.stop();
        connectedWhenShown = dmMain->FDConnection->isOpen() && dmMain->trRead->isActive();
        // The probe is a child window still open when the main window closes. Its destructor notes
        // whether the connection and trRead were alive then, which shows that windows go before
        // the data module.
        MainForm->CreateMDIChildForm(TClassFrom::of<TProbeForm>());
        MainForm->close(); // ends the message loop
    });
    watch.start(1);
    QCOMPARE(RunQuillbrook(*qobject_cast<ui::Application*>(qApp)), 0);
    QVERIFY(connectedWhenShown);
    QVERIFY(g_probeDestroyed);
    QVERIFY(g_probeSawDataModule);
    QVERIFY(!MainForm);
    QVERIFY(!dmMain);
}

void TestStartup::processExitCode_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("login cancelled") << "cancel" << QStringList{"login cancelled"};
    QTest::newRow("main window closed") << "close" << QStringList{"login answered", "main window closed"};
    QTest::newRow("main window closed over its children")
        << "windows" << QStringList{"login answered", "windows open: 3", "main window closed"};
}

// The exit code of the program's whole process: main(), the shut-down of the windows and the data
// module, and everything that runs after main() returns.
void TestStartup::processExitCode()
{
    QFETCH(QString, scenario);
    QFETCH(QStringList, steps);
    writeConnection(database().connectionParams());
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // QB_DRIVE tells the program which scenario to play; it reports its progress on standard
    // output, one line per step, and these lines are compared with the table.
    env.insert(QStringLiteral("QB_DRIVE"), scenario);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(QB_DRIVEN_PROGRAM), QStringList());
    QVERIFY2(program.waitForFinished(qbtest::PatienceMs), "the program did not end");
    const QString output = QString::fromUtf8(program.readAllStandardOutput());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(output.split(QLatin1Char('\n'), Qt::SkipEmptyParts), steps);
    QCOMPARE(program.exitCode(), 0);
}

void TestStartup::entryPointEndsWithoutMainWindowAfterAStartError()
{
    // trRead is already running when the login ends, so starting it fails.
    writeConnection(database().connectionParams());
    whenModal([](QWidget* dialog) {
        ++g_prompts;
        // A transaction needs an open connection, so that is opened first, while the login dialog
        // is still up.
        dmMain->FDConnection->open();
        dmMain->trRead->start();
        clickButton(dialog, QStringLiteral("BitBtn1"));
    });
    answerMessageBox(QMessageBox::Ok);
    bool mainWindowSeen = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] { mainWindowSeen = mainWindowSeen || MainForm; });
    watch.start(1);
    QCOMPARE(RunQuillbrook(*qobject_cast<ui::Application*>(qApp)), 0);
    QVERIFY(waitForModalsDone());
    QCOMPARE(g_prompts, 1);
    QCOMPARE(shownMessages(), QStringList{QStringLiteral("trRead: Transaction is already active.")});
    QVERIFY(!mainWindowSeen);
    QVERIFY(!MainForm);
    QVERIFY(!dmMain);
}

void TestStartup::shutDownCommitsBeforeClosing_data()
{
    QTest::addColumn<bool>("attachmentLost");
    QTest::newRow("commit succeeds") << false;
    QTest::newRow("commit fails") << true;
}

void TestStartup::shutDownCommitsBeforeClosing()
{
    QFETCH(bool, attachmentLost);
    TdmMain* dm = createDataModule();
    QVERIFY(dm);
    // Starts as true so that a signal that does not arrive fails the check instead of passing it.
    // When the connection is about to close, trRead must already have ended.
    bool readActiveAtClose = true;
    connect(dm->FDConnection, &db::Connection::aboutToClose, this,
            [&] { readActiveAtClose = dm->trRead->isActive(); });
    if (attachmentLost) {
        // The connection asks for its own number through trRead. Firebird ends an attachment when
        // its row is deleted from MON$ATTACHMENTS, which the fixture does here, so the commit at
        // shut-down has to fail and bring a box.
        const QVariant id = db::selectRow(dm->FDConnection, dm->trRead,
                                          QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"))
                                .at(0);
        database().exec(
            QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = %1").arg(id.toLongLong()));
        answerMessageBox(QMessageBox::Ok);
    }
    destroyDataModule();
    QVERIFY(waitForModalsDone());
    QVERIFY(!dmMain);
    if (attachmentLost) {
        QCOMPARE(shownMessages().size(), 1);
        QVERIFY(shownMessages().first().size() > 1);
    } else {
        QVERIFY(shownMessages().isEmpty());
        QVERIFY(!readActiveAtClose);
    }
}

void TestStartup::applicationFont()
{
    UseTahomaFont();
    // QFontInfo describes the font actually found, not the one asked for, so the family is checked
    // where the Tahoma file is installed and the size in either case.
    const QFontInfo font(QApplication::font());
    QCOMPARE(font.pixelSize(), 11);
    if (QFile::exists(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf")))
        QCOMPARE(font.family(), QStringLiteral("Tahoma"));
}

void TestStartup::applicationIcon()
{
    const QIcon icon = ApplicationIcon();
    QList<QSize> sizes = icon.availableSizes();
    std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    QCOMPARE(sizes, (QList<QSize>{{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}}));
    // The pixels of the file the desktop shows.
    const QImage installed(QStringLiteral(QB_SOURCE_DIR "/desktop/icons/48/quillbrook.png"));
    QVERIFY(!installed.isNull());
    // Both images are brought to one pixel format, since the same picture in two formats could
    // compare as unequal.
    QCOMPARE(icon.pixmap(48).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
             installed.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

void TestStartup::settingsFromTheUserFolder()
{
    removeConfigIni();
    QTemporaryDir configHome;
    QVERIFY(QDir().mkpath(configHome.filePath(QStringLiteral("quillbrook"))));
    QFile ini(configHome.filePath(QStringLiteral("quillbrook/config.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    QVERIFY(ini.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ini.write((QStringLiteral("[connection]\n") + database().connectionParams().join(u'\n')).toUtf8());
    ini.close();
    const QByteArray before = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    auto dm = login({{}}, 0);
    qputenv("XDG_CONFIG_HOME", before);
    QVERIFY(!dm->Terminated());
    QVERIFY(dm->FDConnection->isOpen());
    QVERIFY(shownMessages().isEmpty());
}

void TestStartup::settingsFileFromTheCommandLine()
{
    // The file beside the program would fail; the named one is read instead.
    writeConnection(paramsWith({QStringLiteral("Password=wrong")}));
    QTemporaryDir elsewhere;
    QFile ini(elsewhere.filePath(QStringLiteral("office.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    QVERIFY(ini.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ini.write((QStringLiteral("[connection]\n") + database().connectionParams().join(u'\n')).toUtf8());
    ini.close();
    SetSettingsFileOption(ini.fileName());
    auto dm = login({{}}, 0);
    SetSettingsFileOption(QString());
    QVERIFY(!dm->Terminated());
    QVERIFY(dm->FDConnection->isOpen());
    QVERIFY(shownMessages().isEmpty());
}

void TestStartup::systemClientLibraryWithoutAFolderOfItsOwn()
{
    writeConnection(database().connectionParams());
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/fbclient");
    const QString aside = folder + QStringLiteral(".aside");
    // Without the folder the driver link has to fall back to the bare library name, which the
    // system's loader looks up in its own search path. The folder is renamed back before the
    // checks, for the sake of the following tests.
    QVERIFY(QFile::rename(folder, aside));
    auto dm = login({{}}, 0);
    QVERIFY(QFile::rename(aside, folder));
    QCOMPARE(dm->FDPhysFBDriverLink->VendorLib, QStringLiteral("libfbclient.so.2"));
    QVERIFY(!dm->Terminated());
    QVERIFY(dm->FDConnection->isOpen());
}

void TestStartup::initialRange()
{
    TdmMain* dm = createDataModule();
    QCOMPARE(dm->BeginDate(), db::encodeDate(2015, 7, 18));
    // The end of the range is the last millisecond of its day, so values from 16 October itself
    // lie inside it.
    QCOMPARE(dm->EndDate(), db::encodeDate(2015, 10, 16) + db::encodeTime(23, 59, 59, 999));
    QCOMPARE(dm->BeginDateSt(), (db::SqlTimestamp{2015, 7, 18, 0, 0, 0, 0}));
    QCOMPARE(dm->EndDateSt(), (db::SqlTimestamp{2015, 10, 16, 23, 59, 59, 999}));
    QCOMPARE(dm->DateChangeHandlerCount(), 0);
    QCOMPARE(dm->ImageList->count(), 6);
    QCOMPARE(dm->ImageList->size(), QSize(24, 24));
    QCOMPARE(dm->FDPhysFBDriverLink->VendorLib, clientLibraryPath());
}

void TestStartup::rangeRounding_data()
{
    QTest::addColumn<db::DateTime>("value");
    QTest::addColumn<db::SqlTimestamp>("begin");
    QTest::addColumn<db::SqlTimestamp>("end");

    const auto at = [](int y, int m, int d, int h, int mi, int s, int ms) {
        return db::encodeDate(y, m, d) + db::encodeTime(h, mi, s, ms);
    };
    QTest::newRow("midnight") << at(2016, 2, 29, 0, 0, 0, 0) << db::SqlTimestamp{2016, 2, 29, 0, 0, 0, 0}
                              << db::SqlTimestamp{2016, 2, 29, 23, 59, 59, 999};
    QTest::newRow("noon") << at(2015, 12, 31, 12, 0, 0, 0) << db::SqlTimestamp{2015, 12, 31, 0, 0, 0, 0}
                          << db::SqlTimestamp{2015, 12, 31, 23, 59, 59, 999};
    QTest::newRow("last millisecond")
        << at(2015, 7, 1, 23, 59, 59, 999) << db::SqlTimestamp{2015, 7, 1, 0, 0, 0, 0}
        << db::SqlTimestamp{2015, 7, 1, 23, 59, 59, 999};
    QTest::newRow("first millisecond")
        << at(2000, 1, 1, 0, 0, 0, 1) << db::SqlTimestamp{2000, 1, 1, 0, 0, 0, 0}
        << db::SqlTimestamp{2000, 1, 1, 23, 59, 59, 999};
}

void TestStartup::rangeRounding()
{
    QFETCH(db::DateTime, value);
    QFETCH(db::SqlTimestamp, begin);
    QFETCH(db::SqlTimestamp, end);
    TdmMain* dm = createDataModule();
    // The same value is set as both ends. Noon on 31 December 2015 must give 0:00 as the begin and
    // 23:59:59.999 as the end, both still on that day; the time of day passed in is dropped.
    dm->setBeginDate(value);
    dm->setEndDate(value);
    QCOMPARE(dm->BeginDateSt(), begin);
    QCOMPARE(dm->EndDateSt(), end);
    QCOMPARE(dm->BeginDate(), db::dateOf(value));
    QCOMPARE(dm->EndDate(), db::dateOf(value) + db::encodeTime(23, 59, 59, 999));
}

namespace {

// Writes its name and the procedure into the shared log, so "xA" means procedure A of the object
// x. A "?" shows that the sender was not the data module.
struct Listener : QObject
{
    Listener(QString n, QStringList* l) : name(std::move(n)), log(l) {}
    QString name;
    QStringList* log;
    void A(QObject* sender) { log->append(name + (sender == dmMain ? "A" : "A?")); }
    void B(QObject* sender) { log->append(name + (sender == dmMain ? "B" : "B?")); }
    void F(QObject*)
    {
        log->append(name + "F");
        throw db::Error(QStringLiteral("The handler failed"));
    }
};

} // namespace

void TestStartup::handlerList_data()
{
    // A step is a sign for add or remove, the object x or y, and the procedure A, B or F. calls is
    // the log after one notification, remaining the number of handlers left once the steps are
    // done.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("calls");
    QTest::addColumn<int>("remaining");
    QTest::addColumn<bool>("fails");

    QTest::newRow("none") << ""
                          << "" << 0 << false;
    QTest::newRow("registration order") << "+xA +yA +xB"
                                        << "xA yA xB" << 3 << false;
    QTest::newRow("added twice, called twice") << "+xA +xA"
                                               << "xA xA" << 2 << false;
    // The earlier of two equal entries goes: xA yA xA becomes yA xA, which the order of the calls
    // reveals.
    QTest::newRow("removed once of twice") << "+xA +yA +xA -xA"
                                           << "yA xA" << 2 << false;
    QTest::newRow("removing an absent one") << "+xA -yA -xB"
                                            << "xA" << 1 << false;
    QTest::newRow("other procedure, same object") << "+xA +xB -xB"
                                                  << "xA" << 1 << false;
    // The error leaves the notification at xF, so yA is not called; the 3 is the count taken
    // before the notification.
    QTest::newRow("an error stops the rest") << "+xA +xF +yA"
                                             << "xA xF" << 3 << true;
}

void TestStartup::handlerList()
{
    QFETCH(QString, steps);
    QFETCH(QString, calls);
    QFETCH(int, remaining);
    QFETCH(bool, fails);
    TdmMain* dm = createDataModule();
    QStringList log;
    Listener x(QStringLiteral("x"), &log), y(QStringLiteral("y"), &log);
    for (const QString& step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        Listener* who = step[1] == QLatin1Char('x') ? &x : &y;
        auto method = step[2] == QLatin1Char('A')   ? &Listener::A
                      : step[2] == QLatin1Char('B') ? &Listener::B
                                                    : &Listener::F;
        if (step[0] == QLatin1Char('+'))
            dm->AddDateChangeHandler(TNotifyEvent::bind(who, method));
        else
            dm->RemoveDateChangeHandler(TNotifyEvent::bind(who, method));
    }
    QCOMPARE(dm->DateChangeHandlerCount(), remaining);
    bool failed = false;
    try {
        dm->DateChangeNotify();
    } catch (const db::Error&) {
        failed = true;
    }
    QCOMPARE(failed, fails);
    QCOMPARE(log.join(QLatin1Char(' ')), calls);
}

QBTEST_MAIN(TestStartup)

#include "test_startup.moc"
