#include "forms/dialogparts.h"

#include "forms/application.h"
#include "forms/form.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <algorithm>

namespace ui {

namespace {

constexpr int PanelHeight = 41;

// Keeps the panel on the bottom edge of the widget it watches, at its full width.
class BottomEdgeKeeper : public QObject
{
public:
    explicit BottomEdgeKeeper(QFrame* panel) : QObject(panel), m_panel(panel) {}

    void place(const QWidget* dialog)
    {
        m_panel->setGeometry(0, dialog->height() - PanelHeight, dialog->width(), PanelHeight);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            place(static_cast<QWidget*>(watched));
        return false;
    }

private:
    QFrame* m_panel;
};

QPushButton* addButton(Form* dialog, QFrame* panel, const char* name, const QString& text,
                       QStyle::StandardPixmap picture, int left, int result)
{
    auto* button = new QPushButton(dialog->style()->standardIcon(picture), text, panel);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(left, 8, 75, 25);
    QObject::connect(button, &QPushButton::clicked, dialog,
                     guard([dialog, result] { dialog->setModalResult(result); }));
    return button;
}

} // namespace

QFont programFont()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    return font;
}

void setProgramFont(QWidget* widget)
{
    widget->setFont(programFont());
}

void makeFixedDialog(QWidget* dialog, int clientWidth, int clientHeight)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint);
    dialog->setFixedSize(clientWidth, clientHeight);
    setProgramFont(dialog);
}

QLabel* addLabel(QWidget* parent, const QString& name, const QString& text, const QRect& place)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    // The places were drawn for the English texts, which keep them; in another language a longer
    // text widens its label rather than being cut.
    const QLocale::Language language = label->locale().language();
    QRect fitted = place;
    if (language != QLocale::English && language != QLocale::C)
        fitted.setWidth(std::max(place.width(), label->fontMetrics().horizontalAdvance(text)));
    label->setGeometry(fitted);
    return label;
}

ButtonPanel addButtonPanel(Form* dialog, int okLeft, int cancelLeft)
{
    auto* panel = new QFrame(dialog);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* keeper = new BottomEdgeKeeper(panel);
    keeper->place(dialog);
    dialog->installEventFilter(keeper);

    ButtonPanel parts{panel, nullptr, nullptr};
    parts.ok = addButton(dialog, panel, "BitBtn1", QCoreApplication::translate("ui", "OK"),
                         QStyle::SP_DialogOkButton, okLeft, mrOk);
    parts.ok->setDefault(true);
    parts.cancel = addButton(dialog, panel, "BitBtn2", QCoreApplication::translate("ui", "Cancel"),
                             QStyle::SP_DialogCancelButton, cancelLeft, mrCancel);
    return parts;
}

void setTabChain(std::initializer_list<QWidget*> chain)
{
    for (auto next = chain.begin(); next != chain.end() && next + 1 != chain.end(); ++next)
        QWidget::setTabOrder(*next, *(next + 1));
}

} // namespace ui
