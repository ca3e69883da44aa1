/*
 * Builds the dialog that picks between a personal database and a server, and turns the choice into
 * connection settings. The constructor creates the controls and ties them to UpdateChoice,
 * TestConnection and a close handler. With OK the close handler runs Accept, which makes the
 * personal database if its file is absent, or takes the server's fields through ServerSettings,
 * and then writes FSettings to the user's settings file. An exception on that path keeps the
 * dialog open. Country and Password read the controls themselves, so the caller must ask while the
 * dialog object still exists.
 */
#include "Welcome.h"

#include "ConnectionSettings.h"
#include "PersonalDatabase.h"
#include "billing/countries.h"
#include "dbaccess/connection.h"
#include "dbaccess/error.h"
#include "forms/application.h"
#include "forms/dialogparts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>

namespace {

// The values a new connection starts with: a server on this computer, Firebird's port and the role
// that the schema gives the program's rights to.
const QString DefaultServer = QStringLiteral("localhost");
const QString DefaultPort = QStringLiteral("3050");
const QString ProgramRole = QStringLiteral("QUILLBROOK");

// Indent sets off what belongs to a radio button. EditLeft + EditWidth is 448, the same right edge
// as the full-width controls at 12 + 436.
constexpr int Indent = 32;
constexpr int EditLeft = 190;
constexpr int EditWidth = 258;

// The label comes back through the reference because the form keeps both widgets. Its object name
// derives from the edit's: "edtPort" gives "edtPortLabel".
QLineEdit* labeledEdit(QWidget* parent, const QString& name, const QString& caption, int top, QLabel*& label)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(EditLeft, top, EditWidth, 21);
    label = ui::addLabel(parent, name + QStringLiteral("Label"), caption, QRect(Indent, top + 3, 150, 16));
    label->setBuddy(edit);
    return edit;
}

} // namespace

TWelcomeForm::TWelcomeForm(const QString& clientLibrary, QWidget* owner)
    : ui::Form(owner), FClientLibrary(clientLibrary)
{
    setObjectName(QStringLiteral("WelcomeForm"));
    setWindowTitle(tr("Welcome"));
    ui::makeFixedDialog(this, 460, 428);

    lblIntro = new QLabel(tr("Quillbrook keeps its customers, goods and invoices in a database. Choose "
                             "where it is:"),
                          this);
    lblIntro->setObjectName(QStringLiteral("lblIntro"));
    lblIntro->setWordWrap(true);
    lblIntro->setGeometry(12, 10, 436, 32);

    rbPersonal = new QRadioButton(tr("Create a database on this computer"), this);
    rbPersonal->setObjectName(QStringLiteral("rbPersonal"));
    rbPersonal->setGeometry(12, 48, 436, 20);
    lblPersonalPath = new QLabel(PersonalDatabasePath(), this);
    lblPersonalPath->setObjectName(QStringLiteral("lblPersonalPath"));
    lblPersonalPath->setGeometry(Indent, 70, 416, 16);
    cbDemoData = new QCheckBox(tr("With the demo data"), this);
    cbDemoData->setObjectName(QStringLiteral("cbDemoData"));
    cbDemoData->setGeometry(Indent, 90, 416, 20);

    // Qt's default Tab order follows the order of creation, so the server's controls are made
    // here, between the demo box and the country.
    CreateServerControls();

    // After the described controls: a new database gets the VAT rates of the seller's country.
    cbxCountry = new QComboBox(this);
    cbxCountry->setObjectName(QStringLiteral("cbxCountry"));
    cbxCountry->setGeometry(EditLeft, 360, EditWidth, 21);
    // Each entry carries its country code as item data, which is what Country() returns; the last
    // entry carries an empty one.
    for (const billing::Country& country : billing::knownCountries())
        cbxCountry->addItem(billing::countryName(country.code), country.code);
    cbxCountry->addItem(tr("Another country"), QString());
    // findData gives -1 when the locale's territory is not in the list. The last entry, "Another
    // country", is then preselected: with 30 known countries the count is 31 and the index 30.
    const int local = cbxCountry->findData(QLocale::territoryToCode(QLocale().territory()));
    cbxCountry->setCurrentIndex(local >= 0 ? local : cbxCountry->count() - 1);
    lblCountry = ui::addLabel(this, QStringLiteral("lblCountry"), tr("Country of your business"),
                              QRect(Indent, 363, 150, 16));
    lblCountry->setBuddy(cbxCountry);

    const ui::ButtonPanel buttons = ui::addButtonPanel(this, 290, 372);
    Panel1 = buttons.panel;
    BitBtn1 = buttons.ok;
    BitBtn2 = buttons.cancel;

    // Checked before the signal is connected, so UpdateChoice has to be called once by hand. Radio
    // buttons with the same parent exclude each other, so every switch in either direction toggles
    // rbPersonal and one connection is enough.
    rbPersonal->setChecked(true);
    UpdateChoice();
    connect(rbPersonal, &QRadioButton::toggled, this, ui::guard([this] { UpdateChoice(); }));
    connect(btnTestConnection, &QPushButton::clicked, this, ui::guard([this] { TestConnection(); }));
    // Closing with anything but OK saves nothing. When Accept throws, CloseAction::None cancels
    // the close, so the user can correct the entries and press OK again.
    setCloseHandler([this](ui::Form*, ui::CloseAction& action) {
        if (modalResult() != ui::mrOk)
            return;
        try {
            Accept();
        } catch (const std::exception& e) {
            action = ui::CloseAction::None;
            ui::showError(e);
        }
    });
}

