#pragma once

#include "forms/form.h"

#include <QStringList>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The first run's dialog, shown when no settings file names a database: either a personal database
// made on this computer or the connection to a database server. OK makes the database or keeps the
// connection and writes the user's settings file; a failure keeps the dialog open with what was typed.
class TWelcomeForm : public ui::Form
{
    Q_OBJECT
public:
    // clientLibrary: the Firebird client library that makes and tests the databases.
    explicit TWelcomeForm(const QString& clientLibrary, QWidget* owner = nullptr);

    // After OK: the lines of the [connection] section written, the password typed (also when it was
    // not to be remembered, for the login that follows) and whether a personal database was made.
    QStringList Settings() const { return FSettings; }
    QString Password() const;
    bool CreatedPersonalDatabase() const { return FCreated; }
    // The country of business chosen for a new database (ISO 3166 code), empty for another one.
    QString Country() const;

    QLabel* lblIntro;
    QRadioButton* rbPersonal;
    QLabel* lblPersonalPath;
    QCheckBox* cbDemoData;
    QRadioButton* rbServer;
    QLabel* edtServerLabel;
    QLineEdit* edtServer;
    QLabel* edtPortLabel;
    QLineEdit* edtPort;
    QLabel* edtDatabaseLabel;
    QLineEdit* edtDatabase;
    QLabel* edtUserLabel;
    QLineEdit* edtUser;
    QLabel* edtPasswordLabel;
    QLineEdit* edtPassword;
    QLabel* edtRoleLabel;
    QLineEdit* edtRole;
    QCheckBox* cbRememberPassword;
    QPushButton* btnTestConnection;
    QLabel* lblCountry;
    QComboBox* cbxCountry;
    QFrame* Panel1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

private:
    // The choice of a server: its address, the database, the login, Test connection.
    void CreateServerControls();
    QStringList ServerSettings(bool withPassword) const;
    void UpdateChoice();
    void TestConnection();
    void Accept();

    QString FClientLibrary;
    QStringList FSettings;
    bool FCreated = false;
};
