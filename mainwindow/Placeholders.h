#pragma once

#include "forms/form.h"

class QAction;

// Stand-ins for the child windows whose own modules are not part of this build: a caption and the
// Close command, hosted like the real windows.
class TPlaceholderForm : public ui::Form
{
    Q_OBJECT
public:
    TPlaceholderForm(QWidget* owner, const QString& caption);
    QAction* actExit;

private:
    void actExitExecute(QObject* Sender);
};

class TCustomerPlaceholderForm : public TPlaceholderForm
{
    Q_OBJECT
public:
    explicit TCustomerPlaceholderForm(QWidget* owner) : TPlaceholderForm(owner, QStringLiteral("Customers"))
    {
    }
};

class TGoodsPlaceholderForm : public TPlaceholderForm
{
    Q_OBJECT
public:
    explicit TGoodsPlaceholderForm(QWidget* owner) : TPlaceholderForm(owner, QStringLiteral("Goods")) {}
};

class TInvoicePlaceholderForm : public TPlaceholderForm
{
    Q_OBJECT
public:
    explicit TInvoicePlaceholderForm(QWidget* owner) : TPlaceholderForm(owner, QStringLiteral("Invoices")) {}
};
