#pragma once

// Makes Tahoma, 11 pixels high, the application's font. Where the system has no Tahoma, Wine's copy
// is loaded as an application font when it is installed.
void UseTahomaFont();
