#pragma once

namespace session {

// The database layer's busy pointer (the wait cursor while a statement runs or rows are fetched) and
// its grid fetch errors shown in the error box. The data module calls it once.
void installWaitCursor();

} // namespace session
