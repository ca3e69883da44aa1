#pragma once

#include <QString>
#include <QVariant>
#include <vector>

namespace db {

// Named parameters of a statement. ":name" in the text (outside quotes and comments) is a parameter;
// names compare without regard to case, and a name used twice is one parameter.
// A value is a QVariant: null (QVariant()), int, qlonglong, double, QString, QDateTime (a timestamp
// as made by datetime.h) or db::SqlTimestamp. It is converted to the type the server asks for.
class Params
{
public:
    struct Param
    {
        QString name; // as written in the text
        QVariant value;
    };

    // Replaces the parameters with those of the text; returns the text with "?" in their places.
    // The values of parameters whose names remain are kept.
    QString parse(const QString& sql);

    int count() const { return int(m_params.size()); }
    bool contains(const QString& name) const;
    QVariant value(const QString& name) const;                 // throws db::Error for an unknown name
    void setValue(const QString& name, const QVariant& value); // throws db::Error for an unknown name
    const Param& at(int i) const { return m_params[size_t(i)]; }
    Param& at(int i) { return m_params[size_t(i)]; }
    // For each "?" of the parsed text in order, the index of its parameter, and its value.
    const std::vector<int>& positions() const { return m_positions; }
    std::vector<QVariant> arguments() const;

private:
    int indexOf(const QString& name) const;
    std::vector<Param> m_params;
    std::vector<int> m_positions;
};

} // namespace db
