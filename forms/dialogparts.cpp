#include "forms/dialogparts.h"

#include "forms/application.h"
#include "forms/form.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QShortcut>
#include <QStyle>
#include <algorithm>
#include <cstdlib>
#include <functional>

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

const char* const AcceleratorKey = "quillbrookAccelerator";

QString withoutMnemonic(QString text)
{
    // "&&" stands for an ampersand, a single "&" marks the letter.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x1f"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x1f"), QStringLiteral("&"));
    return text;
}

bool startsWord(const QString& text, int i)
{
    return i == 0 || !text.at(i - 1).isLetterOrNumber();
}

// The letter of a label that Alt reaches: underlined when the label is painted, and the shortcut that
// moves the focus to the buddy. The label's own text keeps no "&", so that what it says stays what
// it said.
class LabelAccelerator : public QObject
{
public:
    LabelAccelerator(QLabel* label, QChar letter) : QObject(label), m_label(label), m_letter(letter)
    {
        const QKeySequence key = QKeySequence::mnemonic(QStringLiteral("&") + letter);
        label->setProperty(AcceleratorKey, key);
        auto* shortcut = new QShortcut(key, label);
        shortcut->setContext(Qt::WindowShortcut);
        const auto moveFocus = [label] {
            QWidget* box = label->buddy();
            if (box && box->isEnabled() && box->focusPolicy() != Qt::NoFocus)
                box->setFocus(Qt::ShortcutFocusReason);
        };
        connect(shortcut, &QShortcut::activated, label, moveFocus);
        connect(shortcut, &QShortcut::activatedAmbiguously, label, moveFocus);
        label->installEventFilter(this);
        label->update();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_label || event->type() != QEvent::Paint || Qt::mightBeRichText(m_label->text()))
            return false;
        QPainter painter(m_label);
        const int margin = m_label->margin();
        const QRect area = m_label->contentsRect().adjusted(margin, margin, -margin, -margin);
        int flags =
            QStyle::visualAlignment(m_label->layoutDirection(), m_label->alignment()) | Qt::TextShowMnemonic;
        if (!m_label->style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, m_label))
            flags |= Qt::TextHideMnemonic;
        if (m_label->wordWrap())
            flags |= Qt::TextWordWrap;
        m_label->style()->drawItemText(&painter, area, flags, m_label->palette(), m_label->isEnabled(),
                                       markedText(), m_label->foregroundRole());
        return true;
    }

private:
    QString markedText() const
    {
        QString text = m_label->text();
        // The letter where it begins a word, else its first place.
        int at = -1;
        for (int i = text.size() - 1; i >= 0; --i) {
            if (text.at(i).toCaseFolded() == m_letter &&
                (at < 0 || startsWord(text, i) || !startsWord(text, at)))
                at = i;
        }
        QString marked;
        for (int i = 0; i < text.size(); ++i) {
            if (i == at)
                marked += QLatin1Char('&');
            marked += text.at(i);
            if (text.at(i) == QLatin1Char('&'))
                marked += QLatin1Char('&');
        }
        return marked;
    }

    QLabel* m_label;
    QChar m_letter;
};

// The letters the window's own texts already give to Alt: buttons' and labels' "&" marks and the
// letters given before.
QSet<QChar> lettersInUse(const QWidget* window)
{
    QSet<QChar> used;
    const auto addMnemonic = [&used](const QString& text) {
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (!key.isEmpty())
            used.insert(QChar(char16_t(key[0].key())).toCaseFolded());
    };
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>())
        addMnemonic(button->text());
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        addMnemonic(label->text());
        const QKeySequence given = labelAccelerator(label);
        if (!given.isEmpty())
            used.insert(QChar(char16_t(given[0].key())).toCaseFolded());
    }
    return used;
}

// The letters of a text that Alt could reach, those that begin a word first.
QList<QChar> candidateLetters(const QString& text, const QSet<QChar>& used)
{
    QList<QChar> letters;
    for (bool wordStartsOnly : {true, false}) {
        for (int i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i).toCaseFolded();
            if (text.at(i).isLetterOrNumber() && (startsWord(text, i) || !wordStartsOnly) &&
                !used.contains(c) && !letters.contains(c))
                letters << c;
        }
    }
    return letters;
}

