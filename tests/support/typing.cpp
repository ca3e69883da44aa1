/*
 * Sends key events straight to a given widget, one character at a time.
 */
#include "typing.h"

#include <QTest>
#include <QWidget>

namespace qbtest {

void typeText(QWidget* widget, const QString& text)
{
    for (const QChar ch : text) {
        // keyClick() takes a char, so other characters go as the event's text with no key code of
        // their own.
        if (ch.unicode() < 128)
            QTest::keyClick(widget, ch.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

void typeInto(QWidget* window, const char* boxName, const QString& text)
{
    auto* widget = window->findChild<QWidget*>(QString::fromLatin1(boxName));
    // On failure this returns from typeInto() only; the calling test carries on.
    QVERIFY2(widget, boxName);
    widget->setFocus();
    typeText(widget, text);
}

void retype(QWidget* box, const QString& text)
{
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
}

} // namespace qbtest
