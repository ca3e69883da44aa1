#pragma once

#include <QString>
#include <memory>

class TCatalogForm;

namespace qbtest {

// A catalog window, "customers" or "goods", on its own, made but not shown.
std::unique_ptr<TCatalogForm> createCatalog(const QString& kind);
// The same shown and activated, as the main window does with a child.
std::unique_ptr<TCatalogForm> openCatalog(const QString& kind);

} // namespace qbtest