// One letter for each text, no two the same, each text's own preferred letters first: a matching
// of texts to letters (Kuhn's augmenting paths), so that a short caption such as "BIC" still gets a
// letter when longer ones took its first choices. A text left without any letter gets a null QChar.
QList<QChar> distinctLetters(const QStringList& texts, const QSet<QChar>& used)
{
    QList<QList<QChar>> candidates;
    for (const QString& text : texts)
        candidates << candidateLetters(text, used);
    QHash<QChar, int> owner;
    std::function<bool(int, QSet<QChar>&)> assign = [&](int text, QSet<QChar>& tried) {
        for (const QChar letter : candidates[text]) {
            if (tried.contains(letter))
                continue;
            tried.insert(letter);
            if (!owner.contains(letter) || assign(owner[letter], tried)) {
                owner[letter] = text;
                return true;
            }
        }
        return false;
    };
    for (int text = 0; text < texts.size(); ++text) {
        QSet<QChar> tried;
        assign(text, tried);
    }
    QList<QChar> letters(texts.size());
    for (auto it = owner.cbegin(); it != owner.cend(); ++it)
        letters[it.value()] = it.key();
    return letters;
}

bool isTextButton(const QWidget* widget)
{
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    return button && !withoutMnemonic(button->text()).trimmed().isEmpty();
}

// A name for a control that has none of its own: the hint, a text box's placeholder, else the
// window's caption (a list that fills its window).
QString fallbackName(const QWidget* control, const QWidget* window)
{
    if (!control->toolTip().isEmpty())
        return control->toolTip();
    if (const auto* edit = qobject_cast<const QLineEdit*>(control);
        edit && !edit->placeholderText().isEmpty())
        return edit->placeholderText();
    if (!control->statusTip().isEmpty())
        return control->statusTip();
    return window->windowTitle();
}

// The dialogs are drawn with each caption just above its box, at the box's left edge: the box that a
// label without a buddy names. Buttons carry their own text, and a paragraph is no caption.
QWidget* boxBelow(const QLabel* label)
{
    constexpr int MaxGap = 8;
    constexpr int Slack = 2;
    const QWidget* parent = label->parentWidget();
    if (!parent || label->wordWrap())
        return nullptr;
    QWidget* nearest = nullptr;
    for (QObject* child : parent->children()) {
        auto* box = qobject_cast<QWidget*>(child);
        if (!box || box == label || !(box->focusPolicy() & Qt::TabFocus) || qobject_cast<QLabel*>(box) ||
            qobject_cast<QAbstractButton*>(box))
            continue;
        const int gap = box->y() - (label->y() + label->height());
        if (std::abs(box->x() - label->x()) <= Slack && gap >= 0 && gap <= MaxGap &&
            (!nearest || box->y() < nearest->y()))
            nearest = box;
    }
    return nearest;
}

} // namespace

QKeySequence labelAccelerator(const QLabel* label)
{
    return label->property(AcceleratorKey).value<QKeySequence>();
}

void describeControls(QWidget* window)
{
    const char* const Described = "quillbrookDescribed";
    if (window->property(Described).toBool())
        return;
    window->setProperty(Described, true);

    QList<QLabel*> labels;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->buddy())
            if (QWidget* box = boxBelow(label))
                label->setBuddy(box);
        QWidget* box = label->buddy();
        if (!box)
            continue;
        const QString text = withoutMnemonic(label->text()).trimmed();
        if (box->accessibleName().isEmpty() && !text.isEmpty())
            box->setAccessibleName(text);
        // A caption of a text that takes no focus (a value shown beside it) gets no letter.
        if (box->focusPolicy() != Qt::NoFocus && QKeySequence::mnemonic(label->text()).isEmpty() &&
            labelAccelerator(label).isEmpty())
            labels << label;
    }
    QStringList texts;
    for (const QLabel* label : labels)
        texts << label->text();
    const QList<QChar> letters = distinctLetters(texts, lettersInUse(window));
    for (int i = 0; i < labels.size(); ++i) {
        if (!letters[i].isNull())
            new LabelAccelerator(labels[i], letters[i]);
    }

    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (control->focusPolicy() == Qt::NoFocus || !control->accessibleName().isEmpty() ||
            isTextButton(control))
            continue;
        // A list's scroll area, a picker's inner box and the like are parts of their control.
        if (control->focusProxy())
            continue;
        control->setAccessibleName(withoutMnemonic(fallbackName(control, window)));
    }
}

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
