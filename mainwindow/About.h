#pragma once

#include "mainwindow/InfoDialog.h"

class QLabel;

// "About Quillbrook": the program's version and licence, and the versions of Qt and Firebird in use.
class TAboutForm : public TInfoDialog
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

    // "3.0": the client library's version, as the library itself reports it.
    static QString ClientVersion();
    // The server's engine version read through the read transaction; empty without a connection.
    static QString ServerVersion();
};
