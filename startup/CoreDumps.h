#pragma once

// Keeps the process's memory out of core files and away from other processes of the same user
// (no core file, not dumpable), as password managers do: the login's password is held for the run.
// Throws std::system_error when the system refuses.
void KeepMemoryOutOfCoreFiles();
