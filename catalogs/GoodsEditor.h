#pragma once

#include "forms/form.h"

class QFrame;
class QLabel;
class QPushButton;
class QWidget;
class TGoodsForm;
namespace ui {
class DBComboBox;
class DBEdit;
class DBMemo;
} // namespace ui

// The goods editor: boxes bound to the current row of the catalog window that opened it.
class TEditGoodsForm : public ui::Form
{
    Q_OBJECT
public:
    explicit TEditGoodsForm(QWidget* AOwner = nullptr);

    TGoodsForm* GoodsForm() const { return FGoodsForm; }
    void setGoodsForm(TGoodsForm* AForm); // binds the boxes to that window's DataSource

    QLabel* Label1;
    ui::DBEdit* DBEdit1;
    QLabel* Label2;
    ui::DBEdit* DBEdit2;
    QLabel* Label3;
    ui::DBMemo* DBMemo1;
    QFrame* Panel1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QLabel* lblVatRate;
    ui::DBComboBox* cbVatRate; // the company's rates; a new product's is the standard rate
    QLabel* lblUnit;
    ui::DBComboBox* cbUnit; // UN/ECE Recommendation 20 codes
    QLabel* lblKind;
    ui::DBComboBox* cbKind; // GOODS, SERVICE or none

protected:
    void showEvent(QShowEvent* event) override;

private:
    TGoodsForm* FGoodsForm = nullptr;
    int FStandardRateId = 0;
};
