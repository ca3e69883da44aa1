#pragma once

#include "forms/form.h"

class QLabel;
class QPushButton;

// "About Quillbrook": the program's version and licence, and the versions of Qt and Firebird in use.
class TAboutForm : public ui::Form
{
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* AOwner = nullptr);

    QLabel* lblProgram;
    QLabel* lblCopyright;
    QLabel* lblLicence;
    QLabel* lblQtVersion;
    QLabel* lblClientVersion;
    QLabel* lblServerVersion;
    QPushButton* btnClose;

    // "3.0": the client library's version, as the library itself reports it.
    static QString ClientVersion();
    // The server's engine version read through the read transaction; empty without a connection.
    static QString ServerVersion();
};
