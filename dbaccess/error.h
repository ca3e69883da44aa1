#pragma once

#include <QString>
#include <stdexcept>

namespace db {

// An error of the database access layer itself ("qryCustomer: Dataset not in edit or insert mode").
class Error : public std::runtime_error
{
public:
    explicit Error(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The refusal of a write over a row that another user changed or deleted since it was read.
Error rowChangedError();

} // namespace db
