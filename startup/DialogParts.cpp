/*
 * Builds the common parts of small fixed-size dialogs with coordinates in pixels. The dialog gets
 * its size first, because the panel is placed from the dialog's current height and width; the
 * buttons are then placed inside the panel. Each part is a child of the widget passed in, which
 * deletes it.
 */
#include "DialogParts.h"

#include <QApplication>
#include <QFrame>
#include <QPushButton>
#include <QStyle>

namespace dialogparts {

void setProgramFont(QWidget* widget)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    widget->setFont(font);
}

void makeFixedDialog(QWidget* dialog, int clientWidth, int clientHeight)
{
    // Qt hides a widget when its window flags change, so this belongs before the dialog is shown.
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint);
    dialog->setFixedSize(clientWidth, clientHeight);
    setProgramFont(dialog);
}

QFrame* bottomPanel(QWidget* dialog, const QString& name, int height)
{
    auto* panel = new QFrame(dialog);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Raised);
    // In a dialog 200 high, a panel of 40 starts at 160. It does not move if the dialog is resized
    // later.
    panel->setGeometry(0, dialog->height() - height, dialog->width(), height);
    return panel;
}

static QPushButton* button(QWidget* panel, const QString& name, const QString& text,
                           QStyle::StandardPixmap pixmap, int left, int top)
{
    auto* b = new QPushButton(panel);
    b->setObjectName(name);
    b->setText(text);
    b->setIcon(QApplication::style()->standardIcon(pixmap));
    b->setGeometry(left, top, 75, 25);
    return b;
}

QPushButton* okButton(QWidget* panel, const QString& name, int left, int top)
{
    QPushButton* b = button(panel, name, QStringLiteral("OK"), QStyle::SP_DialogOkButton, left, top);
    // Enter in the dialog presses this button.
    b->setDefault(true);
    return b;
}

QPushButton* cancelButton(QWidget* panel, const QString& name, int left, int top)
{
    return button(panel, name, QStringLiteral("Cancel"), QStyle::SP_DialogCancelButton, left, top);
}

} // namespace dialogparts
