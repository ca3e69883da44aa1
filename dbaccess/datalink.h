#pragma once

namespace db {

// Something bound to a query's fields that may hold a value not yet written into the field
// (a box being typed in). post() asks every link to write its value first.
class DataLink
{
public:
    virtual ~DataLink() = default;
    virtual void updateData() = 0; // may throw (a text that is not a number)
};

} // namespace db
