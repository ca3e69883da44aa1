#pragma once

#include "forms/application.h"
#include "forms/form.h"

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

// Pieces shared by the two invoice dialogs, which are laid out in pixels as they were drawn.
namespace invoicedialog {

inline void setUp(ui::Form* dialog, int width, int height)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    dialog->setFont(font);
    dialog->resize(width, height);
}

inline QLabel* label(QWidget* parent, const QString& name, const QString& text, const QRect& place)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(place);
    return l;
}

// The bottom strip with OK (default button, result OK) and Cancel (result Cancel; Esc rejects the
// dialog, which counts as Cancel too).
inline QFrame* buttonPanel(ui::Form* dialog, QPushButton*& ok, QPushButton*& cancel)
{
    auto* panel = new QFrame(dialog);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    ok = new QPushButton(dialog->style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"),
                         panel);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    ok->setGeometry(184, 8, 75, 25);
    ok->setDefault(true);
    cancel = new QPushButton(dialog->style()->standardIcon(QStyle::SP_DialogCancelButton),
                             QStringLiteral("Cancel"), panel);
    cancel->setObjectName(QStringLiteral("BitBtn2"));
    cancel->setGeometry(280, 8, 75, 25);
    QObject::connect(ok, &QPushButton::clicked, dialog,
                     ui::guard([dialog](bool) { dialog->setModalResult(ui::mrOk); }));
    QObject::connect(cancel, &QPushButton::clicked, dialog,
                     ui::guard([dialog](bool) { dialog->setModalResult(ui::mrCancel); }));
    return panel;
}

inline void placeButtonPanel(ui::Form* dialog, QFrame* panel)
{
    panel->setGeometry(0, dialog->height() - 41, dialog->width(), 41);
}

} // namespace invoicedialog
