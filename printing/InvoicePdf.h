#pragma once

#include "printing/InvoicePainter.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QLocale>
#include <QString>
#include <functional>

class QWidget;

// Issuing invoices: the PDF file, the print preview and the question for a file name.
class TInvoicePdf
{
    Q_DECLARE_TR_FUNCTIONS(TInvoicePdf)
public:
    // Writes the job as one PDF file. The pages go to a temporary file beside it that takes the file's
    // name only once it is complete, so a failure or a cancel leaves no partial file and an existing
    // file as it was. After each invoice the callback may cancel by returning false. False when
    // cancelled; a file that cannot be written throws std::runtime_error with the reason.
    static bool Save(const QString& fileName, const TPrintJob& job,
                     const std::function<bool(int painted)>& next = {}, const QLocale& locale = QLocale());

    // The same pages as one PDF in memory, for a file that wraps them (the Factur-X invoice).
    static QByteArray Bytes(const TPrintJob& job, const QLocale& locale = QLocale());

    // The print preview of the job, from which the user prints.
    static void Preview(QWidget* parent, const TPrintJob& job, const QString& documentName);

    // Asks for the name of a PDF file to write, proposing the given name in the folder used last in
    // this run (at first the user's documents folder). Empty when the user cancels.
    static QString AskFileName(QWidget* parent, const QString& proposedName);
    // The folder the save dialogs of this run start in, and the one chosen last.
    static QString StartFolder();
    static void RememberFolder(const QString& folder);
};
