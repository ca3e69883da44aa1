#pragma once

#include "forms/form.h"

#include <QString>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
namespace billing {
enum class VatCategory;
}
namespace db {
class Transaction;
}

// One of the company's VAT rates as the database holds it.
struct TVatRate
{
    int Id = 0;
    QString Category; // UNTDID 5305: S, Z, E, AE, K, G, O
    int Rate = 0;     // hundredths of a percent
    QString Name;
    QString ExemptionReason;
    bool Standard = false;
    QString ExemptionCode; // the reason's VATEX code, e.g. VATEX-EU-132-1I
};

// The company's VAT rates in the order of their categories and rates, read in dmMain->trRead.
std::vector<TVatRate> ReadVatRates();
// "Standard 19 %": the rate's name, or its category's name and rate when it has none.
QString VatRateText(const TVatRate& ARate);
// The rate's category; an unknown code counts as the standard category.
billing::VatCategory VatCategoryOf(const TVatRate& ARate);

// One VAT rate's editor: the category from the EN 16931 list, the rate (only for S), the name, the
// exemption reason (for the categories that print one) and the standard mark (only for S).
class TEditVatRateForm : public ui::Form
{
    Q_OBJECT
public:
    explicit TEditVatRateForm(QWidget* AOwner = nullptr);

    QLabel* lblCategory;
    QComboBox* cbCategory;
    QLabel* lblRate;
    QLineEdit* edtRate;
    QLabel* lblName;
    QLineEdit* edtName;
    QLabel* lblExemptionReason;
    QLineEdit* edtExemptionReason;
    QCheckBox* chkStandard;
    QLabel* lblExemptionCode;
    QLineEdit* edtExemptionCode;
    QFrame* Panel1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

    void SetRate(const TVatRate& ARate); // editing that rate; without it the dialog adds one
    // The values typed, checked; db::Error names what is wrong.
    TVatRate EnteredRate() const;

private:
    void CategoryChanged();
    int FId = 0;
    QString FDefaultReason; // the reason the category put in, replaced when the category changes
};

// Settings → VAT rates: the company's rates with Add, Edit and Delete. Each change is saved in the
// dialog's own trWrite; exactly one rate is the standard rate, a new product's.
class TVatRatesForm : public ui::Form
{
    Q_OBJECT
public:
    explicit TVatRatesForm(QWidget* AOwner = nullptr);

    QTreeWidget* lvVatRates;
    QPushButton* btnAddRate;
    QPushButton* btnEditRate;
    QPushButton* btnDeleteRate;
    QPushButton* btnClose;
    db::Transaction* trWrite;

    void actAddRateExecute();
    void actEditRateExecute();
    void actDeleteRateExecute();
    void ShowRates(); // reads the rates again, keeping the current one

private:
    void OpenEditor(const TVatRate* ARate);
    void EditorClose(TEditVatRateForm* AEditor, ui::CloseAction& Action);
    const TVatRate* CurrentRate() const;
    std::vector<TVatRate> FRates;
    TVatRate FEditedAsRead; // the row an edit started from, for the check against other users
};
