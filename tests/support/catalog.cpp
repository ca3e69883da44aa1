/*
 * Builds a catalog window without a parent and hands it to the caller; openCatalog also shows it
 * and calls FormActivate itself. Unknown kinds give customers.
 */
#include "catalog.h"

#include "catalogs/Customers.h"
#include "catalogs/Goods.h"

namespace qbtest {

std::unique_ptr<TCatalogForm> createCatalog(const QString& kind)
{
    if (kind == QLatin1String("goods"))
        return std::make_unique<TGoodsForm>(nullptr);
    return std::make_unique<TCustomerForm>(nullptr);
}

std::unique_ptr<TCatalogForm> openCatalog(const QString& kind)
{
    auto window = createCatalog(kind);
    window->show();
    window->FormActivate(window.get());
    return window;
}

} // namespace qbtest