void TWelcomeForm::CreateServerControls()
{
    rbServer = new QRadioButton(tr("Connect to a database server"), this);
    rbServer->setObjectName(QStringLiteral("rbServer"));
    rbServer->setGeometry(12, 120, 436, 20);
    edtServer = labeledEdit(this, QStringLiteral("edtServer"), tr("Server"), 144, edtServerLabel);
    edtServer->setText(DefaultServer);
    edtPort = labeledEdit(this, QStringLiteral("edtPort"), tr("Port"), 170, edtPortLabel);
    edtPort->setText(DefaultPort);
    // The validator still lets the box be empty; ServerSettings then writes no Port line.
    edtPort->setValidator(new QIntValidator(1, 65535, edtPort));
    edtDatabase =
        labeledEdit(this, QStringLiteral("edtDatabase"), tr("Database path or alias"), 196, edtDatabaseLabel);
    edtUser = labeledEdit(this, QStringLiteral("edtUser"), tr("User name"), 222, edtUserLabel);
    // Only a suggestion; the box starts empty when the variable is not set.
    edtUser->setText(qEnvironmentVariable("USER"));
    edtPassword = labeledEdit(this, QStringLiteral("edtPassword"), tr("Password"), 248, edtPasswordLabel);
    edtPassword->setEchoMode(QLineEdit::Password);
    edtRole = labeledEdit(this, QStringLiteral("edtRole"), tr("Role"), 274, edtRoleLabel);
    edtRole->setText(ProgramRole);
    cbRememberPassword = new QCheckBox(tr("Remember password"), this);
    cbRememberPassword->setObjectName(QStringLiteral("cbRememberPassword"));
    cbRememberPassword->setGeometry(EditLeft, 300, EditWidth, 20);
    btnTestConnection = new QPushButton(tr("Test connection"), this);
    btnTestConnection->setObjectName(QStringLiteral("btnTestConnection"));
    btnTestConnection->setGeometry(EditLeft, 326, 140, 25);
}

// Empty for a server too: the country is meant only for a database made here.
QString TWelcomeForm::Country() const
{
    return rbPersonal->isChecked() ? cbxCountry->currentData().toString() : QString();
}

QString TWelcomeForm::Password() const
{
    return rbServer->isChecked() ? edtPassword->text() : QString();
}

// Disabled controls keep their contents, so switching back and forth loses nothing that was typed.
void TWelcomeForm::UpdateChoice()
{
    const bool server = rbServer->isChecked();
    cbDemoData->setEnabled(!server);
    cbxCountry->setEnabled(!server);
    lblCountry->setEnabled(!server);
    for (QWidget* widget : std::initializer_list<QWidget*>{
             edtServer, edtServerLabel, edtPort, edtPortLabel, edtDatabase, edtDatabaseLabel, edtUser,
             edtUserLabel, edtPassword, edtPasswordLabel, edtRole, edtRoleLabel, cbRememberPassword,
             btnTestConnection})
        widget->setEnabled(server);
}

// Builds the "Name=value" lines, for example "Server=localhost" and "Port=3050". Throws when the
// server or the database is blank; a blank port or role just drops its line.
QStringList TWelcomeForm::ServerSettings(bool withPassword) const
{
    // Without a server the client would open a file on this computer instead.
    if (edtServer->text().trimmed().isEmpty())
        throw db::Error(tr("Enter the name of the database server"));
    if (edtDatabase->text().trimmed().isEmpty())
        throw db::Error(tr("Enter the database's path or alias on the server"));
    QStringList lines{QStringLiteral("DriverID=FB"), QStringLiteral("Protocol=TCPIP"),
                      QStringLiteral("Server=") + edtServer->text().trimmed()};
    if (!edtPort->text().trimmed().isEmpty())
        lines << QStringLiteral("Port=") + edtPort->text().trimmed();
    lines << QStringLiteral("Database=") + edtDatabase->text().trimmed()
          << QStringLiteral("CharacterSet=UTF8") << QStringLiteral("OSAuthent=No");
    if (!edtRole->text().trimmed().isEmpty())
        lines << QStringLiteral("RoleName=") + edtRole->text().trimmed();
    lines << QStringLiteral("User_Name=") + edtUser->text().trimmed();
    // Unlike the other fields the password is not trimmed, since spaces can be part of it.
    if (withPassword && !edtPassword->text().isEmpty())
        lines << QStringLiteral("Password=") + edtPassword->text();
    return lines;
}

// Uses a connection of its own and the password as typed, whether or not it is to be remembered.
// Nothing is stored, and a failed open throws before the success message.
void TWelcomeForm::TestConnection()
{
    db::Connection connection;
    connection.setClientLibrary(FClientLibrary);
    connection.setParams(ServerSettings(true));
    connection.open();
    connection.close();
    QMessageBox::information(this, ui::Application::title(), tr("The connection to the database works."));
}

void TWelcomeForm::Accept()
{
    // If writing the settings fails after the database was made, the next OK finds the file and
    // skips the creation.
    if (rbPersonal->isChecked()) {
        // A personal database that is there already (its settings file was removed) is opened as it is.
        const QString path = PersonalDatabasePath();
        if (!QFileInfo::exists(path)) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // Override cursors stack, so each one set needs its own restore; without this catch
            // the wait cursor would stay on under the error message.
            try {
                CreatePersonalDatabase(FClientLibrary, path, cbDemoData->isChecked());
            } catch (...) {
                QApplication::restoreOverrideCursor();
                throw;
            }
            QApplication::restoreOverrideCursor();
            FCreated = true;
        }
        FSettings = PersonalDatabaseSettings(path);
    } else {
        // Without "Remember password" the file gets no Password line; the caller takes the typed
        // one from Password().
        FSettings = ServerSettings(cbRememberPassword->isChecked());
    }
    WriteSettingsFile(UserSettingsPath(), FSettings);
}
