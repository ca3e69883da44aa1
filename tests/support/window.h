#pragma once

#include "forms/form.h"

#include <memory>

namespace qbtest {

// Makes the window, shows it and activates it, as the main window does with a child it opens; the
// holder keeps it until the test lets it go.
template <typename Window> Window* openWindow(std::unique_ptr<Window>& holder)
{
    holder = std::make_unique<Window>();
    holder->show();
    holder->activate();
    return holder.get();
}

} // namespace qbtest
